#pragma once

// Statements the data layer has sent to the engine so far in this process.
long statementsSent();

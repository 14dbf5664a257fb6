#pragma once

// The Firebird client of this process as a whole.
namespace Engine {

// The client library would answer SIGINT and SIGTERM by shutting every attachment while the
// program keeps running; the program ends on those signals itself, as a normal close does.
// Throws DbError.
void keepAttachmentsOnSignals();

// Shuts the client (and the embedded engine with its files) down: every attachment is
// detached, its work committed as a closing connection commits it. Returns false when the
// engine reported a failure.
bool shutdown(int timeoutMs = 5000);

} // namespace Engine

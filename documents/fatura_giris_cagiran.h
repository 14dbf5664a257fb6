#pragma once

// Opening mode of the invoice form: 2 when the batch invoicing opens it on the invoice it
// has just made, 0 otherwise. The opener sets it; the form resets it to 0 when it closes.
extern int Fatura_Giris_Cagiran;

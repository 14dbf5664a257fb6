/*
 * Defines the shared invoice-form opening mode, starting at zero.
 */
#include "documents/fatura_giris_cagiran.h"

int Fatura_Giris_Cagiran = 0;

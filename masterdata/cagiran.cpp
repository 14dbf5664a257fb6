/*
 * Defines the three opening-mode flags, each starting at 0.
 */
#include "masterdata/cagiran.h"

int Cari_Kart_Cagiran = 0;
int Stok_Karti_Cagiran = 0;
int Cari_Stok_Fiyat_Cagiran = 0;

#pragma once

// Opening-mode flags: set by an opener before it opens a form, read by the form and reset
// to 0 when it closes.
extern int Cari_Kart_Cagiran; // 2: opened from a document form
extern int Stok_Karti_Cagiran; // 2: opened from a document form
extern int Cari_Stok_Fiyat_Cagiran; // 1: opened from the main window

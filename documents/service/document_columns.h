#pragma once

#include <QString>

// Column names of the document tables that the code itself reads and writes (the grids name
// theirs where they lay them out).
namespace DocumentColumns {

inline const QString kId = QStringLiteral("ID");
inline const QString kCariKartId = QStringLiteral("CARI_KART_ID");
inline const QString kFaturaId = QStringLiteral("FATURA_ID");
inline const QString kSeri = QStringLiteral("SERI");
inline const QString kEvrakNo = QStringLiteral("EVRAK_NO");
inline const QString kTarih = QStringLiteral("TARIH");
inline const QString kSaat = QStringLiteral("SAAT");
inline const QString kVade = QStringLiteral("VADE"); // the term in days
inline const QString kVadeTarihi = QStringLiteral("VADE_TARIHI");
inline const QString kStokKartId = QStringLiteral("STOK_KART_ID");
inline const QString kMiktar = QStringLiteral("MIKTAR");
inline const QString kBirim = QStringLiteral("BIRIM");
inline const QString kBirimFiyat = QStringLiteral("BIRIM_FIYAT");
inline const QString kKdvOrani = QStringLiteral("KDV_ORANI");
inline const QString kIskontoOrani = QStringLiteral("ISKONTO_ORANI");
inline const QString kTutar = QStringLiteral("TUTAR");
inline const QString kIndirimTutari = QStringLiteral("INDIRIM_TUTARI");
inline const QString kKdvTutari = QStringLiteral("KDV_TUTARI");
inline const QString kFiyat = QStringLiteral("FIYAT"); // the standing list's price

} // namespace DocumentColumns

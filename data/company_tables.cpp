/*
 * Lists the columns of each company table it knows and builds the SQL that a data set over one of
 * those tables uses to refresh, insert, update and delete rows. columns() picks a list by the
 * upper-cased table name and assembles the two header tables and the two line tables from shared
 * pieces. modifySql takes a column list, drops the excluded and export-only columns from what it
 * writes, and keys every statement on ID through the :OLD_ID parameter. exportOnlyColumns links
 * the two: the e-document columns are listed for the headers but never written here.
 */
#include "data/company_tables.h"

#include <QRegularExpression>

namespace CompanyTables {

namespace {

QStringList headerColumns()
{
    // These are the 24 columns shared by IRSALIYE_UST and SATIS_FATURASI_UST; columns() appends
    // each table's own columns to them.
    return { QStringLiteral("ID"), QStringLiteral("CARI_KART_ID"), QStringLiteral("TARIH"), QStringLiteral("EVRAK_NO"),
        QStringLiteral("VADE_TARIHI"), QStringLiteral("VADE"), QStringLiteral("SEVK_TARIHI"), QStringLiteral("SEVK_NO"),
        QStringLiteral("OZEL_ALAN"), QStringLiteral("CARI_KODU"), QStringLiteral("UNVANI"), QStringLiteral("ADRES_1"),
        QStringLiteral("ADRES_2"), QStringLiteral("VERGI_DAIRESI"), QStringLiteral("VERGI_NO"),
        QStringLiteral("ARA_TOPLAM"), QStringLiteral("ISKONTO_TOPLAM"), QStringLiteral("KDV_TOPLAM"),
        QStringLiteral("GENEL_TOPLAM"), QStringLiteral("OZEL_KOD"), QStringLiteral("SERI"),
        QStringLiteral("TESLIM_EDEN"), QStringLiteral("TESLIM_ALAN"), QStringLiteral("SAAT") };
}

// The customer's address and contact columns, on the customer and on the document headers.
QStringList customerDetails()
{
    return { QStringLiteral("IL"), QStringLiteral("ILCE"), QStringLiteral("POSTA_KODU"), QStringLiteral("ULKE"),
        QStringLiteral("TELEFON"), QStringLiteral("EMAIL") };
}

QStringList lineColumns(const QString& link)
{
    // link is the column that points a line at its header: IRSALIYE_ID for waybill lines,
    // FATURA_ID for invoice lines.
    return { QStringLiteral("ID"), QStringLiteral("TARIH"), link, QStringLiteral("STOK_KART_ID"),
        QStringLiteral("STOK_KODU"), QStringLiteral("STOK_ADI"), QStringLiteral("MIKTAR"), QStringLiteral("BIRIM"),
        QStringLiteral("BIRIM_FIYAT"), QStringLiteral("ISKONTO_ORANI"), QStringLiteral("KDV_ORANI"),
        QStringLiteral("TUTAR"), QStringLiteral("INDIRIM_TUTARI"), QStringLiteral("MATRAH"),
        QStringLiteral("KDV_TUTARI"), QStringLiteral("KDVLI_MATRAH") };
}

// What an exported document carries on either header; only the e-document export writes it.
QStringList edocumentColumns()
{
    return { QStringLiteral("EBELGE_ETTN"), QStringLiteral("EBELGE_NO"), QStringLiteral("EBELGE_DEGISTI"),
        QStringLiteral("EBELGE_PROFIL") };
}

} // namespace

QStringList exportOnlyColumns(const QString& table)
{
    // The name is upper-cased first, so "irsaliye_ust" matches as well.
    const QString t = table.toUpper();
    if (t == u"IRSALIYE_UST" || t == u"SATIS_FATURASI_UST")
        return edocumentColumns();
    return {};
}

QStringList columns(const QString& table)
{
    const QString t = table.toUpper();
    // 8 own columns, the 6 customer details and 2 e-invoice columns give 16 columns.
    if (t == u"CARI_KART")
        return QStringList { QStringLiteral("ID"), QStringLiteral("CARI_KODU"), QStringLiteral("UNVANI"),
            QStringLiteral("OZEL_KOD"), QStringLiteral("ADRES_1"), QStringLiteral("ADRES_2"),
            QStringLiteral("VERGI_DAIRESI"), QStringLiteral("VERGI_NO") }
        + customerDetails()
            + QStringList { QStringLiteral("EFATURA_MUKELLEFI"), QStringLiteral("POSTA_KUTUSU_ETIKETI") };
    if (t == u"STOK_KARTI")
        return { QStringLiteral("ID"), QStringLiteral("STOK_KODU"), QStringLiteral("STOK_ADI"), QStringLiteral("KDV"),
            QStringLiteral("BIRIM"), QStringLiteral("BIRIM_FIYAT") };
    if (t == u"CARI_STOK_FIYAT")
        return { QStringLiteral("ID"), QStringLiteral("CARI_KART_ID"), QStringLiteral("STOK_KART_ID"),
            QStringLiteral("MIKTAR"), QStringLiteral("FIYAT") };
    if (t == u"TANIMLAR")
        return { QStringLiteral("ID"), QStringLiteral("FATURA_NO"), QStringLiteral("DIP_NOT_1"),
            QStringLiteral("DIP_NOT_2"), QStringLiteral("GENEL_NOT"), QStringLiteral("SERI"),
            QStringLiteral("IRSALIYE_NO"), QStringLiteral("IRSALIYE_SERI"), QStringLiteral("PARA_ONDALIK"),
            QStringLiteral("MIKTAR_ONDALIK"), QStringLiteral("VARSAYILAN_KDV"), QStringLiteral("EBELGE_ONEK"),
            QStringLiteral("EBELGE_ISTISNA_KODU"), QStringLiteral("SOFOR_ADI"), QStringLiteral("SOFOR_SOYADI"),
            QStringLiteral("SOFOR_TCKN"), QStringLiteral("PLAKA"), QStringLiteral("TASIYICI_UNVANI"),
            QStringLiteral("TASIYICI_VERGI_NO"), QStringLiteral("TASIYICI_IL"), QStringLiteral("TASIYICI_ILCE"),
            QStringLiteral("EARSIV_ONEK"), QStringLiteral("EIRSALIYE_ONEK") };
    // IRSALIYE_UST has 24 header columns, 2 invoice links, 6 customer details, 8 shipment columns
    // and 4 e-document columns, 44 in all.
    if (t == u"IRSALIYE_UST")
        return (headerColumns() << QStringLiteral("FATURA_ID") << QStringLiteral("FATURA_IRSALIYE")) + customerDetails()
            + QStringList { QStringLiteral("SEVK_SAATI"), QStringLiteral("SOFOR_ADI"), QStringLiteral("SOFOR_SOYADI"),
                  QStringLiteral("SOFOR_TCKN"), QStringLiteral("TASIYICI_UNVANI"), QStringLiteral("TASIYICI_VERGI_NO"),
                  QStringLiteral("TASIYICI_IL"), QStringLiteral("TASIYICI_ILCE") }
        + edocumentColumns();
    // SATIS_FATURASI_UST has 24 header columns, FATURA_DURUM, 6 customer details and 4 e-document
    // columns, 35 in all.
    if (t == u"SATIS_FATURASI_UST")
        return (headerColumns() << QStringLiteral("FATURA_DURUM")) + customerDetails() + edocumentColumns();
    if (t == u"EBELGE_SAYAC")
        return { QStringLiteral("BELGE"), QStringLiteral("ONEK"), QStringLiteral("YIL"), QStringLiteral("SON_NO"),
            QStringLiteral("SON_TARIH") };
    if (t == u"EBELGE_IPTAL")
        return { QStringLiteral("ID"), QStringLiteral("BELGE"), QStringLiteral("BELGE_ID"), QStringLiteral("SERI"),
            QStringLiteral("EVRAK_NO"), QStringLiteral("EBELGE_NO"), QStringLiteral("EBELGE_ETTN"),
            QStringLiteral("EBELGE_PROFIL"), QStringLiteral("BELGE_TARIHI"), QStringLiteral("CARI_KODU"),
            QStringLiteral("UNVANI"), QStringLiteral("GENEL_TOPLAM"), QStringLiteral("IPTAL_ZAMANI"),
            QStringLiteral("KULLANICI"), QStringLiteral("NEDEN") };
    if (t == u"EBELGE_DOSYA")
        return { QStringLiteral("BELGE"), QStringLiteral("EBELGE_NO"), QStringLiteral("BELGE_ID"),
            QStringLiteral("XML") };
    if (t == u"BIRIM_KODU")
        return { QStringLiteral("ID"), QStringLiteral("BIRIM"), QStringLiteral("KOD") };
    // The two line tables share one list and differ only in the column that links a line to its
    // header.
    if (t == u"IRSALIYE_ALT")
        return lineColumns(QStringLiteral("IRSALIYE_ID"));
    if (t == u"SATIS_FATURASI_ALT")
        return lineColumns(QStringLiteral("FATURA_ID"));
    if (t == u"FIRMA_TANIM")
        return { QStringLiteral("ID"), QStringLiteral("FIRMA_KODU"), QStringLiteral("UNVANI"),
            QStringLiteral("ADRES_1"), QStringLiteral("ADRES_2"), QStringLiteral("POSTA_KODU"), QStringLiteral("ILCE"),
            QStringLiteral("IL"), QStringLiteral("TELEFON_1"), QStringLiteral("TELEFON_2"), QStringLiteral("FAKS"),
            QStringLiteral("GSM"), QStringLiteral("VERGI_DAIRESI"), QStringLiteral("VERGI_NO"),
            QStringLiteral("WEB_ADRESI"), QStringLiteral("EMAIL_ADRESI"), QStringLiteral("OZEL_ALAN_1"),
            QStringLiteral("OZEL_ALAN_2"), QStringLiteral("OZEL_ALAN_3"), QStringLiteral("OZEL_ALAN_4"),
            QStringLiteral("DATA_YOL"), QStringLiteral("NOTLAR") };
    if (t == u"KULLANICI")
        return { QStringLiteral("ID"), QStringLiteral("KULLANICI_ADI"), QStringLiteral("SIFRE"), QStringLiteral("EKLE"),
            QStringLiteral("SIL"), QStringLiteral("DEGISTIR"), QStringLiteral("INCELE"), QStringLiteral("YONETICI") };
    // An unknown table gets an empty list.
    return {};
}

ModifySql modifySql(const QString& table, const QStringList& columns, const QString& selectSql,
    const QString& masterCondition, const QStringList& excluded)
{
    ModifySql m;
    // ID is qualified with the table name, so in the refresh select it names this table's key.
    const QString key = table + QStringLiteral(".ID = :OLD_ID");
    // A WHERE clause is appended, so selectSql must not have one of its own. For example, "SELECT
    // * FROM CARI_KART" gives "SELECT * FROM CARI_KART WHERE CARI_KART.ID = :OLD_ID". With a
    // master condition, both parts are bracketed and joined with AND.
    if (masterCondition.isEmpty())
        m.refresh = selectSql + QStringLiteral(" WHERE ") + key;
    else
        m.refresh = selectSql + QStringLiteral(" WHERE (") + masterCondition + QStringLiteral(") AND (") + key
            + QStringLiteral(")");

    QStringList written;
    const QStringList exportOnly = exportOnlyColumns(table);
    // Excluded and export-only columns are left out of INSERT and UPDATE. The RETURNING list below
    // still uses every column, so those columns are still read back.
    for (const QString& c : columns)
        if (!excluded.contains(c) && !exportOnly.contains(c))
            written << c;

    QStringList params;
    for (const QString& c : written)
        params << u':' + c;
    m.insert = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + written.join(QStringLiteral(", "))
        + QStringLiteral(") VALUES (") + params.join(QStringLiteral(", ")) + QStringLiteral(")");
    // A select of the whole table gets the stored row back from the insert itself (trigger
    // values included), so a new row needs no second statement to be shown as written.
    static const QRegularExpression wholeTable(
        QStringLiteral(R"(^\s*select\s+\*\s+from\s+(\w+)\s*$)"), QRegularExpression::CaseInsensitiveOption);
    const auto match = wholeTable.match(selectSql);
    // Only a bare "select * from T" whose T equals the table, ignoring case, qualifies. "select *
    // from cari_kart" qualifies for CARI_KART, while one with a WHERE or ORDER BY does not and
    // gets no RETURNING.
    if (match.hasMatch() && match.captured(1).compare(table, Qt::CaseInsensitive) == 0)
        m.insert += QStringLiteral(" RETURNING ") + columns.join(QStringLiteral(", "));

    QStringList sets;
    for (const QString& c : written)
        if (c != u"ID")
            sets << c + QStringLiteral(" = :") + c;
    m.update = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
        + QStringLiteral(" WHERE ID = :OLD_ID");
    m.remove = QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ID = :OLD_ID");
    return m;
}

} // namespace CompanyTables

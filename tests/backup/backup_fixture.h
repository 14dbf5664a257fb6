#pragma once

#include "backup/backup.h"
#include "data/data_folder.h"
#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"

#include <QDateTime>
#include <QStringList>
#include <QTest>

// A data folder as `korvan-cli init --demo` makes it, with a day of waybills on top, and the
// reading of what a database holds as text, for comparing a restored database with its source.
namespace BackupFixture {

inline const QDateTime kNow(QDate(2026, 12, 13), QTime(18, 30, 0));

inline DbAyar settings(const QString& user = QStringLiteral("SYSDBA"), const QString& password = {})
{
    DbAyar a;
    a.kullanici = user;
    if (!password.isEmpty())
        a.sifre = password;
    return a;
}

// `waybills` waybills of `lines` lines each, for the first sample customer, committed.
inline void addWaybills(Connection& company, int waybills, int lines)
{
    company.executeImmediate(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE j INTEGER; DECLARE h INTEGER; BEGIN "
        "WHILE (i < %1) DO BEGIN h = NEXT VALUE FOR GEN_IRSALIYE_UST_ID; "
        "INSERT INTO IRSALIYE_UST (ID, CARI_KART_ID, TARIH, EVRAK_NO, UNVANI, ARA_TOPLAM, KDV_TOPLAM, GENEL_TOPLAM) "
        "VALUES (:h, 1, DATE '2026-12-01' + MOD(:i, 28), :h, 'ÇAĞLAR LOKANTASI', 70.00, 0.70, 70.70); j = 0; "
        "WHILE (j < %2) DO BEGIN INSERT INTO IRSALIYE_ALT (ID, TARIH, IRSALIYE_ID, STOK_KART_ID, STOK_KODU, STOK_ADI, "
        "MIKTAR, BIRIM, BIRIM_FIYAT, KDV_ORANI, TUTAR) VALUES (NEXT VALUE FOR GEN_IRSALIYE_ALT_ID, "
        "DATE '2026-12-01', :h, 1, 'U001', 'EKMEK 250 GR', 10 + :j, 'ADET', 7.000001 * (:j + 1), 1, "
        "7.00 * (10 + :j)); j = j + 1; END i = i + 1; END END")
                                 .arg(waybills)
                                 .arg(lines));
}

// Every row of a query as "a|b|c", null as "<null>".
inline QStringList rows(const QString& database, const DbAyar& s, const QString& sql)
{
    Connection c;
    c.setCredentials(s.kullanici, s.sifre);
    c.open(database);
    Transaction tr(&c);
    Statement q(&c, &tr);
    q.setSql(sql);
    q.open();
    QStringList out;
    while (q.fetch()) {
        QStringList cells;
        for (int i = 0; i < q.columnCount(); ++i) {
            const QVariant v = q.value(i);
            cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        out << cells.join(u'|');
    }
    q.close();
    tr.commit();
    c.close();
    return out;
}

inline QString companyDatabase(const QString& folder, const QString& code, const DbAyar& s)
{
    const QStringList yol = rows(VeriKlasoru::directoryDatabase(folder), s,
        QStringLiteral("SELECT DATA_YOL FROM FIRMA_TANIM WHERE FIRMA_KODU = '%1'").arg(code));
    return yol.size() == 1 ? VeriKlasoru::companyDatabase(folder, yol[0]) : QString();
}

// A demo data folder at `path` (local), its first company FIRMA1 with `waybills` waybills.
inline void makeFolder(const QString& path, const DbAyar& s, int waybills = 20)
{
    InitOptions o;
    o.folder = path;
    o.password = QStringLiteral("gizli-1");
    o.demo = true;
    const InitResult r = initDataFolder(o, s, kNow);
    Connection c;
    c.setCredentials(s.kullanici, s.sifre);
    c.open(VeriKlasoru::companyDatabase(path, r.dataYol));
    addWaybills(c, waybills, 5);
    c.close();
}

} // namespace BackupFixture

/*
 * Exercises SchemaUpgrade and Schema on real databases: version-1 company and directory backups
 * are restored into a per-test folder, upgraded, and compared with what they held before and with
 * databases made new. The helpers in the unnamed namespace read everything as text, each query in
 * a short transaction of its own that is committed afterwards. Results taken before and after an
 * upgrade therefore compare as plain string lists. Test steps appended after the program's own
 * with withExtra let a failing step and two concurrent upgraders be exercised without changing the
 * program's list.
 */
#include "data/data_folder.h"
#include "data/schema_upgrade.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/decimal.h"
#include "tests/support/firebird_server.h"
#include "tests/support/test_databases.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <memory>
#include <thread>

namespace {

using SchemaUpgrade::Kind;
using SchemaUpgrade::Step;

// Backups are read from this folder, given to the build by KORVAN_TEST_DATA; restoreOld joins it
// with a file name.
const QString kData = QStringLiteral(KORVAN_TEST_DATA);

// Opens a new connection with the credentials of a default DbAyar. The name may be a file path or,
// in the server test, a server address. The caller owns the result.
std::unique_ptr<Connection> attach(const QString& name)
{
    auto c = std::make_unique<Connection>();
    const DbAyar settings;
    c->setCredentials(settings.kullanici, settings.sifre);
    c->open(name);
    return c;
}

// Decimals are written with their own toString, which keeps their scale (1.005000 and 10.00 in the
// expected rows). Every other value goes through QVariant::toString. The expected rows, such as
// "KRV|", take a null cell to read as empty.
QString cellText(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toString();
    return v.toString();
}

// Runs a query in its own transaction and commits after reading, so each call sees what was
// committed before it. Each row becomes its cells joined with '|', in fetch order. A query with no
// rows gives an empty list.
QStringList column(Connection& c, const QString& sql)
{
    Transaction tr(&c);
    Statement s(&c, &tr);
    s.setSql(sql);
    s.open();
    QStringList out;
    while (s.fetch()) {
        QStringList cells;
        for (int i = 0; i < s.columnCount(); ++i)
            cells << cellText(s.value(i));
        out << cells.join(u'|');
    }
    s.close();
    tr.commit();
    return out;
}

// The columns of every table of ours.
using Columns = QList<QPair<QString, QString>>; // table, its columns joined
// Lists the user tables that are not views, sorted by name. SEMA_SURUMU is left out because every
// upgrade rewrites its row, so it cannot be among the rows that must stay the same.
Columns tableColumns(Connection& c)
{
    Columns out;
    const QStringList tables = column(c,
        QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                       "WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL "
                       "AND RDB$RELATION_NAME <> 'SEMA_SURUMU' ORDER BY 1"));
    // Each table's columns are read in field-position order and joined with commas, ready to serve
    // as a SELECT list in allRows.
    for (const QString& table : tables)
        out.append({ table,
            column(c,
                QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '%1' "
                               "ORDER BY RDB$FIELD_POSITION")
                    .arg(table))
                .join(u',') });
    return out;
}

// Every row of every table of ours in the columns given (those a database had before its
// upgrade), as text: what an upgrade must keep.
QStringList allRows(Connection& c, const Columns& columns)
{
    QStringList out;
    // Columns taken before an upgrade are selected by name, so columns the upgrade adds are
    // ignored, and a dropped or renamed column makes the query fail. Rows are ordered by their
    // first column and prefixed with the table name: a row 1, A of table T reads "T:1|A".
    for (const auto& [table, names] : columns)
        for (const QString& row : column(c, QStringLiteral("SELECT %1 FROM %2 ORDER BY 1").arg(names, table)))
            out << table + u':' + row;
    return out;
}

bool hasColumn(Connection& c, const QString& table, const QString& name)
{
    // The count comes back as the text "1" when the column exists and "0" when it does not.
    return column(c,
               QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '%1' "
                              "AND RDB$FIELD_NAME = '%2'")
                   .arg(table, name))
               .value(0)
        == u"1";
}

// The steps of the program followed by test steps of our own.
std::vector<Step> withExtra(Kind kind, const std::vector<Step>& extra)
{
    // The program's list comes first, so the extra steps' versions must continue after its last
    // one.
    std::vector<Step> list = SchemaUpgrade::steps(kind);
    list.insert(list.end(), extra.begin(), extra.end());
    return list;
}

int latestOf(const std::vector<Step>& steps)
{
    // The version of the last step, which is the version a full run reaches; the list must not be
    // empty.
    return steps.back().version;
}

} // namespace

// Each test function gets its own TestFolder, made in init and dropped in cleanup, so every
// restored or created database is new.
class TestSchemaUpgrade : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestFolder> m_folder;

    // A database the version-1 scripts made, with rows in every table, kept as a backup.
    QString restoreOld(const QString& backup) { return m_folder->restoredDatabase(kData + u'/' + backup); }

private Q_SLOTS:
    void init() { m_folder = std::make_unique<TestFolder>(); }
    void cleanup() { m_folder.reset(); }

    void oldDatabasesAreUpgradedWithEveryRowKept_data()
    {
        QTest::addColumn<QString>("backup");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rows");
        // rows is the total number of rows across the old tables: twelve in the company backup and
        // two in the directory backup.
        QTest::newRow("company") << QStringLiteral("company_v1.fbk") << int(Kind::Company) << 12;
        QTest::newRow("directory") << QStringLiteral("directory_v1.fbk") << int(Kind::Directory) << 2;
    }

    void oldDatabasesAreUpgradedWithEveryRowKept()
    {
        QFETCH(QString, backup);
        QFETCH(int, kind);
        QFETCH(int, rows);
        auto c = attach(restoreOld(backup));
        // A restored backup reports version 1 before anything runs.
        QCOMPARE(Schema::version(*c), 1);
        const Columns columns = tableColumns(*c);
        const QStringList before = allRows(*c, columns);
        QCOMPARE(before.size(), rows);

        // A full upgrade from 1 applies one step per version: to a latest version N it applies N -
        // 1 steps. Every row read through the old columns must be unchanged.
        const auto result = SchemaUpgrade::upgrade(*c, Kind(kind));
        QCOMPARE(result.from, 1);
        QCOMPARE(result.to, SchemaUpgrade::latestVersion(Kind(kind)));
        QCOMPARE(result.applied.size(), SchemaUpgrade::latestVersion(Kind(kind)) - 1);
        QCOMPARE(allRows(*c, columns), before);
        // The version lives in its one-row table from now on.
        QCOMPARE(column(*c, QStringLiteral("SELECT ID, SURUM FROM SEMA_SURUMU")),
            QStringList { QStringLiteral("1|%1").arg(result.to) });
        // The documents still get their values from the database after the upgrade.
        if (Kind(kind) == Kind::Company) {
            // The backup's single waybill reads 331.81 as its grand total after the upgrade.
            QCOMPARE(column(*c, QStringLiteral("SELECT GENEL_TOPLAM FROM IRSALIYE_UST")), QStringList { "331.81" });
            // The customers that were there are in Turkey; the documents keep what they had.
            QCOMPARE(column(*c, QStringLiteral("SELECT DISTINCT ULKE FROM CARI_KART")), QStringList { "Türkiye" });
            QCOMPARE(column(*c, QStringLiteral("SELECT COUNT(*) FROM IRSALIYE_UST WHERE ULKE IS NOT NULL")),
                QStringList { "0" });
            // The settings row gets the e-document prefix, the customers are not registered for
            // e-Fatura until told, no document is exported, and the units have their codes.
            QCOMPARE(column(*c, QStringLiteral("SELECT EBELGE_ONEK, EBELGE_ISTISNA_KODU FROM TANIMLAR")),
                QStringList { "KRV|" });
            // No usual transport is known yet: new waybills start without one.
            QCOMPARE(column(*c,
                         QStringLiteral("SELECT SOFOR_ADI, SOFOR_SOYADI, SOFOR_TCKN, PLAKA, TASIYICI_UNVANI, "
                                        "TASIYICI_VERGI_NO, TASIYICI_IL, TASIYICI_ILCE FROM TANIMLAR")),
                QStringList { "|||||||" });
            // Every existing customer reads 0 for EFATURA_MUKELLEFI.
            QCOMPARE(
                column(*c, QStringLiteral("SELECT DISTINCT EFATURA_MUKELLEFI FROM CARI_KART")), QStringList { "0" });
            // Every stored waybill counts as not exported: the number with no ETTN and
            // EBELGE_DEGISTI 0 must equal the number of waybills.
            QCOMPARE(column(*c,
                         QStringLiteral("SELECT COUNT(*) FROM IRSALIYE_UST WHERE EBELGE_ETTN IS NULL AND "
                                        "EBELGE_DEGISTI = 0")),
                column(*c, QStringLiteral("SELECT COUNT(*) FROM IRSALIYE_UST")));
            // The units are read in ID order, which fixes the order of the four pairs checked.
            QCOMPARE(column(*c,
                         QStringLiteral("SELECT BIRIM, KOD FROM BIRIM_KODU WHERE BIRIM IN ('ADET', 'KG', 'KOLİ', "
                                        "'TON') ORDER BY ID")),
                (QStringList { "ADET|C62", "KG|KGM", "TON|TNE", "KOLİ|CT" }));
            // The e-document counter table is empty after the upgrade.
            QCOMPARE(column(*c, QStringLiteral("SELECT COUNT(*) FROM EBELGE_SAYAC")), QStringList { "0" });
        }

        // A second run finds nothing to do.
        const auto again = SchemaUpgrade::upgrade(*c, Kind(kind));
        QVERIFY(again.applied.isEmpty());
        // from equals to, because the database already stands at the latest version.
        QCOMPARE(again.from, again.to);
        QCOMPARE(allRows(*c, columns), before);
    }

    // The company's logo lives in its own database: an old company gains the place for it,
    // empty, and keeps every row it had.
    void anOldCompanyGainsItsLogoStorage()
    {
        auto c = attach(restoreOld(QStringLiteral("company_v1.fbk")));
        const Columns columns = tableColumns(*c);
        const QStringList before = allRows(*c, columns);
        // Before the upgrade FIRMA_LOGO has no LOGO column.
        QVERIFY(!hasColumn(*c, QStringLiteral("FIRMA_LOGO"), QStringLiteral("LOGO")));
        SchemaUpgrade::upgrade(*c, Kind::Company);
        QVERIFY(hasColumn(*c, QStringLiteral("FIRMA_LOGO"), QStringLiteral("LOGO")));
        QCOMPARE(column(*c, QStringLiteral("SELECT COUNT(*) FROM FIRMA_LOGO")), QStringList { "0" });
        QCOMPARE(allRows(*c, columns), before);
        {
            Transaction tr(c.get());
            Statement s(c.get(), &tr);
            // UPDATE OR INSERT with MATCHING (ID) writes row 1 whether or not it exists. The
            // ten-byte value is built with its length given, so the zero byte inside it is kept.
            s.setSql(QStringLiteral("UPDATE OR INSERT INTO FIRMA_LOGO (ID, LOGO) VALUES (1, :L) MATCHING (ID)"));
            s.setParam(QStringLiteral("L"), QByteArray("\x89PNG\0bytes", 10));
            s.execute();
            // One logo a company.
            s.setSql(QStringLiteral("INSERT INTO FIRMA_LOGO (ID) VALUES (2)"));
            // A row with another ID must be refused by the database with a DbError.
            QVERIFY_THROWS_EXCEPTION(DbError, s.execute());
            // The transaction is still committed after the refused insert, and what is stored is
            // the ten bytes written first.
            tr.commit();
        }
        QCOMPARE(column(*c, QStringLiteral("SELECT OCTET_LENGTH(LOGO) FROM FIRMA_LOGO")), QStringList { "10" });
    }

    // The document triggers are written once for both kinds and reach an old database by an
    // upgrade step: an old company ends with exactly the triggers of a new one, and the
    // document values they give (series and number, customer copy, amounts, totals) are the
    // same in both.
    void oldAndNewCompaniesEndWithTheSameTriggers()
    {
        // No company step script may contain '{'; a step that does is reported by its description.
        for (const Step& step : SchemaUpgrade::steps(Kind::Company))
            QVERIFY2(!step.script.contains(u'{'), qPrintable(step.description));

        auto old = attach(restoreOld(QStringLiteral("company_v1.fbk")));
        SchemaUpgrade::upgrade(*old, Kind::Company);
        auto fresh = attach(m_folder->newCompanyDatabase());
        // Triggers are compared by name, table, type, sequence, active flag and source text,
        // ordered by name. The old database must therefore end with the same triggers in the same
        // state, not only the same names.
        const QString triggers = QStringLiteral(
            "SELECT TRIM(RDB$TRIGGER_NAME), TRIM(RDB$RELATION_NAME), RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE, "
            "COALESCE(RDB$TRIGGER_INACTIVE, 0), RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
        const QStringList expected = column(*fresh, triggers);
        // Per kind: the header's and its e-document seal's, two line triggers and the lines' seal;
        // the invoice's delete; the e-document files' seal.
        QCOMPARE(expected.size(), 12);
        QCOMPARE(column(*old, triggers), expected);
        // The VAT spread of each kind.
        const QString procedures
            = QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME), RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES "
                             "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
        // The two procedures are compared by name and source text in the same way.
        const QStringList expectedProcedures = column(*fresh, procedures);
        QCOMPARE(expectedProcedures.size(), 2);
        QCOMPARE(column(*old, procedures), expectedProcedures);

        const QStringList writes {
            QStringLiteral("UPDATE TANIMLAR SET IRSALIYE_SERI = 'W', IRSALIYE_NO = 70, SERI = 'F', FATURA_NO = 80"),
            QStringLiteral("INSERT INTO CARI_KART (ID, CARI_KODU, UNVANI, VERGI_NO, IL, ILCE, POSTA_KODU, TELEFON, "
                           "EMAIL) VALUES (901, 'K9', 'Kopya', '42', 'İZMİR', 'Bornova', '35040', '0232 000 00 00', "
                           "'k9@example.com')"),
            QStringLiteral("INSERT INTO STOK_KARTI (ID, STOK_KODU, BIRIM, KDV, BIRIM_FIYAT) "
                           "VALUES (902, 'S9', 'KG', 10, 12.345678)"),
            QStringLiteral("INSERT INTO IRSALIYE_UST (ID, CARI_KART_ID) VALUES (903, 901)"),
            QStringLiteral("INSERT INTO IRSALIYE_ALT (ID, IRSALIYE_ID, STOK_KART_ID, MIKTAR, ISKONTO_ORANI) "
                           "VALUES (904, 903, 902, 3.5, 5)"),
            QStringLiteral("INSERT INTO SATIS_FATURASI_UST (ID) VALUES (905)"),
            QStringLiteral("UPDATE SATIS_FATURASI_UST SET CARI_KART_ID = 901 WHERE ID = 905"),
            QStringLiteral("INSERT INTO SATIS_FATURASI_ALT (ID, FATURA_ID, STOK_KART_ID, MIKTAR) "
                           "VALUES (906, 905, 902, 2)"),
            QStringLiteral("UPDATE SATIS_FATURASI_ALT SET BIRIM_FIYAT = 1.005 WHERE ID = 906"),
        };
        // Runs the writes in one transaction and commits them, then reads both headers, the
        // waybill's state and both lines as text.
        const auto documents = [&](Connection& c) {
            {
                Transaction tr(&c);
                for (const QString& sql : writes)
                    tr.executeImmediate(sql);
                tr.commit();
            }
            QStringList out;
            for (const char* table : { "IRSALIYE_UST", "SATIS_FATURASI_UST" })
                out << column(c,
                    QStringLiteral("SELECT SERI, EVRAK_NO, CARI_KODU, UNVANI, VERGI_NO, IL, ILCE, POSTA_KODU, ULKE, "
                                   "TELEFON, EMAIL, ARA_TOPLAM, ISKONTO_TOPLAM, KDV_TOPLAM, GENEL_TOPLAM FROM %1 "
                                   "WHERE ID IN (903, 905)")
                        .arg(QLatin1String(table)));
            out << column(c, QStringLiteral("SELECT FATURA_IRSALIYE FROM IRSALIYE_UST WHERE ID = 903"));
            for (const char* table : { "IRSALIYE_ALT", "SATIS_FATURASI_ALT" })
                out << column(c,
                    QStringLiteral("SELECT STOK_KODU, BIRIM, KDV_ORANI, BIRIM_FIYAT, TUTAR, INDIRIM_TUTARI, MATRAH, "
                                   "KDV_TUTARI, KDVLI_MATRAH FROM %1 WHERE ID IN (904, 906)")
                        .arg(QLatin1String(table)));
            return out;
        };
        const QStringList inNew = documents(*fresh);
        // Waybill line: 3.5 * 12.345678 = 43.209873, giving 43.21; 5 % off is 2.16; base 41.05; 10
        // % VAT of 4.105 rounds to 4.11; total 45.16. Invoice line: 2 * 1.005 = 2.01; VAT 0.201
        // rounds to 0.20; total 2.21. ULKE, never written, reads Türkiye on both headers.
        QCOMPARE(inNew,
            (QStringList {
                "W|70|K9|Kopya|42|İZMİR|Bornova|35040|Türkiye|0232 000 00 00|k9@example.com|43.21|2.16|4.11|45.16",
                "F|80|K9|Kopya|42|İZMİR|Bornova|35040|Türkiye|0232 000 00 00|k9@example.com|2.01|0.00|0.20|2.21", "I",
                "S9|KG|10.00|12.345678|43.21|2.16|41.05|4.11|45.16",
                "S9|KG|10.00|1.005000|2.01|0.00|2.01|0.20|2.21" }));
        // The upgraded old company must give exactly the same text.
        QCOMPARE(documents(*old), inNew);
    }

    // A document an older version stored, its VAT rounded line by line, keeps its amounts
    // through the upgrade and while its lines are only written back; once a line of it
    // changes, its VAT is rounded once per rate and spread over its lines.
    void anOldDocumentKeepsItsVatUntilALineChanges()
    {
        auto c = attach(restoreOld(QStringLiteral("company_v1.fbk")));
        {
            Transaction tr(c.get());
            tr.executeImmediate(QStringLiteral("INSERT INTO SATIS_FATURASI_UST (ID, ARA_TOPLAM, ISKONTO_TOPLAM, "
                                               "KDV_TOPLAM, GENEL_TOPLAM) VALUES (801, 0.50, 0, 0.10, 0.60)"));
            // 0.05 at 18 %: 0.009 of VAT, rounded to 0.01 on each line.
            for (int i = 0; i < 10; ++i)
                tr.executeImmediate(
                    QStringLiteral("INSERT INTO SATIS_FATURASI_ALT (ID, FATURA_ID, MIKTAR, BIRIM_FIYAT, KDV_ORANI, "
                                   "TUTAR, INDIRIM_TUTARI, MATRAH, KDV_TUTARI, KDVLI_MATRAH) "
                                   "VALUES (%1, 801, 1, 0.05, 18, 0.05, 0, 0.05, 0.01, 0.06)")
                        .arg(811 + i));
            tr.commit();
        }
        const QString lines = QStringLiteral(
            "SELECT TUTAR, MATRAH, KDV_TUTARI, KDVLI_MATRAH FROM SATIS_FATURASI_ALT WHERE FATURA_ID = 801 ORDER BY ID");
        const QString totals = QStringLiteral(
            "SELECT ARA_TOPLAM, ISKONTO_TOPLAM, KDV_TOPLAM, GENEL_TOPLAM FROM SATIS_FATURASI_UST WHERE ID = 801");
        const QStringList oldLines = column(*c, lines);
        // Ten lines of 0.01 VAT sum to the stored 0.10 on the header. Rounding once per rate would
        // give 0.50 * 0.18 = 0.09.
        QCOMPARE(oldLines, QStringList(10, QStringLiteral("0.05|0.05|0.01|0.06")));

        SchemaUpgrade::upgrade(*c, Kind::Company);
        // The upgrade itself leaves both the lines and the totals as stored.
        QCOMPARE(column(*c, lines), oldLines);
        QCOMPARE(column(*c, totals), QStringList { "0.50|0.00|0.10|0.60" });
        {
            Transaction tr(c.get());
            // Writing back an unchanged quantity together with a new name is not a change to the
            // amounts, so the stored VAT stays.
            tr.executeImmediate(QStringLiteral("UPDATE SATIS_FATURASI_ALT SET MIKTAR = MIKTAR, STOK_ADI = 'LOKUM' "
                                               "WHERE ID = 815"));
            tr.commit();
        }
        QCOMPARE(column(*c, lines), oldLines);
        QCOMPARE(column(*c, totals), QStringList { "0.50|0.00|0.10|0.60" });
        {
            Transaction tr(c.get());
            // Deleting a line counts as a change, so the rest of the document is worked out anew.
            tr.executeImmediate(QStringLiteral("DELETE FROM SATIS_FATURASI_ALT WHERE ID = 820"));
            tr.commit();
        }
        // 0.45 at 18 % is 0.081: 0.08 over nine lines of 0.009, the lower IDs first.
        QStringList spread(8, QStringLiteral("0.05|0.05|0.01|0.06"));
        spread << QStringLiteral("0.05|0.05|0.00|0.05");
        // The ninth line by ID, 819, is the one left with no VAT.
        QCOMPARE(column(*c, lines), spread);
        QCOMPARE(column(*c, totals), QStringList { "0.45|0.00|0.08|0.53" });
    }

    void newDatabasesStartAtTheNewestVersion()
    {
        auto company = attach(m_folder->newCompanyDatabase());
        // A new company stands at companyLatest both by Schema::version and in its version table.
        QCOMPARE(Schema::version(*company), SchemaUpgrade::companyLatest);
        QCOMPARE(column(*company, QStringLiteral("SELECT SURUM FROM SEMA_SURUMU")),
            QStringList { QString::number(SchemaUpgrade::companyLatest) });
        auto directory = attach(m_folder->newDirectoryDatabase());
        QCOMPARE(Schema::version(*directory), SchemaUpgrade::directoryLatest);
        // Upgrading a new company applies nothing.
        QVERIFY(SchemaUpgrade::upgrade(*company, Kind::Company).applied.isEmpty());
    }

    void aFailingStepLeavesTheDatabaseAsItWas_data()
    {
        // Each script fails at a different point: at its first statement, after a schema change,
        // and after a data change.
        QTest::addColumn<QString>("script");
        QTest::newRow("first statement") << QStringLiteral("ALTER TABLE YOK_BOYLE ADD X INTEGER;");
        QTest::newRow("after a change") << QStringLiteral(
            "ALTER TABLE CARI_KART ADD SEMT VARCHAR(50);\nCREATE TABLE BOZUK (X BILINMEYEN_TUR);");
        QTest::newRow("data step") << QStringLiteral(
            "UPDATE CARI_KART SET UNVANI = 'X';\nINSERT INTO YOK_BOYLE VALUES (1);");
    }

    void aFailingStepLeavesTheDatabaseAsItWas()
    {
        QFETCH(QString, script);
        auto c = attach(restoreOld(QStringLiteral("company_v1.fbk")));
        const Columns columns = tableColumns(*c);
        const QStringList before = allRows(*c, columns);
        const int good = SchemaUpgrade::companyLatest;
        // The step is appended as version companyLatest + 1, with the description that the error
        // message must name.
        const auto steps = withExtra(Kind::Company, { Step { good + 1, QStringLiteral("semt sütunu"), script } });
        try {
            // Every program step runs before the extra one, so the database reaches companyLatest
            // first.
            SchemaUpgrade::upgrade(*c, Kind::Company, steps);
            QFAIL("the faulty step went through");
        } catch (const DbError& e) {
            // The message must open with the failing step's number and description, and must also
            // name the schema version the database stays at.
            QVERIFY2(e.message().startsWith(QStringLiteral("Veri tabanı şeması güncellenemedi: %1. adım (semt sütunu) "
                                                           "çalıştırılamadı.")
                                                .arg(good + 1)),
                qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("şema sürümü %1").arg(good)), qPrintable(e.message()));
        }
        // The good steps before it stay done; nothing of the faulty one is left.
        QCOMPARE(Schema::version(*c), good);
        // The column added inside the failed step is gone, and the third row's data change is
        // undone. A step is all or nothing, schema changes included.
        QVERIFY(!hasColumn(*c, QStringLiteral("CARI_KART"), QStringLiteral("SEMT")));
        QCOMPARE(allRows(*c, columns), before);
        // Once mended, the same database goes on from where it stopped.
        const auto mended = withExtra(Kind::Company,
            { Step { good + 1, QStringLiteral("semt sütunu"),
                  QStringLiteral("ALTER TABLE CARI_KART ADD SEMT VARCHAR(50);") },
                Step { good + 2, QStringLiteral("semt verisi"),
                    QStringLiteral("UPDATE CARI_KART SET SEMT = 'KADIKÖY';") } });
        // The second run starts at good and applies only the two new steps, in order.
        const auto result = SchemaUpgrade::upgrade(*c, Kind::Company, mended);
        QCOMPARE(result.from, good);
        QCOMPARE(result.applied, (QStringList { QStringLiteral("semt sütunu"), QStringLiteral("semt verisi") }));
        QCOMPARE(column(*c, QStringLiteral("SELECT DISTINCT SEMT FROM CARI_KART")), QStringList { "KADIKÖY" });
        QCOMPARE(Schema::version(*c), good + 2);
    }

    void databasesThisProgramCannotTakeAreRefusedUntouched_data()
    {
        // Three files to refuse: a company one version newer than this build knows, a company
        // opened as a directory, and a file with neither a version table nor a database comment.
        // Each row gives the start of the expected message.
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("newer company") << QStringLiteral("UPDATE SEMA_SURUMU SET SURUM = SURUM + 1")
                                       << int(Kind::Company)
                                       << QStringLiteral("Bu veri tabanı programın bu sürümünden daha yeni");
        QTest::newRow("directory as company")
            << QString() << int(Kind::Directory) << QStringLiteral("Bu dosya bir şirket dizini değil");
        QTest::newRow("no comment") << QStringLiteral("COMMENT ON DATABASE IS NULL") << int(Kind::Company)
                                    << QStringLiteral("Bu dosya programın veri tabanlarından biri değil");
    }

    void databasesThisProgramCannotTakeAreRefusedUntouched()
    {
        QFETCH(QString, setUp);
        QFETCH(int, kind);
        QFETCH(QString, message);
        auto c = attach(m_folder->newCompanyDatabase());
        // An empty set-up, the directory-as-company row, uses the new company unchanged.
        if (!setUp.isEmpty()) {
            // No version table for the comment case: a database of nobody's.
            if (setUp.startsWith(u"COMMENT"))
                c->executeImmediate(QStringLiteral("DROP TABLE SEMA_SURUMU"));
            c->executeImmediate(setUp);
        }
        const Columns columns = tableColumns(*c);
        const QStringList before = allRows(*c, columns);
        // Version and rows are taken after the set-up, so the check is that the refused upgrade
        // changes nothing further.
        const int version = Schema::version(*c);
        try {
            SchemaUpgrade::upgrade(*c, Kind(kind));
            QFAIL("refused database upgraded");
        } catch (const DbError& e) {
            QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
        }
        QCOMPARE(Schema::version(*c), version);
        QCOMPARE(allRows(*c, columns), before);
    }

    void twoDesktopsUpgradingAtOnceRunEachStepOnce_data()
    {
        // Runs once on an embedded file and once through a server address.
        QTest::addColumn<bool>("onServer");
        QTest::newRow("embedded") << false;
        QTest::newRow("server") << true;
    }

    void twoDesktopsUpgradingAtOnceRunEachStepOnce()
    {
        QFETCH(bool, onServer);
        const QString file = restoreOld(QStringLiteral("company_v1.fbk"));
        std::unique_ptr<FirebirdServer> server;
        QString name = file;
        if (onServer) {
            server = std::make_unique<FirebirdServer>();
            QVERIFY2(server->start(), qPrintable(server->errorString()));
            // Gives other users read and search rights on the test folder, so a server process
            // running as another user can reach the database in it.
            QFile::setPermissions(
                m_folder->path(), QFile::permissions(m_folder->path()) | QFile::ReadOther | QFile::ExeOther);
            name = server->address(file);
        }
        const int good = SchemaUpgrade::companyLatest;
        // A table, a data step that would add a second row if run twice, and a column that
        // cannot be added twice.
        const auto steps = withExtra(Kind::Company,
            { Step { good + 1, QStringLiteral("günlük"), QStringLiteral("CREATE TABLE UPG_LOG (N INTEGER);") },
                Step { good + 2, QStringLiteral("günlük satırı"), QStringLiteral("INSERT INTO UPG_LOG VALUES (1);") },
                Step { good + 3, QStringLiteral("semt"),
                    QStringLiteral("ALTER TABLE CARI_KART ADD SEMT VARCHAR(50);") } });

        // Each thread writes only its own slot of errors and results, and the threads are joined
        // before either slot is read.
        QStringList errors[2];
        SchemaUpgrade::Result results[2];
        {
            std::thread desktops[2];
            for (int i = 0; i < 2; ++i)
                desktops[i] = std::thread([&, i] {
                    try {
                        auto c = attach(name);
                        results[i] = SchemaUpgrade::upgrade(*c, Kind::Company, steps, 30);
                        c->close();
                    } catch (const DbError& e) {
                        errors[i] << e.message();
                    }
                });
            for (auto& t : desktops)
                t.join();
        }
        // Neither upgrade may fail, and both must report the newest version.
        QVERIFY2(errors[0].isEmpty(), qPrintable(errors[0].join(u'\n')));
        QVERIFY2(errors[1].isEmpty(), qPrintable(errors[1].join(u'\n')));
        QCOMPARE(results[0].to, latestOf(steps));
        QCOMPARE(results[1].to, latestOf(steps));
        // Between them every step ran exactly once.
        QCOMPARE(results[0].applied.size() + results[1].applied.size(), latestOf(steps) - 1);
        auto c = attach(name);
        // The log table holds one row, so the insert step ran once. The SEMT column exists, and no
        // error was recorded, so the column step did not run twice.
        QCOMPARE(column(*c, QStringLiteral("SELECT COUNT(*) FROM UPG_LOG")), QStringList { "1" });
        QCOMPARE(column(*c, QStringLiteral("SELECT SURUM FROM SEMA_SURUMU")),
            QStringList { QString::number(latestOf(steps)) });
        QVERIFY(hasColumn(*c, QStringLiteral("CARI_KART"), QStringLiteral("SEMT")));
    }

    void aDataFolderIsUpgradedWhole()
    {
        // A folder whose directory, template and company are all of the first version.
        const QString folder = m_folder->filePath(QStringLiteral("veri"));
        // Bos_Data holds the template company as DATA.FDB, and FIRMA.FDB at the top of the folder
        // is the directory.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Bos_Data")));
        QVERIFY(QFile::rename(restoreOld(QStringLiteral("directory_v1.fbk")), folder + QStringLiteral("/FIRMA.FDB")));
        // The restored company is copied in as the template. The restored file itself,
        // company_v1.fdb in the test folder, is then moved in as eski.FDB, so template and company
        // are separate files.
        QVERIFY(
            QFile::copy(restoreOld(QStringLiteral("company_v1.fbk")), folder + QStringLiteral("/Bos_Data/DATA.FDB")));
        QVERIFY(
            QFile::rename(m_folder->filePath(QStringLiteral("company_v1.fdb")), folder + QStringLiteral("/eski.FDB")));

        // One report line per database, three here, and no failures.
        const Schema::FolderUpgrade r = Schema::upgradeDataFolder(folder, DbAyar());
        QVERIFY2(r.failures.isEmpty(), qPrintable(r.failures.join(u'\n')));
        QCOMPARE(r.lines.size(), 3);
        QCOMPARE(Schema::version(*attach(folder + QStringLiteral("/FIRMA.FDB"))), SchemaUpgrade::directoryLatest);
        for (const QString& f : { QStringLiteral("/Bos_Data/DATA.FDB"), QStringLiteral("/eski.FDB") })
            QCOMPARE(Schema::version(*attach(folder + f)), SchemaUpgrade::companyLatest);
        // Again: everything is up to date.
        const Schema::FolderUpgrade again = Schema::upgradeDataFolder(folder, DbAyar());
        // A second run reports every database as up to date ("güncel").
        QVERIFY(again.failures.isEmpty());
        for (const QString& line : again.lines)
            QVERIFY2(line.contains(QStringLiteral("güncel")), qPrintable(line));

        // A company the directory names but that is not there is told; the others are done.
        QVERIFY(QFile::remove(folder + QStringLiteral("/eski.FDB")));
        // With eski.FDB removed, the run reports exactly one failure, which starts with FIRMA1,
        // the name the directory gives that company.
        const Schema::FolderUpgrade missing = Schema::upgradeDataFolder(folder, DbAyar());
        QCOMPARE(missing.failures.size(), 1);
        QVERIFY2(missing.failures[0].startsWith(QStringLiteral("Şirket FIRMA1: ")), qPrintable(missing.failures[0]));
    }
};

// Runs the test class without a GUI application; the moc include builds the Q_OBJECT code for the
// class declared in this file.
QTEST_GUILESS_MAIN(TestSchemaUpgrade)
#include "test_schema_upgrade.moc"

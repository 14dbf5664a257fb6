/*
 * Tests two data modules, each built fresh on a new temporary database for every test function.
 * The company module (TFrm_DataModule) is checked for which transaction each data set writes in
 * and when rows become visible across transactions. It is also checked for committing pending work
 * when the module is destroyed, for its master-detail links, and for grid model consistency. Its
 * money and quantity number formats are read from the TANIMLAR settings row. The directory module
 * (TFrm_DataModule_Firma) is checked for writing company and user rows that share one ID
 * generator.
 */
#include "data/frm_datamodule.h"
#include "data/frm_datamodule_firma.h"
#include "data/number_format.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/dataset_model.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/decimal.h"
#include "platform/format_settings.h"
#include "tests/support/test_databases.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The two data modules: which transaction each data set writes in, what a unit of work
// keeps, and the number formats that follow the company's settings.
class TestDataModule : public QObject {
    Q_OBJECT

private:
    // Reset after m_dm in cleanup, so the module closes its database before the folder holding the
    // file is removed.
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<TFrm_DataModule> m_dm;
    QString m_path;

    // With no transaction given, the statement runs in the module's Transaction, the one most data
    // sets write in, so those data sets see the change without a commit.
    void exec(const QString& sql, Transaction* tr = nullptr)
    {
        Statement s(m_dm->Database, tr ? tr : m_dm->Transaction);
        s.setSql(sql);
        s.execute();
    }

private Q_SLOTS:
    void init()
    {
        // Sets process-wide separators before anything formats; the format tests below expect '.'
        // for grouping and ',' for decimals.
        FormatSettings::global().applyMainWindowFormats();
        m_folder = std::make_unique<TestFolder>();
        // Each test function gets its own new company database, so rows written by one test never
        // reach the next.
        m_path = m_folder->newCompanyDatabase();
        m_dm = std::make_unique<TFrm_DataModule>();
        m_dm->Database->open(m_path);
    }
    void cleanup()
    {
        m_dm.reset();
        m_folder.reset();
    }

    // Three data sets write in pFIBTransaction1 and the other eleven in Transaction.
    void dataSetsBelongToTheirTransactions_data()
    {
        QTest::addColumn<QString>("dataSet");
        QTest::addColumn<QString>("transaction");
        for (const char* ds : { "Tbl_Cari_Kart", "Tbl_Stok_Kart", "Tbl_Cari_Stok_Fiyat" })
            QTest::newRow(ds) << ds << "pFIBTransaction1";
        for (const char* ds :
            { "Tbl_Fatura_Ust", "Tbl_Fatura_Alt", "Tbl_Stok_Liste", "Tbl_Tanimlar", "Tbl_Cari_Left", "Tbl_Irsaliye_Ust",
                "Tbl_Irsaliye_Alt", "Tbl_Irsaliye_Ust_Ftr", "Tbl_Irsaliye_Alt_Ftr", "Tbl_Irsaliyeler", "Tbl_Rapor" })
            QTest::newRow(ds) << ds << "Transaction";
    }
    void dataSetsBelongToTheirTransactions()
    {
        QFETCH(QString, dataSet);
        QFETCH(QString, transaction);
        auto* ds = m_dm->findChild<DataSet*>(dataSet);
        QVERIFY(ds);
        // Compared by object name, so the module's transactions must keep the names
        // "pFIBTransaction1" and "Transaction".
        QCOMPARE(ds->transaction()->objectName(), transaction);
        QVERIFY(m_dm->dataSets().contains(ds));
    }

    void nothingIsOpenUntilAFormOpensIt()
    {
        for (DataSet* ds : m_dm->dataSets())
            QVERIFY2(!ds->isActive(), qPrintable(ds->objectName()));
        // Before Para_Ondalik and Miktar_Ondalik run, the formats hold their defaults of 3 money
        // and 0 quantity decimals; out-of-range settings leave these defaults in place.
        QCOMPARE(m_dm->para_ondalik_format->decimals(), 3);
        QCOMPARE(m_dm->miktar_ondalik_format->decimals(), 0);
    }

    // Tbl_Cari_Kart posts in pFIBTransaction1 while Tbl_Cari_Left reads in Transaction. The new
    // row appears only after both a commitRetaining and a fullRefresh; either step alone leaves
    // the count at 0.
    void aRowOfOneTransactionIsUnseenByTheOtherUntilCommittedAndReRead()
    {
        m_dm->Tbl_Cari_Kart->open();
        m_dm->Tbl_Cari_Left->open();
        m_dm->Tbl_Cari_Kart->append();
        m_dm->Tbl_Cari_Kart->setValue(QStringLiteral("UNVANI"), QStringLiteral("ÇİFTÇİ"));
        m_dm->Tbl_Cari_Kart->post();
        m_dm->Tbl_Cari_Left->fullRefresh();
        QCOMPARE(m_dm->Tbl_Cari_Left->recordCount(), 0);
        m_dm->pFIBTransaction1->commitRetaining();
        QCOMPARE(m_dm->Tbl_Cari_Left->recordCount(), 0); // committed, but not yet re-read
        m_dm->Tbl_Cari_Left->fullRefresh();
        QCOMPARE(m_dm->Tbl_Cari_Left->recordCount(), 1);
    }

    // Work is left pending in both transactions: the card row in pFIBTransaction1, and the waybill
    // header plus the counter update in Transaction. Only destroying the module can commit them.
    void pendingWorkIsCommittedWhenTheModuleGoes()
    {
        m_dm->Tbl_Cari_Kart->open();
        m_dm->Tbl_Cari_Kart->append();
        m_dm->Tbl_Cari_Kart->setValue(QStringLiteral("UNVANI"), QStringLiteral("KALICI"));
        m_dm->Tbl_Cari_Kart->post();
        m_dm->Tbl_Irsaliye_Ust->open();
        m_dm->Tbl_Irsaliye_Ust->append();
        m_dm->Tbl_Irsaliye_Ust->post();
        exec(QStringLiteral("UPDATE TANIMLAR SET IRSALIYE_NO = IRSALIYE_NO + 1"));
        m_dm.reset();

        // A separate connection sees only committed rows. IRSALIYE_NO reads 2 after the +1,
        // because the new database starts it at 1.
        Connection c;
        c.open(m_path);
        Transaction t(&c);
        QCOMPARE(Statement::singleValue(&c, &t, QStringLiteral("SELECT UNVANI FROM CARI_KART")).toString(),
            QStringLiteral("KALICI"));
        QCOMPARE(Statement::singleValue(&c, &t, QStringLiteral("SELECT COUNT(*) FROM IRSALIYE_UST")).toInt(), 1);
        QCOMPARE(Statement::singleValue(&c, &t, QStringLiteral("SELECT IRSALIYE_NO FROM TANIMLAR")).toInt(), 2);
    }

    // The rows are committed before either data set opens. At open, Tbl_Cari_Stok_Fiyat shows no
    // rows. After locate moves Tbl_Cari_Left to B (ID 2), it shows the one price row whose
    // CARI_KART_ID is 2.
    void standingListFollowsTheCustomerList()
    {
        exec(QStringLiteral("INSERT INTO CARI_KART (ID, UNVANI) VALUES (1, 'A')"), m_dm->pFIBTransaction1);
        exec(QStringLiteral("INSERT INTO CARI_KART (ID, UNVANI) VALUES (2, 'B')"), m_dm->pFIBTransaction1);
        exec(
            QStringLiteral(
                "INSERT INTO CARI_STOK_FIYAT (ID, CARI_KART_ID, STOK_KART_ID, MIKTAR, FIYAT) VALUES (1, 2, 5, 3, 1.5)"),
            m_dm->pFIBTransaction1);
        m_dm->pFIBTransaction1->commitRetaining();
        m_dm->Tbl_Cari_Left->open();
        m_dm->Tbl_Cari_Stok_Fiyat->open();
        QCOMPARE(m_dm->Tbl_Cari_Stok_Fiyat->recordCount(), 0);
        QVERIFY(m_dm->Tbl_Cari_Left->locate(QStringLiteral("UNVANI"), QStringLiteral("B")));
        QCOMPARE(m_dm->Tbl_Cari_Stok_Fiyat->recordCount(), 1);
        QCOMPARE(m_dm->Tbl_Cari_Stok_Fiyat->field(QStringLiteral("FIYAT")).asDecimal(), *Decimal::fromString(u"1.5"));
    }

    // The testers check every signal the two grid models emit while rows are added, moved through,
    // removed and closed.
    void gridModelsStayConsistent()
    {
        QAbstractItemModelTester tester(m_dm->DS_Irsaliye_Alt, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester headerTester(
            m_dm->Ds_Irsaliye_Ust, QAbstractItemModelTester::FailureReportingMode::QtTest);
        DataSet* h = m_dm->Tbl_Irsaliye_Ust;
        DataSet* l = m_dm->Tbl_Irsaliye_Alt;
        h->open();
        l->open();
        // Two headers get three lines each, so the line grid follows the current header: 3 lines
        // for the second, 3 for the first, 2 after one removal, and 0 once the header is closed.
        for (int doc = 0; doc < 2; ++doc) {
            h->append();
            h->post();
            for (int i = 0; i < 3; ++i) {
                l->append();
                // The header's ID is read after its post, linking each line to the header just
                // written.
                l->setValue(QStringLiteral("IRSALIYE_ID"), h->value(QStringLiteral("ID")));
                l->setValue(QStringLiteral("MIKTAR"), i + 1);
                l->post();
            }
        }
        QCOMPARE(m_dm->DS_Irsaliye_Alt->rowCount(), 3);
        h->first();
        QCOMPARE(m_dm->DS_Irsaliye_Alt->rowCount(), 3);
        l->last();
        l->remove();
        QCOMPARE(m_dm->DS_Irsaliye_Alt->rowCount(), 2);
        h->close();
        QCOMPARE(m_dm->DS_Irsaliye_Alt->rowCount(), 0);
    }

    // Money accepts 0 to 6 decimals and quantity 0 to 4. Out-of-range or negative values keep the
    // defaults of 3 and 0, while null counts as 0. Each row holds the other setting at an in-range
    // value.
    void decimalsFollowTheSettings_data()
    {
        QTest::addColumn<QVariant>("para");
        QTest::addColumn<QVariant>("miktar");
        QTest::addColumn<int>("paraDecimals");
        QTest::addColumn<int>("miktarDecimals");
        QTest::newRow("shipped values") << QVariant(2) << QVariant(0) << 2 << 0;
        for (int n = 0; n <= 6; ++n)
            QTest::addRow("money %d", n) << QVariant(n) << QVariant(1) << n << 1;
        for (int n = 0; n <= 4; ++n)
            QTest::addRow("quantity %d", n) << QVariant(2) << QVariant(n) << 2 << n;
        QTest::newRow("quantity 5 changes nothing") << QVariant(2) << QVariant(5) << 2 << 0;
        QTest::newRow("quantity 6 changes nothing") << QVariant(2) << QVariant(6) << 2 << 0;
        QTest::newRow("money 7 changes nothing") << QVariant(7) << QVariant(0) << 3 << 0;
        QTest::newRow("negatives change nothing") << QVariant(-1) << QVariant(-2) << 3 << 0;
        QTest::newRow("null counts as 0") << QVariant() << QVariant() << 0 << 0;
    }
    void decimalsFollowTheSettings()
    {
        QFETCH(QVariant, para);
        QFETCH(QVariant, miktar);
        QFETCH(int, paraDecimals);
        QFETCH(int, miktarDecimals);
        // The update is not committed, so these cases pass only while the two routines read
        // TANIMLAR in the module's Transaction.
        Statement s(m_dm->Database, m_dm->Transaction);
        s.setSql(QStringLiteral("UPDATE TANIMLAR SET PARA_ONDALIK = :P, MIKTAR_ONDALIK = :M"));
        s.setParam(QStringLiteral("P"), para);
        s.setParam(QStringLiteral("M"), miktar);
        s.execute();
        // The quantity routine reads the row the money routine opened.
        m_dm->Para_Ondalik();
        m_dm->Miktar_Ondalik();
        QCOMPARE(m_dm->para_ondalik_format->decimals(), paraDecimals);
        QCOMPARE(m_dm->miktar_ondalik_format->decimals(), miktarDecimals);
        // The item's display format must match the static table for the same number of decimals.
        QCOMPARE(m_dm->para_ondalik_format->displayFormat(), NumberFormatItem::displayFormatFor(paraDecimals));
    }

    // With no settings row, both formats fall to 0 rather than keeping the defaults; money drops
    // from 3 to 0.
    void noSettingsRowCountsAsZero()
    {
        exec(QStringLiteral("DELETE FROM TANIMLAR"));
        m_dm->Para_Ondalik();
        m_dm->Miktar_Ondalik();
        QCOMPARE(m_dm->para_ondalik_format->decimals(), 0);
        QCOMPARE(m_dm->miktar_ondalik_format->decimals(), 0);
    }

    // Display strings end with a space, and so do edit strings except for 0 decimals. Rounding
    // goes half up: 1234.5 becomes 1.235, 0.1234567 becomes 0,123457, and 1234567.8915 becomes
    // 1.234.567,892.
    void formatsAreShownWithTheProcessSeparators_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("edit");
        QTest::newRow("two decimals") << 2 << "1234.5"
                                      << "1.234,50 "
                                      << "1.234,50 ";
        QTest::newRow("negative") << 2 << "-1234.5"
                                  << "-1.234,50 "
                                  << "-1.234,50 ";
        QTest::newRow("none") << 0 << "1234.5"
                              << "1.235 "
                              << "1.235";
        QTest::newRow("six") << 6 << "0.1234567"
                             << "0,123457 "
                             << "0,123457 ";
        QTest::newRow("millions") << 3 << "1234567.8915"
                                  << "1.234.567,892 "
                                  << "1.234.567,892 ";
        QTest::newRow("zero") << 1 << "0"
                              << "0,0 "
                              << "0,0 ";
    }
    void formatsAreShownWithTheProcessSeparators()
    {
        QFETCH(int, decimals);
        QFETCH(QString, value);
        QFETCH(QString, display);
        QFETCH(QString, edit);
        // applySetting must accept every decimals value in the rows, from 0 to 6.
        NumberFormatItem item(QStringLiteral("para_ondalik_format"), 6, 3);
        QVERIFY(item.applySetting(decimals));
        QCOMPARE(item.format(*Decimal::fromString(value)), display);
        QCOMPARE(item.formatForEdit(*Decimal::fromString(value)), edit);
    }

    // Each format has a positive and a negative section split by ';'. The ',' asks for grouping,
    // and each '0' after '.' adds one decimal place. For 4 decimals the edit format equals the
    // display format, trailing space included.
    void formatTable()
    {
        QCOMPARE(NumberFormatItem::displayFormatFor(0), QStringLiteral(",0 ;-,0 "));
        QCOMPARE(NumberFormatItem::editFormatFor(0), QStringLiteral(",0;-,0"));
        QCOMPARE(NumberFormatItem::displayFormatFor(4), QStringLiteral(",0.0000 ;-,0.0000 "));
        QCOMPARE(NumberFormatItem::editFormatFor(4), NumberFormatItem::displayFormatFor(4));
        QCOMPARE(NumberFormatItem::displayFormatFor(6), QStringLiteral(",0.000000 ;-,0.000000 "));
    }

    // Quantity changes from 0 to 3, so changed is emitted once. Reading the same value again emits
    // nothing.
    void aChangeIsAnnouncedToOpenGrids()
    {
        QSignalSpy spy(m_dm->miktar_ondalik_format, &NumberFormatItem::changed);
        exec(QStringLiteral("UPDATE TANIMLAR SET MIKTAR_ONDALIK = 3"));
        m_dm->Para_Ondalik();
        m_dm->Miktar_Ondalik();
        QCOMPARE(spy.count(), 1);
        m_dm->Miktar_Ondalik(); // the same value again is no change
        QCOMPARE(spy.count(), 1);
    }

    // The directory module opens its own new database, separate from the company one that init
    // opened.
    void directoryModuleWritesCompaniesAndUsers()
    {
        TFrm_DataModule_Firma firma;
        firma.IBDatabase->open(m_folder->newDirectoryDatabase());
        firma.Tbl_Firma_Tanim->open();
        firma.Tbl_Firma_Tanim->append();
        // The ID is already filled in right after append, before post.
        const int companyId = firma.Tbl_Firma_Tanim->field(QStringLiteral("ID")).asInteger();
        firma.Tbl_Firma_Tanim->setValue(QStringLiteral("FIRMA_KODU"), QStringLiteral("KV"));
        firma.Tbl_Firma_Tanim->setValue(QStringLiteral("NOTLAR"), QStringLiteral("Uzun not: ğüşiöç"));
        firma.Tbl_Firma_Tanim->post();
        firma.Tbl_Kullanici->open();
        firma.Tbl_Kullanici->append();
        const int userId = firma.Tbl_Kullanici->field(QStringLiteral("ID")).asInteger();
        firma.Tbl_Kullanici->setValue(QStringLiteral("KULLANICI_ADI"), QStringLiteral("AYŞE"));
        firma.Tbl_Kullanici->setValue(QStringLiteral("YONETICI"), QStringLiteral("False"));
        firma.Tbl_Kullanici->post();
        // One generator numbers both tables.
        QCOMPARE(userId, companyId + 1);
        // commitRetaining keeps the transaction open while making the rows visible to the listing
        // data sets opened next.
        firma.IBTransaction->commitRetaining();
        firma.Tbl_Firmalar->open();
        QVERIFY(firma.Tbl_Firmalar->locate(QStringLiteral("FIRMA_KODU"), QStringLiteral("KV")));
        QCOMPARE(firma.Tbl_Firmalar->field(QStringLiteral("NOTLAR")).asString(), QStringLiteral("Uzun not: ğüşiöç"));
        firma.Tbl_Kullanicilar->open();
        QVERIFY(firma.Tbl_Kullanicilar->locate(QStringLiteral("KULLANICI_ADI"), QStringLiteral("AYŞE")));
        QCOMPARE(firma.Tbl_Kullanicilar->field(QStringLiteral("YONETICI")).asString(), QStringLiteral("False"));
    }
};

// Runs the tests under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(TestDataModule)
#include "test_datamodule.moc"

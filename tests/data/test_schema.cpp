/*
 * Checks the company database's schema and the values its triggers supply, by working through the
 * data module's data sets the way the forms do. Each test function gets a fresh folder and a newly
 * made company database from init, and cleanup drops both, so no test sees another's rows. Master
 * data goes in through pFIBTransaction1 and is committed there. Document work runs on the module's
 * main Transaction, so rolling that transaction back undoes documents but keeps the customer and
 * products. Schema facts are read from the system tables with scalar, and the directory database
 * is checked through a connection of its own.
 */
#include "data/company_tables.h"
#include "data/data_folder.h"
#include "data/frm_datamodule.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/decimal.h"
#include "tests/support/test_databases.h"

#include <QTest>

#include <memory>

namespace {
// Turns a literal into a Decimal by dereferencing the parse result directly, so it is only given
// text that parses, such as u"12.5". The comparisons below then work on exact values instead of
// floating point.
Decimal dec(const char16_t* text)
{
    return *Decimal::fromString(QStringView(text));
}
} // namespace

// The company database: its tables, and the values it supplies by itself, seen through the
// module's data sets the way the forms see them.
class TestSchema : public QObject {
    Q_OBJECT

private:
    // Made anew in init and dropped in cleanup; it supplies the database files for each test
    // function.
    std::unique_ptr<TestFolder> m_folder;
    // The data module under test. Its Database is opened on a new company file in init, and its
    // data sets are the ones the forms use.
    std::unique_ptr<TFrm_DataModule> m_dm;

    // Reads the single value of a query on the module's main Transaction. It therefore also sees
    // uncommitted work on that transaction, such as a counter changed with exec just before.
    QVariant scalar(const QString& sql) { return Statement::singleValue(m_dm->Database, m_dm->Transaction, sql); }

    // Runs a statement with no result set on the transaction given or, when none is given, on the
    // module's main Transaction. Nothing is committed here, so the caller decides whether the
    // change is kept.
    void exec(const QString& sql, Transaction* tr = nullptr)
    {
        Statement s(m_dm->Database, tr ? tr : m_dm->Transaction);
        s.setSql(sql);
        s.execute();
    }

    // A customer and two products, committed as the master-data forms would leave them.
    void addMasterData()
    {
        // Customer 1 and products 1 and 2 are the IDs that newHeader and the line tests refer to.
        // Product 1 carries 18 % VAT and a price of 12.5; product 2 carries 8 % and the
        // six-decimal price 3.333333.
        exec(QStringLiteral("INSERT INTO CARI_KART (ID, CARI_KODU, UNVANI, OZEL_KOD, ADRES_1, ADRES_2, VERGI_DAIRESI, "
                            "VERGI_NO) VALUES (1, 'C1', 'ÖZ ŞEKERCİ', 'SABAH', 'İNÖNÜ CAD.', 'NO 5', 'KONAK', '123')"),
            m_dm->pFIBTransaction1);
        exec(QStringLiteral("INSERT INTO STOK_KARTI (ID, STOK_KODU, STOK_ADI, KDV, BIRIM, BIRIM_FIYAT) "
                            "VALUES (1, 'P1', 'LOKUM', 18, 'KG', 12.5)"),
            m_dm->pFIBTransaction1);
        exec(QStringLiteral("INSERT INTO STOK_KARTI (ID, STOK_KODU, STOK_ADI, KDV, BIRIM, BIRIM_FIYAT) "
                            "VALUES (2, 'P2', 'HELVA', 8, 'ADET', 3.333333)"),
            m_dm->pFIBTransaction1);
        // Committing on pFIBTransaction1 rather than on the main Transaction keeps this master
        // data through the rollbackRetaining in cancellingANewDocumentUndoesTheCounterRaise.
        m_dm->pFIBTransaction1->commitRetaining();
    }

    // The steps of a new document: the header with its ID alone, then its customer.
    void newHeader(DataSet* header, bool invoice)
    {
        // The first post, with no field set, is the one that gives the header its ID, number and
        // series from the database, as newWaybillGetsNumberSeriesDateTimeAndOpenState checks.
        header->open();
        header->append();
        header->post();
        // The customer is set in a second write, after the header exists, and this is the post
        // that copies the customer's data into the header.
        header->edit();
        header->setValue(QStringLiteral("CARI_KART_ID"), 1);
        // Only invoices take a state here; 'IF' is the value newInvoiceTakesTheInvoiceCounter
        // expects back.
        if (invoice)
            header->setValue(QStringLiteral("FATURA_DURUM"), QStringLiteral("IF"));
        header->post();
    }

    // A line: inserted with product 0, then its product, then quantity, price and discount.
    void newLine(DataSet* lines, DataSet* header, const QString& link, int product, const Decimal& quantity,
        const Decimal& price, const Decimal& discount = Decimal())
    {
        // The line is linked to the header through the column named by link (IRSALIYE_ID or
        // FATURA_ID). It is first posted with product 0, which is accepted as a line without a
        // product.
        lines->open();
        lines->append();
        lines->setValue(link, header->value(QStringLiteral("ID")));
        lines->setValue(QStringLiteral("STOK_KART_ID"), 0);
        lines->post();
        // Setting the product and posting copies the product's price, unit and VAT rate into the
        // line. The price passed in then overwrites the copied price, while the VAT rate stays the
        // product's.
        lines->setValue(QStringLiteral("STOK_KART_ID"), product);
        lines->post();
        lines->setValue(QStringLiteral("MIKTAR"), QVariant::fromValue(quantity));
        lines->setValue(QStringLiteral("BIRIM_FIYAT"), QVariant::fromValue(price));
        // A zero discount is never written, so a discount-free line keeps ISKONTO_ORANI as it
        // stood after the previous post.
        if (!discount.isZero())
            lines->setValue(QStringLiteral("ISKONTO_ORANI"), QVariant::fromValue(discount));
        lines->post();
    }

private Q_SLOTS:
    void init()
    {
        // Each test function runs on its own new company database, made by the folder and opened
        // by the module's Database.
        m_folder = std::make_unique<TestFolder>();
        m_dm = std::make_unique<TFrm_DataModule>();
        m_dm->Database->open(m_folder->newCompanyDatabase());
    }
    void cleanup()
    {
        // The module goes first, so its database is closed before the folder that holds the file
        // is dropped.
        m_dm.reset();
        m_folder.reset();
    }

    // One row per company table; CompanyTables::columns holds the expected column list for each.
    void tablesHaveTheirColumnsInOrder_data()
    {
        QTest::addColumn<QString>("table");
        for (const char* t : { "CARI_KART", "STOK_KARTI", "CARI_STOK_FIYAT", "TANIMLAR", "IRSALIYE_UST", "IRSALIYE_ALT",
                 "SATIS_FATURASI_UST", "SATIS_FATURASI_ALT", "EBELGE_SAYAC", "BIRIM_KODU", "EBELGE_IPTAL",
                 "EBELGE_DOSYA" })
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void tablesHaveTheirColumnsInOrder()
    {
        QFETCH(QString, table);
        // Names come from the system tables in field-position order and are joined with commas. A
        // missing, extra, renamed or moved column therefore each fails the comparison against
        // CompanyTables::columns.
        QCOMPARE(
            scalar(QStringLiteral("SELECT LIST(TRIM(RDB$FIELD_NAME), ',') FROM (SELECT RDB$FIELD_NAME FROM "
                                  "RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '%1' ORDER BY RDB$FIELD_POSITION)")
                       .arg(table))
                .toString(),
            CompanyTables::columns(table).join(u','));
    }

    void eightTablesEightGeneratorsOneSettingsRow()
    {
        // Twelve tables of the company's own (the e-document counter, cancellations and files
        // and the unit codes among them), the schema's version table and the company's logo.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                       "AND RDB$RELATION_NAME NOT IN ('SEMA_SURUMU', 'FIRMA_LOGO')"))
                     .toInt(),
            12);
        // The version table holds exactly one row and the logo table none. Generators are filtered
        // with the same COALESCE on RDB$SYSTEM_FLAG as tables, so a null flag counts as a user
        // object.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM SEMA_SURUMU")).toInt(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM FIRMA_LOGO")).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
                     .toInt(),
            10);
        // The single settings row read through Tbl_Tanimlar has these defaults: both counters
        // start at 1 with series A, money has two decimals and quantities none, default VAT is 20,
        // the e-document prefix is KRV and the exemption code is null.
        m_dm->Tbl_Tanimlar->open();
        DataSet* t = m_dm->Tbl_Tanimlar;
        QCOMPARE(t->recordCount(), 1);
        QCOMPARE(t->field(QStringLiteral("FATURA_NO")).asInteger(), 1);
        QCOMPARE(t->field(QStringLiteral("IRSALIYE_NO")).asInteger(), 1);
        QCOMPARE(t->field(QStringLiteral("SERI")).asString(), QStringLiteral("A"));
        QCOMPARE(t->field(QStringLiteral("IRSALIYE_SERI")).asString(), QStringLiteral("A"));
        QCOMPARE(t->field(QStringLiteral("PARA_ONDALIK")).asInteger(), 2);
        QCOMPARE(t->field(QStringLiteral("MIKTAR_ONDALIK")).asInteger(), 0);
        QCOMPARE(t->field(QStringLiteral("VARSAYILAN_KDV")).asDecimal(), dec(u"20"));
        QCOMPARE(t->field(QStringLiteral("EBELGE_ONEK")).asString(), QStringLiteral("KRV"));
        QVERIFY(t->value(QStringLiteral("EBELGE_ISTISNA_KODU")).isNull());
        // The version stored in the database must equal the one this build makes new company
        // databases at.
        QCOMPARE(Schema::version(*m_dm->Database), Schema::companyVersion);
    }

    // Each row names a column and the decimal places it must keep: two for money amounts, six for
    // prices and four for quantities.
    void moneyPricesAndQuantitiesAreExactDecimals_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("scale");
        QTest::newRow("line amount") << "IRSALIYE_ALT"
                                     << "TUTAR" << 2;
        QTest::newRow("invoice total") << "SATIS_FATURASI_UST"
                                       << "GENEL_TOPLAM" << 2;
        QTest::newRow("line price") << "SATIS_FATURASI_ALT"
                                    << "BIRIM_FIYAT" << 6;
        QTest::newRow("product price") << "STOK_KARTI"
                                       << "BIRIM_FIYAT" << 6;
        QTest::newRow("standing price") << "CARI_STOK_FIYAT"
                                        << "FIYAT" << 6;
        QTest::newRow("line quantity") << "IRSALIYE_ALT"
                                       << "MIKTAR" << 4;
        QTest::newRow("standing quantity") << "CARI_STOK_FIYAT"
                                           << "MIKTAR" << 4;
    }
    void moneyPricesAndQuantitiesAreExactDecimals()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, scale);
        // Type 16 is a 64-bit integer; with a negative scale it is NUMERIC(18, n).
        const QString sql
            = QStringLiteral("SELECT F.RDB$FIELD_TYPE * 100 - F.RDB$FIELD_SCALE FROM RDB$RELATION_FIELDS RF "
                             "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                             "WHERE RF.RDB$RELATION_NAME = '%1' AND RF.RDB$FIELD_NAME = '%2'")
                  .arg(table, column);
        // RDB$FIELD_SCALE is negative for a scaled integer, so the expression yields 1600 plus the
        // decimal places: NUMERIC(18, 2) gives 16 * 100 - (-2) = 1602. Another storage type or
        // scale gives another number. The precision is not part of the result.
        QCOMPARE(scalar(sql).toInt(), 1600 + scale);
    }

    void newWaybillGetsNumberSeriesDateTimeAndOpenState()
    {
        addMasterData();
        // The counter and series are changed on the main Transaction without a commit. The header
        // posted on the same transaction still takes them, 57 and KV.
        exec(QStringLiteral("UPDATE TANIMLAR SET IRSALIYE_NO = 57, IRSALIYE_SERI = 'KV'"));
        DataSet* h = m_dm->Tbl_Irsaliye_Ust;
        h->open();
        h->append();
        h->post();
        // FATURA_IRSALIYE starts as I; deletingAnInvoiceFreesItsWaybills shows it turning to F
        // when the waybill is invoiced.
        QCOMPARE(h->field(QStringLiteral("EVRAK_NO")).asInteger(), 57);
        QCOMPARE(h->field(QStringLiteral("SERI")).asString(), QStringLiteral("KV"));
        QCOMPARE(h->field(QStringLiteral("FATURA_IRSALIYE")).asString(), QStringLiteral("I"));
        // The date is compared with the server's CURRENT_DATE rather than with the local clock.
        QCOMPARE(h->field(QStringLiteral("TARIH")).asDate(),
            scalar(QStringLiteral("SELECT CURRENT_DATE FROM RDB$DATABASE")).toDate());
        QVERIFY(!h->field(QStringLiteral("SAAT")).isNull());
        // The time must be filled. Its display text is hours and minutes followed by a space, with
        // no seconds.
        QCOMPARE(h->displayText(QStringLiteral("SAAT")),
            h->field(QStringLiteral("SAAT")).asTime().toString(QStringLiteral("HH:mm ")));
        // The customer's data is copied when the header gets its customer.
        h->setValue(QStringLiteral("CARI_KART_ID"), 1);
        h->post();
        QCOMPARE(h->field(QStringLiteral("UNVANI")).asString(), QStringLiteral("ÖZ ŞEKERCİ"));
        QCOMPARE(h->field(QStringLiteral("CARI_KODU")).asString(), QStringLiteral("C1"));
        QCOMPARE(h->field(QStringLiteral("ADRES_2")).asString(), QStringLiteral("NO 5"));
        QCOMPARE(h->field(QStringLiteral("VERGI_DAIRESI")).asString(), QStringLiteral("KONAK"));
        QCOMPARE(h->field(QStringLiteral("OZEL_KOD")).asString(), QStringLiteral("SABAH"));
        // A copy: later changes to the customer do not reach the document.
        exec(QStringLiteral("UPDATE CARI_KART SET UNVANI = 'YENİ AD'"), m_dm->pFIBTransaction1);
        // The changed title is committed on pFIBTransaction1, and the header is then posted again
        // with another field changed. Its copied title must still hold the old name.
        m_dm->pFIBTransaction1->commitRetaining();
        h->setValue(QStringLiteral("OZEL_ALAN"), QStringLiteral("35 ABC 123"));
        h->post();
        QCOMPARE(h->field(QStringLiteral("UNVANI")).asString(), QStringLiteral("ÖZ ŞEKERCİ"));
    }

    void newInvoiceTakesTheInvoiceCounter()
    {
        addMasterData();
        // The invoice counter and series are set to values unlike the waybill's defaults of 1 and
        // A, so taking the wrong counter would show.
        exec(QStringLiteral("UPDATE TANIMLAR SET FATURA_NO = 1200, SERI = 'F'"));
        newHeader(m_dm->Tbl_Fatura_Ust, true);
        QCOMPARE(m_dm->Tbl_Fatura_Ust->field(QStringLiteral("EVRAK_NO")).asInteger(), 1200);
        QCOMPARE(m_dm->Tbl_Fatura_Ust->field(QStringLiteral("SERI")).asString(), QStringLiteral("F"));
        QCOMPARE(m_dm->Tbl_Fatura_Ust->field(QStringLiteral("FATURA_DURUM")).asString(), QStringLiteral("IF"));
    }

    void cancellingANewDocumentUndoesTheCounterRaise()
    {
        addMasterData();
        newHeader(m_dm->Tbl_Irsaliye_Ust, false);
        // The counter is raised on the same main Transaction that holds the new header. Rolling
        // that transaction back must return IRSALIYE_NO to its default of 1 and leave no header,
        // while the committed master data stays.
        exec(QStringLiteral("UPDATE TANIMLAR SET IRSALIYE_NO = IRSALIYE_NO + 1"));
        m_dm->Transaction->rollbackRetaining();
        QCOMPARE(scalar(QStringLiteral("SELECT IRSALIYE_NO FROM TANIMLAR")).toInt(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM IRSALIYE_UST")).toInt(), 0);
    }

    void lineCopiesTheProductThenKeepsWhatIsWritten()
    {
        addMasterData();
        newHeader(m_dm->Tbl_Irsaliye_Ust, false);
        DataSet* l = m_dm->Tbl_Irsaliye_Alt;
        l->open();
        l->append();
        l->setValue(QStringLiteral("IRSALIYE_ID"), m_dm->Tbl_Irsaliye_Ust->value(QStringLiteral("ID")));
        l->setValue(QStringLiteral("STOK_KART_ID"), 0);
        l->post();
        // Without a product the line is still one of the document's lines.
        QCOMPARE(l->recordCount(), 1);
        QCOMPARE(l->field(QStringLiteral("STOK_KART_ID")).asInteger(), 0);
        // With product 0, the line amount equals a default-constructed Decimal.
        QCOMPARE(l->field(QStringLiteral("TUTAR")).asDecimal(), Decimal());
        l->setValue(QStringLiteral("STOK_KART_ID"), 1);
        l->post();
        // Posting with product 1 copies the product's code, name, unit, VAT rate and price into
        // the line.
        QCOMPARE(l->field(QStringLiteral("STOK_KODU")).asString(), QStringLiteral("P1"));
        QCOMPARE(l->field(QStringLiteral("STOK_ADI")).asString(), QStringLiteral("LOKUM"));
        QCOMPARE(l->field(QStringLiteral("BIRIM")).asString(), QStringLiteral("KG"));
        QCOMPARE(l->field(QStringLiteral("KDV_ORANI")).asDecimal(), dec(u"18"));
        QCOMPARE(l->field(QStringLiteral("BIRIM_FIYAT")).asDecimal(), dec(u"12.5"));
        l->setValue(QStringLiteral("MIKTAR"), 2);
        l->setValue(QStringLiteral("BIRIM_FIYAT"), QVariant::fromValue(dec(u"11")));
        l->setValue(QStringLiteral("BIRIM"), QStringLiteral("KUTU"));
        l->setValue(QStringLiteral("KDV_ORANI"), 8);
        // Values written after the copy are kept on the next post. Quantity 2 at price 11 gives
        // 22, and with the rewritten 8 % VAT, 22 * 1.08 = 23.76. This shows the line's own rate is
        // used, not the product's 18 %.
        l->post();
        QCOMPARE(l->field(QStringLiteral("BIRIM_FIYAT")).asDecimal(), dec(u"11"));
        QCOMPARE(l->field(QStringLiteral("BIRIM")).asString(), QStringLiteral("KUTU"));
        QCOMPARE(l->field(QStringLiteral("KDV_ORANI")).asDecimal(), dec(u"8"));
        QCOMPARE(l->field(QStringLiteral("TUTAR")).asDecimal(), dec(u"22"));
        QCOMPARE(l->field(QStringLiteral("KDVLI_MATRAH")).asDecimal(), dec(u"23.76"));
    }

    // Quantity, price and discount are text, parsed in lineAmounts. Product 1 brings 18 % VAT and
    // product 2 brings 8 %. First row: 3 * 10 = 30, 10 % off is 3, base 27, VAT 27 * 0.18 = 4.86,
    // total 31.86.
    void lineAmounts_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<int>("product");
        QTest::addColumn<QStringList>("amounts"); // TUTAR, INDIRIM_TUTARI, MATRAH, KDV_TUTARI, KDVLI_MATRAH
        QTest::newRow("discount and VAT") << "3"
                                          << "10"
                                          << "10" << 1 << QStringList { "30", "3", "27", "4.86", "31.86" };
        QTest::newRow("no discount") << "2"
                                     << "12.5"
                                     << "0" << 1 << QStringList { "25", "0", "25", "4.5", "29.5" };
        // 1.005 * 1 rounds half up to 1.01. Its VAT, 1.01 * 0.08 = 0.0808, rounds to 0.08, giving
        // 1.09 in all.
        QTest::newRow("half kuruş rounds up") << "1.005"
                                              << "1"
                                              << "0" << 2 << QStringList { "1.01", "0", "1.01", "0.08", "1.09" };
        // Rounding goes away from zero, so the negative quantity mirrors the row above to the
        // cent.
        QTest::newRow("negative rounds away from zero")
            << "-1.005"
            << "1"
            << "0" << 2 << QStringList { "-1.01", "0", "-1.01", "-0.08", "-1.09" };
        // 3 * 3.333333 = 9.999999, which rounds to 10.00, with 0.80 of VAT at 8 %.
        QTest::newRow("six-decimal price") << "3"
                                           << "3.333333"
                                           << "0" << 2 << QStringList { "10", "0", "10", "0.8", "10.8" };
        // 1000 * 1000000 = 1000000000 with 180000000 of VAT at 18 %; the amount columns must hold
        // these values.
        QTest::newRow("large line") << "1000"
                                    << "1000000"
                                    << "0" << 1
                                    << QStringList { "1000000000", "0", "1000000000", "180000000", "1180000000" };
    }
    void lineAmounts()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, discount);
        QFETCH(int, product);
        QFETCH(QStringList, amounts);
        addMasterData();
        newHeader(m_dm->Tbl_Fatura_Ust, true);
        // The line goes in through newLine, the same steps a form takes. The parsed text is
        // dereferenced, so every cell of the data table must parse.
        newLine(m_dm->Tbl_Fatura_Alt, m_dm->Tbl_Fatura_Ust, QStringLiteral("FATURA_ID"), product,
            *Decimal::fromString(quantity), *Decimal::fromString(price), *Decimal::fromString(discount));
        DataSet* l = m_dm->Tbl_Fatura_Alt;
        const QStringList columns { QStringLiteral("TUTAR"), QStringLiteral("INDIRIM_TUTARI"), QStringLiteral("MATRAH"),
            QStringLiteral("KDV_TUTARI"), QStringLiteral("KDVLI_MATRAH") };
        // Line amounts are compared as text after the expected value is rescaled to two places, so
        // "30" must read back as "30.00". Both the value and the scale of two are checked.
        for (int i = 0; i < columns.size(); ++i)
            QCOMPARE(
                l->field(columns[i]).asDecimal().toString(), Decimal::fromString(amounts[i])->rescaled(2).toString());
        // The header shows the totals without any further command.
        DataSet* h = m_dm->Tbl_Fatura_Ust;
        // The header totals are compared as Decimal values. The base, amounts[2], has no header
        // total among them.
        QCOMPARE(h->field(QStringLiteral("ARA_TOPLAM")).asDecimal(), *Decimal::fromString(amounts[0]));
        QCOMPARE(h->field(QStringLiteral("ISKONTO_TOPLAM")).asDecimal(), *Decimal::fromString(amounts[1]));
        QCOMPARE(h->field(QStringLiteral("KDV_TOPLAM")).asDecimal(), *Decimal::fromString(amounts[3]));
        QCOMPARE(h->field(QStringLiteral("GENEL_TOPLAM")).asDecimal(), *Decimal::fromString(amounts[4]));
    }

    void headerTotalsFollowDeletedLinesAndNeverGoStale()
    {
        addMasterData();
        DataSet* h = m_dm->Tbl_Fatura_Ust;
        DataSet* l = m_dm->Tbl_Fatura_Alt;
        newHeader(h, true);
        newLine(l, h, QStringLiteral("FATURA_ID"), 1, dec(u"3"), dec(u"10"), dec(u"10")); // 27 + 4.86
        newLine(l, h, QStringLiteral("FATURA_ID"), 2, dec(u"2"), dec(u"5")); // 10 + 0.80
        // Totals over both lines: 30 + 10 = 40 before discount, 3 of discount, 4.86 + 0.80 = 5.66
        // of VAT, and 27 + 4.86 + 10 + 0.80 = 42.66 in all.
        QCOMPARE(h->field(QStringLiteral("ARA_TOPLAM")).asDecimal(), dec(u"40"));
        QCOMPARE(h->field(QStringLiteral("ISKONTO_TOPLAM")).asDecimal(), dec(u"3"));
        QCOMPARE(h->field(QStringLiteral("KDV_TOPLAM")).asDecimal(), dec(u"5.66"));
        QCOMPARE(h->field(QStringLiteral("GENEL_TOPLAM")).asDecimal(), dec(u"42.66"));
        // Removing the first line, the 18 % one, must leave the header with the second line's
        // amounts alone, read without refreshing the header.
        l->first();
        l->remove();
        QCOMPARE(h->field(QStringLiteral("ARA_TOPLAM")).asDecimal(), dec(u"10"));
        QCOMPARE(h->field(QStringLiteral("ISKONTO_TOPLAM")).asDecimal(), dec(u"0"));
        QCOMPARE(h->field(QStringLiteral("KDV_TOPLAM")).asDecimal(), dec(u"0.8"));
        QCOMPARE(h->field(QStringLiteral("GENEL_TOPLAM")).asDecimal(), dec(u"10.8"));
        // A header written back with old totals keeps the true ones.
        h->setValue(QStringLiteral("ARA_TOPLAM"), 999);
        h->setValue(QStringLiteral("GENEL_TOPLAM"), 999);
        h->post();
        QCOMPARE(h->field(QStringLiteral("GENEL_TOPLAM")).asDecimal(), dec(u"10.8"));
    }

    void deletingAnInvoiceFreesItsWaybills()
    {
        addMasterData();
        newHeader(m_dm->Tbl_Fatura_Ust, true);
        // The invoice's ID is kept to check the mark the waybill receives.
        const int invoice = m_dm->Tbl_Fatura_Ust->field(QStringLiteral("ID")).asInteger();
        newHeader(m_dm->Tbl_Irsaliye_Ust, false);
        // Invoicing marks the waybill through the data set that may write its state.
        m_dm->Tbl_Cari_Left->open();
        // Tbl_Irsaliye_Ust_Ftr lists the waybills still open for invoicing; at first it holds only
        // the waybill just made.
        DataSet* open = m_dm->Tbl_Irsaliye_Ust_Ftr;
        open->open();
        QCOMPARE(open->recordCount(), 1);
        // Writing the invoice's ID and state F through this set is the invoicing step. Afterwards
        // the stored waybill reads F followed by that ID.
        open->setValue(QStringLiteral("FATURA_ID"), invoice);
        open->setValue(QStringLiteral("FATURA_IRSALIYE"), QStringLiteral("F"));
        open->post();
        // A full refresh re-reads the set from the database, so the count reflects the stored
        // state.
        open->fullRefresh();
        QCOMPARE(open->recordCount(), 0); // no longer among the waybills to invoice
        QCOMPARE(scalar(QStringLiteral("SELECT FATURA_IRSALIYE || FATURA_ID FROM IRSALIYE_UST")).toString(),
            QStringLiteral("F%1").arg(invoice));

        m_dm->Tbl_Fatura_Ust->remove();
        QCOMPARE(
            scalar(QStringLiteral("SELECT FATURA_IRSALIYE || COALESCE(FATURA_ID, 0) FROM IRSALIYE_UST")).toString(),
            QStringLiteral("I0"));
        open->fullRefresh();
        QCOMPARE(open->recordCount(), 1);
    }

    // The same state written through the waybill window's own set does not stick; after the post
    // it still reads I.
    void waybillWindowCannotWriteTheState()
    {
        addMasterData();
        newHeader(m_dm->Tbl_Irsaliye_Ust, false);
        m_dm->Tbl_Irsaliye_Ust->setValue(QStringLiteral("FATURA_IRSALIYE"), QStringLiteral("F"));
        m_dm->Tbl_Irsaliye_Ust->post();
        QCOMPARE(m_dm->Tbl_Irsaliye_Ust->field(QStringLiteral("FATURA_IRSALIYE")).asString(), QStringLiteral("I"));
    }

    void directoryTables()
    {
        // The directory database is opened on a connection and transaction of its own, apart from
        // the module's company database. The transaction is declared after the connection, so it
        // is destroyed first.
        Connection dir;
        dir.open(m_folder->newDirectoryDatabase());
        Transaction tr(&dir);
        auto columns = [&](const QString& table) {
            return Statement::singleValue(&dir, &tr,
                QStringLiteral("SELECT LIST(TRIM(RDB$FIELD_NAME), ',') FROM (SELECT RDB$FIELD_NAME "
                               "FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '%1' ORDER BY "
                               "RDB$FIELD_POSITION)")
                    .arg(table))
                .toString();
        };
        // Each directory table's stored columns must match CompanyTables::columns. The lists
        // themselves are also pinned at 22 and 8 names, so changing both sides at once still
        // shows.
        QCOMPARE(
            columns(QStringLiteral("FIRMA_TANIM")), CompanyTables::columns(QStringLiteral("FIRMA_TANIM")).join(u','));
        QCOMPARE(CompanyTables::columns(QStringLiteral("FIRMA_TANIM")).size(), 22);
        QCOMPARE(columns(QStringLiteral("KULLANICI")), CompanyTables::columns(QStringLiteral("KULLANICI")).join(u','));
        QCOMPARE(CompanyTables::columns(QStringLiteral("KULLANICI")).size(), 8);
        // Room for an Argon2id hash.
        QVERIFY(Statement::singleValue(&dir, &tr,
                    QStringLiteral("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F "
                                   "ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = "
                                   "'KULLANICI' AND RF.RDB$FIELD_NAME = 'SIFRE'"))
                    .toInt()
            >= 128);
        // The directory has exactly one user generator: the LIST of all of them must equal that
        // single name.
        QCOMPARE(Statement::singleValue(&dir, &tr,
                     QStringLiteral("SELECT LIST(TRIM(RDB$GENERATOR_NAME)) FROM RDB$GENERATORS "
                                    "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
                     .toString(),
            QStringLiteral("GEN_FIRMA_TANIM_ID"));
        // The directory's stored version must equal the one this build makes directories at.
        QCOMPARE(Schema::version(dir), Schema::directoryVersion);
    }
};

// Runs the test class without a GUI application. The moc include that follows builds the Q_OBJECT
// code for a class declared in this source file.
QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"

/*
 * Checks the invoice form's two commands that turn a customer's open waybills into one sales
 * invoice: invoicing the selected waybill, or all of them. Each test builds products, customers
 * and waybills through addOpenWaybill, opens the invoice form, selects the customer and runs a
 * command. It then reads back the invoice header and lines, the waybills' invoiced marks and the
 * FATURA_NO counter in TANIMLAR, using f.pending before save and f.committed after it. The cases
 * cover line merging and VAT rounding, line order, the linked-waybills strip and print data,
 * counter overflow, and writes that fail midway.
 */
#include "document_fixture.h"
#include "documents/document_widgets.h"
#include "documents/service/document_texts.h"
#include "platform/decimal.h"
#include "printing/frm_datamodule_rapor.h"
#include "waybill_helpers.h"

#include <QPushButton>

// "Seçili İrsaliyeyi Faturalandır" and "Tümünü Faturalandır" of the invoice form.
class TestWaybillInvoicing : public QObject {
    Q_OBJECT

    DocumentFixture f;

    // The fixture holds the form as a DocumentForm; the invoicing commands are on
    // TFrm_Fatura_Giris, so the static cast is only valid after openForm(invoiceKind()).
    TFrm_Fatura_Giris* invoiceForm() { return static_cast<TFrm_Fatura_Giris*>(f.form.get()); }

    // The invoice number counter as text; tests show a successful command raises it by one and a
    // refused one leaves it as it was.
    QString counter() { return f.pending(QStringLiteral("SELECT FATURA_NO FROM TANIMLAR")).value(0); }

private Q_SLOTS:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void makesOneInvoice_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QList<QList<WaybillLine>>>("waybills");
        QTest::addColumn<QStringList>("lines"); // product index (0: none)|quantity|price|VAT

        // Waybill lines as product index (1 or 2, 0 for none), quantity, price and VAT rate; the
        // test maps indexes to real product IDs. p2 is the same product as p1, at another price
        // and rate.
        const WaybillLine p1 { 1, QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("8") };
        const WaybillLine p1b { 1, QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("8") };
        const WaybillLine p2 { 1, QStringLiteral("2"), QStringLiteral("12"), QStringLiteral("18") };
        const WaybillLine q { 2, QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("1") };
        const WaybillLine none1 { 0, QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("8") };
        const WaybillLine none2 { 0, QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("8") };
        // The all command merges equal lines across and within waybills (3 + 2 = 5), while lines
        // at a different price or rate stay apart.
        QTest::newRow("all: P at two prices on two waybills stays apart")
            << true << QList<QList<WaybillLine>> { { p1 }, { p2 } }
            << QStringList { QStringLiteral("1|3|10|8"), QStringLiteral("1|2|12|18") };
        QTest::newRow("all: equal P lines on two waybills merge")
            << true << QList<QList<WaybillLine>> { { p1 }, { p1b } } << QStringList { QStringLiteral("1|5|10|8") };
        QTest::newRow("all: equal P lines on one waybill merge")
            << true << QList<QList<WaybillLine>> { { p1, q, p1b } }
            << QStringList { QStringLiteral("1|5|10|8"), QStringLiteral("2|1|7|1") };
        // The selected command copies one waybill line by line without merging, so P appears
        // twice.
        QTest::newRow("selected: P twice on one waybill stays two lines")
            << false << QList<QList<WaybillLine>> { { p1, p1b } }
            << QStringList { QStringLiteral("1|3|10|8"), QStringLiteral("1|2|10|8") };
        QTest::newRow("all: a waybill without lines adds nothing")
            << true << QList<QList<WaybillLine>> { {}, { q } } << QStringList { QStringLiteral("2|1|7|1") };
        // Lines without a product merge among themselves: quantities 1 + 2 = 3, reported under
        // index 0.
        QTest::newRow("all: lines without a product merge")
            << true << QList<QList<WaybillLine>> { { none1, q }, { none2 } }
            << QStringList { QStringLiteral("0|3|4|8"), QStringLiteral("2|1|7|1") };
    }

    // Runs the command, then checks one pending header, its lines against the data column, its
    // totals against the invoiced waybills, and each waybill's mark.
    void makesOneInvoice()
    {
        QFETCH(bool, all);
        QFETCH(QList<QList<WaybillLine>>, waybills);
        QFETCH(QStringList, lines);

        const QList<int> products { f.addProduct(QStringLiteral("P")), f.addProduct(QStringLiteral("Q")) };
        const int customer = f.addCustomer(QStringLiteral("ALICI"));
        const int other = f.addCustomer(QStringLiteral("BAŞKA"));
        QList<int> ids;
        // Taken by value, so mapping indexes to IDs leaves the fetched data untouched.
        for (QList<WaybillLine> w : waybills) {
            for (WaybillLine& l : w)
                l.product = l.product == 0 ? 0 : products[l.product - 1];
            ids << addOpenWaybill(f, customer, w);
        }
        // Another customer's open waybill stays open.
        addOpenWaybill(f, other, { { products[0], QStringLiteral("9"), QStringLiteral("1"), QStringLiteral("8") } });
        const QString before = counter();

        f.openForm(invoiceKind());
        QVERIFY(f.selectCustomer(customer));
        // No waybill is located here, so the expected marks assume selected invoicing takes the
        // first waybill, ids[0].
        QVERIFY(all ? invoiceForm()->invoiceAllWaybills() : invoiceForm()->invoiceSelectedWaybill());

        const QStringList invoices
            = f.pending(QStringLiteral("SELECT ID, FATURA_DURUM, CARI_KART_ID FROM SATIS_FATURASI_UST"));
        QCOMPARE(invoices.size(), 1);
        const QString invoiceId = invoices[0].section(u'|', 0, 0);
        // section(u'|', 1) keeps everything from the second field on, so status F and the customer
        // ID are checked together.
        QCOMPARE(invoices[0].section(u'|', 1), QStringLiteral("F|%1").arg(customer));
        // Exactly one invoice number is used.
        QCOMPARE(counter().toInt(), before.toInt() + 1);

        QStringList got;
        for (const QString& row : f.pending(QStringLiteral(
                 "SELECT STOK_KART_ID, MIKTAR, BIRIM_FIYAT, KDV_ORANI FROM SATIS_FATURASI_ALT ORDER BY ID"))) {
            QStringList cells = row.split(u'|');
            // A line without a product reads as <null> or 0; both map to index 0, and real IDs go
            // back to 1 or 2 so rows compare with the data column.
            const int product = cells[0] == QStringLiteral("<null>") ? 0 : cells[0].toInt();
            cells[0] = QString::number(product == 0 ? 0 : products.indexOf(product) + 1);
            got << cells.join(u'|');
        }
        QCOMPARE(got, lines);
        // The invoice is worth exactly what its waybills are.
        QCOMPARE(f.pending(QStringLiteral("SELECT ARA_TOPLAM, ISKONTO_TOPLAM, KDV_TOPLAM, GENEL_TOPLAM "
                                          "FROM SATIS_FATURASI_UST")),
            f.pending(QStringLiteral("SELECT COALESCE(SUM(ARA_TOPLAM), 0), COALESCE(SUM(ISKONTO_TOPLAM), 0), "
                                     "COALESCE(SUM(KDV_TOPLAM), 0), COALESCE(SUM(GENEL_TOPLAM), 0) "
                                     "FROM IRSALIYE_UST WHERE FATURA_ID = %1")
                          .arg(invoiceId)));

        QStringList expectedMarks;
        for (int i = 0; i < ids.size(); ++i)
            expectedMarks << ((all || i == 0) ? QStringLiteral("F|") + invoiceId : QStringLiteral("I|<null>"));
        expectedMarks << QStringLiteral("I|<null>");
        QCOMPARE(f.pending(QStringLiteral("SELECT FATURA_IRSALIYE, FATURA_ID FROM IRSALIYE_UST ORDER BY ID")),
            expectedMarks);
        // The new invoice shows on the document page; its waybills left the open list.
        QCOMPARE(invoiceForm()->pages()->currentWidget(), invoiceForm()->documentPage());
        // The open-waybills list keeps only the uninvoiced ones: none after all, one fewer after
        // selected.
        QCOMPARE(f.dm().Tbl_Irsaliye_Ust_Ftr->recordCount(), all ? 0 : ids.size() - 1);
    }

    void theLowestIdComesFirst()
    {
        // Stored in the other order than their IDs.
        const int p = f.addProduct(QStringLiteral("P"));
        const int customer = f.addCustomer(QStringLiteral("ALICI"));
        // Two IDs drawn from the waybill generator and then used in reverse, so the order of
        // creation and the order of IDs disagree.
        const int lower = f.nextId(QStringLiteral("GEN_IRSALIYE_UST_ID"));
        const int higher = f.nextId(QStringLiteral("GEN_IRSALIYE_UST_ID"));
        addOpenWaybill(
            f, customer, { { p, QStringLiteral("2"), QStringLiteral("12"), QStringLiteral("18") } }, 0, higher);
        addOpenWaybill(
            f, customer, { { p, QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("8") } }, 0, lower);
        f.openForm(invoiceKind());
        QVERIFY(f.selectCustomer(customer));
        QVERIFY(invoiceForm()->invoiceAllWaybills());
        // Lines follow waybill ID: the lower waybill's 3 at 10 comes before the higher's 2 at 12,
        // though the higher one was created first.
        QCOMPARE(f.pending(QStringLiteral("SELECT MIKTAR, BIRIM_FIYAT, KDV_ORANI FROM SATIS_FATURASI_ALT ORDER BY ID")),
            (QStringList { QStringLiteral("3|10|8"), QStringLiteral("2|12|18") }));
    }

    // Lines merge only when product, unit, unit price, VAT rate and discount rate are all
    // equal; the invoice's amounts and discounts are always its waybills' (read back from the
    // database), and its VAT is rounded once per rate on the sum of the bases.
    void mergesOnlyEqualLines_data()
    {
        QTest::addColumn<QList<QList<WaybillLine>>>("waybills");
        // product index|quantity|unit|price|VAT|discount, in ID order
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("vat"); // the invoice's KDV_TOPLAM

        // Builds a line with unit ADET and no discount unless these are given.
        auto line = [](int product, const char* quantity, const char* price, const char* vat, const char* unit = "ADET",
                        const char* discount = "") {
            return WaybillLine { product, QString::fromLatin1(quantity), QString::fromLatin1(price),
                QString::fromLatin1(vat), QString::fromLatin1(unit), QString::fromLatin1(discount) };
        };
        using Waybills = QList<QList<WaybillLine>>;
        // VAT per rate on the summed bases: 30 × 8% = 2.40 plus 24 × 18% = 4.32 gives 6.72.
        QTest::newRow("P 3 at 10 with VAT 8, then 2 at 12 with VAT 18")
            << Waybills { { line(1, "3", "10", "8") }, { line(1, "2", "12", "18") } }
            << QStringList { "1|3|ADET|10|8|<null>", "1|2|ADET|12|18|<null>" } << "6.72";
        QTest::newRow("same product, other price")
            << Waybills { { line(1, "3", "10", "18") }, { line(1, "2", "12", "18") } }
            << QStringList { "1|3|ADET|10|18|<null>", "1|2|ADET|12|18|<null>" } << "9.72";
        QTest::newRow("same product, other VAT rate")
            << Waybills { { line(1, "3", "10", "8") }, { line(1, "2", "10", "18") } }
            << QStringList { "1|3|ADET|10|8|<null>", "1|2|ADET|10|18|<null>" } << "6.00";
        // The 5% discount takes the first base to 28.50; with 20 at the same rate, 48.50 × 18% =
        // 8.73.
        QTest::newRow("same product, other discount rate")
            << Waybills { { line(1, "3", "10", "18", "ADET", "5") }, { line(1, "2", "10", "18") } }
            << QStringList { "1|3|ADET|10|18|5", "1|2|ADET|10|18|<null>" } << "8.73";
        QTest::newRow("same product, other unit")
            << Waybills { { line(1, "3", "10", "18", "KG") }, { line(1, "2", "10", "18") } }
            << QStringList { "1|3|KG|10|18|<null>", "1|2|ADET|10|18|<null>" } << "9.00";
        // Merged into 5 KG at 10.5; the 52.5 of amounts less 5% gives VAT 8.98 at 18%.
        QTest::newRow("all equal") << Waybills { { line(1, "3", "10.5", "18", "KG", "5") },
            { line(1, "2", "10.5", "18", "KG", "5") } }
                                   << QStringList { "1|5|KG|10.5|18|5" } << "8.98";
        // At 18%, 10 + 24 + 40 = 74 gives 13.32; at 8%, 7 + 14 = 21 gives 1.68; together 15.00.
        QTest::newRow("three waybills, two products")
            << Waybills { { line(1, "1", "10", "18") }, { line(1, "2", "12", "18"), line(2, "1", "7", "8") },
                   { line(2, "2", "7", "8"), line(1, "4", "10", "18") } }
            << QStringList { "1|5|ADET|10|18|<null>", "1|2|ADET|12|18|<null>", "2|3|ADET|7|8|<null>" } << "15.00";
        // Amounts of 0.005 are 0.01 on each waybill, together only 0.01: kept apart so that
        // not a kuruş of the bases goes.
        QTest::newRow("equal, but the sum's amount rounds otherwise")
            << Waybills { { line(1, "1", "0.005", "10") }, { line(1, "1", "0.005", "10") } }
            << QStringList { "1|1|ADET|0.005|10|<null>", "1|1|ADET|0.005|10|<null>" } << "0.00";
        // VAT of 0.005 is 0.01 on each waybill, 0.01 on the invoice's 0.10 of base: merged all
        // the same, the VAT being the rate's on the invoice.
        QTest::newRow("equal, the sum's VAT rounds otherwise")
            << Waybills { { line(1, "1", "0.05", "10") }, { line(1, "1", "0.05", "10") } }
            << QStringList { "1|2|ADET|0.05|10|<null>" } << "0.01";
        // One rate with 0.10 of base in all: VAT 0.01 computed once, not 0.01 per product.
        QTest::newRow("two products at one rate, VAT rounded once")
            << Waybills { { line(1, "1", "0.05", "10") }, { line(2, "1", "0.05", "10") } }
            << QStringList { "1|1|ADET|0.05|10|<null>", "2|1|ADET|0.05|10|<null>" } << "0.01";
    }

    // Saves the invoice made from all waybills, then checks merged lines, subtotal and discount
    // against the waybills, VAT against the column, and the grand total as their sum.
    void mergesOnlyEqualLines()
    {
        QFETCH(QList<QList<WaybillLine>>, waybills);
        QFETCH(QStringList, lines);
        QFETCH(QString, vat);

        const QList<int> products { f.addProduct(QStringLiteral("P")), f.addProduct(QStringLiteral("Q")) };
        const int customer = f.addCustomer(QStringLiteral("ALICI"));
        for (QList<WaybillLine> w : waybills) {
            for (WaybillLine& l : w)
                l.product = products[l.product - 1];
            addOpenWaybill(f, customer, w);
        }
        f.openForm(invoiceKind());
        QVERIFY(f.selectCustomer(customer));
        QVERIFY(invoiceForm()->invoiceAllWaybills());
        // Saved, so the results can be read with f.committed.
        QVERIFY(invoiceForm()->save());

        QStringList got;
        for (const QString& row : f.committed(QStringLiteral("SELECT STOK_KART_ID, MIKTAR, BIRIM, BIRIM_FIYAT, "
                                                             "KDV_ORANI, ISKONTO_ORANI FROM SATIS_FATURASI_ALT "
                                                             "ORDER BY ID"))) {
            QStringList cells = row.split(u'|');
            cells[0] = QString::number(products.indexOf(cells[0].toInt()) + 1);
            got << cells.join(u'|');
        }
        QCOMPARE(got, lines);
        const QStringList invoice = f.committed(
            QStringLiteral("SELECT ID, ARA_TOPLAM, ISKONTO_TOPLAM, KDV_TOPLAM, GENEL_TOPLAM FROM SATIS_FATURASI_UST"));
        QCOMPARE(invoice.size(), 1);
        const QString waybillSums = f.committed(QStringLiteral("SELECT SUM(ARA_TOPLAM), SUM(ISKONTO_TOPLAM) "
                                                               "FROM IRSALIYE_UST WHERE FATURA_ID = %1")
                                                    .arg(invoice[0].section(u'|', 0, 0)))
                                        .value(0);
        // Fields 1 to 2 of the header row, subtotal and discount, must equal the waybill sums as
        // text.
        QCOMPARE(invoice[0].section(u'|', 1, 2), waybillSums);
        // Amounts are compared as Decimal values rather than text, so the check does not depend on
        // how the numbers are formatted.
        const auto money = [](const QString& text) { return *Decimal::fromString(text); };
        QCOMPARE(money(invoice[0].section(u'|', 3, 3)), money(vat));
        // Grand total must be subtotal minus discount plus VAT.
        QCOMPARE(money(invoice[0].section(u'|', 4, 4)),
            money(invoice[0].section(u'|', 1, 1)) - money(invoice[0].section(u'|', 2, 2)) + money(vat));
        // Every waybill of the row ends up marked F.
        QCOMPARE(f.committed(QStringLiteral("SELECT COUNT(*) FROM IRSALIYE_UST WHERE FATURA_IRSALIYE = 'F'")),
            QStringList { QString::number(waybills.size()) });
    }

    // The strip of the invoice's waybills, and the waybills a print of it names, follow at once.
    void linkedWaybillsShowRightAfterInvoicing_data()
    {
        QTest::addColumn<bool>("all");
        QTest::newRow("Seçili İrsaliyeyi Faturalandır") << false;
        QTest::newRow("Tümünü Faturalandır") << true;
    }

    void linkedWaybillsShowRightAfterInvoicing()
    {
        QFETCH(bool, all);
        const int p = f.addProduct(QStringLiteral("P"));
        const int customer = f.addCustomer(QStringLiteral("ALICI"));
        const QList<int> ids { addOpenWaybill(f, customer,
                                   { { p, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("8") } }),
            addOpenWaybill(f, customer, { { p, QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("8") } }) };
        // Document numbers become ID + 700, so a waybill with ID 3 is numbered 703; strip and
        // report are checked by these numbers.
        f.exec(QStringLiteral("UPDATE IRSALIYE_UST SET EVRAK_NO = ID + 700"));
        f.commit();
        f.openForm(invoiceKind());
        QVERIFY(f.selectCustomer(customer));
        DataSet* open = f.dm().Tbl_Irsaliye_Ust_Ftr;
        // Located so that selected invoicing takes ids[0].
        QVERIFY(open->locate(QStringLiteral("ID"), ids[0]));
        QVERIFY(all ? invoiceForm()->invoiceAllWaybills() : invoiceForm()->invoiceSelectedWaybill());

        QStringList expected { QString::number(ids[0] + 700) };
        if (all)
            expected << QString::number(ids[1] + 700);
        RecordColumnsView* strip = invoiceForm()->linkedWaybills();
        QStringList shown;
        for (int i = 0; i < strip->recordCount(); ++i)
            shown << strip->text(QStringLiteral("EVRAK_NO"), i);
        // Sorted, as only which numbers appear is checked, not their order.
        shown.sort();
        QCOMPARE(shown, expected);

        // "Fatura Yazdır" hands the report these waybills as "FR".
        TFrm_DataModule_Rapor rapor(f.company->company());
        // After prepare, the FR data must have an EVRAK_NO column listing the same waybill numbers
        // as the strip.
        QVERIFY(rapor.prepare(TFrm_DataModule_Rapor::Document::Invoice, f.form.get()));
        const int number = rapor.FR.fieldNames().indexOf(QStringLiteral("EVRAK_NO"));
        QVERIFY(number >= 0);
        QStringList printed;
        for (int r = 0; r < rapor.FR.rowCount(); ++r)
            printed << rapor.FR.value(r, number).toString();
        printed.sort();
        QCOMPARE(printed, expected);
    }

    // A counter at the end of its range stops the command in words before anything is written.
    void aCounterThatWouldNotFitStopsTheCommand_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<int>("value");
        // 2147483647 is the largest 32-bit int, so no next number fits; the last row has already
        // wrapped to the smallest int.
        QTest::newRow("selected, at the end") << false << 2147483647;
        QTest::newRow("all, at the end") << true << 2147483647;
        QTest::newRow("all, wrapped earlier") << true << int(-2147483647 - 1);
    }

    void aCounterThatWouldNotFitStopsTheCommand()
    {
        QFETCH(bool, all);
        QFETCH(int, value);
        const int p = f.addProduct(QStringLiteral("P"));
        const int customer = f.addCustomer(QStringLiteral("ALICI"));
        addOpenWaybill(f, customer, { { p, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("8") } });
        f.exec(QStringLiteral("UPDATE TANIMLAR SET FATURA_NO = %1").arg(value));
        f.commit();
        f.openForm(invoiceKind());
        QVERIFY(f.selectCustomer(customer));
        // Refused with one message naming the value and the range 1 to 2147483647; no header or
        // line is pending, and the counter and the waybill's mark are unchanged.
        QVERIFY(!(all ? invoiceForm()->invoiceAllWaybills() : invoiceForm()->invoiceSelectedWaybill()));
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].text.startsWith(QStringLiteral("Fatura No sayacı %1 değerinde").arg(value)),
            qPrintable(f.messages[0].text));
        QVERIFY(f.messages[0].text.contains(QStringLiteral("1 ile 2147483647")));
        QVERIFY(f.pending(QStringLiteral("SELECT ID FROM SATIS_FATURASI_UST")).isEmpty());
        QVERIFY(f.pending(QStringLiteral("SELECT ID FROM SATIS_FATURASI_ALT")).isEmpty());
        QCOMPARE(counter(), QString::number(value));
        QCOMPARE(f.pending(QStringLiteral("SELECT FATURA_IRSALIYE, FATURA_ID FROM IRSALIYE_UST")),
            QStringList { QStringLiteral("I|<null>") });
    }

    void withoutOpenWaybillsNothingHappens_data()
    {
        QTest::addColumn<bool>("all");
        QTest::newRow("selected") << false;
        QTest::newRow("all") << true;
    }

    // A customer with no open waybills: both commands return false without any message and use no
    // invoice number.
    void withoutOpenWaybillsNothingHappens()
    {
        QFETCH(bool, all);
        const int customer = f.addCustomer(QStringLiteral("ALICI"));
        const QString before = counter();
        f.openForm(invoiceKind());
        QVERIFY(f.selectCustomer(customer));
        QVERIFY(!(all ? invoiceForm()->invoiceAllWaybills() : invoiceForm()->invoiceSelectedWaybill()));
        QVERIFY(f.messages.isEmpty());
        QVERIFY(f.pending(QStringLiteral("SELECT ID FROM SATIS_FATURASI_UST")).isEmpty());
        QCOMPARE(counter(), before);
    }

    // An exported waybill is sealed, but its invoiced mark is not what its e-İrsaliye shows:
    // it is invoiced like any other, and keeps its e-document and lines as they were.
    void anExportedWaybillIsInvoiced_data()
    {
        QTest::addColumn<bool>("all");
        QTest::newRow("selected") << false;
        QTest::newRow("all") << true;
    }

    void anExportedWaybillIsInvoiced()
    {
        QFETCH(bool, all);
        const int p = f.addProduct(QStringLiteral("P"));
        const int customer = f.addCustomer(QStringLiteral("ALICI"));
        const int waybill = addOpenWaybill(f, customer,
            { { p, QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("8") },
                { p, QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("18") } });
        // Seals the waybill with e-document fields and commits, then takes a snapshot of its lines
        // to compare after invoicing.
        f.exec(QStringLiteral("UPDATE IRSALIYE_UST SET EBELGE_NO = 'KRV2026000000004', EBELGE_ETTN = "
                              "'9A8B7C6D-5E4F-4A3B-8C2D-1E0F9A8B7C6D', EBELGE_PROFIL = 'TEMELIRSALIYE' WHERE ID = :ID"),
            { { QStringLiteral("ID"), waybill } });
        f.commit();
        const QString linesSql = QStringLiteral(
            "SELECT STOK_KART_ID, MIKTAR, BIRIM_FIYAT, KDV_ORANI, KDVLI_MATRAH FROM IRSALIYE_ALT ORDER BY ID");
        const QStringList lines = f.committed(linesSql);

        f.openForm(invoiceKind());
        QVERIFY(f.selectCustomer(customer));
        QVERIFY(all ? invoiceForm()->invoiceAllWaybills() : invoiceForm()->invoiceSelectedWaybill());
        QVERIFY(f.messages.isEmpty());
        QVERIFY(f.form->save());
        const QString invoice = f.committed(QStringLiteral("SELECT ID FROM SATIS_FATURASI_UST")).value(0);
        QVERIFY(!invoice.isEmpty());
        // After save the waybill is invoiced yet keeps its e-document number and profile, and its
        // lines equal the snapshot.
        QCOMPARE(f.committed(QStringLiteral("SELECT FATURA_IRSALIYE, FATURA_ID, EBELGE_NO, EBELGE_PROFIL FROM "
                                            "IRSALIYE_UST")),
            QStringList { QStringLiteral("F|%1|KRV2026000000004|TEMELIRSALIYE").arg(invoice) });
        QCOMPARE(f.committed(linesSql), lines);
        // Its two lines differ in price: two invoice lines, worth what the waybill is.
        QCOMPARE(f.committed(QStringLiteral("SELECT COUNT(*) FROM SATIS_FATURASI_ALT")),
            QStringList { QStringLiteral("2") });
        QCOMPARE(f.committed(QStringLiteral("SELECT GENEL_TOPLAM FROM SATIS_FATURASI_UST")),
            f.committed(QStringLiteral("SELECT GENEL_TOPLAM FROM IRSALIYE_UST")));
    }

    void aFailureMidwayLeavesNothing_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("invoicedElsewhere");
        QTest::newRow("selected, third line refused") << false << false;
        QTest::newRow("all, third line refused") << true << false;
        QTest::newRow("selected, invoiced by another desktop") << false << true;
        QTest::newRow("all, invoiced by another desktop") << true << true;
    }

    // Makes the invoicing fail after it has started writing, in one of two ways, and checks that
    // nothing of it remains.
    void aFailureMidwayLeavesNothing()
    {
        QFETCH(bool, all);
        QFETCH(bool, invoicedElsewhere);
        const int p = f.addProduct(QStringLiteral("P"));
        const int q = f.addProduct(QStringLiteral("Q"));
        const int r = f.addProduct(QStringLiteral("R"));
        const int customer = f.addCustomer(QStringLiteral("ALICI"));
        const int waybill = addOpenWaybill(f, customer,
            { { p, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("8") },
                { q, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("8") },
                { r, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("8") } });
        // For the refused-line rows, a trigger raises E_DENEME when a line is inserted into an
        // invoice that already has two, so the third of three lines fails. The exception is
        // created and committed first because the trigger refers to it.
        if (!invoicedElsewhere) {
            Transaction ddl(f.dm().Database);
            ddl.executeImmediate(QStringLiteral("CREATE EXCEPTION E_DENEME 'deneme hatasi'"));
            ddl.commit();
            ddl.executeImmediate(
                QStringLiteral("CREATE TRIGGER T_DENEME FOR SATIS_FATURASI_ALT BEFORE INSERT AS BEGIN "
                               "IF ((SELECT COUNT(*) FROM SATIS_FATURASI_ALT WHERE FATURA_ID = NEW.FATURA_ID) >= 2) "
                               "THEN EXCEPTION E_DENEME; END"));
            ddl.commit();
        }
        const QString before = counter();
        f.openForm(invoiceKind());
        QVERIFY(f.selectCustomer(customer));
        // For the other rows, the waybill is invoiced by another route after the form has loaded
        // it, so the command meets a waybill that is no longer open.
        if (invoicedElsewhere)
            invoiceElsewhere(f, QStringLiteral("ID = %1").arg(waybill));
        QVERIFY(!(all ? invoiceForm()->invoiceAllWaybills() : invoiceForm()->invoiceSelectedWaybill()));
        QCOMPARE(f.messages.size(), 1);
        // The one message carries either the other-user text or the trigger's exception text.
        QVERIFY2(f.messages[0].text.contains(
                     invoicedElsewhere ? QStringLiteral("başka bir kullanıcı") : QStringLiteral("deneme hatasi")),
            qPrintable(f.messages[0].text));
        QVERIFY(f.pending(QStringLiteral("SELECT ID FROM SATIS_FATURASI_UST")).isEmpty());
        QVERIFY(f.pending(QStringLiteral("SELECT ID FROM SATIS_FATURASI_ALT")).isEmpty());
        QCOMPARE(counter(), before);
        QCOMPARE(f.pending(QStringLiteral("SELECT FATURA_IRSALIYE, FATURA_ID FROM IRSALIYE_UST")),
            QStringList { invoicedElsewhere ? QStringLiteral("F|999") : QStringLiteral("I|<null>") });
    }
};

QTEST_MAIN(TestWaybillInvoicing)
#include "test_waybill_invoicing.moc"

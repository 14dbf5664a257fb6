#include "document_fixture.h"
#include "waybill_helpers.h"
#include "waybill_invoicing.h"

#include <QPushButton>

// "Seçili İrsaliyeyi Faturalandır" and "Tümünü Faturalandır" of the invoice form.
class TestWaybillInvoicing : public QObject {
    Q_OBJECT

    DocumentFixture f;

    TFrm_Fatura_Giris* invoiceForm() { return static_cast<TFrm_Fatura_Giris*>(f.form.get()); }

    QString counter() { return f.pending(QStringLiteral("SELECT FATURA_NO FROM TANIMLAR")).value(0); }

private Q_SLOTS:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void makesOneInvoice_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QList<QList<WaybillLine>>>("waybills");
        QTest::addColumn<QStringList>("lines"); // product index (0: none)|quantity|price|VAT

        const WaybillLine p1 { 1, QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("8") };
        const WaybillLine p2 { 1, QStringLiteral("2"), QStringLiteral("12"), QStringLiteral("18") };
        const WaybillLine q { 2, QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("1") };
        const WaybillLine none1 { 0, QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("8") };
        const WaybillLine none2 { 0, QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("18") };
        QTest::newRow("all: P on two waybills merges")
            << true << QList<QList<WaybillLine>> { { p1 }, { p2 } } << QStringList { QStringLiteral("1|5|10|18") };
        QTest::newRow("all: P twice on one waybill merges")
            << true << QList<QList<WaybillLine>> { { p1, q, p2 } }
            << QStringList { QStringLiteral("1|5|10|18"), QStringLiteral("2|1|7|1") };
        QTest::newRow("selected: P twice on one waybill stays two lines")
            << false << QList<QList<WaybillLine>> { { p1, p2 } }
            << QStringList { QStringLiteral("1|3|10|8"), QStringLiteral("1|2|12|18") };
        QTest::newRow("all: a waybill without lines adds nothing")
            << true << QList<QList<WaybillLine>> { {}, { q } } << QStringList { QStringLiteral("2|1|7|1") };
        QTest::newRow("all: lines without a product merge")
            << true << QList<QList<WaybillLine>> { { none1, q }, { none2 } }
            << QStringList { QStringLiteral("0|3|4|18"), QStringLiteral("2|1|7|1") };
    }

    void makesOneInvoice()
    {
        QFETCH(bool, all);
        QFETCH(QList<QList<WaybillLine>>, waybills);
        QFETCH(QStringList, lines);

        const QList<int> products { f.addProduct(QStringLiteral("P")), f.addProduct(QStringLiteral("Q")) };
        const int customer = f.addCustomer(QStringLiteral("ALICI"));
        const int other = f.addCustomer(QStringLiteral("BAŞKA"));
        QList<int> ids;
        for (QList<WaybillLine> w : waybills) {
            for (WaybillLine& l : w)
                l.product = l.product == 0 ? 0 : products[l.product - 1];
            ids << addOpenWaybill(f, customer, w);
        }
        // Another customer's open waybill stays open.
        addOpenWaybill(f, other, { { products[0], QStringLiteral("9"), QStringLiteral("1"),
                                                          QStringLiteral("8") } });
        const QString before = counter();

        f.openForm(invoiceKind());
        QVERIFY(f.selectCustomer(customer));
        QVERIFY(all ? invoiceForm()->cxButton9Click() : invoiceForm()->cxButton8Click());

        const QStringList invoices = f.pending(
            QStringLiteral("SELECT ID, FATURA_DURUM, CARI_KART_ID FROM SATIS_FATURASI_UST"));
        QCOMPARE(invoices.size(), 1);
        const QString invoiceId = invoices[0].section(u'|', 0, 0);
        QCOMPARE(invoices[0].section(u'|', 1), QStringLiteral("F|%1").arg(customer));
        QCOMPARE(counter().toInt(), before.toInt() + 1);

        QStringList got;
        for (const QString& row : f.pending(QStringLiteral(
                 "SELECT STOK_KART_ID, MIKTAR, BIRIM_FIYAT, KDV_ORANI FROM SATIS_FATURASI_ALT ORDER BY ID"))) {
            QStringList cells = row.split(u'|');
            const int product = cells[0] == QStringLiteral("<null>") ? 0 : cells[0].toInt();
            cells[0] = QString::number(product == 0 ? 0 : products.indexOf(product) + 1);
            got << cells.join(u'|');
        }
        QCOMPARE(got, lines);

        QStringList expectedMarks;
        for (int i = 0; i < ids.size(); ++i)
            expectedMarks << ((all || i == 0) ? QStringLiteral("F|") + invoiceId : QStringLiteral("I|<null>"));
        expectedMarks << QStringLiteral("I|<null>");
        QCOMPARE(f.pending(QStringLiteral("SELECT FATURA_IRSALIYE, FATURA_ID FROM IRSALIYE_UST ORDER BY ID")),
            expectedMarks);
        // The new invoice shows on the document page; its waybills left the open list.
        QCOMPARE(invoiceForm()->cxPageControl2->currentWidget(), invoiceForm()->cxTabSheet4);
        QCOMPARE(Frm_DataModule->Tbl_Irsaliye_Ust_Ftr->recordCount(), all ? 0 : ids.size() - 1);
    }

    void theLowestIdComesFirst()
    {
        // Stored in the other order than their IDs.
        const int p = f.addProduct(QStringLiteral("P"));
        const int customer = f.addCustomer(QStringLiteral("ALICI"));
        const int lower = f.nextId(QStringLiteral("GEN_IRSALIYE_UST_ID"));
        const int higher = f.nextId(QStringLiteral("GEN_IRSALIYE_UST_ID"));
        addOpenWaybill(f, customer, { { p, QStringLiteral("2"), QStringLiteral("12"), QStringLiteral("18") } }, 0, higher);
        addOpenWaybill(f, customer, { { p, QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("8") } }, 0, lower);
        f.openForm(invoiceKind());
        QVERIFY(f.selectCustomer(customer));
        QVERIFY(invoiceForm()->cxButton9Click());
        QCOMPARE(f.pending(QStringLiteral("SELECT MIKTAR, BIRIM_FIYAT, KDV_ORANI FROM SATIS_FATURASI_ALT")),
            QStringList { QStringLiteral("5|10|18") });
    }

    void withoutOpenWaybillsNothingHappens_data()
    {
        QTest::addColumn<bool>("all");
        QTest::newRow("selected") << false;
        QTest::newRow("all") << true;
    }

    void withoutOpenWaybillsNothingHappens()
    {
        QFETCH(bool, all);
        const int customer = f.addCustomer(QStringLiteral("ALICI"));
        const QString before = counter();
        f.openForm(invoiceKind());
        QVERIFY(f.selectCustomer(customer));
        QVERIFY(!(all ? invoiceForm()->cxButton9Click() : invoiceForm()->cxButton8Click()));
        QVERIFY(f.messages.isEmpty());
        QVERIFY(f.pending(QStringLiteral("SELECT ID FROM SATIS_FATURASI_UST")).isEmpty());
        QCOMPARE(counter(), before);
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
        if (!invoicedElsewhere) {
            Transaction ddl(Frm_DataModule->Database);
            ddl.executeImmediate(QStringLiteral("CREATE EXCEPTION E_DENEME 'deneme hatasi'"));
            ddl.commit();
            ddl.executeImmediate(QStringLiteral(
                "CREATE TRIGGER T_DENEME FOR SATIS_FATURASI_ALT BEFORE INSERT AS BEGIN "
                "IF ((SELECT COUNT(*) FROM SATIS_FATURASI_ALT WHERE FATURA_ID = NEW.FATURA_ID) >= 2) "
                "THEN EXCEPTION E_DENEME; END"));
            ddl.commit();
        }
        const QString before = counter();
        f.openForm(invoiceKind());
        QVERIFY(f.selectCustomer(customer));
        if (invoicedElsewhere) {
            Connection c;
            c.open(f.path);
            Transaction t(&c);
            t.executeImmediate(
                QStringLiteral("UPDATE IRSALIYE_UST SET FATURA_IRSALIYE = 'F', FATURA_ID = 999 WHERE ID = %1")
                    .arg(waybill));
            t.commit();
        }
        QVERIFY(!(all ? invoiceForm()->cxButton9Click() : invoiceForm()->cxButton8Click()));
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].text.contains(invoicedElsewhere ? QStringLiteral("başka bir kullanıcı")
                                                               : QStringLiteral("deneme hatasi")),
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

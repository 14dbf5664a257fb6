/*
 * Exercises the invoice entry form through the shared document fixture: its fixed layout and
 * captions, the page it opens on, the locking of invoices made from waybills, the waybill strip
 * and totals of the current record, and the two report pages. Each test seeds customers, products,
 * invoices and waybills with the fixture's helpers and its own `addInvoice` and `addWaybill`, then
 * opens the form. The test then drives the form through its navigator, pages and grid cells and
 * compares what the widgets show with what the database holds. Amounts are checked twice, once
 * before saving and once after the save is committed.
 */
#include "document_fixture.h"

#include "documents/document_widgets.h"
#include "ui/data_grid_p.h"
#include "ui/record_navigator.h"
#include "ui/vertical_grid.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

// The invoice form's own parts: its layout and texts, its opening mode, what an invoice made
// from waybills keeps fixed, the waybills and totals of the current invoice, the discount
// reaching the amounts, and its two lists.
class TestFaturaGiris : public QObject {
    Q_OBJECT

private:
    DocumentFixture f;

    // The fixture owns the form as its base type, and `openForm(invoiceKind())` opens this form,
    // so the downcast holds only after that call.
    TFrm_Fatura_Giris* form() const { return static_cast<TFrm_Fatura_Giris*>(f.form.get()); }

    // Collects the header captions of the visible columns, in column order, so hidden key columns
    // do not affect the comparisons.
    static QStringList visibleCaptions(DataGrid* grid)
    {
        QStringList out;
        for (int i = 0; i < grid->columnCount(); ++i)
            if (grid->column(i).visible)
                out << grid->view()->model()->headerData(i, Qt::Horizontal).toString();
        return out;
    }

    // `date` is an ISO string such as "2024-05-10". The invoice's own date is set from it, and all
    // its lines get a fixed, much older date.
    int addInvoice(int customer, const QString& state, const QString& date, const QList<int>& products)
    {
        const int id = f.addStoredDocument(invoiceKind(), customer, state, products);
        f.exec(QStringLiteral("UPDATE SATIS_FATURASI_UST SET TARIH = :T WHERE ID = :ID"),
            { { QStringLiteral("T"), QDate::fromString(date, Qt::ISODate) }, { QStringLiteral("ID"), id } });
        // The lines carry a date of their own that the lists must not show as the invoice's.
        f.exec(QStringLiteral("UPDATE SATIS_FATURASI_ALT SET TARIH = DATE '1999-01-01' WHERE FATURA_ID = :ID"),
            { { QStringLiteral("ID"), id } });
        f.commit();
        return id;
    }

    // A non-zero `invoice` links the waybill to that invoice and marks it with 'F'. Zero leaves
    // the waybill open for invoicing.
    int addWaybill(int customer, int number, const QString& date, int invoice)
    {
        // The id is taken from the table's generator before the insert, so the new row's id is
        // known to the caller.
        const int id = f.nextId(QStringLiteral("GEN_IRSALIYE_UST_ID"));
        f.exec(QStringLiteral("INSERT INTO IRSALIYE_UST (ID, CARI_KART_ID, EVRAK_NO, TARIH) VALUES (:ID, :C, :N, :T)"),
            { { QStringLiteral("ID"), id }, { QStringLiteral("C"), customer }, { QStringLiteral("N"), number },
                { QStringLiteral("T"), QDate::fromString(date, Qt::ISODate) } });
        if (invoice)
            f.exec(QStringLiteral("UPDATE IRSALIYE_UST SET FATURA_ID = :F, FATURA_IRSALIYE = 'F' WHERE ID = :ID"),
                { { QStringLiteral("F"), invoice }, { QStringLiteral("ID"), id } });
        f.commit();
        return id;
    }

private Q_SLOTS:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void layoutAndTexts()
    {
        const int cay = f.addProduct(QStringLiteral("ÇAY"));
        // A customer with a product entry is needed so the form has a customer to start a document
        // for.
        f.addCustomer(QStringLiteral("AHMET"), { { cay, QStringLiteral("1"), QStringLiteral("4") } });
        f.openForm(invoiceKind());
        TFrm_Fatura_Giris* w = form();
        QCOMPARE(w->windowTitle(), QStringLiteral("Fatura Bilgi Girişi - Korvan Velunta"));
        // Equal minimum and maximum sizes mean the window has a fixed size.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QCOMPARE(w->pages()->objectName(), QStringLiteral("cxPageControl2"));
        QStringList pages;
        for (int i = 0; i < w->pages()->count(); ++i)
            pages << w->pages()->tabText(i) + u'/' + w->pages()->widget(i)->objectName();
        QCOMPARE(pages,
            (QStringList { QStringLiteral("Müşteri Listesi/cxTabSheet5"),
                QStringLiteral("Fatura Bilgileri/cxTabSheet4"), QStringLiteral("Kesilen Faturalar/cxTabSheet1"),
                QStringLiteral("Fatura Ürün Listesi/cxTabSheet2") }));
        // The form opens on the customer list, the first of the four pages.
        QCOMPARE(w->pages()->currentWidget(), w->customerPage());

        QCOMPARE(w->titleLabel()->text(), QStringLiteral("Fatura Bölümü : "));
        QCOMPARE(w->helpText()->text(),
            QStringLiteral("Yeni fatura kesmek için öncelikle bir müşteri şeçiniz.\n"
                           "\"Fatura Ekle\" butonuna tıklayın. Daha önceden kesilen\n"
                           "irsaliyeleri faturalandırmak için \"Seçili İrsaliyeyi Faturalandır\"\n"
                           "veya \"Tümünü Faturalandır \" butonuna tıklayınız."));
        QCOMPARE(w->addDocumentButton()->text(), QStringLiteral("Fatura Ekle (F7)"));
        QCOMPARE(w->addDocumentButton()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(w->invoiceSelectedButton()->text(), QStringLiteral("Seçili İrsaliyeyi Faturalandır"));
        QCOMPARE(w->invoiceAllButton()->text(), QStringLiteral("Tümünü Faturalandır"));
        QVERIFY(w->invoiceSelectedButton()->isEnabled());
        QVERIFY(w->invoiceAllButton()->isEnabled());
        // Both definition buttons open the same menu object.
        QCOMPARE(w->customerDefinitionsButton()->menu(), w->definitionsMenu());
        QCOMPARE(w->documentDefinitionsButton()->menu(), w->definitionsMenu());
        QCOMPARE(w->definitionsMenu()->actions().value(0)->text(), QStringLiteral("Yeni Müşteri"));
        QCOMPARE(w->openWaybills()->model(), f.dm().Ds_Irsaliye_Ust_Ftr);
        QCOMPARE(visibleCaptions(w->openWaybills()),
            (QStringList { QStringLiteral("Durum"), QStringLiteral("Seri"), QStringLiteral("Sıra No"),
                QStringLiteral("Tarih"), QStringLiteral("Saat"), QStringLiteral("Müşteri Ünvanı") }));
        // Waybills are selected a whole row at a time.
        QVERIFY(w->openWaybills()->isRowSelect());

        QCOMPARE(w->headerGrid()->dataSet(), f.dm().Tbl_Fatura_Ust);
        QCOMPARE(w->lineGrid()->model(), f.dm().Ds_Fatura_Alt);
        QCOMPARE(visibleCaptions(w->lineGrid()),
            (QStringList { QStringLiteral("Ürün Adı"), QStringLiteral("Miktar"), QStringLiteral("Birim"),
                QStringLiteral("Birim Fiyat"), QStringLiteral("Kdv %"), QStringLiteral("İsk.%"),
                QStringLiteral("Tutar") }));
        QCOMPARE(w->linkedWaybills()->dataSet(), f.dm().Tbl_Irsaliyeler);
        // The linked-waybill strip takes no focus, so the user cannot tab into it.
        QCOMPARE(w->linkedWaybills()->focusPolicy(), Qt::NoFocus);
        QCOMPARE(
            w->linkedWaybills()->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("İrsaliye Tarihi :"));
        QCOMPARE(w->linkedWaybills()->model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("İrsaliye No :"));
        QVERIFY(w->totals()->isEnabled());
        QStringList totals;
        // The captions are compared in the order `findChildren` returns them, so the order of
        // creation under the totals panel matters.
        for (QLabel* label : w->totals()->findChildren<QLabel*>())
            totals << label->text();
        QCOMPARE(totals,
            (QStringList { QStringLiteral("TOPLAM"), QStringLiteral("İSKONTO"), QStringLiteral("K.D.V."),
                QStringLiteral("GENEL TOPLAM") }));
        for (const auto& [button, text] :
            { std::pair { static_cast<QAbstractButton*>(w->deleteDocumentButton()), QStringLiteral("Fatura Sil") },
                std::pair { static_cast<QAbstractButton*>(w->designButton()), QStringLiteral("Fatura Tasarla") },
                std::pair { static_cast<QAbstractButton*>(w->printButton()), QStringLiteral("Fatura Yazdır") },
                std::pair { static_cast<QAbstractButton*>(w->addLineButton()), QStringLiteral("Satır Ekle") },
                std::pair { static_cast<QAbstractButton*>(w->deleteLineButton()), QStringLiteral("Satır Sil") },
                std::pair { static_cast<QAbstractButton*>(w->inspectInvoiceButton()), QStringLiteral("Fatura İncele") },
                std::pair { static_cast<QAbstractButton*>(w->exportInvoicesButton()), QStringLiteral("Excel'e Aktar") },
                std::pair {
                    static_cast<QAbstractButton*>(w->inspectProductLineButton()), QStringLiteral("Fatura İncele") },
                std::pair {
                    static_cast<QAbstractButton*>(w->exportProductLinesButton()), QStringLiteral("Excel'e Aktar") },
                std::pair { static_cast<QAbstractButton*>(w->saveButton()), QStringLiteral("Kaydet (F2)") },
                std::pair { static_cast<QAbstractButton*>(w->cancelButton()), QStringLiteral("İptal (F3)") } })
            QCOMPARE(button->text(), text);

        QCOMPARE(visibleCaptions(w->invoiceList()),
            (QStringList { QStringLiteral("Seri"), QStringLiteral("Sıra No"), QStringLiteral("Tarih"),
                QStringLiteral("Cari Ünvanı"), QStringLiteral("Vergi Dairesi"), QStringLiteral("Vergi No"),
                QStringLiteral("TOPLAM"), QStringLiteral("K.D.V."), QStringLiteral("GENEL TOPLAM") }));
        QVERIFY(w->invoiceList()->isGroupBoxVisible());
        QCOMPARE(visibleCaptions(w->productLineList()),
            (QStringList { QStringLiteral("Seri"), QStringLiteral("Sıra No"), QStringLiteral("Tarih"),
                QStringLiteral("Cari Ünvanı"), QStringLiteral("Vergi Dairesi"), QStringLiteral("Vergi No"),
                QStringLiteral("Stok Kodu"), QStringLiteral("Stok Adı"), QStringLiteral("Miktar"),
                QStringLiteral("Birim"), QStringLiteral("Birim Fiyat"), QStringLiteral("Tutar"),
                QStringLiteral("İsk.Oran"), QStringLiteral("İskonto Tutarı"), QStringLiteral("Matrah"),
                QStringLiteral("Kdv%"), QStringLiteral("Kdv Tutarı"), QStringLiteral("Satır Tutar") }));
        QVERIFY(w->productLineList()->isGroupBoxVisible());
        QVERIFY(!w->productLineList()->isFooterVisible());

        // "Fatura Ekle" shows the document page first, then writes; the drop-down keeps the
        // grid's own number of rows.
        QVERIFY(w->addDocument());
        QCOMPARE(w->pages()->currentWidget(), w->documentPage());
        // A new invoice starts in the state shown as "İrsaliyeli Fatura".
        QCOMPARE(qobject_cast<QComboBox*>(w->headerGrid()->editor(QStringLiteral("FATURA_DURUM")))->currentText(),
            QStringLiteral("İrsaliyeli Fatura"));
        // The line grid's current editor right after adding is the product drop-down.
        auto* products = qobject_cast<QComboBox*>(w->lineGrid()->currentEditor());
        QVERIFY(products);
        // A default `LookupComboBox` gives the reference row count the drop-down must keep.
        QCOMPARE(products->maxVisibleItems(), LookupComboBox().maxVisibleItems());
        // An invoice entered directly was made from no waybill.
        QCOMPARE(w->linkedWaybills()->recordCount(), 0);
    }

    void openingMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("page");
        // Mode 0 opens from the main window on the customer page, and mode 2 opens from batch
        // invoicing on the document page.
        QTest::newRow("main window") << 0 << QStringLiteral("cxTabSheet5");
        QTest::newRow("batch invoicing") << 2 << QStringLiteral("cxTabSheet4");
    }
    void openingMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, page);
        QWidget mainWindow;
        mainWindow.setGeometry(100, 80, 1300, 900);
        mainWindow.show();
        QString shown;
        int modeWhileOpen = -1;
        // Stands in for `exec`: it shows the dialog, records its current page and opening mode,
        // cancels it and reports Rejected, so `open` returns at once.
        f.modal = [&](QDialog* dialog) {
            dialog->show();
            auto* w = qobject_cast<TFrm_Fatura_Giris*>(dialog);
            shown = w->pages()->currentWidget()->objectName();
            modeWhileOpen = w->openedFrom() == OpenedFrom::Invoicing ? 2 : 0;
            w->cancel();
            return int(QDialog::Rejected);
        };
        // The main window serves only as a parent with a real geometry.
        TFrm_Fatura_Giris::open(
            f.company->company(), &mainWindow, mode == 2 ? OpenedFrom::Invoicing : OpenedFrom::MainWindow);
        QCOMPARE(shown, page);
        QCOMPARE(modeWhileOpen, mode);
        // The next opening by the "Fatura" command starts on the customer page again.
        TFrm_Fatura_Giris::open(f.company->company(), &mainWindow);
        QCOMPARE(shown, QStringLiteral("cxTabSheet5"));
    }

    void invoiceFromWaybillsKeepsProductsAndQuantities_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("locked");
        // Only state "F", made from waybills, locks the product and quantity; "IF" and an empty
        // state leave them editable.
        QTest::newRow("made from waybills") << QStringLiteral("F") << true;
        QTest::newRow("entered directly") << QStringLiteral("IF") << false;
        QTest::newRow("no state") << QString() << false;
    }
    void invoiceFromWaybillsKeepsProductsAndQuantities()
    {
        QFETCH(QString, state);
        QFETCH(bool, locked);
        const int cay = f.addProduct(QStringLiteral("ÇAY"));
        const int customer = f.addCustomer(QStringLiteral("AHMET"));
        // An unlocked "IF" invoice comes first, so the form opens on it and `next` reaches the
        // tested one.
        f.addStoredDocument(invoiceKind(), customer, QStringLiteral("IF"), { cay });
        const int tested = f.addStoredDocument(invoiceKind(), customer, state, { cay });
        f.openForm(invoiceKind());
        TFrm_Fatura_Giris* w = form();
        DataGrid* lines = w->lineGrid();
        // The lock must reach only the product and quantity columns and the add and delete line
        // buttons. The record's other controls stay enabled, and `setCurrentField` refuses the
        // locked columns.
        auto check = [&](bool expected) {
            QCOMPARE(w->isLocked(), expected);
            QCOMPARE(lines->column(lines->columnIndex(QStringLiteral("STOK_KART_ID"))).focusable, !expected);
            QCOMPARE(lines->column(lines->columnIndex(QStringLiteral("MIKTAR"))).focusable, !expected);
            QCOMPARE(w->addLineButton()->isEnabled(), !expected);
            QCOMPARE(w->deleteLineButton()->isEnabled(), !expected);
            for (QWidget* control : { static_cast<QWidget*>(w->deleteDocumentButton()),
                     static_cast<QWidget*>(w->saveButton()), static_cast<QWidget*>(w->cancelButton()),
                     static_cast<QWidget*>(lines), static_cast<QWidget*>(w->headerGrid()) })
                QVERIFY(control->isEnabled());
            // The grid needs focus so that `setCurrentField` acts as it would for the user.
            lines->view()->setFocus(Qt::OtherFocusReason);
            QCOMPARE(lines->setCurrentField(QStringLiteral("MIKTAR")), !expected);
            QCOMPARE(lines->setCurrentField(QStringLiteral("STOK_KART_ID")), !expected);
        };
        check(false);
        w->navigator()->next();
        QCOMPARE(f.dm().Tbl_Fatura_Ust->field(QStringLiteral("ID")).asInteger(), tested);
        check(locked);

        // The price, unit, VAT and discount stay open to change and are saved.
        f.typeIntoLineCell(QStringLiteral("BIRIM_FIYAT"), QStringLiteral("12"));
        f.typeIntoLineCell(QStringLiteral("ISKONTO_ORANI"), QStringLiteral("5"));
        QVERIFY(f.enterLineCell(QStringLiteral("BIRIM")));
        QVERIFY(f.messages.isEmpty());
        // Moving back to the first, "IF" invoice lifts the lock again, so the lock follows the
        // current record.
        w->navigator()->first();
        check(false);
        QVERIFY(w->save());
        // Expected row 12|5|1|cay: the typed price and discount were saved, while quantity 1 and
        // the product stayed as stored.
        QCOMPARE(f.committed(
                     QStringLiteral("SELECT BIRIM_FIYAT, ISKONTO_ORANI, MIKTAR, STOK_KART_ID FROM SATIS_FATURASI_ALT "
                                    "WHERE FATURA_ID = %1")
                         .arg(tested)),
            QStringList { QStringLiteral("12|5|1|%1").arg(cay) });
    }

    void waybillsOfTheCurrentInvoice()
    {
        const int customer = f.addCustomer(QStringLiteral("AHMET"));
        const int direct = f.addStoredDocument(invoiceKind(), customer, QStringLiteral("IF"));
        const int fromWaybills = f.addStoredDocument(invoiceKind(), customer, QStringLiteral("F"));
        addWaybill(customer, 5, QStringLiteral("2024-03-01"), fromWaybills);
        addWaybill(customer, 6, QStringLiteral("2024-03-02"), fromWaybills);
        addWaybill(customer, 7, QStringLiteral("2024-03-03"), 0);
        f.openForm(invoiceKind());
        TFrm_Fatura_Giris* w = form();
        RecordColumnsView* strip = w->linkedWaybills();
        // The form opens on the first invoice, entered directly, which has no waybills.
        QCOMPARE(f.dm().Tbl_Fatura_Ust->field(QStringLiteral("ID")).asInteger(), direct);
        QCOMPARE(strip->recordCount(), 0);
        w->navigator()->next();
        // The strip's query selects by the current invoice's id through a parameter that is reset
        // on every move.
        QCOMPARE(f.dm().Tbl_Irsaliyeler->selectSql(),
            QStringLiteral("select evrak_no,tarih from irsaliye_ust\n where fatura_id=:prfatura_id"));
        QCOMPARE(f.dm().Tbl_Irsaliyeler->param(QStringLiteral("prfatura_id")).toInt(), fromWaybills);
        QStringList shown;
        for (int i = 0; i < strip->recordCount(); ++i)
            shown << strip->text(QStringLiteral("TARIH"), i) + u'/' + strip->text(QStringLiteral("EVRAK_NO"), i);
        // The query has no ORDER BY, so the rows are sorted before comparing.
        shown.sort();
        // Only the two linked waybills appear, as date/number; the open waybill 7 does not.
        QCOMPARE(shown, (QStringList { QStringLiteral("01.03.2024/5"), QStringLiteral("02.03.2024/6") }));
        // Moving back to the direct invoice empties the strip again.
        w->navigator()->prior();
        QCOMPARE(strip->recordCount(), 0);
    }

    void discountReachesTheAmountsAndTotals_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QString>("discount");
        // The line's amounts in the database, separated by "|". `totals` holds the four figures as
        // the panel shows them, with Turkish separators.
        QTest::addColumn<QString>("line"); // TUTAR|INDIRIM_TUTARI|MATRAH|KDV_TUTARI|KDVLI_MATRAH
        QTest::addColumn<QStringList>("totals");
        // 10 × 12.5 = 125, less 10% (12.5) gives a net 112.5, and 18% VAT on that is 20.25, for
        // 132.75 in all.
        QTest::newRow("ten percent") << QStringLiteral("10") << QStringLiteral("12.5") << QStringLiteral("18")
                                     << QStringLiteral("10") << QStringLiteral("125|12.5|112.5|20.25|132.75")
                                     << QStringList { QStringLiteral("125,00"), QStringLiteral("12,50"),
                                            QStringLiteral("20,25"), QStringLiteral("132,75") };
        // 3 × 3.33 = 9.99, and 15% of it is 1.4985, stored as 1.5. The net 8.49 at 8% gives
        // 0.6792, stored as 0.68, and 8.49 + 0.68 = 9.17.
        QTest::newRow("half kuruş rounded away from zero")
            << QStringLiteral("3") << QStringLiteral("3.33") << QStringLiteral("8") << QStringLiteral("15")
            << QStringLiteral("9.99|1.5|8.49|0.68|9.17")
            << QStringList { QStringLiteral("9,99"), QStringLiteral("1,50"), QStringLiteral("0,68"),
                   QStringLiteral("9,17") };
        // 2 × 1234.5 = 2469 with no discount, and 20% VAT gives 493.8, for 2962.8. The panel
        // groups thousands with a dot, as in "2.469,00".
        QTest::newRow("no discount, thousands")
            << QStringLiteral("2") << QStringLiteral("1234.5") << QStringLiteral("20") << QStringLiteral("0")
            << QStringLiteral("2469|0|2469|493.8|2962.8")
            << QStringList { QStringLiteral("2.469,00"), QStringLiteral("0,00"), QStringLiteral("493,80"),
                   QStringLiteral("2.962,80") };
    }
    void discountReachesTheAmountsAndTotals()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, vat);
        QFETCH(QString, discount);
        QFETCH(QString, line);
        QFETCH(QStringList, totals);
        const int product = f.addProduct(QStringLiteral("ÇAY"), vat);
        f.addCustomer(QStringLiteral("AHMET"), { { product, quantity, price } });
        f.openForm(invoiceKind());
        TFrm_Fatura_Giris* w = form();
        QVERIFY(w->addDocument());
        // The discount is typed with a comma, the decimal separator the cell editor accepts.
        QString typed = discount;
        typed.replace(u'.', u',');
        f.typeIntoLineCell(QStringLiteral("ISKONTO_ORANI"), typed);
        // Typing reports its own failure, so the test stops there rather than stacking failures on
        // a cell never filled.
        if (QTest::currentTestFailed())
            return;
        // Going on to another cell writes the line; the database works out the amounts.
        QVERIFY(f.enterLineCell(QStringLiteral("MIKTAR")));
        const QString amounts = QStringLiteral("SELECT TUTAR, INDIRIM_TUTARI, MATRAH, KDV_TUTARI, KDVLI_MATRAH "
                                               "FROM SATIS_FATURASI_ALT");
        // Before saving, the amounts are read inside the form's open transaction. After the save,
        // the same row must be committed unchanged.
        QCOMPARE(f.pending(amounts), QStringList { line });
        QStringList shown;
        for (const QString& field : { QStringLiteral("ARA_TOPLAM"), QStringLiteral("ISKONTO_TOPLAM"),
                 QStringLiteral("KDV_TOPLAM"), QStringLiteral("GENEL_TOPLAM") })
            shown << w->totals()->text(field);
        QCOMPARE(shown, totals);
        // The line grid's footer under TUTAR repeats the subtotal, the first of the four totals.
        QCOMPARE(w->lineGrid()->footerText(QStringLiteral("TUTAR")), totals.value(0));
        QVERIFY(w->save());
        QCOMPARE(f.committed(amounts), QStringList { line });
    }

    // The totals under the lines cannot be changed or focused, yet read as plainly as the rest:
    // read-only editors in the normal text colour, never the greyed look of disabled ones.
    void theTotalsAreReadOnlyButLegible()
    {
        const int product = f.addProduct(QStringLiteral("ÇAY"), QStringLiteral("18"));
        const int customer = f.addCustomer(QStringLiteral("AHMET"));
        f.addStoredDocument(invoiceKind(), customer, QStringLiteral("IF"), { product });
        f.openForm(invoiceKind());
        TFrm_Fatura_Giris* w = form();
        w->pages()->setCurrentWidget(w->documentPage());
        // The single stored line gives 11,80, that is 10,00 plus 18% VAT.
        QCOMPARE(w->totals()->text(QStringLiteral("GENEL_TOPLAM")), QStringLiteral("11,80"));
        for (const QString& field : { QStringLiteral("ARA_TOPLAM"), QStringLiteral("ISKONTO_TOPLAM"),
                 QStringLiteral("KDV_TOPLAM"), QStringLiteral("GENEL_TOPLAM") }) {
            QLineEdit* editor = w->totals()->editor(field);
            QVERIFY2(editor, qPrintable(field));
            QVERIFY2(editor->isEnabled(), qPrintable(field));
            QVERIFY2(editor->isReadOnly(), qPrintable(field));
            QCOMPARE(editor->focusPolicy(), Qt::NoFocus);
        }
        // What the eye gets: the figures are drawn in the text colour of an enabled editor.
        QLineEdit* total = w->totals()->editor(QStringLiteral("GENEL_TOPLAM"));
        const QImage image = total->grab().toImage();
        const QColor text = total->palette().color(QPalette::Active, QPalette::Text);
        const QColor greyed = total->palette().color(QPalette::Disabled, QPalette::Text);
        // The active and disabled text colours must differ clearly, or the pixel check below could
        // not tell them apart.
        QVERIFY(qAbs(text.lightness() - greyed.lightness()) > 60);
        // Finds the darkest pixel of the rendered editor, taken to be the digits, and requires it
        // to sit near the active text colour's lightness.
        int darkest = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                darkest = qMin(darkest, QColor(image.pixel(x, y)).lightness());
        QVERIFY2(qAbs(darkest - text.lightness()) < 40,
            qPrintable(QStringLiteral("darkest %1, text %2, greyed %3")
                           .arg(darkest)
                           .arg(text.lightness())
                           .arg(greyed.lightness())));
    }

    void issuedInvoicesAndTheirLines()
    {
        const int cay = f.addProduct(QStringLiteral("ÇAY"), QStringLiteral("10"));
        const int seker = f.addProduct(QStringLiteral("ŞEKER"), QStringLiteral("10"));
        const int ahmet = f.addCustomer(QStringLiteral("AHMET"));
        const int mehmet = f.addCustomer(QStringLiteral("MEHMET"));
        // The series is set before the invoices are added, so both carry "FT" in the lists.
        f.exec(QStringLiteral("UPDATE TANIMLAR SET SERI = 'FT'"));
        f.commit();
        const int first = addInvoice(ahmet, QStringLiteral("IF"), QStringLiteral("2024-05-10"), { cay, seker });
        const int second = addInvoice(mehmet, QStringLiteral("F"), QStringLiteral("2024-06-11"), { seker });
        f.openForm(invoiceKind());
        TFrm_Fatura_Giris* w = form();

        // The invoice list and the product-line list share `Tbl_Rapor`, whose query changes with
        // the page shown.
        w->pages()->setCurrentWidget(w->invoiceListPage());
        DataGrid* invoices = w->invoiceList();
        QCOMPARE(f.dm().Tbl_Rapor->selectSql(), QStringLiteral("select * from SATIS_FATURASI_UST"));
        QCOMPARE(invoices->view()->model()->rowCount(), 2);
        QCOMPARE(invoices->cellText(0, QStringLiteral("UNVANI")), QStringLiteral("AHMET"));
        // Three lines in all, each 10 with 10% VAT, total 30,00 net, 3,00 VAT and 33,00 gross.
        QCOMPARE(invoices->footerText(QStringLiteral("ARA_TOPLAM")), QStringLiteral("30,00"));
        QCOMPARE(invoices->footerText(QStringLiteral("KDV_TOPLAM")), QStringLiteral("3,00"));
        QCOMPARE(invoices->footerText(QStringLiteral("GENEL_TOPLAM")), QStringLiteral("33,00"));

        w->pages()->setCurrentWidget(w->productLinePage());
        DataGrid* lines = w->productLineList();
        QCOMPARE(f.dm().Tbl_Rapor->selectSql(), TFrm_Fatura_Giris::productListSql());
        QStringList rows;
        for (int r = 0; r < lines->view()->model()->rowCount(); ++r) {
            QStringList cells;
            // Each row shows the invoice's date, not the line's own older date set in
            // `addInvoice`.
            for (const QString& field :
                { QStringLiteral("SERI"), QStringLiteral("FATURA_TARIHI"), QStringLiteral("UNVANI"),
                    QStringLiteral("stok_adi"), QStringLiteral("Tutar"), QStringLiteral("kdvli_matrah") })
                cells << lines->cellText(r, field);
            rows << cells.join(u'|');
        }
        QCOMPARE(rows,
            (QStringList { QStringLiteral("FT|10.05.2024|AHMET|ÇAY|10|11"),
                QStringLiteral("FT|10.05.2024|AHMET|ŞEKER|10|11"),
                QStringLiteral("FT|11.06.2024|MEHMET|ŞEKER|10|11") }));

        // A line's row opens the invoice it belongs to.
        QVERIFY(f.dm().Tbl_Rapor->locate(QStringLiteral("FATURA_ID"), second));
        w->inspectProductLine();
        QCOMPARE(w->pages()->currentWidget(), w->documentPage());
        QCOMPARE(f.dm().Tbl_Fatura_Ust->field(QStringLiteral("ID")).asInteger(), second);
        // The second invoice is in state "F", so it opens locked.
        QVERIFY(w->isLocked());
        w->pages()->setCurrentWidget(w->productLinePage());
        // Clicks the centre of row 0, column 1: a single click makes it current and the double
        // click opens its invoice.
        const QPoint at = lines->view()->visualRect(lines->view()->model()->index(0, 1)).center();
        QTest::mouseClick(lines->view()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(lines->view()->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(w->pages()->currentWidget(), w->documentPage());
        QCOMPARE(f.dm().Tbl_Fatura_Ust->field(QStringLiteral("ID")).asInteger(), first);
    }

    void openWaybillsFollowTheCustomer()
    {
        const int ahmet = f.addCustomer(QStringLiteral("AHMET"));
        const int mehmet = f.addCustomer(QStringLiteral("MEHMET"));
        const int invoice = f.addStoredDocument(invoiceKind(), ahmet, QStringLiteral("F"));
        // AHMET has two open waybills and one linked to his invoice; only the open ones are
        // listed.
        addWaybill(ahmet, 1, QStringLiteral("2024-03-01"), 0);
        addWaybill(ahmet, 2, QStringLiteral("2024-03-02"), 0);
        addWaybill(ahmet, 3, QStringLiteral("2024-03-03"), invoice);
        addWaybill(mehmet, 4, QStringLiteral("2024-03-04"), 0);
        f.openForm(invoiceKind());
        TFrm_Fatura_Giris* w = form();
        DataGrid* open = w->openWaybills();
        QVERIFY(f.selectCustomer(ahmet));
        QCOMPARE(open->view()->model()->rowCount(), 2);
        // The footer under FATURA_IRSALIYE counts the listed rows.
        QCOMPARE(open->footerText(QStringLiteral("FATURA_IRSALIYE")), QStringLiteral("2"));
        // A filter on EVRAK_NO narrows the list to one waybill.
        f.dm().Tbl_Irsaliye_Ust_Ftr->setFilter({ { QStringLiteral("EVRAK_NO"), QStringLiteral("2") } });
        QCOMPARE(open->view()->model()->rowCount(), 1);
        // Another customer: the list follows it and the filter goes.
        QVERIFY(f.selectCustomer(mehmet));
        // Choosing another customer clears the filter and reloads the list for that customer.
        QVERIFY(!f.dm().Tbl_Irsaliye_Ust_Ftr->isFiltered());
        QCOMPARE(open->view()->model()->rowCount(), 1);
        QCOMPARE(open->cellText(0, QStringLiteral("EVRAK_NO")), QStringLiteral("4"));
        // "İptal" leaves the waybills' list open for the invoicing commands.
        QVERIFY(w->cancel());
        QVERIFY(f.dm().Tbl_Irsaliye_Ust_Ftr->isActive());
    }
};

// Supplies `main`, which runs every private slot as a test.
QTEST_MAIN(TestFaturaGiris)
#include "test_fatura_giris.moc"

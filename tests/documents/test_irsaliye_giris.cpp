/*
 * Tests for the waybill entry form, TFrm_Irsaliye_Giris, driven through a DocumentFixture. The
 * fixture sets up the data module and database, opens the form, collects the messages the form
 * shows and can stand in for modal dialogs. Each test seeds rows with the fixture helpers or raw
 * SQL and commits them. It then opens the form for waybillKind(), drives widgets with QTest key
 * events or direct calls, and checks widget state plus the rows read back through f.pending
 * (before saving) or f.committed (after saving). QtTest calls init and cleanup around every test
 * function and every data row, so no state carries from one test to the next.
 */
#include "document_fixture.h"

#include "documents/service/document_service.h"

#include "ui/record_navigator.h"
#include "ui/vertical_grid.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

// The waybill form's own parts: its layout and texts, its opener, the lock of an invoiced
// waybill, the list of issued waybills, and a new waybill written with the keyboard alone.
class TestIrsaliyeGiris : public QObject {
    Q_OBJECT

private:
    // Shared fixture; it is rebuilt by init and torn down by cleanup for each test function and
    // data row.
    DocumentFixture f;

    // Valid only after f.openForm(waybillKind()) has created the form; the static_cast does no
    // type check.
    TFrm_Irsaliye_Giris* form() const { return static_cast<TFrm_Irsaliye_Giris*>(f.form.get()); }

    // Collects header captions of the visible columns only, skipping hidden fields. It assumes
    // grid column i is model column i, since the caption comes from the view's model by the same
    // index.
    static QStringList visibleCaptions(DataGrid* grid)
    {
        QStringList out;
        // Column order is kept, so the comparisons also check the order in which captions appear.
        for (int i = 0; i < grid->columnCount(); ++i)
            if (grid->column(i).visible)
                out << grid->view()->model()->headerData(i, Qt::Horizontal).toString();
        return out;
    }

    // Row captions of a vertical grid in display order, hidden rows included, since no visibility
    // is checked.
    static QStringList rowCaptions(VerticalGrid* grid)
    {
        QStringList out;
        for (int i = 0; i < grid->rowCount(); ++i)
            out << grid->row(i).caption;
        return out;
    }

private Q_SLOTS:
    // Runs before each test function and each data row.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // Checks the form's fixed texts, object names, bindings to the data module and the placement
    // of its buttons. It ends with one new waybill to see the state text and the product
    // drop-down.
    void layoutAndTexts()
    {
        const int cay = f.addProduct(QStringLiteral("ÇAY"));
        f.addCustomer(QStringLiteral("AHMET"), { { cay, QStringLiteral("1"), QStringLiteral("4") } });
        f.addCustomer(QStringLiteral("MEHMET"));
        // A filter left by another form goes when this one shows.
        f.dm().Tbl_Cari_Left->setFilter({ { QStringLiteral("UNVANI"), QStringLiteral("X") } });
        f.openForm(waybillKind());
        TFrm_Irsaliye_Giris* w = form();
        QCOMPARE(w->windowTitle(), QStringLiteral("İrsaliye Kayıt Giriş - Korvan Velunta"));
        // Equal minimum and maximum sizes mean the form cannot be resized.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QCOMPARE(w->pages()->objectName(), QStringLiteral("cxPageControl1"));
        QStringList pages;
        for (int i = 0; i < w->pages()->count(); ++i)
            pages << w->pages()->tabText(i) + u'/' + w->pages()->widget(i)->objectName();
        QCOMPARE(pages,
            (QStringList { QStringLiteral("Müşteri Listesi/cxTabSheet1"),
                QStringLiteral("İrsaliye Bilgi Girişi/cxTabSheet2"),
                QStringLiteral("Kesilen İrsaliyeler/cxTabSheet3") }));
        // The form opens on the customer list page.
        QCOMPARE(w->pages()->currentWidget(), w->customerPage());

        // The customer page.
        QVERIFY(!f.dm().Tbl_Cari_Left->isFiltered());
        QCOMPARE(w->customerList()->view()->objectName(), QStringLiteral("cxGrid1DBTableView1"));
        QCOMPARE(w->customerList()->model(), f.dm().Ds_Cari_Left);
        QCOMPARE(visibleCaptions(w->customerList()),
            (QStringList { QStringLiteral("Müşteri Ünvanı"), QStringLiteral("Servis") }));
        QVERIFY(w->customerList()->isRowSelect());
        QCOMPARE(w->customerList()->filterPrompt(), QStringLiteral("Filtreleme ve arama için burayı tıklayın"));
        // The footer counts the two customers added above, so the filter set before opening did
        // not survive.
        QCOMPARE(w->customerList()->footerText(QStringLiteral("UNVANI")), QStringLiteral("Kayıt: 2"));
        QCOMPARE(w->titleLabel()->text(), QStringLiteral("İrsaliye Bölümü : "));
        QVERIFY(w->titleLabel()->font().bold());
        QCOMPARE(w->startHelp()->text(),
            QStringLiteral("Yeni irsaliye kesmek için öncelikle bir müşteri şeçiniz.\n"
                           "\"İrsaliye Ekle\" butonuna tıklayın. Daha önceden\n"
                           "tanımlanan ürünler ve fiyat miktar bilgileri otomatik gelecek."));
        QCOMPARE(w->pricesHelp()->text(),
            QStringLiteral("Müşteriye ait ürün ve fiyat miktar bilgilerini değiştirmek\n"
                           "veya yeni ürün eklemek için \"Tanımlar\" daha sonra\n"
                           "\"Müşteri Fiyat Değiştir\" butonuna tıklayın."));
        QCOMPARE(w->addDocumentButton()->text(), QStringLiteral("İrsaliye Ekle (F7)"));
        QCOMPARE(w->addDocumentButton()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        // The add button sits wholly above the definitions button; both lie on the customer page.
        QVERIFY(w->addDocumentButton()->geometry().bottom() < w->customerDefinitionsButton()->geometry().top());
        QCOMPARE(w->customerDefinitionsButton()->text(), QStringLiteral("Tanımlar"));
        QCOMPARE(w->customerDefinitionsButton()->menu(), w->definitionsMenu());
        QCOMPARE(w->documentDefinitionsButton()->menu(), w->definitionsMenu());
        QStringList entries;
        for (QAction* a : w->definitionsMenu()->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(entries,
            (QStringList { QStringLiteral("Yeni Müşteri "), QStringLiteral("Yeni Ürün"), QStringLiteral("-"),
                QStringLiteral("Müşteri Fiyat") }));

        // The document page.
        QCOMPARE(w->headerGrid()->objectName(), QStringLiteral("cxDBVerticalGrid2"));
        QCOMPARE(w->headerGrid()->dataSet(), f.dm().Tbl_Irsaliye_Ust);
        QCOMPARE(rowCaptions(w->headerGrid()),
            (QStringList { QStringLiteral("İZLEME"), QStringLiteral("SERİ"), QStringLiteral("SERİ NO"),
                QStringLiteral("Düzenleme Tarihi"), QStringLiteral("Düzenleme Saati"),
                QStringLiteral("Müşteri Adı/Ünvanı"), QStringLiteral("Plaka"), QStringLiteral("Özel Kod"),
                // payment and delivery, after the rows above
                QStringLiteral("Vade (Gün)"), QStringLiteral("Vade Tarihi"), QStringLiteral("Sevk Tarihi"),
                QStringLiteral("Sevk No"), QStringLiteral("Teslim Eden"), QStringLiteral("Teslim Alan"),
                // the transport an e-İrsaliye names
                QStringLiteral("Sevk Saati"), QStringLiteral("Şoför Adı"), QStringLiteral("Şoför Soyadı"),
                QStringLiteral("Şoför TCKN"), QStringLiteral("Taşıyıcı Ünvanı"), QStringLiteral("Taşıyıcı Vergi No"),
                QStringLiteral("Taşıyıcı İl"), QStringLiteral("Taşıyıcı İlçe") }));
        // The state and customer name rows of the header take no keyboard focus, so Tab skips
        // them.
        QCOMPARE(w->headerGrid()->editor(QStringLiteral("FATURA_IRSALIYE"))->focusPolicy(), Qt::NoFocus);
        QCOMPARE(w->headerGrid()->editor(QStringLiteral("UNVANI"))->focusPolicy(), Qt::NoFocus);
        QCOMPARE(w->navigator()->dataSet(), f.dm().Tbl_Irsaliye_Ust);
        QCOMPARE(w->lineGrid()->model(), f.dm().DS_Irsaliye_Alt);
        QCOMPARE(visibleCaptions(w->lineGrid()),
            (QStringList { QStringLiteral("Ürün Adı"), QStringLiteral("Miktar"), QStringLiteral("Birim"),
                QStringLiteral("Birim Fiyat"), QStringLiteral("Kdv %"), QStringLiteral("Tutar") }));
        // TUTAR is computed, so the user can neither edit it nor tab into it.
        const DataGrid::Column& amount = w->lineGrid()->column(w->lineGrid()->columnIndex(QStringLiteral("TUTAR")));
        QVERIFY(amount.readOnly && !amount.focusable);
        QCOMPARE(amount.displayFormat, QStringLiteral(",0.00 ;-,0.00 "));
        // The line grid shows a footer but no filter row, unlike the customer list.
        QVERIFY(!w->lineGrid()->isFilterRowVisible());
        QVERIFY(w->lineGrid()->isFooterVisible());
        for (const auto& [button, text] :
            { std::pair { static_cast<QAbstractButton*>(w->deleteDocumentButton()), QStringLiteral("İrsaliye Sil") },
                std::pair { static_cast<QAbstractButton*>(w->designButton()), QStringLiteral("İrsaliye Tasarla") },
                std::pair { static_cast<QAbstractButton*>(w->printButton()), QStringLiteral("İrsaliye Yazdır") },
                std::pair { static_cast<QAbstractButton*>(w->addLineButton()), QStringLiteral("Satır Ekle") },
                std::pair { static_cast<QAbstractButton*>(w->deleteLineButton()), QStringLiteral("Satır Sil") },
                std::pair { static_cast<QAbstractButton*>(w->documentDefinitionsButton()), QStringLiteral("Tanımlar") },
                std::pair { static_cast<QAbstractButton*>(w->inspectButton()), QStringLiteral("İrsaliye İncele") },
                std::pair { static_cast<QAbstractButton*>(w->exportButton()), QStringLiteral("Excel'e Aktar") },
                std::pair { static_cast<QAbstractButton*>(w->saveButton()), QStringLiteral("Kaydet (F2)") },
                std::pair { static_cast<QAbstractButton*>(w->cancelButton()), QStringLiteral("İptal (F3)") } })
            QCOMPARE(button->text(), text);
        // "Kaydet" and "İptal" at the bottom right, under the pages.
        QVERIFY(w->cancelButton()->geometry().left() > w->saveButton()->geometry().right());
        // The save button starts below the page control, outside every tab page.
        QVERIFY(w->saveButton()->geometry().top() > w->pages()->geometry().bottom());
        // Puts the cancel button in the right quarter; for a width of 1000 its right edge must
        // pass 750.
        QVERIFY(w->cancelButton()->geometry().right() > w->width() * 3 / 4);

        // The issued list.
        QCOMPARE(visibleCaptions(w->issuedList()),
            (QStringList { QStringLiteral("Durum"), QStringLiteral("Seri"), QStringLiteral("Sıra No"),
                QStringLiteral("Tarih"), QStringLiteral("Cari Ünvanı"), QStringLiteral("Vergi Dairesi"),
                QStringLiteral("Vergi No") }));
        QVERIFY(!w->issuedList()->isGroupBoxVisible());
        QVERIFY(w->issuedList()->isFooterVisible());
        QVERIFY(w->issuedList()->isRowSelect());

        // A new waybill: the state shown by its description, the drop-down of 15 rows.
        QVERIFY(w->addDocument());
        QCOMPARE(qobject_cast<QComboBox*>(w->headerGrid()->editor(QStringLiteral("FATURA_IRSALIYE")))->currentText(),
            QStringLiteral("İrsaliye"));
        // After adding, the line grid's current editor is the product combo box of the current
        // line.
        auto* products = qobject_cast<QComboBox*>(w->lineGrid()->currentEditor());
        QVERIFY(products);
        QCOMPARE(products->maxVisibleItems(), 15);
    }

    // The static opener runs the form as a modal dialog over the given window and releases its
    // data once the dialog returns.
    void openerShowsTheFormCentredAndFreesIt()
    {
        QWidget mainWindow;
        mainWindow.setGeometry(100, 80, 1300, 900);
        mainWindow.show();
        TFrm_Irsaliye_Giris* seen = nullptr;
        QPoint centre;
        // Stands in for exec: it records the dialog and its centre while it is up, then reports
        // rejection so open returns at once.
        f.modal = [&](QDialog* dialog) {
            seen = qobject_cast<TFrm_Irsaliye_Giris*>(dialog);
            centre = dialog->frameGeometry().center();
            return int(QDialog::Rejected);
        };
        // The dialog is parented to mainWindow, which is shown first so its frame geometry is
        // real.
        TFrm_Irsaliye_Giris::open(f.company->company(), &mainWindow);
        QVERIFY(seen);
        // Allows a pixel or two of rounding in centring, such as an offset of (1, 1).
        QVERIFY((centre - mainWindow.frameGeometry().center()).manhattanLength() <= 2);
        // Even after a rejected dialog, open leaves the waybill header dataset closed.
        QVERIFY(!f.dm().Tbl_Irsaliye_Ust->isActive());
    }

    // Only the state 'F' locks a waybill; a NULL or empty state behaves like an open one.
    void invoicedWaybillIsLocked_data()
    {
        // The value is an SQL literal put into the UPDATE by arg, so the quotes belong to it and
        // NULL is written bare.
        QTest::addColumn<QString>("state"); // as written in SQL
        QTest::addColumn<bool>("locked");
        QTest::newRow("open") << QStringLiteral("'I'") << false;
        QTest::newRow("invoiced") << QStringLiteral("'F'") << true;
        QTest::newRow("no state") << QStringLiteral("NULL") << false;
        QTest::newRow("empty state") << QStringLiteral("''") << false;
    }
    // Walks three waybills with the navigator, checking which controls the lock disables and which
    // it leaves alone.
    void invoicedWaybillIsLocked()
    {
        QFETCH(QString, state);
        QFETCH(bool, locked);
        const int product = f.addProduct(QStringLiteral("ÇAY"));
        const int customer = f.addCustomer(QStringLiteral("AHMET"));
        // Three waybills in creation order, the order the navigator walks them: the first and the
        // tested one stored open, the last invoiced.
        const int first = f.addStoredDocument(waybillKind(), customer, QStringLiteral("I"), { product });
        const int tested = f.addStoredDocument(waybillKind(), customer, QStringLiteral("I"), { product });
        f.addStoredDocument(waybillKind(), customer, QStringLiteral("F"), { product });
        // Overwrites only the tested waybill's state with this row's literal.
        f.exec(QStringLiteral("UPDATE IRSALIYE_UST SET FATURA_IRSALIYE = %1 WHERE ID = :ID").arg(state),
            { { QStringLiteral("ID"), tested } });
        f.commit();
        f.openForm(waybillKind());
        TFrm_Irsaliye_Giris* w = form();
        DataSet* header = f.dm().Tbl_Irsaliye_Ust;
        // The header opens on the first waybill.
        QCOMPARE(header->field(QStringLiteral("ID")).asInteger(), first);

        // Checks one lock state against every control involved. A failing QCOMPARE in the lambda
        // returns only from the lambda, so the test goes on after recording the failure.
        auto check = [&](bool expected) {
            QCOMPARE(w->isLocked(), expected);
            for (QWidget* control :
                { static_cast<QWidget*>(w->lineGrid()), static_cast<QWidget*>(w->deleteDocumentButton()),
                    static_cast<QWidget*>(w->addLineButton()), static_cast<QWidget*>(w->deleteLineButton()) })
                QCOMPARE(control->isEnabled(), !expected);
            // These header fields lock along with the lines.
            for (const char* field : { "SERI", "EVRAK_NO", "TARIH", "SAAT", "OZEL_KOD", "VADE", "TESLIM_ALAN" })
                QVERIFY2(w->headerGrid()->editor(QString::fromLatin1(field))->isEnabled() == !expected, field);
            // None of them is exported: the transport stays open, and "Kaydet" with it.
            for (const QString& field : DocumentService::transportColumns())
                QVERIFY2(w->headerGrid()->editor(field)->isEnabled(), qPrintable(field));
            QVERIFY(w->isTransportOpen());
            // These stay enabled whatever the lock, so the user can still move, cancel, save the
            // transport and reach the definitions.
            for (QWidget* control : { static_cast<QWidget*>(w->headerGrid()), static_cast<QWidget*>(w->saveButton()),
                     static_cast<QWidget*>(w->navigator()), static_cast<QWidget*>(w->cancelButton()),
                     static_cast<QWidget*>(w->documentDefinitionsButton()),
                     static_cast<QWidget*>(w->customerDefinitionsButton()) })
                QVERIFY(control->isEnabled());
        };
        check(false);
        w->navigator()->next();
        QCOMPARE(header->field(QStringLiteral("ID")).asInteger(), tested);
        // Locked only for the 'F' row; open, NULL and empty leave it editable.
        check(locked);
        // addLine reports success exactly when the waybill is unlocked.
        QCOMPARE(w->addLine(), !locked);
        w->navigator()->next();
        // The third waybill is invoiced, so it is locked for every data row.
        check(true);
        QVERIFY(!w->addLine());
        QVERIFY(!w->deleteLine());
        // Refused line actions on a locked waybill show no message.
        QVERIFY(f.messages.isEmpty());
        // Going back to the open first waybill releases the lock again.
        w->navigator()->first();
        check(false);
    }

    // The transport the settings name starts each new waybill, which can change it; the
    // settings keep theirs.
    void newWaybillTakesTheUsualTransport_data()
    {
        QTest::addColumn<bool>("usual");
        QTest::newRow("usual transport set") << true;
        QTest::newRow("none set") << false;
    }
    // Checks that the transport stored in TANIMLAR fills a new waybill and that a change made on
    // the waybill is saved there only.
    void newWaybillTakesTheUsualTransport()
    {
        QFETCH(bool, usual);
        // Only this branch fills the settings; otherwise the transport columns of TANIMLAR stay
        // null.
        if (usual) {
            f.exec(
                QStringLiteral("UPDATE TANIMLAR SET PLAKA = '34 ÇŞ 1907', SOFOR_ADI = 'Ömer', SOFOR_SOYADI = 'Işık', "
                               "SOFOR_TCKN = '10000000146', TASIYICI_UNVANI = 'ŞAHİN NAKLİYAT A.Ş.', "
                               "TASIYICI_VERGI_NO = '1234567890', TASIYICI_IL = 'İZMİR', "
                               "TASIYICI_ILCE = 'Bornova'"));
            f.commit();
        }
        const int cay = f.addProduct(QStringLiteral("ÇAY"));
        f.addCustomer(QStringLiteral("AHMET"), { { cay, QStringLiteral("1"), QStringLiteral("4") } });
        f.openForm(waybillKind());
        TFrm_Irsaliye_Giris* w = form();
        QVERIFY(w->addDocument());
        // OZEL_ALAN leads the list because the settings' PLAKA is copied into it, as the expected
        // strings show.
        const QString transportSql = QStringLiteral("SELECT OZEL_ALAN, SOFOR_ADI, SOFOR_SOYADI, SOFOR_TCKN, "
                                                    "TASIYICI_UNVANI, TASIYICI_VERGI_NO, TASIYICI_IL, TASIYICI_ILCE "
                                                    "FROM IRSALIYE_UST");
        const QString usualTransport
            = QStringLiteral("34 ÇŞ 1907|Ömer|Işık|10000000146|ŞAHİN NAKLİYAT A.Ş.|1234567890|İZMİR|Bornova");
        // Eight null columns, one for each field in transportSql, joined with '|'.
        const QString none = QStringList(8, QStringLiteral("<null>")).join(u'|');
        // The new, unsaved waybill row already holds the copied transport, or nothing when none is
        // set.
        QCOMPARE(f.pending(transportSql), QStringList { usual ? usualTransport : none });
        auto* driver = qobject_cast<QLineEdit*>(w->headerGrid()->editor(QStringLiteral("SOFOR_ADI")));
        QVERIFY(driver);
        QCOMPARE(driver->text(), usual ? QStringLiteral("Ömer") : QString());
        auto* plate = qobject_cast<QLineEdit*>(w->headerGrid()->editor(QStringLiteral("OZEL_ALAN")));
        QCOMPARE(plate->text(), usual ? QStringLiteral("34 ÇŞ 1907") : QString());

        // Another driver for this one waybill, typed as a user does.
        driver->setFocus();
        // selectAll makes the typed text replace the driver's name instead of adding to it.
        driver->selectAll();
        QTest::keyClicks(driver, QStringLiteral("Ali"));
        // Return commits the editor's text to the field before save runs.
        QTest::keyClick(driver, Qt::Key_Return);
        QVERIFY(w->save());
        QVERIFY(f.messages.isEmpty());
        // Only the driver's first name differs from what was copied; every other column keeps the
        // settings' value or stays null.
        QCOMPARE(f.committed(transportSql),
            QStringList { usual ? QString(usualTransport).replace(QStringLiteral("Ömer"), QStringLiteral("Ali"))
                                : QStringLiteral("<null>|Ali|<null>|<null>|<null>|<null>|<null>|<null>") });
        // The settings keep their own plate and driver, whatever the waybill was given.
        QCOMPARE(f.committed(QStringLiteral("SELECT PLAKA, SOFOR_ADI FROM TANIMLAR")),
            QStringList { usual ? QStringLiteral("34 ÇŞ 1907|Ömer") : QStringLiteral("<null>|<null>") });
    }

    // An invoiced waybill's transport can still be completed for its e-İrsaliye, until it has
    // one; the rest of it stays as invoiced.
    void invoicedWaybillsTransportUntilExported_data()
    {
        QTest::addColumn<bool>("exported");
        QTest::newRow("invoiced, not exported") << false;
        QTest::newRow("invoiced and exported") << true;
    }
    // An invoiced waybill stays locked, yet its transport editors and Kaydet stay enabled until an
    // e-document ID and number are stored on it.
    void invoicedWaybillsTransportUntilExported()
    {
        QFETCH(bool, exported);
        const int product = f.addProduct(QStringLiteral("ÇAY"));
        const int customer = f.addCustomer(QStringLiteral("AHMET"));
        const int waybill = f.addStoredDocument(waybillKind(), customer, QStringLiteral("F"), { product });
        // Marks the waybill as exported by giving it both an e-document ID and a number.
        if (exported) {
            f.exec(QStringLiteral("UPDATE IRSALIYE_UST SET EBELGE_ETTN = '0b4e8e7a-2f6c-4a57-9d43-1c1a6f1d2e01', "
                                  "EBELGE_NO = 'KRV2026000000001' WHERE ID = :ID"),
                { { QStringLiteral("ID"), waybill } });
            f.commit();
        }
        f.openForm(waybillKind());
        TFrm_Irsaliye_Giris* w = form();
        // locate makes the seeded waybill the header's current record.
        QVERIFY(f.dm().Tbl_Irsaliye_Ust->locate(QStringLiteral("ID"), waybill));
        QVERIFY(w->isLocked());
        QCOMPARE(w->isTransportOpen(), !exported);
        // Kaydet is enabled only while the transport can still be edited.
        QCOMPARE(w->saveButton()->isEnabled(), !exported);
        for (const QString& field : DocumentService::transportColumns())
            QVERIFY2(w->headerGrid()->editor(field)->isEnabled() == !exported, qPrintable(field));
        for (const char* field : { "SERI", "EVRAK_NO", "TARIH", "TESLIM_ALAN" })
            QVERIFY2(!w->headerGrid()->editor(QString::fromLatin1(field))->isEnabled(), field);
        // The whole line grid is disabled on an invoiced waybill, not just its buttons.
        QVERIFY(!w->lineGrid()->isEnabled());
        // Once exported, save is refused and the form stays open.
        if (exported) {
            QVERIFY(!w->save());
            QVERIFY(!w->isFinished());
            return;
        }

        // Types into one header editor as a user would, replacing its text and pressing Return to
        // write the field.
        auto type = [&](const QString& field, const QString& text) {
            auto* editor = qobject_cast<QLineEdit*>(w->headerGrid()->editor(field));
            QVERIFY2(editor, qPrintable(field));
            editor->setFocus();
            editor->selectAll();
            typeText(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
        };
        type(QStringLiteral("OZEL_ALAN"), QStringLiteral("06 ABC 42"));
        type(QStringLiteral("SOFOR_ADI"), QStringLiteral("Ömer"));
        type(QStringLiteral("SOFOR_SOYADI"), QStringLiteral("Işık"));
        // Still editable after the grid showed the row written.
        QVERIFY(w->headerGrid()->editor(QStringLiteral("SOFOR_TCKN"))->isEnabled());
        QVERIFY(!w->headerGrid()->editor(QStringLiteral("SERI"))->isEnabled());
        // Saving an invoiced waybill's transport goes through with no message.
        QVERIFY(w->save());
        QVERIFY(f.messages.isEmpty());
        // The state is still 'F' after saving: completing the transport does not reopen the
        // waybill.
        QCOMPARE(f.committed(QStringLiteral("SELECT OZEL_ALAN, SOFOR_ADI, SOFOR_SOYADI, FATURA_IRSALIYE FROM "
                                            "IRSALIYE_UST WHERE ID = %1")
                                 .arg(waybill)),
            QStringList { QStringLiteral("06 ABC 42|Ömer|Işık|F") });
    }

    // The issued list reads every row of IRSALIYE_UST through Tbl_Rapor, ordered by ID, including
    // a waybill added but not yet saved.
    void issuedListShowsEveryWaybill()
    {
        const int ahmet = f.addCustomer(QStringLiteral("AHMET"));
        const int mehmet = f.addCustomer(QStringLiteral("MEHMET"));
        // Stored out of the order of their IDs.
        for (const auto& [id, customer, state] :
            { std::tuple { 30, ahmet, "F" }, std::tuple { 10, mehmet, "I" }, std::tuple { 20, ahmet, "I" } }) {
            // Raw inserts fix the IDs, which addStoredDocument would take from the sequence.
            f.exec(QStringLiteral("INSERT INTO IRSALIYE_UST (ID, CARI_KART_ID, FATURA_IRSALIYE) VALUES (:ID, :C, :S)"),
                { { QStringLiteral("ID"), id }, { QStringLiteral("C"), customer },
                    { QStringLiteral("S"), QString::fromLatin1(state) } });
        }
        // After this restart the next waybill takes ID 41, as the expected rows show.
        f.exec(QStringLiteral("ALTER SEQUENCE GEN_IRSALIYE_UST_ID RESTART WITH 40"));
        f.commit();
        f.openForm(waybillKind());
        TFrm_Irsaliye_Giris* w = form();
        QVERIFY(f.selectCustomer(mehmet));
        // A new waybill for the second customer, left unsaved while the list is looked at.
        QVERIFY(w->addDocument());

        w->pages()->setCurrentWidget(w->issuedPage());
        DataGrid* list = w->issuedList();
        // The report query has no WHERE clause, so no state or customer is filtered out.
        QCOMPARE(f.dm().Tbl_Rapor->selectSql(), QStringLiteral("select * from IRSALIYE_UST"));
        QStringList rows;
        // Cells are read by field name, so the order of columns on screen does not matter.
        for (int r = 0; r < list->view()->model()->rowCount(); ++r)
            rows << list->cellText(r, QStringLiteral("ID")) + u'|'
                    + list->cellText(r, QStringLiteral("FATURA_IRSALIYE")) + u'|'
                    + list->cellText(r, QStringLiteral("UNVANI"));
        // The new, unsaved waybill shows too.
        QCOMPARE(rows,
            (QStringList { QStringLiteral("10|I|MEHMET"), QStringLiteral("20|I|AHMET"), QStringLiteral("30|F|AHMET"),
                QStringLiteral("41|I|MEHMET") }));

        // Shown again, the list is read again and unfiltered.
        list->filterEditor(QStringLiteral("UNVANI"))->setText(QStringLiteral("AH"));
        // The filter on "AH" leaves waybills 20 and 30, the two of the first customer.
        QCOMPARE(list->view()->model()->rowCount(), 2);
        w->pages()->setCurrentWidget(w->customerPage());
        // A second unsaved waybill, so the list read again has five rows.
        QVERIFY(w->addDocument());
        w->pages()->setCurrentWidget(w->issuedPage());
        QCOMPARE(list->filterEditor(QStringLiteral("UNVANI"))->text(), QString());
        // Five rows: the three stored waybills plus the two new ones.
        QCOMPARE(list->view()->model()->rowCount(), 5);

        // "İrsaliye İncele" opens the current row's waybill, locked when it is invoiced.
        QVERIFY(f.dm().Tbl_Rapor->locate(QStringLiteral("ID"), 30));
        // Opens the list's current row, waybill 30, whose state 'F' locks it.
        w->inspectIssued();
        QCOMPARE(w->pages()->currentWidget(), w->documentPage());
        QCOMPARE(f.dm().Tbl_Irsaliye_Ust->field(QStringLiteral("ID")).asInteger(), 30);
        QVERIFY(w->isLocked());
    }

    // Picks a customer, adds a waybill, edits a line and saves, all with key presses, then checks
    // the rows written.
    void newWaybillWithTheKeyboardAlone()
    {
        // The customer's own prices below, 4 and 25, are the ones saved, not the product's 5 and
        // 30.
        const int cay = f.addProduct(QStringLiteral("ÇAY"), QStringLiteral("8"), QStringLiteral("5"));
        const int seker = f.addProduct(QStringLiteral("ŞEKER"), QStringLiteral("1"), QStringLiteral("30"));
        f.addCustomer(QStringLiteral("AHMET"));
        const int mehmet = f.addCustomer(QStringLiteral("MEHMET"),
            { { cay, QStringLiteral("10"), QStringLiteral("4") },
                { seker, QStringLiteral("1"), QStringLiteral("25") } });
        f.openForm(waybillKind());
        TFrm_Irsaliye_Giris* w = form();
        auto focus = [] { return QApplication::focusWidget(); };
        // The customer list has focus as soon as the form opens.
        QCOMPARE(focus(), w->customerList()->view());

        // The customer with the arrow keys, on to "İrsaliye Ekle", and press it.
        QTest::keyClick(focus(), Qt::Key_Down);
        QCOMPARE(f.dm().Tbl_Cari_Left->field(QStringLiteral("ID")).asInteger(), mehmet);
        QTest::keyClick(focus(), Qt::Key_Tab);
        QCOMPARE(focus(), w->addDocumentButton());
        // Space presses the focused button, as a click would.
        QTest::keyClick(focus(), Qt::Key_Space);
        QCOMPARE(w->pages()->currentWidget(), w->documentPage());
        // The two lines come from the customer's price list.
        QCOMPARE(f.dm().Tbl_Irsaliye_Alt->recordCount(), 2);
        QVERIFY(qobject_cast<QComboBox*>(focus()));

        // From the product to the quantity, a new quantity, and on through the line.
        QTest::keyClick(focus(), Qt::Key_Return);
        QCOMPARE(w->lineGrid()->currentField(), QStringLiteral("MIKTAR"));
        // Ctrl+A selects the old quantity so "3" replaces it.
        QTest::keyClick(focus(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focus(), QStringLiteral("3"));
        QTest::keyClick(focus(), Qt::Key_Return);
        QCOMPARE(w->lineGrid()->currentField(), QStringLiteral("BIRIM"));
        // Starting on the next cell wrote the line: its amount is the database's.
        QCOMPARE(f.dm().Tbl_Irsaliye_Alt->field(QStringLiteral("TUTAR")).asDecimal(), Decimal(75, 0));
        // Tab moves across the line's cells in column order.
        QTest::keyClick(focus(), Qt::Key_Tab);
        QCOMPARE(w->lineGrid()->currentField(), QStringLiteral("BIRIM_FIYAT"));
        QTest::keyClick(focus(), Qt::Key_Tab);
        QCOMPARE(w->lineGrid()->currentField(), QStringLiteral("KDV_ORANI"));
        // The last cell of the last line: Tab goes on to "Kaydet", which Space presses.
        QTest::keyClick(focus(), Qt::Key_Tab);
        // With no cell after KDV_ORANI on the last line, Tab leaves the grid for the save button.
        QCOMPARE(focus(), w->saveButton());
        QTest::keyClick(focus(), Qt::Key_Space);
        QVERIFY(w->isFinished());

        // 118.95 agrees with 10 × 4 + 3 × 25 = 115 plus 8% of 40 (3.20) and 1% of 75 (0.75),
        // taking the first figures given to addProduct.
        QCOMPARE(f.committed(QStringLiteral("SELECT CARI_KART_ID, FATURA_IRSALIYE, GENEL_TOPLAM FROM IRSALIYE_UST")),
            QStringList { QStringLiteral("%1|I|118.95").arg(mehmet) });
        // Ordered by ID, the tea line comes first; only the sugar quantity changed.
        QCOMPARE(f.committed(QStringLiteral("SELECT STOK_KART_ID, MIKTAR, BIRIM_FIYAT FROM IRSALIYE_ALT ORDER BY ID")),
            (QStringList { QStringLiteral("%1|10|4").arg(cay), QStringLiteral("%1|3|25").arg(seker) }));
        // The waybill counter in TANIMLAR reads 2 after this one save.
        QCOMPARE(f.committed(QStringLiteral("SELECT IRSALIYE_NO FROM TANIMLAR")), QStringList { QStringLiteral("2") });
    }

    // A refused value keeps focus in the grid when Tab would leave it; Shift+Tab from the first
    // cell goes to the button strip above.
    void tabFromTheLastCellStaysWhenTheTextIsRefused()
    {
        const int cay = f.addProduct(QStringLiteral("ÇAY"));
        f.addCustomer(QStringLiteral("AHMET"), { { cay, QStringLiteral("1"), QStringLiteral("4") } });
        f.openForm(waybillKind());
        TFrm_Irsaliye_Giris* w = form();
        QVERIFY(w->addDocument());
        // enterLineCell returns the editor it opens on the named cell of the current line.
        auto* editor = qobject_cast<QLineEdit*>(f.enterLineCell(QStringLiteral("KDV_ORANI")));
        QVERIFY(editor);
        // setText puts in the text without key events, so the grid judges it only when the cell is
        // left.
        editor->setText(QStringLiteral("on"));
        QTest::keyClick(editor, Qt::Key_Tab);
        // Exactly one message, naming the column's caption and the refused text.
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages[0].text, QStringLiteral("Kdv % için \"on\" geçerli bir sayı değil."));
        QVERIFY(w->lineGrid()->view()->isAncestorOf(QApplication::focusWidget()));
        // Shift+Tab from the first cell of the first line goes back to the strip above.
        QVERIFY(f.enterLineCell(QStringLiteral("STOK_KART_ID")));
        // With a single line, the first cell of the first line is also the only line's product
        // cell.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), w->documentDefinitionsButton());
    }
};

// QTEST_MAIN creates the application and runs the test object; the moc include is needed because
// the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestIrsaliyeGiris)
#include "test_irsaliye_giris.moc"

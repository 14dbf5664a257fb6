/*
 * Runs the waybill and invoice entry forms through one set of data-driven cases. Each _data
 * function adds one row per DocumentKind, so every test body runs against both forms and reads the
 * kind to pick its tables, counter column, state column and expected texts. The fixture f is set
 * up by init before every data row and torn down by cleanup after it; it holds the form, the data
 * module, the messages the form raised, the answer given to its questions and a hook for modal
 * dialogs. Tests call form commands or send keys and mouse clicks, then compare database rows,
 * read as '|'-joined strings with <null> for nulls, both pending and committed.
 */
#include "document_fixture.h"

#include "data/number_format.h"
#include "documents/document_widgets.h"
#include "masterdata/frm_cari_kart.h"
#include "masterdata/frm_cari_stok_fiyat.h"
#include "masterdata/frm_stok_karti.h"
#include "ui/vertical_grid.h"

#include <QAbstractItemDelegate>
#include <QGuiApplication>
#include <QPushButton>
#include <QTabWidget>

using Answer = MessageService::Answer;
using Icon = MessageService::Icon;
using Buttons = MessageService::Buttons;

// What the waybill form and the invoice form share, run on both: adding a document from the
// customer's standing list, deleting, saving, cancelling, lines, the line grid's reactions,
// inspecting from the issued list, the "Tanımlar" menu, bad input and a locked counter.
class TestDocumentForms : public QObject {
    Q_OBJECT

private:
    // init calls its setUp before each data row and cleanup its tearDown after it; every helper
    // below reaches the form, the data module and the database through it.
    DocumentFixture f;

    // Declares the single kind column and one row per form, for tests whose only parameter is the
    // document kind; tests that need more columns build their rows by hand with the same
    // waybill/invoice row names.
    static void addKinds()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::newRow("waybill") << waybillKind();
        QTest::newRow("invoice") << invoiceKind();
    }

    // Sets both documents' next numbers and their series in one statement and commits it, so the
    // form opened afterwards reads them as committed values; setCounters(41, 71) makes the next
    // waybill 41 with series İR and the next invoice 71 with series FT.
    void setCounters(int waybill, int invoice)
    {
        f.exec(
            QStringLiteral("UPDATE TANIMLAR SET IRSALIYE_NO = :I, FATURA_NO = :F, SERI = 'FT', IRSALIYE_SERI = 'İR'"),
            { { QStringLiteral("I"), waybill }, { QStringLiteral("F"), invoice } });
        f.commit();
    }

    // Reads the kind's counter column either committed or as seen with pending work, so a test can
    // tell a number taken but not yet saved (pending moved, committed not) from one that was
    // saved.
    int counter(const DocumentKind& kind, bool committed)
    {
        const QString sql = QStringLiteral("SELECT %1 FROM TANIMLAR").arg(kind.counter());
        // value(0) is the text of the first row; if the table had no row it would give an empty
        // string, which toInt turns into 0.
        return (committed ? f.committed(sql) : f.pending(sql)).value(0).toInt();
    }

    // Columns are fixed so that an expected row reads customer|number|series|name|state; the state
    // column differs between the two kinds and is appended last, and rows come in ID order.
    static QString headersSql(const DocumentKind& kind)
    {
        return QStringLiteral("SELECT CARI_KART_ID, EVRAK_NO, SERI, UNVANI, %1 FROM %2 ORDER BY ID")
            .arg(kind.stateColumn(), kind.headerTable());
    }

    // Columns in the order product id, product name, quantity, unit price, amount; the
    // expectations below show the amount as quantity × price, e.g. 2 × 11.5 = 23.
    static QString linesSql(const DocumentKind& kind)
    {
        return QStringLiteral("SELECT STOK_KART_ID, STOK_ADI, MIKTAR, BIRIM_FIYAT, TUTAR FROM %1 ORDER BY ID")
            .arg(kind.lineTable());
    }

    // Three products and a customer whose standing list names them out of their own order,
    // at prices of its own.
    struct Standing {
        // IDs returned by the fixture when the rows were added; other is a second customer whose
        // standing list holds one line, for cay.
        int cay, seker, icecek, other, customer;
    };

    // Adds the customer other before customer, so the customer used by most tests is not the first
    // in the list. The standing rows are product, quantity, price, given in the order İÇECEK, ÇAY,
    // ŞEKER, which is not the order the products were added in, so a copy that followed product
    // IDs would show up as wrongly ordered lines.
    Standing standingOfThree()
    {
        Standing s;
        // The second argument comes back later as the line's KDV_ORANI (ŞEKER's 1 in
        // addedLineTakesTheChosenProduct) and the fourth as its unit, KG for ŞEKER.
        s.cay = f.addProduct(QStringLiteral("ÇAY"), QStringLiteral("8"), QStringLiteral("5"));
        s.seker
            = f.addProduct(QStringLiteral("ŞEKER"), QStringLiteral("1"), QStringLiteral("30"), QStringLiteral("KG"));
        s.icecek = f.addProduct(QStringLiteral("İÇECEK"), QStringLiteral("18"), QStringLiteral("12"));
        s.other
            = f.addCustomer(QStringLiteral("DİĞER MÜŞTERİ"), { { s.cay, QStringLiteral("99"), QStringLiteral("1") } });
        s.customer = f.addCustomer(QStringLiteral("ÖZGÜR GIDA"),
            { { s.icecek, QStringLiteral("2"), QStringLiteral("11.5") },
                { s.cay, QStringLiteral("10"), QStringLiteral("4.75") },
                { s.seker, QStringLiteral("1"), QStringLiteral("28") } });
        return s;
    }

    // The two forms name their list of stored documents differently; the waybill form is tried
    // first and anything else is cast to the invoice form, so f.form must be one of the two, or
    // the second cast yields null.
    DataGrid* issuedList() const
    {
        if (auto* w = dynamic_cast<TFrm_Irsaliye_Giris*>(f.form.get()))
            return w->issuedList();
        return dynamic_cast<TFrm_Fatura_Giris*>(f.form.get())->invoiceList();
    }

    // Same dispatch as issuedList, for the tab page that holds that list.
    QWidget* issuedPage() const
    {
        if (auto* w = dynamic_cast<TFrm_Irsaliye_Giris*>(f.form.get()))
            return w->issuedPage();
        return dynamic_cast<TFrm_Fatura_Giris*>(f.form.get())->invoiceListPage();
    }

    // Calls the form's handler for activating the current row of the issued list directly, so the
    // row's screen position is not needed; used where there may be no row to click.
    void doubleClickIssued()
    {
        if (auto* w = dynamic_cast<TFrm_Irsaliye_Giris*>(f.form.get()))
            w->inspectIssued();
        else
            dynamic_cast<TFrm_Fatura_Giris*>(f.form.get())->inspectInvoice();
    }

    // Writes the cell editor's text into the line as leaving the grid with the mouse does,
    // without moving to another cell.
    void commitLineCell(const QString& field, const QString& text)
    {
        auto* editor = qobject_cast<QLineEdit*>(f.enterLineCell(field));
        // QVERIFY2 returns only from this helper, so callers check QTest::currentTestFailed before
        // going on; a combo box or other non-line editor fails here with the field's name.
        QVERIFY2(editor, qPrintable(field));
        editor->setText(text);
        // Emitting commitData asks the view to pass the editor's text to the model while the
        // current cell and the editor stay where they are; the test then sees whether the form
        // writes the row at once or keeps it in edit.
        Q_EMIT f.form->lineGrid()->view()->itemDelegate()->commitData(editor);
    }

    // Types into a cell of the customers' or products' form, as its user would.
    static void typeIntoListForm(ListForm* form, const QString& field, const QString& text)
    {
        DataGrid* grid = form->grid();
        // The grid's cursor is moved to the field first, so the editor found next belongs to that
        // field.
        grid->setCurrentField(field);
        // A line editor takes the text as typed input; any other editor is bypassed and the value
        // is set on the grid's data set directly.
        if (auto* editor = qobject_cast<QLineEdit*>(grid->currentEditor()))
            editor->setText(text);
        else
            grid->dataSet()->setValue(field, text);
    }

private Q_SLOTS:
    // Each data row starts from a fresh fixture, so the counters start at 1 unless setCounters
    // moves them; the tests expecting 1, 2 or 3 rely on that start.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void addingWithoutCustomersOnlySaysSo_data() { addKinds(); }
    void addingWithoutCustomersOnlySaysSo()
    {
        QFETCH(DocumentKind, kind);
        f.openForm(kind);
        // No customer exists, so addDocument refuses before writing anything and reports it in one
        // information message.
        QVERIFY(!f.form->addDocument());
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(
            f.messages[0].text, QStringLiteral("Müşteri bulunamadı. Tanımlar bölümünden bir müşteri girişi yapınız."));
        QCOMPARE(f.messages[0].title, QStringLiteral("Bilgi"));
        QCOMPARE(f.messages[0].icon, Icon::Information);
        QCOMPARE(f.messages[0].buttons, Buttons::Ok);
        // An empty pending list shows no header was inserted even inside the open transaction, and
        // the counter below is still at its starting 1.
        QCOMPARE(f.pending(headersSql(kind)), QStringList());
        QCOMPARE(counter(kind, false), 1);
        // The customer page stays in front, where a customer would have to be chosen.
        QCOMPARE(f.form->pages()->currentWidget(), f.form->customerPage());
    }

    void addingCopiesTheStandingList_data() { addKinds(); }
    void addingCopiesTheStandingList()
    {
        QFETCH(DocumentKind, kind);
        const Standing s = standingOfThree();
        // Numbers other than the starting 1 make it visible that EVRAK_NO comes from the counter:
        // 41 for a waybill, 71 for an invoice.
        setCounters(41, 71);
        f.openForm(kind);
        QVERIFY(f.selectCustomer(s.customer));
        QVERIFY(f.form->addDocument());
        QVERIFY(f.messages.isEmpty());

        // The database filled in the number, series and customer; the form wrote the state
        // of an invoice, the database that of a waybill.
        const QString number = kind.invoice ? QStringLiteral("71|FT") : QStringLiteral("41|İR");
        // One header row, e.g. for an invoice '<customer id>|71|FT|ÖZGÜR GIDA|<new state>'.
        QCOMPARE(f.pending(headersSql(kind)),
            QStringList { QStringLiteral("%1|%2|ÖZGÜR GIDA|%3").arg(s.customer).arg(number, kind.newState()) });
        // Lines keep the standing list's order, not the products' order, with the amount worked
        // out: 2 × 11.5 = 23, 10 × 4.75 = 47.5, 1 × 28 = 28.
        QCOMPARE(f.pending(linesSql(kind)),
            (QStringList { QStringLiteral("%1|İÇECEK|2|11.5|23").arg(s.icecek),
                QStringLiteral("%1|ÇAY|10|4.75|47.5").arg(s.cay), QStringLiteral("%1|ŞEKER|1|28|28").arg(s.seker) }));
        // Taking a number moves the pending counter on by one (41 to 42, 71 to 72) while the
        // committed value stays as it was until a save.
        QCOMPARE(counter(kind, false), kind.invoice ? 72 : 42);
        QCOMPARE(counter(kind, true), kind.invoice ? 71 : 41);

        // What the form shows was read back from the database.
        DataSet* header = kind.header(f.dm());
        QCOMPARE(header->field(QStringLiteral("UNVANI")).asString(), QStringLiteral("ÖZGÜR GIDA"));
        // ARA_TOPLAM is the sum of the three amounts: 23 + 47.5 + 28 = 98.50.
        QCOMPARE(header->field(QStringLiteral("ARA_TOPLAM")).asDecimal(), Decimal(9850, 2));
        QCOMPARE(qobject_cast<QLineEdit*>(f.form->headerGrid()->editor(QStringLiteral("EVRAK_NO")))->text(),
            kind.invoice ? QStringLiteral("71") : QStringLiteral("41"));
        QCOMPARE(f.lineTexts(QStringLiteral("STOK_KART_ID")),
            (QStringList { QStringLiteral("İÇECEK"), QStringLiteral("ÇAY"), QStringLiteral("ŞEKER") }));
        // The footer uses the display format, with a comma as decimal separator and two decimals:
        // 98,50.
        QCOMPARE(f.form->lineGrid()->footerText(QStringLiteral("TUTAR")), QStringLiteral("98,50"));
        // The product column's footer shows the number of lines, 3; the invoice grid's text
        // carries a leading space, which the expected text keeps.
        QCOMPARE(f.form->lineGrid()->footerText(QStringLiteral("STOK_KART_ID")),
            kind.invoice ? QStringLiteral(" 3") : QStringLiteral("3"));

        // Ready for the keyboard: the product cell of the current (last) line.
        QCOMPARE(f.form->pages()->currentWidget(), f.form->documentPage());
        // recNo counts from zero here: 2 is the third and last line.
        QCOMPARE(kind.lines(f.dm())->recNo(), 2);
        QCOMPARE(f.form->lineGrid()->currentField(), QStringLiteral("STOK_KART_ID"));
        QVERIFY(f.form->lineGrid()->currentEditor());
        // Focus must be the grid's view or a widget inside it, so that keys typed next go to the
        // product cell.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus && f.form->lineGrid()->view()->isAncestorOf(focus));
    }

    // The customer's row answers the keyboard and the mouse: its document is added.
    void activatingACustomerAddsItsDocument_data()
    {
        // Columns for the kind and for how the customer row is activated; each kind gets an Enter
        // row and a double-click row.
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<bool>("byMouse");
        for (const DocumentKind& kind : { waybillKind(), invoiceKind() }) {
            const char* name = kind.invoice ? "invoice" : "waybill";
            QTest::addRow("%s, Enter", name) << kind << false;
            QTest::addRow("%s, double click", name) << kind << true;
        }
    }
    void activatingACustomerAddsItsDocument()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(bool, byMouse);
        // A customer added ahead of the standing list's customer, so the selected row is not the
        // first in the list and the document cannot come from the first row by chance.
        f.addCustomer(QStringLiteral("İLK MÜŞTERİ"));
        const Standing s = standingOfThree();
        f.openForm(kind);
        QVERIFY(f.selectCustomer(s.customer));
        QTableView* view = f.form->customerList()->view();
        // The window is shown and waited for so that mouse events land at real coordinates; the
        // single click makes the cell current before the double click activates it.
        if (byMouse) {
            f.form->show();
            QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
            const QRect cell = view->visualRect(view->currentIndex());
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            // Focus is put on the view before Enter, as a user's would be when pressing it on the
            // list.
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Return);
        }
        QVERIFY(f.messages.isEmpty());
        // Exactly one header, for the selected customer and not for the first one in the list.
        QCOMPARE(f.pending(QStringLiteral("SELECT CARI_KART_ID FROM %1").arg(kind.headerTable())),
            QStringList { QString::number(s.customer) });
        QCOMPARE(f.form->pages()->currentWidget(), f.form->documentPage());
    }

    // Tab from the header's first field reaches every field of the header, in order.
    void tabReachesEveryHeaderRow_data() { addKinds(); }
    void tabReachesEveryHeaderRow()
    {
        QFETCH(DocumentKind, kind);
        const Standing s = standingOfThree();
        f.openForm(kind);
        // Shown and exposed so that focus changes and Tab navigation take effect.
        f.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
        QVERIFY(f.selectCustomer(s.customer));
        QVERIFY(f.form->addDocument());
        VerticalGrid* header = f.form->headerGrid();
        QStringList expected;
        // The expected order is the header's own row order, keeping rows that have an editor and
        // are visible, focusable, enabled and not hidden within the header.
        for (int i = 0; i < header->rowCount(); ++i) {
            const VerticalGrid::Row& row = header->row(i);
            QWidget* editor = header->editor(row.field);
            if (editor && row.visible && row.focusable && editor->isEnabled() && editor->isVisibleTo(header))
                expected << row.field;
        }
        // More than three rows, so that a header whose Tab skipped most rows could not pass with a
        // short list.
        QVERIFY(expected.size() > 3);
        // Maps the focus widget to the header row whose editor is it or contains it, so an editor
        // with inner widgets counts as its row; an empty string means focus is outside the header.
        auto rowOfFocus = [&]() -> QString {
            QWidget* focus = QApplication::focusWidget();
            for (int i = 0; i < header->rowCount(); ++i) {
                QWidget* editor = header->editor(header->row(i).field);
                if (editor && focus && (editor == focus || editor->isAncestorOf(focus)))
                    return header->row(i).field;
            }
            return QString();
        };
        header->editor(expected.first())->setFocus(Qt::TabFocusReason);
        // QTRY_COMPARE waits while focus settles, since focus may be given through the event loop.
        QTRY_COMPARE(rowOfFocus(), expected.first());
        QStringList visited { expected.first() };
        // At most three presses per expected row, so the loop ends if Tab never reaches some row;
        // a press that stays in the same row, such as between an editor's inner widgets, adds
        // nothing to visited.
        for (int presses = 0; presses < 3 * expected.size() && visited.size() < expected.size(); ++presses) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const QString now = rowOfFocus();
            if (!now.isEmpty() && now != visited.last())
                visited << now;
        }
        // A row skipped, reached out of order or reached again after another row makes visited
        // differ from expected.
        QCOMPARE(visited, expected);
    }

    // The keys every window shares: F7 adds the customer's document, F2 saves, F3 cancels
    // (asking first, as "İptal" does).
    void functionKeys_data()
    {
        // One row per kind and per key; the key travels as an int and is turned back into Qt::Key
        // when sent.
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<int>("key");
        for (const DocumentKind& kind : { waybillKind(), invoiceKind() }) {
            const char* name = kind.invoice ? "invoice" : "waybill";
            QTest::addRow("%s, F7", name) << kind << int(Qt::Key_F7);
            QTest::addRow("%s, F2", name) << kind << int(Qt::Key_F2);
            QTest::addRow("%s, F3", name) << kind << int(Qt::Key_F3);
        }
    }
    void functionKeys()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(int, key);
        const Standing s = standingOfThree();
        f.openForm(kind);
        f.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
        QVERIFY(f.selectCustomer(s.customer));
        // Keys go to the focused widget: F7 is sent from the customer list, F2 and F3 from
        // wherever addDocument leaves the focus.
        f.form->customerList()->view()->setFocus();
        // F2 and F3 need a document to save or cancel, so one is added first; F7 has to add it
        // itself.
        if (key != Qt::Key_F7)
            QVERIFY(f.form->addDocument());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        switch (key) {
        case Qt::Key_F7:
            // F7 adds one pending header and leaves the form open.
            QCOMPARE(f.pending(headersSql(kind)).size(), 1);
            QVERIFY(!f.form->isFinished());
            break;
        case Qt::Key_F2:
            QVERIFY(f.form->isFinished());
            QCOMPARE(f.committed(headersSql(kind)).size(), 1);
            break;
        case Qt::Key_F3:
            // F3 asks the same question as cancelling; after it the form is finished and nothing
            // was committed.
            QCOMPARE(f.messages.size(), 1);
            QCOMPARE(f.messages[0].text, QStringLiteral("Yapılan değişiklikler kaydedilmedi. Vazgeçilsin mi?"));
            QVERIFY(f.form->isFinished());
            QCOMPARE(f.committed(headersSql(kind)).size(), 0);
            break;
        }
    }

    // Esc and "İptal" drop unsaved work only after a Yes; with nothing unsaved they close at once.
    void cancellingAsksWhenThereIsUnsavedWork_data()
    {
        // Columns: the kind, Esc or the "İptal" command, the work done before cancelling ('' for
        // none, added, or typing) and the answer given.
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<bool>("byEscape");
        QTest::addColumn<QString>("work");
        QTest::addColumn<bool>("yes");
        for (const DocumentKind& kind : { waybillKind(), invoiceKind() }) {
            const char* name = kind.invoice ? "invoice" : "waybill";
            for (const bool byEscape : { false, true }) {
                const char* key = byEscape ? "Esc" : "İptal";
                QTest::addRow("%s, %s, nothing done", name, key) << kind << byEscape << "" << true;
                QTest::addRow("%s, %s, added, No", name, key) << kind << byEscape << "added" << false;
                QTest::addRow("%s, %s, added, Yes", name, key) << kind << byEscape << "added" << true;
                QTest::addRow("%s, %s, committed then typing, No", name, key) << kind << byEscape << "typing" << false;
            }
        }
    }
    void cancellingAsksWhenThereIsUnsavedWork()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(bool, byEscape);
        QFETCH(QString, work);
        QFETCH(bool, yes);
        const Standing s = standingOfThree();
        f.openForm(kind);
        // Without work no document is added, so cancelling has nothing to drop.
        if (!work.isEmpty()) {
            QVERIFY(f.selectCustomer(s.customer));
            QVERIFY(f.form->addDocument());
        }
        if (work == u"typing") {
            // Written and committed, then a quantity typed and not yet written.
            f.dm().Transaction->commitRetaining();
            // commitRetaining writes the added document for good while keeping the transaction
            // open, so afterwards the form reports no unsaved work until something is typed.
            QVERIFY(!f.form->hasUnsavedWork());
            auto* editor = qobject_cast<QLineEdit*>(f.enterLineCell(QStringLiteral("MIKTAR")));
            QVERIFY(editor);
            QTest::keyClicks(editor, QStringLiteral("7"));
            // isModified shows the typed 7 is still in the editor and not written to the line; the
            // form must still count it as unsaved work and ask.
            QVERIFY(editor->isModified());
        }
        const int pendingBefore = f.pending(headersSql(kind)).size();
        // The answer the fixture gives to the one question the form may ask.
        f.answer = yes ? MessageService::Answer::Yes : MessageService::Answer::No;
        if (byEscape)
            QTest::keyClick(f.form.get(), Qt::Key_Escape);
        else
            f.form->cancel();
        // Nothing unsaved: no question is asked and the form closes at once.
        if (work.isEmpty()) {
            QVERIFY(f.messages.isEmpty());
            QVERIFY(f.form->isFinished());
            return;
        }
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages[0].text, QStringLiteral("Yapılan değişiklikler kaydedilmedi. Vazgeçilsin mi?"));
        QCOMPARE(f.form->isFinished(), yes);
        // A Yes after adding drops the pending header, leaving 0; a No keeps the form open and the
        // header count as it was before cancelling.
        QCOMPARE(f.pending(headersSql(kind)).size(), yes && work == u"added" ? 0 : pendingBefore);
    }

    void customerWithoutStandingListGetsAnEmptyDocument_data() { addKinds(); }
    void customerWithoutStandingListGetsAnEmptyDocument()
    {
        QFETCH(DocumentKind, kind);
        const int customer = f.addCustomer(QStringLiteral("BOŞ LİSTE"));
        f.openForm(kind);
        // No customer is selected, so the list's current customer, the only one, is used.
        QVERIFY(f.form->addDocument());
        QCOMPARE(f.pending(QStringLiteral("SELECT CARI_KART_ID FROM %1").arg(kind.headerTable())),
            QStringList { QString::number(customer) });
        // Nothing to copy: no line rows pending and none in the line data set.
        QCOMPARE(f.pending(linesSql(kind)), QStringList());
        QCOMPARE(kind.lines(f.dm())->recordCount(), 0);
        // A number is taken all the same: the pending counter moves from 1 to 2.
        QCOMPARE(counter(kind, false), 2);
    }

    void savingCommitsAndCloses_data() { addKinds(); }
    void savingCommitsAndCloses()
    {
        QFETCH(DocumentKind, kind);
        const Standing s = standingOfThree();
        f.openForm(kind);
        QVERIFY(f.selectCustomer(s.customer));
        QVERIFY(f.form->addDocument());
        // save commits and closes the form, which is then finished and hidden.
        QVERIFY(f.form->save());
        QVERIFY(f.form->isFinished());
        QVERIFY(!f.form->isVisible());
        QCOMPARE(f.committed(headersSql(kind)).size(), 1);
        QCOMPARE(f.committed(linesSql(kind)).size(), 3);
        // The committed counter is 2: the starting 1 was taken by the one saved document.
        QCOMPARE(counter(kind, true), 2);
        // Saving closes every data set listed here; the object name in the failure text tells
        // which one is still open.
        for (DataSet* ds : { f.dm().Tbl_Tanimlar, f.dm().Tbl_Cari_Left, kind.header(f.dm()), kind.lines(f.dm()),
                 f.dm().Tbl_Stok_Liste, f.dm().Tbl_Cari_Stok_Fiyat })
            QVERIFY2(!ds->isActive(), qPrintable(ds->objectName()));
    }

    void cancelUndoesEverything_data() { addKinds(); }
    void cancelUndoesEverything()
    {
        QFETCH(DocumentKind, kind);
        const Standing s = standingOfThree();
        // With the counters at 41 and 71, the checks below show a cancel gives the taken number
        // back both committed and pending.
        setCounters(41, 71);
        f.openForm(kind);
        QVERIFY(f.selectCustomer(s.customer));
        QVERIFY(f.form->addDocument());
        // A blank line added on top of the copied ones, so cancel has to undo a line insert as
        // well as the header and its lines.
        QVERIFY(f.form->addLine());
        QVERIFY(f.form->cancel());
        QVERIFY(f.form->isFinished());
        // Both the committed and the pending views must be empty for headers and lines.
        for (const QStringList& view : { f.committed(headersSql(kind)), f.pending(headersSql(kind)),
                 f.committed(linesSql(kind)), f.pending(linesSql(kind)) })
            QCOMPARE(view, QStringList());
        QCOMPARE(counter(kind, true), kind.invoice ? 71 : 41);
        QCOMPARE(counter(kind, false), kind.invoice ? 71 : 41);
    }

    void deletingCommitsAllPendingWork_data() { addKinds(); }
    void deletingCommitsAllPendingWork()
    {
        QFETCH(DocumentKind, kind);
        const Standing s = standingOfThree();
        // A stored document for other with two lines, made before the form opens; it is the one
        // deleted below.
        const int older = f.addStoredDocument(kind, s.other, kind.newState(), { s.cay, s.seker });
        f.openForm(kind);
        QVERIFY(f.selectCustomer(s.customer));
        // Two new documents: three lines from customer's standing list and one from other's, so
        // four lines remain once the stored document's two are gone.
        QVERIFY(f.form->addDocument());
        const int first = kind.header(f.dm())->field(QStringLiteral("ID")).asInteger();
        QVERIFY(f.selectCustomer(s.other));
        QVERIFY(f.form->addDocument());
        const int second = kind.header(f.dm())->field(QStringLiteral("ID")).asInteger();

        // The header data set is moved back to the stored document; its two lines show the line
        // data set follows the current header.
        QVERIFY(kind.header(f.dm())->locate(QStringLiteral("ID"), older));
        QCOMPARE(kind.lines(f.dm())->recordCount(), 2);
        QVERIFY(f.form->deleteDocument());
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages[0].text,
            kind.invoice ? QStringLiteral("Faturayı silmek istiyor musunuz?")
                         : QStringLiteral("İrsaliyeyi silmek istiyor musunuz?"));
        QCOMPARE(f.messages[0].title, QStringLiteral("Dikkat"));
        QCOMPARE(f.messages[0].icon, Icon::Warning);
        QCOMPARE(f.messages[0].buttons, Buttons::YesNo);

        const QString ids = QStringLiteral("SELECT ID FROM %1 ORDER BY ID").arg(kind.headerTable());
        const QStringList expected { QString::number(first), QString::number(second) };
        // The delete committed all pending work and not only itself: the two new headers, never
        // saved, are now committed and the deleted one is gone.
        QCOMPARE(f.committed(ids), expected);
        QCOMPARE(
            f.committed(
                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3").arg(kind.lineTable(), kind.link()).arg(older)),
            QStringList { QStringLiteral("0") });
        QCOMPARE(f.committed(linesSql(kind)).size(), 4);
        // Two numbers taken from the starting 1 leave the committed counter at 3.
        QCOMPARE(counter(kind, true), 3);
        QCOMPARE(kind.header(f.dm())->recordCount(), 2);

        // Nothing is left for "İptal" to undo.
        QVERIFY(f.form->cancel());
        // The cancel after the delete finds nothing to roll back, so committed rows and the
        // counter stay as the delete left them.
        QCOMPARE(f.committed(ids), expected);
        QCOMPARE(f.committed(linesSql(kind)).size(), 4);
        QCOMPARE(counter(kind, true), 3);
    }

    void deletingNeedsADocumentAndAYes_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        // Whether a stored document exists, and the message expected; with a document the answer
        // given is No.
        QTest::addColumn<bool>("hasDocument");
        QTest::addColumn<QString>("message");
        for (const DocumentKind& kind : { waybillKind(), invoiceKind() }) {
            const char* name = kind.invoice ? "invoice" : "waybill";
            QTest::addRow("%s, none to delete", name)
                << kind << false << QStringLiteral("Silinecek kayıt bulunamadı !");
            QTest::addRow("%s, answered No", name)
                << kind << true
                << (kind.invoice ? QStringLiteral("Faturayı silmek istiyor musunuz?")
                                 : QStringLiteral("İrsaliyeyi silmek istiyor musunuz?"));
        }
    }
    void deletingNeedsADocumentAndAYes()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(bool, hasDocument);
        QFETCH(QString, message);
        const int product = f.addProduct(QStringLiteral("ÇAY"));
        const int customer = f.addCustomer(QStringLiteral("AHMET"));
        // With no document the form refuses before asking; with one, it asks and the No keeps the
        // header and its single line.
        if (hasDocument)
            f.addStoredDocument(kind, customer, kind.newState(), { product });
        f.openForm(kind);
        f.answer = Answer::No;
        QVERIFY(!f.form->deleteDocument());
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages[0].text, message);
        QCOMPARE(f.messages[0].icon, Icon::Warning);
        // The two cases differ in buttons and title: Ok with "Uyarı" when there is nothing to
        // delete, YesNo with "Dikkat" before a delete.
        QCOMPARE(f.messages[0].buttons, hasDocument ? Buttons::YesNo : Buttons::Ok);
        QCOMPARE(f.messages[0].title, hasDocument ? QStringLiteral("Dikkat") : QStringLiteral("Uyarı"));
        QCOMPARE(f.committed(headersSql(kind)).size(), hasDocument ? 1 : 0);
        QCOMPARE(f.committed(linesSql(kind)).size(), hasDocument ? 1 : 0);
    }

    void addingALineNeedsACustomer_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<bool>("hasHeader");
        for (const DocumentKind& kind : { waybillKind(), invoiceKind() }) {
            const char* name = kind.invoice ? "invoice" : "waybill";
            QTest::addRow("%s, header without customer", name) << kind << true;
            QTest::addRow("%s, no header at all", name) << kind << false;
        }
    }
    void addingALineNeedsACustomer()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(bool, hasHeader);
        // A customer exists, so the refusal below cannot come from an empty customer list.
        f.addCustomer(QStringLiteral("AHMET"));
        // Customer 0 gives a stored header that has no customer.
        if (hasHeader)
            f.addStoredDocument(kind, 0, kind.newState());
        f.openForm(kind);
        QCOMPARE(kind.header(f.dm())->recordCount(), hasHeader ? 1 : 0);
        // addLine returns false without a message and adds no line, neither to the data set nor to
        // the pending table.
        QVERIFY(!f.form->addLine());
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(kind.lines(f.dm())->recordCount(), 0);
        QCOMPARE(f.pending(linesSql(kind)), QStringList());
    }

    void addedLineTakesTheChosenProduct_data() { addKinds(); }
    void addedLineTakesTheChosenProduct()
    {
        QFETCH(DocumentKind, kind);
        const Standing s = standingOfThree();
        f.openForm(kind);
        // other has one standing line, so the document starts with one line and addLine makes the
        // second.
        QVERIFY(f.selectCustomer(s.other));
        QVERIFY(f.form->addDocument());
        QVERIFY(f.form->addLine());
        DataSet* lines = kind.lines(f.dm());
        QCOMPARE(lines->recordCount(), 2);
        // The new line is current (recNo 1, counting from zero) and already posted: state Browse.
        QCOMPARE(lines->recNo(), 1);
        QCOMPARE(lines->state(), DataSet::State::Browse);
        // The new line is written with product 0, amount 0 and the other columns null, before any
        // product is chosen.
        QCOMPARE(f.pending(linesSql(kind)).value(1), QStringLiteral("0|<null>|<null>|<null>|0"));
        QCOMPARE(f.form->lineGrid()->currentField(), QStringLiteral("STOK_KART_ID"));
        QVERIFY(f.form->lineGrid()->view()->isAncestorOf(QApplication::focusWidget()));

        // The choice is written and read back at once: the product's data shows.
        f.chooseProduct(QStringLiteral("ŞEKER"));
        // chooseProduct records its failures inside the fixture, so the test stops here rather
        // than checking a line that was never set.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(lines->state(), DataSet::State::Browse);
        QCOMPARE(lines->field(QStringLiteral("STOK_ADI")).asString(), QStringLiteral("ŞEKER"));
        QCOMPARE(lines->field(QStringLiteral("BIRIM")).asString(), QStringLiteral("KG"));
        // ŞEKER was added in standingOfThree with KDV 1 and unit KG; the line takes both from the
        // chosen product.
        QCOMPARE(lines->field(QStringLiteral("KDV_ORANI")).asDecimal(), Decimal(1, 0));
        // The second pending line holds ŞEKER's id and unit, so the choice was written to the
        // database and not only shown.
        QCOMPARE(
            f.pending(QStringLiteral("SELECT STOK_KART_ID, BIRIM FROM %1 ORDER BY ID").arg(kind.lineTable())).value(1),
            QStringLiteral("%1|KG").arg(s.seker));
        QCOMPARE(f.lineTexts(QStringLiteral("BIRIM")).value(1), QStringLiteral("KG"));
    }

    void deletingALine_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<int>("standingRows");
        QTest::addColumn<Answer>("reply");
        QTest::addColumn<int>("linesLeft");
        for (const DocumentKind& kind : { waybillKind(), invoiceKind() }) {
            const char* name = kind.invoice ? "invoice" : "waybill";
            QTest::addRow("%s, Yes", name) << kind << 2 << Answer::Yes << 1;
            QTest::addRow("%s, No", name) << kind << 2 << Answer::No << 2;
            QTest::addRow("%s, no line", name) << kind << 0 << Answer::Yes << 0;
        }
    }
    void deletingALine()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(int, standingRows);
        QFETCH(Answer, reply);
        QFETCH(int, linesLeft);
        const int cay = f.addProduct(QStringLiteral("ÇAY"));
        const int seker = f.addProduct(QStringLiteral("ŞEKER"));
        QList<StandingRow> standing { { cay, QStringLiteral("2"), QStringLiteral("10") },
            { seker, QStringLiteral("1"), QStringLiteral("30") } };
        f.addCustomer(QStringLiteral("AHMET"), standing.mid(0, standingRows));
        f.openForm(kind);
        QVERIFY(f.form->addDocument());
        f.answer = reply;
        QCOMPARE(f.form->deleteLine(), standingRows > 0 && reply == Answer::Yes);
        QCOMPARE(f.messages.size(), 1);
        if (standingRows == 0) {
            QCOMPARE(f.messages[0].text, QStringLiteral("Silinecek kayıt bulunamadı !"));
            QCOMPARE(f.messages[0].title, QStringLiteral("Uyarı"));
            QCOMPARE(f.messages[0].buttons, Buttons::Ok);
        } else {
            QCOMPARE(f.messages[0].text, QStringLiteral("Seçili ürünü silmek istiyor musunuz?"));
            QCOMPARE(f.messages[0].title, QStringLiteral("Dikkat"));
            QCOMPARE(f.messages[0].buttons, Buttons::YesNo);
        }
        QCOMPARE(f.messages[0].icon, Icon::Warning);
        QCOMPARE(f.pending(linesSql(kind)).size(), linesLeft);
        QCOMPARE(kind.lines(f.dm())->recordCount(), linesLeft);
        // The header's totals are those of the lines left.
        const Decimal expected = linesLeft == 2 ? Decimal(50, 0) : (linesLeft == 1 ? Decimal(20, 0) : Decimal());
        QCOMPARE(kind.header(f.dm())->field(QStringLiteral("ARA_TOPLAM")).asDecimal(), expected);
    }

    void startingToEditReadsTheLineAgain_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        // Number of line updates expected when a line's cell is entered: 0 for the waybill form, 1
        // for the invoice form.
        QTest::addColumn<int>("writes");
        // The invoice form also writes the line again, unchanged.
        QTest::newRow("waybill") << waybillKind() << 0;
        QTest::newRow("invoice") << invoiceKind() << 1;
    }
    void startingToEditReadsTheLineAgain()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(int, writes);
        // Every update of a line is counted by the test's own rule in the database.
        f.dm().Database->executeImmediate(QStringLiteral("CREATE TABLE TEST_YAZIM (N INTEGER)"));
        f.dm().Database->executeImmediate(QStringLiteral("INSERT INTO TEST_YAZIM VALUES (0)"));
        // The trigger adds 1 to TEST_YAZIM.N after each update of the line table, so every write
        // of a line is counted whoever makes it.
        f.dm().Database->executeImmediate(
            QStringLiteral("CREATE TRIGGER TEST_YAZIM_AU FOR %1 ACTIVE AFTER UPDATE POSITION 10 AS "
                           "BEGIN UPDATE TEST_YAZIM SET N = N + 1; END")
                .arg(kind.lineTable()));
        const int cay = f.addProduct(QStringLiteral("ÇAY"));
        f.addCustomer(QStringLiteral("AHMET"), { { cay, QStringLiteral("2"), QStringLiteral("10") } });
        f.openForm(kind);
        QVERIFY(f.form->addDocument());
        const int line = kind.lines(f.dm())->field(QStringLiteral("ID")).asInteger();
        // Someone changes the line behind the form's back.
        f.exec(QStringLiteral("UPDATE %1 SET BIRIM = 'KOLİ' WHERE ID = :ID").arg(kind.lineTable()),
            { { QStringLiteral("ID"), line } });
        // N is reset so the count starts after the outside change just made.
        f.exec(QStringLiteral("UPDATE TEST_YAZIM SET N = 0"));
        // The data set still shows the unit it read, ADET, not the KOLİ written behind it.
        QCOMPARE(kind.lines(f.dm())->field(QStringLiteral("BIRIM")).asString(), QStringLiteral("ADET"));

        auto* editor = qobject_cast<QLineEdit*>(f.enterLineCell(QStringLiteral("MIKTAR")));
        QVERIFY(editor);
        // Entering a cell reads the current line again, so KOLİ now shows in the data set and in
        // the grid while the line stays in Browse.
        QCOMPARE(kind.lines(f.dm())->field(QStringLiteral("BIRIM")).asString(), QStringLiteral("KOLİ"));
        QCOMPARE(f.lineTexts(QStringLiteral("BIRIM")), QStringList { QStringLiteral("KOLİ") });
        QCOMPARE(kind.lines(f.dm())->state(), DataSet::State::Browse);
        // The waybill form reads the line without writing it; the invoice form writes it once
        // more, unchanged.
        QCOMPARE(f.pendingValue(QStringLiteral("SELECT N FROM TEST_YAZIM")).toInt(), writes);
    }

    void changedPriceIsWritten_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<bool>("atOnce");
        // Both write it at once, so that the totals follow.
        QTest::newRow("waybill") << waybillKind() << true;
        // Both rows expect the write at once; the false branches below are kept for a form that
        // would wait until the cell is left.
        QTest::newRow("invoice") << invoiceKind() << true;
    }
    void changedPriceIsWritten()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(bool, atOnce);
        const int cay = f.addProduct(QStringLiteral("ÇAY"));
        f.addCustomer(QStringLiteral("AHMET"), { { cay, QStringLiteral("2"), QStringLiteral("10") } });
        f.openForm(kind);
        QVERIFY(f.form->addDocument());
        const QString amountSql = QStringLiteral("SELECT BIRIM_FIYAT, TUTAR FROM %1").arg(kind.lineTable());
        // '12,5' uses the comma decimal separator and is committed without leaving the cell.
        commitLineCell(QStringLiteral("BIRIM_FIYAT"), QStringLiteral("12,5"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(kind.lines(f.dm())->field(QStringLiteral("BIRIM_FIYAT")).asDecimal(), Decimal(125, 1));
        // Written at once: price 12.5 × quantity 2 gives amount 25, read back from the database
        // with a dot.
        QCOMPARE(f.pending(amountSql), QStringList { atOnce ? QStringLiteral("12.5|25") : QStringLiteral("10|20") });
        QCOMPARE(kind.lines(f.dm())->state(), atOnce ? DataSet::State::Browse : DataSet::State::Edit);
        // The header follows the written line: ARA_TOPLAM 25 instead of 20.
        QCOMPARE(kind.header(f.dm())->field(QStringLiteral("ARA_TOPLAM")).asDecimal(),
            atOnce ? Decimal(25, 0) : Decimal(20, 0));

        // Going on to another cell writes it in either form.
        QVERIFY(f.enterLineCell(QStringLiteral("MIKTAR")));
        // Moving to MIKTAR writes the line if it was still in edit; these checks hold for either
        // value of atOnce.
        QCOMPARE(f.pending(amountSql), QStringList { QStringLiteral("12.5|25") });
        QCOMPARE(kind.header(f.dm())->field(QStringLiteral("ARA_TOPLAM")).asDecimal(), Decimal(25, 0));
        QCOMPARE(f.form->lineGrid()->footerText(QStringLiteral("TUTAR")), QStringLiteral("25,00"));
    }

    // A value typed last, before the keyboard leaves the lines for "Kaydet" without entering
    // another cell, reaches the line and the totals at once; nothing is saved yet.
    void totalsFollowTheLastTypedValue_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byTab"); // Tab from the last cell, or the focus taken to "Kaydet"
        QTest::addColumn<QString>("total"); // GENEL_TOPLAM as shown
        // Lines of 1 × 5 and 2 × 10 at 20 % VAT: 30,00 before the change.
        QTest::newRow("waybill, quantity, focus to Kaydet")
            << waybillKind() << QStringLiteral("MIKTAR") << QStringLiteral("7,5") << false << QStringLiteral("96,00");
        // VAT 10 on the last line: 5 × 1.2 + 20 × 1.1 = 6 + 22 = 28,00.
        QTest::newRow("waybill, last cell, Tab to Kaydet")
            << waybillKind() << QStringLiteral("KDV_ORANI") << QStringLiteral("10") << true << QStringLiteral("28,00");
        // Quantity 7.5 on the last line (ÇAY at 10): 5 + 7.5 × 10 = 80, and 80 × 1.2 = 96,00, for
        // either form.
        QTest::newRow("invoice, quantity, focus to Kaydet")
            << invoiceKind() << QStringLiteral("MIKTAR") << QStringLiteral("7,5") << false << QStringLiteral("96,00");
        // 10 on the invoice's last cell lowers that line, as the expected total bears out: 20 ×
        // 0.9 = 18, then 5 × 1.2 + 18 × 1.2 = 6 + 21.6 = 27,60.
        QTest::newRow("invoice, last cell, Tab to Kaydet") << invoiceKind() << QStringLiteral("ISKONTO_ORANI")
                                                           << QStringLiteral("10") << true << QStringLiteral("27,60");
    }
    void totalsFollowTheLastTypedValue()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, byTab);
        QFETCH(QString, total);
        // The quantity format is set to two decimals for this test, so '7,5' is shown and kept
        // with its decimal.
        f.dm().miktar_ondalik_format->applySetting(2);
        const int cay = f.addProduct(QStringLiteral("ÇAY"), QStringLiteral("20"));
        const int seker = f.addProduct(QStringLiteral("ŞEKER"), QStringLiteral("20"));
        // ŞEKER 1 × 5 first and ÇAY 2 × 10 last, both products at VAT 20: 5 + 20 = 25, and 25 ×
        // 1.2 = 30.
        f.addCustomer(QStringLiteral("AHMET"),
            { { seker, QStringLiteral("1"), QStringLiteral("5") },
                { cay, QStringLiteral("2"), QStringLiteral("10") } });
        f.openForm(kind);
        QVERIFY(f.form->addDocument());
        DataSet* header = kind.header(f.dm());
        QCOMPARE(header->field(QStringLiteral("GENEL_TOPLAM")).asDecimal(), Decimal(30, 0));
        // The last line, where Tab at the last cell leaves the grid.
        kind.lines(f.dm())->last();
        auto* editor = qobject_cast<QLineEdit*>(f.enterLineCell(field));
        QVERIFY(editor);
        // Everything selected, so the typed text replaces the cell's text.
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QPushButton* save = f.form->saveButton();
        // Tab from the last cell of the last line leaves the grid and lands on Kaydet; the other
        // case moves focus straight to the button, as a mouse press would.
        if (byTab)
            QTest::keyClick(editor, Qt::Key_Tab);
        else
            save->setFocus(Qt::MouseFocusReason);
        // Either way focus ends on Kaydet with the line posted, not left in edit.
        QCOMPARE(QApplication::focusWidget(), save);
        QCOMPARE(kind.lines(f.dm())->state(), DataSet::State::Browse);
        // The total is formatted with the same pattern the form uses, so it compares with the
        // shown text such as 96,00.
        const QString shown = FormatSettings::global().formatDecimal(
            header->field(QStringLiteral("GENEL_TOPLAM")).asDecimal().toString(), QStringLiteral(",0.00"));
        QCOMPARE(shown, total);
        // The invoice also shows the total in its totals panel, which must hold the same text.
        if (kind.invoice)
            QCOMPARE(
                static_cast<TFrm_Fatura_Giris*>(f.form.get())->totals()->text(QStringLiteral("GENEL_TOPLAM")), total);
        // Nothing committed: leaving the grid writes the line but does not save.
        QCOMPARE(f.committed(QStringLiteral("SELECT COUNT(*) FROM %1").arg(kind.headerTable())),
            QStringList { QStringLiteral("0") });
        QVERIFY(f.messages.isEmpty());
    }

    void inspectingFromTheIssuedList_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<bool>("documents");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("opens");
        for (const DocumentKind& kind : { waybillKind(), invoiceKind() }) {
            const char* name = kind.invoice ? "invoice" : "waybill";
            QTest::addRow("%s, empty list", name) << kind << false << QString() << false;
            QTest::addRow("%s, filtered to nothing", name) << kind << true << QStringLiteral("ZZZ") << false;
            QTest::addRow("%s, filtered to one", name) << kind << true << QStringLiteral("meh") << true;
        }
    }
    void inspectingFromTheIssuedList()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(bool, documents);
        QFETCH(QString, filter);
        QFETCH(bool, opens);
        const int ahmet = f.addCustomer(QStringLiteral("AHMET"));
        const int mehmet = f.addCustomer(QStringLiteral("MEHMET"));
        int wanted = 0;
        if (documents) {
            // Three documents with MEHMET's in the middle, so the one opened is neither the first
            // nor the last.
            f.addStoredDocument(kind, ahmet, kind.newState());
            wanted = f.addStoredDocument(kind, mehmet, kind.newState());
            f.addStoredDocument(kind, ahmet, kind.newState());
        }
        f.openForm(kind);
        // The current document's ID, or an invalid QVariant when there is none, to show that a
        // refused open leaves it alone.
        const QVariant before
            = kind.header(f.dm())->isEmpty() ? QVariant() : kind.header(f.dm())->value(QStringLiteral("ID"));
        f.form->pages()->setCurrentWidget(issuedPage());
        DataGrid* list = issuedList();
        // The issued list is backed by Tbl_Rapor, not by the header data set.
        QCOMPARE(list->dataSet(), f.dm().Tbl_Rapor);
        QCOMPARE(list->view()->model()->rowCount(), documents ? 3 : 0);
        // 'meh' leaves MEHMET's row alone (one row, checked below); 'ZZZ' leaves no row.
        if (!filter.isEmpty())
            list->filterEditor(QStringLiteral("UNVANI"))->setText(filter);

        if (!opens) {
            // With no row to activate, the form stays on the list page and the current document
            // does not change.
            doubleClickIssued();
            QCOMPARE(f.form->pages()->currentWidget(), issuedPage());
            QCOMPARE(
                kind.header(f.dm())->isEmpty() ? QVariant() : kind.header(f.dm())->value(QStringLiteral("ID")), before);
            return;
        }
        QCOMPARE(list->view()->model()->rowCount(), 1);
        // Centre of the second column of the one row left; the click makes it current before the
        // double click opens it.
        const QPoint at = list->view()->visualRect(list->view()->model()->index(0, 1)).center();
        QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->view()->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(f.form->pages()->currentWidget(), f.form->documentPage());
        // The opened document is MEHMET's, reached through the filtered list.
        QCOMPARE(kind.header(f.dm())->field(QStringLiteral("ID")).asInteger(), wanted);
        QCOMPARE(kind.header(f.dm())->field(QStringLiteral("UNVANI")).asString(), QStringLiteral("MEHMET"));
    }

    void newProductCanBeChosenAtOnce_data() { addKinds(); }
    void newProductCanBeChosenAtOnce()
    {
        QFETCH(DocumentKind, kind);
        f.addCustomer(QStringLiteral("AHMET"));
        int flagWhileOpen = -1;
        // Called with each dialog the form opens modally; its return is taken as the dialog's
        // result, and any dialog but the product form is rejected.
        f.modal = [&](QDialog* dialog) {
            auto* products = qobject_cast<TFrm_Stok_Karti*>(dialog);
            if (!products)
                return int(QDialog::Rejected);
            // Read while the dialog is open, when the product form holds the value the opening
            // form gave it.
            flagWhileOpen = int(products->openedFrom());
            products->addRow();
            typeIntoListForm(products, QStringLiteral("STOK_ADI"), QStringLiteral("YENİ ÜRÜN"));
            typeIntoListForm(products, QStringLiteral("BIRIM"), QStringLiteral("PAKET"));
            products->save();
            return int(QDialog::Accepted);
        };
        f.openForm(kind);
        QVERIFY(f.form->addDocument());
        QVERIFY(f.form->addLine());
        f.form->newProductAction()->trigger();
        // modalWindows names each dialog shown modally: exactly one product form was opened.
        QCOMPARE(f.modalWindows, QStringList { QStringLiteral("Frm_Stok_Karti") });
        QCOMPARE(flagWhileOpen, int(OpenedFrom::DocumentForm));
        // The new product can be chosen in the line right away, so the form's product list was
        // read again after the dialog.
        f.chooseProduct(QStringLiteral("YENİ ÜRÜN"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(kind.lines(f.dm())->field(QStringLiteral("STOK_ADI")).asString(), QStringLiteral("YENİ ÜRÜN"));
        QCOMPARE(kind.lines(f.dm())->field(QStringLiteral("BIRIM")).asString(), QStringLiteral("PAKET"));
    }

    void newCustomerShowsAtOnce_data() { addKinds(); }
    void newCustomerShowsAtOnce()
    {
        QFETCH(DocumentKind, kind);
        f.addCustomer(QStringLiteral("AHMET"));
        int flagWhileOpen = -1;
        f.modal = [&](QDialog* dialog) {
            auto* customers = qobject_cast<TFrm_Cari_Kart*>(dialog);
            if (!customers)
                return int(QDialog::Rejected);
            flagWhileOpen = int(customers->openedFrom());
            customers->addRow();
            typeIntoListForm(customers, QStringLiteral("UNVANI"), QStringLiteral("YENİ MÜŞTERİ"));
            customers->save();
            return int(QDialog::Accepted);
        };
        f.openForm(kind);
        f.form->newCustomerAction()->trigger();
        QCOMPARE(f.modalWindows, QStringList { QStringLiteral("Frm_Cari_Kart") });
        QCOMPARE(flagWhileOpen, int(OpenedFrom::DocumentForm));
        DataGrid* list = f.form->customerList();
        QStringList names;
        // Reads the names as the customer grid shows them, row by row, so a name missing from the
        // view fails even if the data set holds it.
        for (int r = 0; r < list->view()->model()->rowCount(); ++r)
            names << list->cellText(r, QStringLiteral("UNVANI"));
        QCOMPARE(names, (QStringList { QStringLiteral("AHMET"), QStringLiteral("YENİ MÜŞTERİ") }));
        // The footer counts the rows shown, now 2.
        QCOMPARE(list->footerText(QStringLiteral("UNVANI")), QStringLiteral("Kayıt: 2"));
        // Moving to the new customer and adding shows the header takes its name.
        QVERIFY(f.dm().Tbl_Cari_Left->locate(QStringLiteral("UNVANI"), QStringLiteral("YENİ MÜŞTERİ")));
        QVERIFY(f.form->addDocument());
        QCOMPARE(kind.header(f.dm())->field(QStringLiteral("UNVANI")).asString(), QStringLiteral("YENİ MÜŞTERİ"));
    }

    void changedStandingListMakesTheNextDocument_data() { addKinds(); }
    void changedStandingListMakesTheNextDocument()
    {
        QFETCH(DocumentKind, kind);
        const int cay = f.addProduct(QStringLiteral("ÇAY"));
        const int seker = f.addProduct(QStringLiteral("ŞEKER"));
        f.addCustomer(QStringLiteral("AHMET"));
        // MEHMET's standing list starts with one line: ÇAY, 1 × 3.
        const int customer
            = f.addCustomer(QStringLiteral("MEHMET"), { { cay, QStringLiteral("1"), QStringLiteral("3") } });
        int flagWhileOpen = -1;
        f.modal = [&](QDialog* dialog) {
            auto* prices = qobject_cast<TFrm_Cari_Stok_Fiyat*>(dialog);
            if (!prices)
                return int(QDialog::Rejected);
            flagWhileOpen = int(prices->openedFrom());
            // Adds ŞEKER with quantity 4 and price 27.5 (Decimal(275, 1)) to the current
            // customer's standing list, then saves.
            prices->addProduct();
            DataSet* standing = f.dm().Tbl_Cari_Stok_Fiyat;
            standing->setValue(QStringLiteral("STOK_KART_ID"), seker);
            standing->setValue(QStringLiteral("MIKTAR"), QVariant::fromValue(Decimal(4, 0)));
            standing->setValue(QStringLiteral("FIYAT"), QVariant::fromValue(Decimal(275, 1)));
            prices->save();
            return int(QDialog::Accepted);
        };
        f.openForm(kind);
        QVERIFY(f.selectCustomer(customer));
        f.form->customerPricesAction()->trigger();
        QCOMPARE(f.modalWindows, QStringList { QStringLiteral("Frm_Cari_Stok_Fiyat") });
        QCOMPARE(flagWhileOpen, int(OpenedFrom::DocumentForm));
        // The form left this form's data sets open and on the same customer.
        QVERIFY(f.dm().Tbl_Cari_Left->isActive());
        // The price form must leave this form's data sets open and on MEHMET, or the next
        // addDocument would not find MEHMET's list.
        QVERIFY(f.dm().Tbl_Cari_Stok_Fiyat->isActive());
        QCOMPARE(f.dm().Tbl_Cari_Left->field(QStringLiteral("ID")).asInteger(), customer);
        QVERIFY(f.form->addDocument());
        // The next document copies both standing lines: 1 × 3 = 3 and 4 × 27.5 = 110.
        QCOMPARE(f.pending(linesSql(kind)),
            (QStringList {
                QStringLiteral("%1|ÇAY|1|3|3").arg(cay), QStringLiteral("%1|ŞEKER|4|27.5|110").arg(seker) }));
    }

    void badNumberInALineIsRefused_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        for (const DocumentKind& kind : { waybillKind(), invoiceKind() }) {
            const char* name = kind.invoice ? "invoice" : "waybill";
            QTest::addRow("%s, quantity", name) << kind << QStringLiteral("MIKTAR") << QStringLiteral("iki")
                                                << QStringLiteral("Miktar için \"iki\" geçerli bir sayı değil.");
            QTest::addRow("%s, price", name) << kind << QStringLiteral("BIRIM_FIYAT") << QStringLiteral("1,2,3")
                                             << QStringLiteral("Birim Fiyat için \"1,2,3\" geçerli bir sayı değil.");
            // With a comma as decimal separator and a dot as grouping mark, '3.5' puts the
            // grouping mark where it cannot stand and is refused.
            QTest::addRow("%s, grouping misplaced", name)
                << kind << QStringLiteral("BIRIM_FIYAT") << QStringLiteral("3.5")
                << QStringLiteral("Birim Fiyat için \"3.5\" geçerli bir sayı değil.");
            QTest::addRow("%s, VAT rate", name) << kind << QStringLiteral("KDV_ORANI") << QStringLiteral("%18")
                                                << QStringLiteral("Kdv % için \"%18\" geçerli bir sayı değil.");
            // Fifteen digits exceed the column's largest value, 99.999.999.999.999,9999.
            QTest::addRow("%s, quantity beyond its column", name)
                << kind << QStringLiteral("MIKTAR") << QStringLiteral("100000000000000")
                << QStringLiteral("Miktar en çok 99.999.999.999.999,9999 olabilir.");
            // -10000000 is below -9.999.999,99, the VAT column's smallest value.
            QTest::addRow("%s, VAT rate beyond its column", name)
                << kind << QStringLiteral("KDV_ORANI") << QStringLiteral("-10000000")
                << QStringLiteral("Kdv % en az -9.999.999,99 olabilir.");
        }
    }
    void badNumberInALineIsRefused()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        const int cay = f.addProduct(QStringLiteral("ÇAY"), QStringLiteral("18"));
        f.addCustomer(QStringLiteral("AHMET"), { { cay, QStringLiteral("2"), QStringLiteral("10") } });
        f.openForm(kind);
        QVERIFY(f.form->addDocument());
        // The value before typing, to show the refused text changed nothing.
        const QVariant stored = kind.lines(f.dm())->value(field);
        // typeIntoLineCell types the text into the line's cell and commits it, which is where the
        // form checks it.
        f.typeIntoLineCell(field, text);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages[0].text, message);
        QCOMPARE(f.messages[0].title, QStringLiteral("Uyarı"));
        QCOMPARE(f.messages[0].icon, Icon::Warning);
        // sameValue compares the stored value with the one read before typing.
        QVERIFY(CellValues::sameValue(kind.lines(f.dm())->value(field), stored));
        // The cursor stays in the cell, which shows the stored value again.
        QCOMPARE(f.form->lineGrid()->currentField(), field);
        // The editor shows what the grid shows for the line, so the refused text is gone from the
        // cell.
        QCOMPARE(qobject_cast<QLineEdit*>(f.form->lineGrid()->currentEditor())->text().trimmed(),
            f.form->lineGrid()->cellText(0, field).trimmed());

        // Still usable: a number is taken, and "İptal" takes everything back.
        f.typeIntoLineCell(field, QStringLiteral("7"));
        // A valid 7 afterwards is taken without a second message, so the refusal left the cell
        // usable.
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(kind.lines(f.dm())->field(field).asDecimal(), Decimal(7, 0));
        QVERIFY(f.form->cancel());
        QCOMPARE(f.pending(linesSql(kind)), QStringList());
        QCOMPARE(f.pending(headersSql(kind)), QStringList());
    }

    void arrowsInTheProductCellMoveBetweenLines_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        for (const DocumentKind& kind : { waybillKind(), invoiceKind() }) {
            const char* name = kind.invoice ? "invoice" : "waybill";
            QTest::addRow("%s, Down", name) << kind << int(Qt::Key_Down) << 0 << 1;
            QTest::addRow("%s, Up", name) << kind << int(Qt::Key_Up) << 1 << 0;
            QTest::addRow("%s, PageDown", name) << kind << int(Qt::Key_PageDown) << 0 << 1;
        }
    }
    void arrowsInTheProductCellMoveBetweenLines()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(int, key);
        QFETCH(int, from);
        QFETCH(int, to);
        const int cay = f.addProduct(QStringLiteral("ÇAY"));
        const int seker = f.addProduct(QStringLiteral("ŞEKER"));
        f.addCustomer(QStringLiteral("AHMET"),
            { { cay, QStringLiteral("2"), QStringLiteral("10") },
                { seker, QStringLiteral("1"), QStringLiteral("30") } });
        f.openForm(kind);
        QVERIFY(f.form->addDocument());
        DataSet* rows = kind.lines(f.dm());
        const QString products = QStringLiteral("SELECT STOK_KART_ID FROM %1 ORDER BY ID").arg(kind.lineTable());
        const QStringList before = f.pending(products);
        QCOMPARE(before, (QStringList { QString::number(cay), QString::number(seker) }));
        // The starting line: 0 for Down and PageDown, 1 for Up.
        rows->setRecNo(from);
        QWidget* combo = f.enterLineCell(QStringLiteral("STOK_KART_ID"));
        // The product cell's editor is a combo box, where these keys could change the chosen item;
        // here they must move between lines instead.
        QVERIFY(qobject_cast<QComboBox*>(combo));
        QTest::keyClick(combo, Qt::Key(key));
        // Every line keeps its product; the cursor is on the other line, in its product.
        QCOMPARE(rows->recNo(), to);
        // The cursor stays in the product column, on the other line, and the line is not left in
        // edit.
        QCOMPARE(f.form->lineGrid()->currentField(), QStringLiteral("STOK_KART_ID"));
        QCOMPARE(rows->state(), DataSet::State::Browse);
        // Products unchanged both in the database and in the shown texts.
        QCOMPARE(f.pending(products), before);
        QCOMPARE(f.lineTexts(QStringLiteral("STOK_KART_ID")),
            (QStringList { QStringLiteral("ÇAY"), QStringLiteral("ŞEKER") }));
        QVERIFY(f.messages.isEmpty());
    }

    void keysAddAndDeleteLines_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<int>("key");
        // The answer given to the delete question; it matters only for the F8 rows.
        QTest::addColumn<Answer>("reply");
        QTest::addColumn<int>("lines");
        for (const DocumentKind& kind : { waybillKind(), invoiceKind() }) {
            const char* name = kind.invoice ? "invoice" : "waybill";
            QTest::addRow("%s, Enter on the last cell", name) << kind << int(Qt::Key_Return) << Answer::Yes << 3;
            QTest::addRow("%s, F8, Yes", name) << kind << int(Qt::Key_F8) << Answer::Yes << 1;
            QTest::addRow("%s, F8, No", name) << kind << int(Qt::Key_F8) << Answer::No << 2;
        }
    }
    void keysAddAndDeleteLines()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(int, key);
        QFETCH(Answer, reply);
        QFETCH(int, lines);
        const int cay = f.addProduct(QStringLiteral("ÇAY"));
        const int seker = f.addProduct(QStringLiteral("ŞEKER"));
        f.addCustomer(QStringLiteral("AHMET"),
            { { cay, QStringLiteral("2"), QStringLiteral("10") },
                { seker, QStringLiteral("1"), QStringLiteral("30") } });
        f.openForm(kind);
        QVERIFY(f.form->addDocument());
        DataSet* rows = kind.lines(f.dm());
        QCOMPARE(rows->recordCount(), 2);
        DataGrid* grid = f.form->lineGrid();
        // Enter goes from the last line's last cell; F8 works from any cell of any line.
        QString field = QStringLiteral("MIKTAR");
        // F8 is pressed in MIKTAR; Enter needs the last line's last cell, found by the loop below.
        if (key == Qt::Key_Return) {
            rows->last();
            // Keeps the last visible, focusable column found, which is the last cell Enter leaves
            // from.
            for (int i = 0; i < grid->columnCount(); ++i)
                if (grid->column(i).visible && grid->column(i).focusable)
                    field = grid->column(i).field;
        }
        QWidget* editor = f.enterLineCell(field);
        QVERIFY(editor);
        f.answer = reply;
        QTest::keyClick(editor, Qt::Key(key));
        // QTRY_COMPARE waits in case the line is added or removed through the event loop; the
        // extra processEvents and the second check catch a further queued change, such as a second
        // line added.
        QTRY_COMPARE(rows->recordCount(), lines);
        QCoreApplication::processEvents();
        QCOMPARE(rows->recordCount(), lines);
        // The pending table agrees with the data set: 3 lines after Enter, 1 after F8 with Yes, 2
        // after F8 with No.
        QCOMPARE(f.pending(linesSql(kind)).size(), lines);
        if (key == Qt::Key_Return) {
            // The new line waits for its product.
            QVERIFY(f.messages.isEmpty());
            // The new third line (recNo 2) is current, with the cursor in its product cell.
            QCOMPARE(rows->recNo(), 2);
            QCOMPARE(grid->currentField(), QStringLiteral("STOK_KART_ID"));
        } else {
            // Asked first, as the "Satır Sil" button asks.
            QCOMPARE(f.messages.size(), 1);
            // The F8 rows ask the same question as deleteLine in deletingALine.
            QCOMPARE(f.messages[0].text, QStringLiteral("Seçili ürünü silmek istiyor musunuz?"));
        }
    }

    void aCellReachedByTheKeyboardIsTypedOver_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<int>("key");
        for (const DocumentKind& kind : { waybillKind(), invoiceKind() }) {
            const char* name = kind.invoice ? "invoice" : "waybill";
            QTest::addRow("%s, Tab", name) << kind << int(Qt::Key_Tab);
            QTest::addRow("%s, Enter", name) << kind << int(Qt::Key_Return);
        }
    }
    void aCellReachedByTheKeyboardIsTypedOver()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(int, key);
        // Quantities shown with no decimals, so the cell reads '20'.
        f.dm().miktar_ondalik_format->applySetting(0);
        const int cay = f.addProduct(QStringLiteral("ÇAY"));
        f.addCustomer(QStringLiteral("AHMET"), { { cay, QStringLiteral("20"), QStringLiteral("10") } });
        f.openForm(kind);
        QVERIFY(f.form->addDocument());
        QWidget* product = f.enterLineCell(QStringLiteral("STOK_KART_ID"));
        QVERIFY(product);
        // Tab or Enter from the product cell moves to MIKTAR.
        QTest::keyClick(product, Qt::Key(key));
        QCOMPARE(f.form->lineGrid()->currentField(), QStringLiteral("MIKTAR"));
        auto* editor = qobject_cast<QLineEdit*>(f.form->lineGrid()->currentEditor());
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("20"));
        // Reached by the keyboard, the whole text is selected, so typing '25' replaces '20' rather
        // than adding to it.
        QCOMPARE(editor->selectedText(), QStringLiteral("20"));
        QTest::keyClicks(editor, QStringLiteral("25"));
        QCOMPARE(editor->text(), QStringLiteral("25"));
        // Enter writes 25 to the line.
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(kind.lines(f.dm())->field(QStringLiteral("MIKTAR")).asDecimal(), Decimal(25, 0));
    }

    void anUntouchedQuantityIsSavedAsItWas_data() { addKinds(); }
    void anUntouchedQuantityIsSavedAsItWas()
    {
        QFETCH(DocumentKind, kind);
        // The quantity format has no decimals, while the stored quantity 2.5 has one.
        f.dm().miktar_ondalik_format->applySetting(0);
        const int cay = f.addProduct(QStringLiteral("ÇAY"));
        // Quantity 2.5 and price 1.2345, written to the standing list with a dot.
        f.addCustomer(QStringLiteral("AHMET"), { { cay, QStringLiteral("2.5"), QStringLiteral("1.2345") } });
        f.openForm(kind);
        QVERIFY(f.form->addDocument());
        auto* editor = qobject_cast<QLineEdit*>(f.enterLineCell(QStringLiteral("MIKTAR")));
        QVERIFY(editor);
        // Shown with its own decimals, never rounded to the format's none.
        QCOMPARE(editor->text(), QStringLiteral("2,5"));
        // Enter twice leaves MIKTAR and the next cell without typing; an untouched cell must not
        // be written back rounded.
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClick(f.form->lineGrid()->currentEditor(), Qt::Key_Return);
        QVERIFY(f.form->save());
        QVERIFY(f.messages.isEmpty());
        // Both values reach the database as they were: 2.5 and 1.2345.
        QCOMPARE(f.committed(QStringLiteral("SELECT MIKTAR, BIRIM_FIYAT FROM %1").arg(kind.lineTable())),
            QStringList { QStringLiteral("2.5|1.2345") });
    }

    void badHeaderInputIsRefused_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        for (const DocumentKind& kind : { waybillKind(), invoiceKind() }) {
            const char* name = kind.invoice ? "invoice" : "waybill";
            // The 31st of the second month does not exist.
            QTest::addRow("%s, no such day", name)
                << kind << QStringLiteral("TARIH") << QStringLiteral("31.02.2024")
                << QStringLiteral("Düzenleme Tarihi için \"31.02.2024\" geçerli bir tarih değil.");
            // A thirteenth month does not exist.
            QTest::addRow("%s, no such month", name)
                << kind << QStringLiteral("TARIH") << QStringLiteral("12.13.2024")
                << QStringLiteral("Düzenleme Tarihi için \"12.13.2024\" geçerli bir tarih değil.");
            // Hour 25 and minute 61 are out of range.
            QTest::addRow("%s, no such time", name)
                << kind << QStringLiteral("SAAT") << QStringLiteral("25:61")
                << QStringLiteral("Düzenleme Saati için \"25:61\" geçerli bir saat değil.");
            // A letter in a whole-number field.
            QTest::addRow("%s, number with a letter", name)
                << kind << QStringLiteral("EVRAK_NO") << QStringLiteral("12a")
                << QStringLiteral("SERİ NO için \"12a\" geçerli bir tam sayı değil.");
            QTest::addRow("%s, series number beyond its column", name)
                << kind << QStringLiteral("EVRAK_NO") << QStringLiteral("99999999999")
                << QStringLiteral("SERİ NO en çok 2.147.483.647 olabilir.");
        }
    }
    void badHeaderInputIsRefused()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        f.addCustomer(QStringLiteral("AHMET"));
        f.openForm(kind);
        QVERIFY(f.form->addDocument());
        DataSet* header = kind.header(f.dm());
        const QVariant stored = header->value(field);
        // addDocument filled every field tested here, so the refused text is checked against a
        // real value.
        QVERIFY(!stored.isNull());
        auto* editor = qobject_cast<QLineEdit*>(f.form->headerGrid()->editor(field));
        QVERIFY(editor);
        // Focus first, so that Enter reaches the editor as a user's key would.
        editor->setFocus(Qt::OtherFocusReason);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages[0].text, message);
        QCOMPARE(f.messages[0].title, QStringLiteral("Uyarı"));
        // The stored value is unchanged after the refusal.
        QVERIFY(CellValues::sameValue(header->value(field), stored));

        // "Kaydet" still saves what is valid; nothing of the refused text reaches the database.
        QVERIFY(f.form->save());
        // The save goes through with the valid values: one committed header.
        QCOMPARE(f.committed(QStringLiteral("SELECT COUNT(*) FROM %1").arg(kind.headerTable())),
            QStringList { QStringLiteral("1") });
    }

    void emptiedDateMeansNoDate_data() { addKinds(); }
    void emptiedDateMeansNoDate()
    {
        QFETCH(DocumentKind, kind);
        f.addCustomer(QStringLiteral("AHMET"));
        f.openForm(kind);
        QVERIFY(f.form->addDocument());
        auto* editor = qobject_cast<QLineEdit*>(f.form->headerGrid()->editor(QStringLiteral("TARIH")));
        editor->setFocus(Qt::OtherFocusReason);
        // An emptied date is taken as no date, without a message.
        editor->setText(QString());
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(f.messages.isEmpty());
        // The field becomes null and is saved as <null>.
        QVERIFY(kind.header(f.dm())->field(QStringLiteral("TARIH")).isNull());
        QVERIFY(f.form->save());
        QCOMPARE(f.committed(QStringLiteral("SELECT TARIH FROM %1").arg(kind.headerTable())),
            QStringList { QStringLiteral("<null>") });
    }

    // The payment and delivery rows are typed like the others and saved; a term typed sets the
    // due date shown beside it.
    void paymentAndDeliveryRowsAreSaved_data() { addKinds(); }
    void paymentAndDeliveryRowsAreSaved()
    {
        QFETCH(DocumentKind, kind);
        f.addCustomer(QStringLiteral("AHMET"));
        f.openForm(kind);
        QVERIFY(f.form->addDocument());
        const QDate date = kind.header(f.dm())->field(QStringLiteral("TARIH")).asDate();
        QVERIFY(date.isValid());
        // Types as a user would: focus, select the old text, type the new and press Enter.
        const auto type = [this](const QString& field, const QString& text) {
            auto* editor = qobject_cast<QLineEdit*>(f.form->headerGrid()->editor(field));
            QVERIFY2(editor, qPrintable(field));
            editor->setFocus(Qt::OtherFocusReason);
            editor->selectAll();
            typeText(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
        };
        // A term of 30 sets VADE_TARIHI to the document's date plus 30 days, shown in the date
        // format.
        type(QStringLiteral("VADE"), QStringLiteral("30"));
        QCOMPARE(qobject_cast<QLineEdit*>(f.form->headerGrid()->editor(QStringLiteral("VADE_TARIHI")))->text(),
            FormatSettings::global().dateToText(date.addDays(30)));
        type(QStringLiteral("SEVK_NO"), QStringLiteral("S-17"));
        type(QStringLiteral("TESLIM_EDEN"), QStringLiteral("ŞOFÖR İSMAİL"));
        type(QStringLiteral("TESLIM_ALAN"), QStringLiteral("DEPO ŞEFİ"));
        QVERIFY(f.messages.isEmpty());
        QVERIFY(f.form->save());
        // VADE_TARIHI - TARIH gives the days between the two dates, 30 here.
        QCOMPARE(
            f.committed(QStringLiteral("SELECT VADE, VADE_TARIHI - TARIH, SEVK_NO, TESLIM_EDEN, TESLIM_ALAN FROM %1")
                            .arg(kind.headerTable())),
            QStringList { QStringLiteral("30|30|S-17|ŞOFÖR İSMAİL|DEPO ŞEFİ") });
    }

    void lockedCounterIsToldAndTakenBack_data() { addKinds(); }
    void lockedCounterIsToldAndTakenBack()
    {
        QFETCH(DocumentKind, kind);
        const int cay = f.addProduct(QStringLiteral("ÇAY"));
        const int customer
            = f.addCustomer(QStringLiteral("AHMET"), { { cay, QStringLiteral("2"), QStringLiteral("10") } });
        const int stored = f.addStoredDocument(kind, customer, kind.newState(), { cay });
        f.openForm(kind);
        // Work pending before the failure: a line of the stored document changed.
        f.typeIntoLineCell(QStringLiteral("MIKTAR"), QStringLiteral("9"));
        // The quantity 9 typed into the stored document's line is written when the cursor moves on
        // to BIRIM, so work is pending before the failed addition.
        QVERIFY(f.enterLineCell(QStringLiteral("BIRIM")));
        const QString storedLine
            = QStringLiteral("SELECT MIKTAR FROM %1 WHERE %2 = %3").arg(kind.lineTable(), kind.link()).arg(stored);
        QCOMPARE(f.pending(storedLine), QStringList { QStringLiteral("9") });

        // Another desktop is adding a document of the same kind and has not saved it yet.
        Connection other;
        // A second connection with its own transaction raises the counter and holds the change
        // uncommitted, so the row stays locked for this form.
        other.open(f.path);
        Transaction otherWork(&other);
        Statement raise(&other, &otherWork);
        raise.setSql(QStringLiteral("UPDATE TANIMLAR SET %1 = %1 + 1").arg(kind.counter()));
        raise.execute();

        // GEN_ID with a step of 0 reads the header generator without moving it.
        const QString generatorSql
            = QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(kind.headerGenerator());
        const QStringList generatorBefore = f.pending(generatorSql);
        // The addition fails on the locked counter row.
        QVERIFY(!f.form->addDocument());
        // Stopped at the counter, before a header was begun: no ID was drawn for one.
        QCOMPARE(f.pending(generatorSql), generatorBefore);
        // One error message under the application's title, telling the user to retry after the
        // other document is saved or cancelled.
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages[0].text,
            QStringLiteral("Belge numarası sayacı, başka bir kullanıcının henüz kaydedilmemiş bir belgesi "
                           "tarafından kullanılıyor. Yeni belge eklenmedi; o belge kaydedilince ya da iptal "
                           "edilince yeniden deneyin."));
        QCOMPARE(f.messages[0].icon, Icon::Error);
        QCOMPARE(f.messages[0].title, MessageService::applicationTitle());
        // The addition took back its own writes, and only those: the number was not taken.
        QCOMPARE(f.pending(headersSql(kind)).size(), 1);
        // The failed addition left one header, still the stored document, Tbl_Tanimlar in Browse,
        // the counter at 1 and the line's 9 in place.
        QCOMPARE(kind.header(f.dm())->recordCount(), 1);
        QCOMPARE(kind.header(f.dm())->field(QStringLiteral("ID")).asInteger(), stored);
        QCOMPARE(f.dm().Tbl_Tanimlar->state(), DataSet::State::Browse);
        QCOMPARE(counter(kind, false), 1);
        QCOMPARE(f.pending(storedLine), QStringList { QStringLiteral("9") });

        // Once the other desktop has saved, adding works and takes the next number.
        otherWork.commitRetaining();
        // After the other connection commits, the counter is 2; the next addition takes 2 and
        // leaves 3 pending.
        QVERIFY(f.form->addDocument());
        QCOMPARE(kind.header(f.dm())->field(QStringLiteral("EVRAK_NO")).asInteger(), 2);
        QCOMPARE(counter(kind, false), 3);
        // "İptal" undoes all that is pending: the new document and the changed line.
        QVERIFY(f.form->cancel());
        // Cancel rolls back this form's work: the new header is gone, the line is back to 1, and
        // the committed counter's 2 is the other connection's.
        QCOMPARE(f.committed(headersSql(kind)).size(), 1);
        QCOMPARE(f.committed(storedLine), QStringList { QStringLiteral("1") });
        QCOMPARE(f.pending(storedLine), QStringList { QStringLiteral("1") });
        QCOMPARE(counter(kind, true), 2);
    }

    // The number a new document takes, and the counter's next one, stay within 1..2147483647:
    // at the end of the range the addition stops in words and writes nothing.
    void aCounterThatWouldNotFitStopsTheAddition_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("added");
        for (const DocumentKind& kind : { waybillKind(), invoiceKind() }) {
            const char* name = kind.invoice ? "invoice" : "waybill";
            // 2147483646 is taken and the counter moves to 2147483647, still within range.
            QTest::addRow("%s, the last number left", name) << kind << 2147483646 << true;
            // Taking 2147483647 would need a next value of 2147483648, beyond int.
            QTest::addRow("%s, at the end", name) << kind << 2147483647 << false;
            // int's smallest value, outside 1..2147483647.
            QTest::addRow("%s, wrapped earlier", name) << kind << int(-2147483647 - 1) << false;
            // Zero is below the range's first number, 1.
            QTest::addRow("%s, zero", name) << kind << 0 << false;
        }
    }
    void aCounterThatWouldNotFitStopsTheAddition()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(int, value);
        QFETCH(bool, added);
        const int cay = f.addProduct(QStringLiteral("ÇAY"));
        const int customer
            = f.addCustomer(QStringLiteral("AHMET"), { { cay, QStringLiteral("2"), QStringLiteral("10") } });
        // Both counters set; only the tested kind's is read.
        setCounters(value, value);
        f.openForm(kind);
        QVERIFY(f.selectCustomer(customer));
        QCOMPARE(f.form->addDocument(), added);
        if (added) {
            QVERIFY(f.messages.isEmpty());
            QCOMPARE(f.pending(QStringLiteral("SELECT EVRAK_NO FROM %1").arg(kind.headerTable())),
                QStringList { QString::number(value) });
            // The number taken is the counter's value, and the counter moves on by one.
            QCOMPARE(counter(kind, false), value + 1);
            return;
        }
        QCOMPARE(f.messages.size(), 1);
        const QString name = kind.invoice ? QStringLiteral("Fatura No") : QStringLiteral("İrsaliye No");
        // The message opens with the counter's name and value and names the range 1 to 2147483647.
        QVERIFY2(f.messages[0].text.startsWith(QStringLiteral("%1 sayacı %2 değerinde").arg(name).arg(value)),
            qPrintable(f.messages[0].text));
        QVERIFY(f.messages[0].text.contains(QStringLiteral("1 ile 2147483647")));
        QCOMPARE(f.messages[0].icon, Icon::Error);
        // Nothing written: no header, no line, the counter unchanged both in the table and in the
        // data set.
        QVERIFY(f.pending(QStringLiteral("SELECT ID FROM %1").arg(kind.headerTable())).isEmpty());
        QVERIFY(f.pending(QStringLiteral("SELECT ID FROM %1").arg(kind.lineTable())).isEmpty());
        QCOMPARE(kind.header(f.dm())->recordCount(), 0);
        QCOMPARE(counter(kind, false), value);
        QCOMPARE(f.dm().Tbl_Tanimlar->field(kind.counter()).asInteger(), value);
    }

    void dataSetsOpenAndCloseInOrder_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("closed");
        QTest::addColumn<QStringList>("leftOpen");
        QTest::newRow("waybill") << waybillKind()
                                 << QStringList { QStringLiteral("Tbl_Tanimlar"), QStringLiteral("Tbl_Cari_Left"),
                                        QStringLiteral("Tbl_Cari_Stok_Fiyat"), QStringLiteral("Tbl_Irsaliye_Ust"),
                                        QStringLiteral("Tbl_Irsaliye_Alt"), QStringLiteral("Tbl_Stok_Liste") }
                                 << QStringList { QStringLiteral("Tbl_Tanimlar"), QStringLiteral("Tbl_Cari_Left"),
                                        QStringLiteral("Tbl_Cari_Stok_Fiyat"), QStringLiteral("Tbl_Irsaliye_Ust"),
                                        QStringLiteral("Tbl_Irsaliye_Alt"), QStringLiteral("Tbl_Stok_Liste") }
                                 << QStringList();
        // The invoice also reads the waybills of its current invoice.
        QTest::newRow("invoice") << invoiceKind()
                                 << QStringList { QStringLiteral("Tbl_Tanimlar"), QStringLiteral("Tbl_Cari_Left"),
                                        QStringLiteral("Tbl_Stok_Liste"), QStringLiteral("Tbl_Cari_Stok_Fiyat"),
                                        QStringLiteral("Tbl_Irsaliye_Ust_Ftr"), QStringLiteral("Tbl_Irsaliye_Alt_Ftr"),
                                        QStringLiteral("Tbl_Fatura_Ust"), QStringLiteral("Tbl_Fatura_Alt"),
                                        QStringLiteral("Tbl_Irsaliyeler") }
                                 << QStringList { QStringLiteral("Tbl_Tanimlar"), QStringLiteral("Tbl_Cari_Left"),
                                        QStringLiteral("Tbl_Cari_Stok_Fiyat"), QStringLiteral("Tbl_Irsaliyeler"),
                                        QStringLiteral("Tbl_Stok_Liste"), QStringLiteral("Tbl_Fatura_Ust"),
                                        QStringLiteral("Tbl_Fatura_Alt") }
                                 << QStringList { QStringLiteral("Tbl_Irsaliye_Ust_Ftr"),
                                        QStringLiteral("Tbl_Irsaliye_Alt_Ftr") };
    }
    void dataSetsOpenAndCloseInOrder()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, closed);
        QFETCH(QStringList, leftOpen);
        // A current document, so that closing its data set is a change of document.
        f.addStoredDocument(kind, f.addCustomer(QStringLiteral("AHMET")), kind.newState());
        // A stored document, so the form opens on a current document and closing its data set is a
        // change of document.
        QStringList openings, closings;
        // Each connection keeps its own flag, starting false, and records its data set only when
        // the set's activity differs from that flag, so other state changes add nothing and the
        // lists keep the order of openings and closings.
        for (DataSet* ds : f.dm().dataSets())
            connect(ds, &DataSet::stateChanged, this, [ds, &openings, &closings, active = false]() mutable {
                if (ds->isActive() == active)
                    return;
                active = ds->isActive();
                (active ? openings : closings) << ds->objectName();
            });
        f.openForm(kind);
        QCOMPARE(openings, opened);
        // The transaction is active while the form is open, and nothing has closed yet.
        QVERIFY(f.dm().Transaction->isActive());
        QVERIFY(closings.isEmpty());
        openings.clear();
        QVERIFY(f.form->cancel());
        // Cancel closes the data sets in the listed order; the invoice leaves the two waybill sets
        // of the current invoice open (leftOpen).
        QCOMPARE(closings, closed);
        QCOMPARE(openings, QStringList());
        for (const QString& name : leftOpen)
            QVERIFY2(f.dm().findChild<DataSet*>(name)->isActive(), qPrintable(name));
        for (const QString& name : closed)
            QVERIFY2(!f.dm().findChild<DataSet*>(name)->isActive(), qPrintable(name));
        // The lambdas hold references to the local lists, so they are disconnected before this
        // function returns.
        for (DataSet* ds : f.dm().dataSets())
            disconnect(ds, nullptr, this, nullptr);
    }

    void onlyItsOwnCommandsCloseTheForm_data() { addKinds(); }
    void onlyItsOwnCommandsCloseTheForm()
    {
        QFETCH(DocumentKind, kind);
        f.addCustomer(QStringLiteral("AHMET"));
        f.openForm(kind);
        const Qt::WindowFlags flags = f.form->windowFlags();
        // No close button, minimise/maximise buttons or system menu, so the window offers no way
        // to close it beyond its own commands.
        QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint)));

        // Torn down without "Kaydet" or "İptal", the form still leaves the lists unfiltered and
        // its data sets closed; what it wrote stays pending.
        QVERIFY(f.form->addDocument());
        // A filter on the customer list, which the form must remove when it goes away.
        f.form->customerList()->filterEditor(QStringLiteral("UNVANI"))->setText(QStringLiteral("AH"));
        QVERIFY(f.dm().Tbl_Cari_Left->isFiltered());
        // Destroying the form without Kaydet or İptal still removes the filter and closes its data
        // sets.
        f.form.reset();
        QVERIFY(!f.dm().Tbl_Cari_Left->isFiltered());
        QVERIFY(!f.dm().Tbl_Cari_Left->isActive());
        QVERIFY(!kind.header(f.dm())->isActive());
        // The added header stays pending: tearing the form down neither commits nor rolls back.
        QCOMPARE(f.pending(headersSql(kind)).size(), 1);
    }
};

// Creates the application object and runs each test slot once for each of its data rows.
QTEST_MAIN(TestDocumentForms)
#include "test_document_forms.moc"

/*
 * Drives VerticalGrid, the one-record editor that shows each field of a DataSet's current row as a
 * caption beside an editor widget, using real key, focus and clipboard events. customerGrid and
 * settingsGrid build the two layouts most tests use. The first covers two CARI_KART customers,
 * with category, hidden, read-only, no-focus, password and masked rows. The second covers the
 * single TANIMLAR settings row, with number, value-list, drop-down and memo rows. Typing changes
 * only the editor. Enter, focus-out or commit() then writes the text into the data set, putting it
 * into Edit, and post() stores it. Text that cannot be taken is refused through invalidInput, and
 * the editor goes back to its earlier value.
 */
#include "data/frm_datamodule.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/decimal.h"
#include "platform/format_settings.h"
#include "tests/support/company_fixture.h"
#include "ui/cell_values.h"
#include "ui/vertical_grid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using Row = VerticalGrid::Row;
using Kind = VerticalGrid::Row::Kind;

namespace {

// Sends a FocusOut straight to the editor, so the grid's write-on-leave path runs without moving
// focus or needing an active window.
void loseFocus(QWidget* editor)
{
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(editor, &out);
}

} // namespace

// The one-record editor of the customer, product and settings forms.
class TestVerticalGrid : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CompanyFixture> m_company;
    // Reset before m_company in cleanup, so the grid never outlives the data module whose table it
    // watches.
    std::unique_ptr<VerticalGrid> m_grid;

    // Two customers, the customer card's rows: categories, a row that takes no focus, a
    // hidden one, a read-only one and the masked and password kinds.
    VerticalGrid& customerGrid()
    {
        // C1 fills every field the grid shows. As the first generated ID in a new company it is ID
        // 1, which later queries select by.
        m_company->exec(QStringLiteral(
            "INSERT INTO CARI_KART (ID, CARI_KODU, UNVANI, OZEL_KOD, ADRES_1, ADRES_2, VERGI_DAIRESI, VERGI_NO) "
            "VALUES (GEN_ID(GEN_CARI_KART_ID, 1), 'C1', 'İSTANBUL GIDA', 'Ö1', 'BAĞDAT CAD.', 'KADIKÖY', "
            "'KOZYATAĞI', '1234567890')"));
        // C2 sets only code and title, so its other fields are null and show as empty editors.
        m_company->exec(QStringLiteral(
            "INSERT INTO CARI_KART (ID, CARI_KODU, UNVANI) VALUES (GEN_ID(GEN_CARI_KART_ID, 1), 'C2', 'IĞDIR YAPI')"));
        m_company->dm().Transaction->commitRetaining();
        m_company->dm().Tbl_Cari_Kart->open();
        m_grid = std::make_unique<VerticalGrid>(m_company->dm().Tbl_Cari_Kart);
        Row title(Kind::Text, QStringLiteral("UNVANI"), QStringLiteral("Ünvanı"));
        title.focusable = false;
        Row code(Kind::Password, QStringLiteral("OZEL_KOD"), QStringLiteral("Özel Kod"));
        Row hidden(Kind::Text, QStringLiteral("ID"), QStringLiteral("No"));
        hidden.visible = false;
        Row office(Kind::Text, QStringLiteral("VERGI_DAIRESI"), QStringLiteral("Vergi Dairesi"));
        office.readOnly = true;
        Row taxNo(Kind::Masked, QStringLiteral("VERGI_NO"), QStringLiteral("Vergi No"));
        // A Qt input mask: ten required digits, with '_' shown for each unfilled place.
        taxNo.inputMask = QStringLiteral("9999999999;_");
        // Row order sets rowIndex and the Enter order: 0 Genel, 1 CARI_KODU, 2 UNVANI, 3 ID, 4
        // OZEL_KOD, 5 Adres, 6 ADRES_1, 7 ADRES_2, 8 VERGI_DAIRESI, 9 VERGI_NO. That makes ten
        // rows, two of them categories.
        m_grid->setRows({ Row(Kind::Category, {}, QStringLiteral("Genel")),
            Row(Kind::Text, QStringLiteral("CARI_KODU"), QStringLiteral("Cari Kodu")), title, hidden, code,
            Row(Kind::Category, {}, QStringLiteral("Adres")),
            Row(Kind::Text, QStringLiteral("ADRES_1"), QStringLiteral("Adres 1")),
            Row(Kind::Text, QStringLiteral("ADRES_2"), QStringLiteral("Adres 2")), office, taxNo });
        // Shown at a fixed size so the widgets get real geometry, which the caption-width
        // comparison needs, and can take focus.
        m_grid->resize(400, 400);
        m_grid->show();
        return *m_grid;
    }

    // The settings row: numbers in a text row and a value list, a long note.
    VerticalGrid& settingsGrid()
    {
        // Nothing is inserted: the new company already has its settings row, which the tests read
        // as VARSAYILAN_KDV 20, PARA_ONDALIK 2 and SERI A.
        m_company->dm().Tbl_Tanimlar->open();
        m_grid = std::make_unique<VerticalGrid>(m_company->dm().Tbl_Tanimlar);
        // Each pair is value, then caption: the field stores "2" while the box shows "2 hane".
        Row decimals(Kind::ValueList, QStringLiteral("PARA_ONDALIK"), QStringLiteral("Fiyat ondalığı"));
        decimals.values = { { QStringLiteral("0"), QStringLiteral("Yok") },
            { QStringLiteral("2"), QStringLiteral("2 hane") }, { QStringLiteral("3"), QStringLiteral("3 hane") } };
        // Items are only suggestions; a drop-down also takes free text, as
        // dropDownTakesSuggestionsAndTypedValues shows.
        Row series(Kind::DropDown, QStringLiteral("SERI"), QStringLiteral("Seri"));
        series.items = { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") };
        // Order VARSAYILAN_KDV, PARA_ONDALIK, SERI, GENEL_NOT, FATURA_NO; the arrow and Enter
        // tests rely on these neighbours.
        m_grid->setRows({ Row(Kind::Text, QStringLiteral("VARSAYILAN_KDV"), QStringLiteral("KDV")), decimals, series,
            Row(Kind::Memo, QStringLiteral("GENEL_NOT"), QStringLiteral("Not")),
            Row(Kind::Text, QStringLiteral("FATURA_NO"), QStringLiteral("Fatura No")) });
        m_grid->show();
        return *m_grid;
    }

private Q_SLOTS:
    void initTestCase() { FormatSettings::global().applyMainWindowFormats(); }

    // A fresh company for each test, so nothing written by one test reaches the next.
    void init() { m_company = std::make_unique<CompanyFixture>(); }

    void cleanup()
    {
        m_grid.reset();
        m_company.reset();
    }

    // The editors follow every change to the data set: moving rows, setValue from code, cancel,
    // close and reopen.
    void showsTheCurrentRowAndFollowsIt()
    {
        VerticalGrid& grid = customerGrid();
        DataSet* ds = m_company->dm().Tbl_Cari_Kart;
        QCOMPARE(editorText(grid.editor(QStringLiteral("CARI_KODU"))), QStringLiteral("C1"));
        // Lower-case "unvani" still finds the UNVANI editor, so editor() looks fields up
        // regardless of case.
        QCOMPARE(editorText(grid.editor(QStringLiteral("unvani"))), QStringLiteral("İSTANBUL GIDA"));
        QCOMPARE(editorText(grid.editor(QStringLiteral("ADRES_2"))), QStringLiteral("KADIKÖY"));
        QCOMPARE(editorText(grid.editor(QStringLiteral("VERGI_NO"))), QStringLiteral("1234567890"));
        ds->next();
        QCOMPARE(editorText(grid.editor(QStringLiteral("CARI_KODU"))), QStringLiteral("C2"));
        QCOMPARE(editorText(grid.editor(QStringLiteral("UNVANI"))), QStringLiteral("IĞDIR YAPI"));
        // C2's ADRES_2 is null and shows as empty text.
        QCOMPARE(editorText(grid.editor(QStringLiteral("ADRES_2"))), QString());
        // A change made by the form shows at once.
        ds->setValue(QStringLiteral("ADRES_2"), QStringLiteral("MERKEZ"));
        QCOMPARE(editorText(grid.editor(QStringLiteral("ADRES_2"))), QStringLiteral("MERKEZ"));
        ds->cancel();
        QCOMPARE(editorText(grid.editor(QStringLiteral("ADRES_2"))), QString());
        // Closed: nothing to show or edit.
        ds->close();
        QCOMPARE(editorText(grid.editor(QStringLiteral("CARI_KODU"))), QString());
        // While the set is closed, the editors are disabled as well as blank; reopening returns to
        // C1 and enables them again.
        QVERIFY(!grid.editor(QStringLiteral("CARI_KODU"))->isEnabled());
        ds->open();
        QCOMPARE(editorText(grid.editor(QStringLiteral("CARI_KODU"))), QStringLiteral("C1"));
        QVERIFY(grid.editor(QStringLiteral("CARI_KODU"))->isEnabled());
    }

    void categoryRowsAreBoldCaptionsWithoutAnEditor()
    {
        VerticalGrid& grid = customerGrid();
        // Categories count as rows: rows 0 and 5 are Genel and Adres, among the ten.
        QCOMPARE(grid.rowCount(), 10);
        QCOMPARE(grid.row(0).kind, Kind::Category);
        QLabel* caption = grid.captionLabel(0);
        QVERIFY(caption);
        QCOMPARE(caption->text(), QStringLiteral("Genel"));
        QVERIFY(caption->font().bold());
        // Only category captions are bold; row 1 is an ordinary field caption.
        QVERIFY(!grid.captionLabel(1)->font().bold());
        QCOMPARE(grid.captionLabel(5)->text(), QStringLiteral("Adres"));
        // The category caption spans the caption and the editor column.
        QVERIFY(caption->width() > grid.captionLabel(1)->width());
        QCOMPARE(grid.findChildren<QLineEdit*>().size(), 8); // no editor for the two categories
    }

    void rowKindsGetTheirEditors()
    {
        VerticalGrid& grid = customerGrid();
        auto* password = qobject_cast<QLineEdit*>(grid.editor(QStringLiteral("OZEL_KOD")));
        QVERIFY(password);
        // Password echo hides the characters on screen, so displayText differs, while text() keeps
        // the stored Ö1.
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(password->text(), QStringLiteral("Ö1"));
        QVERIFY(password->displayText() != password->text());
        auto* masked = qobject_cast<QLineEdit*>(grid.editor(QStringLiteral("VERGI_NO")));
        QCOMPARE(masked->inputMask(), QStringLiteral("9999999999;_"));
        QVERIFY(qobject_cast<QLineEdit*>(grid.editor(QStringLiteral("VERGI_DAIRESI")))->isReadOnly());
        QVERIFY(grid.editor(QStringLiteral("ID"))->isHidden());
        // Hiding a row hides its caption as well as its editor.
        QVERIFY(grid.captionLabel(grid.rowIndex(QStringLiteral("ID")))->isHidden());
        // focusable = false becomes Qt::NoFocus, which is why Enter skips this row below.
        QCOMPARE(grid.editor(QStringLiteral("UNVANI"))->focusPolicy(), Qt::NoFocus);
        // Visibility can be changed after setRows; the editor shows again.
        grid.setRowVisible(QStringLiteral("ID"), true);
        QVERIFY(!grid.editor(QStringLiteral("ID"))->isHidden());
    }

    void enterWritesAndMovesToTheNextFocusableRow_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("next");
        // Enter from CARI_KODU, row 1, passes UNVANI (no focus), ID (hidden) and lands on
        // OZEL_KOD, row 4. From OZEL_KOD it skips the Adres category to ADRES_1. Read-only
        // VERGI_DAIRESI still takes focus, and on VERGI_NO, the last row, focus stays put.
        QTest::newRow("skips a row without focus, a hidden row and a category") << "CARI_KODU"
                                                                                << "C9"
                                                                                << "OZEL_KOD";
        QTest::newRow("password") << "OZEL_KOD"
                                  << "GİZLİ"
                                  << "ADRES_1";
        QTest::newRow("plain") << "ADRES_1"
                               << "ŞİŞLİ"
                               << "ADRES_2";
        QTest::newRow("read-only rows still take the cursor") << "ADRES_2"
                                                              << "BEŞİKTAŞ"
                                                              << "VERGI_DAIRESI";
        QTest::newRow("last row stays") << "VERGI_NO"
                                        << "9876543210"
                                        << "VERGI_NO";
    }
    void enterWritesAndMovesToTheNextFocusableRow()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, next);
        VerticalGrid& grid = customerGrid();
        DataSet* ds = m_company->dm().Tbl_Cari_Kart;
        auto* editor = qobject_cast<QLineEdit*>(grid.editor(field));
        editor->setFocus();
        // Selecting all makes the typed text replace the old value instead of adding to it.
        editor->selectAll();
        typeText(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // Enter writes into the data set and starts an edit, but does not post.
        QCOMPARE(ds->state(), DataSet::State::Edit);
        QCOMPARE(ds->value(field).toString(), typed);
        QCOMPARE(grid.window()->focusWidget(), grid.editor(next));
        ds->post();
        // After post(), a query reads the column back for ID 1, C1, to check the stored value
        // equals what was typed; %1 inserts the field name.
        QCOMPARE(Statement::singleValue(m_company->dm().Database, m_company->dm().pFIBTransaction1,
                     QStringLiteral("SELECT %1 FROM CARI_KART WHERE ID = 1").arg(field))
                     .toString(),
            typed);
    }

    // Enter or focus-out on an editor whose text still matches the field must not start an edit;
    // only a real change writes.
    void leavingAnEditorWritesButVisitingWritesNothing()
    {
        VerticalGrid& grid = customerGrid();
        DataSet* ds = m_company->dm().Tbl_Cari_Kart;
        // Includes the password, read-only and masked rows, each left unchanged.
        for (const char* field : { "CARI_KODU", "OZEL_KOD", "ADRES_1", "ADRES_2", "VERGI_DAIRESI", "VERGI_NO" }) {
            QWidget* editor = grid.editor(QLatin1String(field));
            editor->setFocus();
            QTest::keyClick(editor, Qt::Key_Return);
            loseFocus(editor);
        }
        QCOMPARE(ds->state(), DataSet::State::Browse);
        // An emptied mask has only its blanks: that is no tax number.
        ds->next();
        // C2's VERGI_NO is null, so the masked editor shows only blanks; leaving it must count as
        // unchanged.
        loseFocus(grid.editor(QStringLiteral("VERGI_NO")));
        QCOMPARE(ds->state(), DataSet::State::Browse);

        auto* address = qobject_cast<QLineEdit*>(grid.editor(QStringLiteral("ADRES_1")));
        // C2 has no ADRES_1, so the typed text is the whole value, and losing focus writes it and
        // starts an edit.
        typeText(address, QStringLiteral("ÇARŞI"));
        loseFocus(address);
        QCOMPARE(ds->state(), DataSet::State::Edit);
        QCOMPARE(ds->value(QStringLiteral("ADRES_1")).toString(), QStringLiteral("ÇARŞI"));
    }

    void aReadOnlyRowIsNeverWritten()
    {
        VerticalGrid& grid = customerGrid();
        auto* office = qobject_cast<QLineEdit*>(grid.editor(QStringLiteral("VERGI_DAIRESI")));
        office->setText(QStringLiteral("BAŞKA")); // the form may write into it, the grid does not
        QTest::keyClick(office, Qt::Key_Return);
        // Skipping a read-only row is not a failure, so commit() still returns true.
        QVERIFY(grid.commit());
        // Still Browse: the form's text in the read-only editor never reached the data set, so the
        // stored value stays.
        QCOMPARE(m_company->dm().Tbl_Cari_Kart->state(), DataSet::State::Browse);
        QCOMPARE(m_company->dm().Tbl_Cari_Kart->value(QStringLiteral("VERGI_DAIRESI")).toString(),
            QStringLiteral("KOZYATAĞI"));
    }

    void anEditorBeingTypedInKeepsItsTextWhenAnotherFieldChanges()
    {
        VerticalGrid& grid = customerGrid();
        DataSet* ds = m_company->dm().Tbl_Cari_Kart;
        auto* address = qobject_cast<QLineEdit*>(grid.editor(QStringLiteral("ADRES_1")));
        address->setFocus();
        address->selectAll();
        typeText(address, QStringLiteral("YARIM"));
        // This setValue starts an edit and refreshes only the ADRES_2 editor; the ADRES_1 text,
        // not yet written, must survive it.
        ds->setValue(QStringLiteral("ADRES_2"), QStringLiteral("ÜSKÜDAR"));
        QCOMPARE(address->text(), QStringLiteral("YARIM"));
        QCOMPARE(editorText(grid.editor(QStringLiteral("ADRES_2"))), QStringLiteral("ÜSKÜDAR"));
        // Another record is another matter: its values replace everything.
        ds->next();
        // C2's ADRES_1 is null, so the unfinished YARIM is gone and the editor is empty.
        QCOMPARE(address->text(), QString());
    }

    void datesAndTimes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored"); // invalid QVariant: refused
        // Dates are typed as day.month.year, so 1.2.2017 is 1 February 2017. The 31st of February
        // and hour 24 do not exist and are refused. Clearing a date stores null, which is marked
        // here by a valid QVariant that is null.
        QTest::newRow("date") << "TARIH"
                              << "1.2.2017" << QVariant(QDate(2017, 2, 1));
        QTest::newRow("impossible date") << "TARIH"
                                         << "31.02.2016" << QVariant();
        QTest::newRow("emptied date") << "VADE_TARIHI"
                                      << "" << QVariant(QVariant::fromValue(nullptr));
        QTest::newRow("time") << "SAAT"
                              << "9:05" << QVariant(QTime(9, 5));
        QTest::newRow("impossible time") << "SAAT"
                                         << "24:10" << QVariant();
    }
    void datesAndTimes()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        // One delivery-note header whose date, due date and time the three rows edit.
        m_company->exec(QStringLiteral("INSERT INTO IRSALIYE_UST (ID, TARIH, VADE_TARIHI, SAAT, EVRAK_NO, SERI) "
                                       "VALUES (1, '2016-12-31', '2017-01-30', '14:30:00', 1, 'A')"));
        m_company->dm().Transaction->commitRetaining();
        DataSet* ds = m_company->dm().Tbl_Irsaliye_Ust;
        ds->open();
        m_grid = std::make_unique<VerticalGrid>(ds);
        m_grid->setRows({ Row(Kind::Date, QStringLiteral("TARIH"), QStringLiteral("Tarih")),
            Row(Kind::Date, QStringLiteral("VADE_TARIHI"), QStringLiteral("Vade")),
            Row(Kind::Time, QStringLiteral("SAAT"), QStringLiteral("Saat")) });
        // Dates show as day.month.year with two-digit parts and four-digit year; times show as
        // hours and minutes.
        QCOMPARE(editorText(m_grid->editor(QStringLiteral("TARIH"))), QStringLiteral("31.12.2016"));
        QCOMPARE(editorText(m_grid->editor(QStringLiteral("SAAT"))), QStringLiteral("14:30"));
        QSignalSpy invalid(m_grid.get(), &VerticalGrid::invalidInput);
        auto* editor = qobject_cast<QLineEdit*>(m_grid->editor(field));
        const QString before = editor->text();
        editor->clear();
        typeText(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // An invalid QVariant means a refusal is expected. A valid, null one means the field must
        // become null. Anything else is the exact value expected.
        if (stored.isValid()) {
            QCOMPARE(invalid.count(), 0);
            if (stored.isNull())
                QVERIFY(ds->value(field).isNull());
            else
                QCOMPARE(ds->value(field), stored);
        } else {
            // invalidInput carries the field name and the refused text; the data set stays in
            // Browse and the editor shows its earlier text again.
            QCOMPARE(invalid.count(), 1);
            QCOMPARE(invalid.first().at(0).toString(), field);
            QCOMPARE(invalid.first().at(1).toString(), typed);
            QCOMPARE(ds->state(), DataSet::State::Browse);
            QCOMPARE(editor->text(), before);
        }
    }

    void numbersInATextRow_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // plain decimal; empty: refused
        // Text rows over number columns read a comma as the decimal mark and a dot as grouping:
        // 18,5 stores 18.5 and 1.000 stores 1000. Words are refused, and so is a fraction for the
        // integer FATURA_NO.
        QTest::newRow("decimal") << "VARSAYILAN_KDV"
                                 << "18,5"
                                 << "18.5";
        QTest::newRow("grouped") << "VARSAYILAN_KDV"
                                 << "1.000"
                                 << "1000";
        QTest::newRow("letters") << "VARSAYILAN_KDV"
                                 << "on sekiz"
                                 << "";
        QTest::newRow("integer") << "FATURA_NO"
                                 << "42"
                                 << "42";
        QTest::newRow("fraction into an integer") << "FATURA_NO"
                                                  << "4,2"
                                                  << "";
    }
    void numbersInATextRow()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        VerticalGrid& grid = settingsGrid();
        DataSet* ds = m_company->dm().Tbl_Tanimlar;
        // A new company's default KDV of 20 shows without decimals.
        QCOMPARE(editorText(grid.editor(QStringLiteral("VARSAYILAN_KDV"))), QStringLiteral("20"));
        QSignalSpy invalid(&grid, &VerticalGrid::invalidInput);
        auto* editor = qobject_cast<QLineEdit*>(grid.editor(field));
        const QString before = editor->text();
        editor->clear();
        typeText(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        if (stored.isEmpty()) {
            QCOMPARE(invalid.count(), 1);
            QCOMPARE(ds->state(), DataSet::State::Browse);
            QCOMPARE(editor->text(), before);
        } else {
            QCOMPARE(invalid.count(), 0);
            // Compared as Decimal values; post and refresh re-read the field from the table to
            // check it survived storage unchanged.
            QCOMPARE(ds->field(field).asDecimal(), *Decimal::fromString(stored));
            ds->post();
            ds->refresh();
            QCOMPARE(ds->field(field).asDecimal(), *Decimal::fromString(stored));
        }
    }

    // --- what the user did not change, and what a field can hold

    void anUntouchedRowKeepsItsStoredValue_data()
    {
        QTest::addColumn<QString>("leaveBy");
        QTest::newRow("Enter") << "enter";
        QTest::newRow("focus out") << "focus";
        QTest::newRow("commit before a post") << "commit";
    }
    void anUntouchedRowKeepsItsStoredValue()
    {
        // The time row shows hours and minutes: read back, "14:30" would drop the seconds.
        QFETCH(QString, leaveBy);
        m_company->exec(QStringLiteral("INSERT INTO IRSALIYE_UST (ID, TARIH, SAAT, EVRAK_NO, SERI) "
                                       "VALUES (1, '2016-12-31', '14:30:15', 1, 'A')"));
        m_company->dm().Transaction->commitRetaining();
        DataSet* ds = m_company->dm().Tbl_Irsaliye_Ust;
        ds->open();
        m_grid = std::make_unique<VerticalGrid>(ds);
        m_grid->setRows({ Row(Kind::Date, QStringLiteral("TARIH"), QStringLiteral("Tarih")),
            Row(Kind::Time, QStringLiteral("SAAT"), QStringLiteral("Saat")) });
        m_grid->show();
        auto* editor = qobject_cast<QLineEdit*>(m_grid->editor(QStringLiteral("SAAT")));
        // The editor shows 14:30 while the field holds 14:30:15.
        QCOMPARE(editor->text(), QStringLiteral("14:30"));
        editor->setFocus();
        if (leaveBy == QLatin1String("enter"))
            QTest::keyClick(editor, Qt::Key_Return);
        else if (leaveBy == QLatin1String("focus"))
            loseFocus(editor);
        else
            QVERIFY(m_grid->commit());
        // Still Browse, whichever way the editor was left: an unchanged editor writes nothing, so
        // the seconds survive.
        QCOMPARE(ds->state(), DataSet::State::Browse);
        QCOMPARE(ds->value(QStringLiteral("SAAT")).toTime(), QTime(14, 30, 15));
        // Typed, the shown time is the new value.
        editor->selectAll();
        typeText(editor, QStringLiteral("9:05"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Typed text is written as shown, so the seconds are now gone: 9:05 becomes 09:05:00.
        QCOMPARE(ds->value(QStringLiteral("SAAT")).toTime(), QTime(9, 5));
    }

    void typingStopsAtTheDecimalsTheColumnKeeps()
    {
        VerticalGrid& grid = settingsGrid();
        DataSet* ds = m_company->dm().Tbl_Tanimlar;
        auto* kdv = qobject_cast<QLineEdit*>(grid.editor(QStringLiteral("VARSAYILAN_KDV")));
        kdv->setFocus();
        kdv->selectAll();
        typeText(kdv, QStringLiteral("18,555")); // NUMERIC(9,2)
        // The third decimal is dropped as it is typed, since VARSAYILAN_KDV keeps two.
        QCOMPARE(kdv->text(), QStringLiteral("18,55"));
        // The refused digit is said, once; the column's own limit has no setting to name.
        QCOMPARE(m_company->messages.size(), 1);
        QCOMPARE(m_company->messages.first().text, QStringLiteral("KDV en çok 2 ondalık hane alır; fazlası alınmadı."));
        QTest::keyClick(kdv, Qt::Key_Return);
        // The kept text 18,55 is written as 18.55.
        QCOMPARE(ds->field(QStringLiteral("VARSAYILAN_KDV")).asDecimal(), *Decimal::fromString(u"18.55"));
    }

    void textWithMoreDecimalsThatArrivesOtherwiseIsRefused_data()
    {
        QTest::addColumn<bool>("paste"); // else set by the program
        QTest::newRow("pasted") << true;
        QTest::newRow("set") << false;
    }
    // The per-keystroke limit acts only on typing: text arriving whole, by paste or setText, keeps
    // 0,125 in the editor and is refused at Enter instead.
    void textWithMoreDecimalsThatArrivesOtherwiseIsRefused()
    {
        QFETCH(bool, paste);
        VerticalGrid& grid = settingsGrid();
        DataSet* ds = m_company->dm().Tbl_Tanimlar;
        QSignalSpy invalid(&grid, &VerticalGrid::invalidInput);
        auto* kdv = qobject_cast<QLineEdit*>(grid.editor(QStringLiteral("VARSAYILAN_KDV")));
        kdv->setFocus();
        kdv->selectAll();
        if (paste) {
            QApplication::clipboard()->setText(QStringLiteral("0,125"));
            QTest::keyClick(kdv, Qt::Key_V, Qt::ControlModifier);
        } else {
            kdv->setText(QStringLiteral("0,125"));
        }
        QCOMPARE(kdv->text(), QStringLiteral("0,125"));
        QTest::keyClick(kdv, Qt::Key_Return);
        QCOMPARE(invalid.count(), 1);
        QCOMPARE(invalid.first().at(0).toString(), QStringLiteral("VARSAYILAN_KDV"));
        QCOMPARE(invalid.first().at(1).toString(), QStringLiteral("0,125"));
        QCOMPARE(invalid.first().at(2).toString(), QString()); // the form's usual words
        QCOMPARE(ds->state(), DataSet::State::Browse);
        // The refusal leaves the field at 20 and puts the editor's text back to match it.
        QCOMPARE(ds->field(QStringLiteral("VARSAYILAN_KDV")).asDecimal(), Decimal::fromInt(20));
        QCOMPARE(kdv->text(), QStringLiteral("20"));
    }

    void textRowsTakeNoMoreCharactersThanTheColumnHolds_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("characters");
        // Limits in characters for each column. The 150 typed characters are cut to these both in
        // the editor and in the stored value.
        QTest::newRow("code") << "CARI_KODU" << 30;
        QTest::newRow("address") << "ADRES_1" << 100;
        QTest::newRow("password row") << "OZEL_KOD" << 50;
    }
    void textRowsTakeNoMoreCharactersThanTheColumnHolds()
    {
        QFETCH(QString, field);
        QFETCH(int, characters);
        VerticalGrid& grid = customerGrid();
        DataSet* ds = m_company->dm().Tbl_Cari_Kart;
        auto* editor = qobject_cast<QLineEdit*>(grid.editor(field));
        editor->setFocus();
        editor->selectAll();
        const QString typed = QString(150, u'Ğ');
        typeText(editor, typed);
        QCOMPARE(editor->text(), typed.left(characters));
        QTest::keyClick(editor, Qt::Key_Return);
        ds->post();
        QCOMPARE(Statement::singleValue(m_company->dm().Database, m_company->dm().pFIBTransaction1,
                     QStringLiteral("SELECT %1 FROM CARI_KART WHERE ID = 1").arg(field))
                     .toString(),
            typed.left(characters));
    }

    void aDropDownTakesNoMoreCharactersThanTheColumnHolds()
    {
        VerticalGrid& grid = settingsGrid();
        auto* combo = qobject_cast<QComboBox*>(grid.editor(QStringLiteral("SERI")));
        combo->setFocus();
        combo->lineEdit()->selectAll();
        // SERI holds ten characters: the drop-down's line edit stops at 10 of the 25 typed, and
        // Enter writes those 10.
        typeText(combo->lineEdit(), QString(25, u'İ')); // VARCHAR(10)
        QCOMPARE(combo->currentText(), QString(10, u'İ'));
        QTest::keyClick(combo, Qt::Key_Return);
        QCOMPARE(m_company->dm().Tbl_Tanimlar->value(QStringLiteral("SERI")).toString(), QString(10, u'İ'));
    }

    void numbersBeyondTheFieldAreRefusedInWords_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // empty: taken
        // FATURA_NO is an integer with a row minimum of 1, so it takes 1 to 2147483647.
        // IRSALIYE_NO has no minimum and takes the whole signed 32-bit range down to -2147483648.
        // VARSAYILAN_KDV spans -9999999,99 to 9999999,99. Each message gives the row caption and
        // the crossed bound, written with grouping.
        QTest::newRow("counter, largest") << "FATURA_NO"
                                          << "2147483647"
                                          << "";
        QTest::newRow("counter, one") << "FATURA_NO"
                                      << "1"
                                      << "";
        QTest::newRow("counter, series number") << "FATURA_NO"
                                                << "99999999999"
                                                << "Fatura No en çok 2.147.483.647 olabilir.";
        QTest::newRow("counter, zero") << "FATURA_NO"
                                       << "0"
                                       << "Fatura No en az 1 olabilir.";
        QTest::newRow("counter, negative") << "FATURA_NO"
                                           << "-2147483648"
                                           << "Fatura No en az 1 olabilir.";
        QTest::newRow("numeric(9,2), above") << "VARSAYILAN_KDV"
                                             << "10.000.000"
                                             << "KDV en çok 9.999.999,99 olabilir.";
        QTest::newRow("numeric(9,2), below") << "VARSAYILAN_KDV"
                                             << "-10000000"
                                             << "KDV en az -9.999.999,99 olabilir.";
        QTest::newRow("numeric(9,2), largest") << "VARSAYILAN_KDV"
                                               << "9999999,99"
                                               << "";
        QTest::newRow("integer without a lower bound") << "IRSALIYE_NO"
                                                       << "-2147483648"
                                                       << "";
        QTest::newRow("integer without a lower bound, below") << "IRSALIYE_NO"
                                                              << "-2147483649"
                                                              << "İrsaliye No en az -2.147.483.648 olabilir.";
    }
    void numbersBeyondTheFieldAreRefusedInWords()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        m_company->dm().Tbl_Tanimlar->open();
        // The stored value before the attempt, to show a refusal leaves the field untouched.
        const QVariant before = m_company->dm().Tbl_Tanimlar->value(field);
        m_grid = std::make_unique<VerticalGrid>(m_company->dm().Tbl_Tanimlar);
        Row counter(Kind::Text, QStringLiteral("FATURA_NO"), QStringLiteral("Fatura No"));
        // The minimum narrows the column's own range: 0 is refused naming 1, while an overlarge
        // value still names the integer limit.
        counter.minimum = Decimal::fromInt(1);
        m_grid->setRows({ counter, Row(Kind::Text, QStringLiteral("IRSALIYE_NO"), QStringLiteral("İrsaliye No")),
            Row(Kind::Text, QStringLiteral("VARSAYILAN_KDV"), QStringLiteral("KDV")) });
        m_grid->show();
        QSignalSpy invalid(m_grid.get(), &VerticalGrid::invalidInput);
        auto* editor = qobject_cast<QLineEdit*>(m_grid->editor(field));
        editor->setFocus();
        editor->selectAll();
        typeText(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        DataSet* ds = m_company->dm().Tbl_Tanimlar;
        if (message.isEmpty()) {
            QCOMPARE(invalid.count(), 0);
            QString plain;
            // The accepted text is parsed with the same global rules to get the plain decimal
            // expected in the table: 9999999,99 gives 9999999.99.
            QVERIFY(FormatSettings::global().parseDecimal(typed, &plain));
            ds->post();
            // Read back by query and converted by CellValues::toDecimal, which must yield a value.
            const auto written = CellValues::toDecimal(Statement::singleValue(m_company->dm().Database,
                m_company->dm().Transaction, QStringLiteral("SELECT %1 FROM TANIMLAR").arg(field)));
            QVERIFY(written);
            QCOMPARE(*written, *Decimal::fromString(plain));
        } else {
            QCOMPARE(invalid.count(), 1);
            QCOMPARE(invalid.first().at(0).toString(), field);
            QCOMPARE(invalid.first().at(1).toString(), typed);
            QCOMPARE(invalid.first().at(2).toString(), message);
            QCOMPARE(ds->state(), DataSet::State::Browse);
            QCOMPARE(ds->value(field), before);
        }
    }

    void valueListShowsCaptionsAndStoresValues()
    {
        VerticalGrid& grid = settingsGrid();
        DataSet* ds = m_company->dm().Tbl_Tanimlar;
        auto* combo = qobject_cast<QComboBox*>(grid.editor(QStringLiteral("PARA_ONDALIK")));
        QVERIFY(combo);
        // Not editable: typing on the closed box picks an item by its caption, and that choice is
        // written at once.
        QVERIFY(!combo->isEditable());
        QCOMPARE(combo->currentText(), QStringLiteral("2 hane"));
        typeText(combo, QStringLiteral("3")); // a choice by its caption is a finished edit
        QCOMPARE(combo->currentText(), QStringLiteral("3 hane"));
        QCOMPARE(ds->state(), DataSet::State::Edit);
        // The field gets the item's value, 3, not its caption.
        QCOMPARE(ds->value(QStringLiteral("PARA_ONDALIK")).toInt(), 3);
        ds->post();
        QCOMPARE(Statement::singleValue(m_company->dm().Database, m_company->dm().Transaction,
                     QStringLiteral("SELECT PARA_ONDALIK FROM TANIMLAR"))
                     .toInt(),
            3);
        // A stored value the list does not have shows nothing and is left alone.
        ds->setValue(QStringLiteral("PARA_ONDALIK"), 5);
        // No item matches 5, so none is selected; commit() must leave the stored 5 in place
        // instead of writing an empty choice.
        QCOMPARE(combo->currentIndex(), -1);
        QVERIFY(grid.commit());
        QCOMPARE(ds->value(QStringLiteral("PARA_ONDALIK")).toInt(), 5);
    }

    void arrowsInAListMoveToAnotherRowAndKeepTheValue_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focused");
        // In a list, Up and Down, and also PageUp and PageDown for the value list, move focus to
        // the neighbouring row instead of changing the item.
        QTest::newRow("value list, Down") << "PARA_ONDALIK" << int(Qt::Key_Down) << "SERI";
        QTest::newRow("value list, Up") << "PARA_ONDALIK" << int(Qt::Key_Up) << "VARSAYILAN_KDV";
        QTest::newRow("value list, PageDown") << "PARA_ONDALIK" << int(Qt::Key_PageDown) << "SERI";
        QTest::newRow("value list, PageUp") << "PARA_ONDALIK" << int(Qt::Key_PageUp) << "VARSAYILAN_KDV";
        QTest::newRow("drop-down, Down") << "SERI" << int(Qt::Key_Down) << "GENEL_NOT";
        QTest::newRow("drop-down, Up") << "SERI" << int(Qt::Key_Up) << "PARA_ONDALIK";
    }
    void arrowsInAListMoveToAnotherRowAndKeepTheValue()
    {
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(QString, focused);
        VerticalGrid& grid = settingsGrid(); // PARA_ONDALIK 2, SERI "A" in a new company
        DataSet* ds = m_company->dm().Tbl_Tanimlar;
        auto* combo = qobject_cast<QComboBox*>(grid.editor(field));
        QVERIFY(combo);
        combo->setFocus();
        const QString shown = combo->currentText();
        QTest::keyClick(combo, Qt::Key(key));
        QCOMPARE(grid.window()->focusWidget(), grid.editor(focused));
        QCOMPARE(combo->currentText(), shown);
        // Nothing written: both list fields keep the new company's values.
        QCOMPARE(ds->state(), DataSet::State::Browse);
        QCOMPARE(ds->value(QStringLiteral("PARA_ONDALIK")).toInt(), 2);
        QCOMPARE(ds->value(QStringLiteral("SERI")).toString(), QStringLiteral("A"));
    }

    void dropDownTakesSuggestionsAndTypedValues()
    {
        VerticalGrid& grid = settingsGrid();
        DataSet* ds = m_company->dm().Tbl_Tanimlar;
        auto* combo = qobject_cast<QComboBox*>(grid.editor(QStringLiteral("SERI")));
        QVERIFY(combo);
        QVERIFY(combo->isEditable());
        QCOMPARE(combo->currentText(), QStringLiteral("A"));
        // A suggestion is chosen in the list F4 opens.
        showActive(&grid);
        combo->setFocus();
        // F4 opens the popup, which shows asynchronously, so the check retries until it is
        // visible.
        QTest::keyClick(combo, Qt::Key_F4);
        QTRY_VERIFY(combo->view()->isVisible());
        // Opening the list alone writes nothing.
        QCOMPARE(ds->value(QStringLiteral("SERI")).toString(), QStringLiteral("A"));
        QTest::keyClick(combo->view(), Qt::Key_Down);
        // Down then Return in the popup picks the next suggestion, B, and writes it as the popup
        // closes.
        QTest::keyClick(combo->view(), Qt::Key_Return);
        QTRY_VERIFY(!combo->view()->isVisible());
        QCOMPARE(ds->value(QStringLiteral("SERI")).toString(), QStringLiteral("B"));
        combo->lineEdit()->selectAll();
        typeText(combo, QStringLiteral("ÖZEL"));
        // Free text outside the suggestions is taken too; Enter writes it and moves on to the memo
        // row.
        QTest::keyClick(combo, Qt::Key_Return);
        QCOMPARE(ds->value(QStringLiteral("SERI")).toString(), QStringLiteral("ÖZEL"));
        QCOMPARE(grid.window()->focusWidget(), grid.editor(QStringLiteral("GENEL_NOT")));
    }

    void memoKeepsLinesAndWritesOnLeaving()
    {
        VerticalGrid& grid = settingsGrid();
        DataSet* ds = m_company->dm().Tbl_Tanimlar;
        auto* memo = qobject_cast<QPlainTextEdit*>(grid.editor(QStringLiteral("GENEL_NOT")));
        QVERIFY(memo);
        memo->setFocus();
        typeText(memo, QStringLiteral("Birinci satır"));
        QTest::keyClick(memo, Qt::Key_Return); // a new line, not the next row
        typeText(memo, QStringLiteral("İkinci"));
        // Still Browse after two lines: a memo writes only when left.
        QCOMPARE(ds->state(), DataSet::State::Browse);
        QCOMPARE(grid.window()->focusWidget(), memo);
        loseFocus(memo);
        // Leaving writes the whole text, with the typed line break stored as a newline.
        QCOMPARE(ds->value(QStringLiteral("GENEL_NOT")).toString(), QStringLiteral("Birinci satır\nİkinci"));
    }

    void commitWritesEveryEditorAndReportsTheWrongOne()
    {
        VerticalGrid& grid = settingsGrid();
        DataSet* ds = m_company->dm().Tbl_Tanimlar;
        QSignalSpy invalid(&grid, &VerticalGrid::invalidInput);
        qobject_cast<QLineEdit*>(grid.editor(QStringLiteral("FATURA_NO")))->setText(QStringLiteral("77"));
        qobject_cast<QLineEdit*>(grid.editor(QStringLiteral("VARSAYILAN_KDV")))->setText(QStringLiteral("x"));
        // commit() returns false when any editor is refused, and reports only the bad one through
        // invalidInput.
        QVERIFY(!grid.commit());
        QCOMPARE(invalid.count(), 1);
        QCOMPARE(invalid.first().at(0).toString(), QStringLiteral("VARSAYILAN_KDV"));
        // FATURA_NO comes after VARSAYILAN_KDV in row order, yet its 77 is still written, so one
        // refusal does not stop the other rows.
        QCOMPARE(ds->value(QStringLiteral("FATURA_NO")).toInt(), 77);
        QCOMPARE(ds->field(QStringLiteral("VARSAYILAN_KDV")).asDecimal(), Decimal::fromInt(20));
        // reload() throws away what was typed and not written.
        qobject_cast<QLineEdit*>(grid.editor(QStringLiteral("FATURA_NO")))->setText(QStringLiteral("88"));
        // The editors refill from the data set, so the unwritten 88 gives way to the 77 that
        // commit() wrote.
        grid.reload();
        QCOMPARE(editorText(grid.editor(QStringLiteral("FATURA_NO"))), QStringLiteral("77"));
    }
};

QTEST_MAIN(TestVerticalGrid)
#include "test_vertical_grid.moc"

/*
 * Drives the products form (TFrm_Stok_Karti) as a Qt Test suite against a real CompanyFixture
 * database. It checks the form's widgets, the grid bound to the data module's product dataset, and
 * which rows are committed versus which are visible only in the form's own transaction. init
 * applies the main window's number formats and builds a fresh fixture for every test, and cleanup
 * tears things down in a fixed order. Messages the form shows are recorded in the fixture's
 * messages list, and the fixture's answer field decides how each question is answered, so tests
 * check both the text asked and the outcome. Data-driven tests feed their QFETCH columns from
 * matching _data slots.
 */
#include "data/frm_datamodule.h"
#include "data/number_format.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "masterdata/frm_stok_karti.h"
#include "platform/decimal.h"
#include "platform/format_settings.h"
#include "tests/support/company_fixture.h"
#include "ui/data_grid.h"
#include "ui/form_commands.h"
#include "ui/message_service.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using Answer = MessageService::Answer;
using Icon = MessageService::Icon;

// The products form on a real company database: its layout, add, edit, delete, save and
// cancel, the price column that follows the company's decimals, refused numbers, and what
// closing leaves behind for the document forms.
class TestStokKarti : public QObject {
    Q_OBJECT

private:
    // Created in init and destroyed last in cleanup; every helper reaches the database, the data
    // module and the recorded messages through it.
    std::unique_ptr<CompanyFixture> m_company;
    std::unique_ptr<QWidget> m_mainWindow; // where a test needs one; goes after the form
    // Replaced by each openForm call; it is reset before m_mainWindow because a QWidget deletes
    // its children, and destroying the parent first would leave this pointer dangling.
    std::unique_ptr<TFrm_Stok_Karti> m_form;

    // A committed product; the price is given as plain text ("1234.5").
    void addProduct(const QString& name, const QString& price, const QString& vat = QStringLiteral("18"))
    {
        // Every insert takes a new ID from the generator but uses the same code 'K1', so several
        // products can share one code. Price and VAT go through Decimal::fromString for exact
        // decimals, and the result is dereferenced unchecked, so the text must parse.
        m_company->exec(QStringLiteral("INSERT INTO STOK_KARTI (ID, STOK_KODU, STOK_ADI, BIRIM, BIRIM_FIYAT, KDV) "
                                       "VALUES (GEN_ID(GEN_STOK_KARTI_ID, 1), 'K1', :AD, 'KG', :FIYAT, :KDV)"),
            { { QStringLiteral("AD"), name },
                { QStringLiteral("FIYAT"), QVariant::fromValue(*Decimal::fromString(price)) },
                { QStringLiteral("KDV"), QVariant::fromValue(*Decimal::fromString(vat)) } });
        // Committed at once, so the row shows in committed() and is visible to the form's
        // transaction when it opens.
        m_company->commit();
    }

    // What is committed, and what the form's own transaction sees.
    QStringList committed(const QString& sql = productsSql()) const { return m_company->committed(sql); }
    QStringList pending(const QString& sql = productsSql()) const { return m_company->pending(sql); }

    static QString productsSql()
    {
        // Ordered by ID so the comparisons follow insertion order.
        return QStringLiteral("SELECT ID, STOK_KODU, STOK_ADI, BIRIM, BIRIM_FIYAT, KDV FROM STOK_KARTI ORDER BY ID");
    }

    // Builds the form on the fixture's company, destroying any earlier one in m_form, and shows
    // and activates it so focus and key tests reach it; openedFrom decides what closing rereads.
    TFrm_Stok_Karti* openForm(QWidget* parent = nullptr, OpenedFrom openedFrom = OpenedFrom::MainWindow)
    {
        m_form = std::make_unique<TFrm_Stok_Karti>(m_company->company(), parent, openedFrom);
        showActive(m_form.get());
        return m_form.get();
    }

    // The data module's product table, the dataset the form edits; tests move its cursor and read
    // its values directly.
    DataSet* products() const { return m_company->dm().Tbl_Stok_Kart; }
    DataGrid* grid() const { return m_form->grid(); }
    // Null when the current cell has no open editor or that editor is not a QLineEdit, so callers
    // QVERIFY it before use.
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(grid()->currentEditor()); }

    // Types into a cell of the current row and leaves it with Enter.
    void typeInto(const QString& field, const QString& typed)
    {
        // A failed QVERIFY returns from this helper only; the calling test goes on after Qt Test
        // records the failure.
        QVERIFY(grid()->setCurrentField(field));
        QVERIFY(editor());
        // Selecting all first makes the typed text replace the cell's value instead of being added
        // to it.
        editor()->selectAll();
        typeText(editor(), typed);
        // Enter commits the cell's edit and moves to the next field, as the Enter walks in other
        // tests rely on.
        QTest::keyClick(editor(), Qt::Key_Return);
    }

private Q_SLOTS:
    void init()
    {
        // Applied before every fixture so all tests parse and show numbers the same way: the typed
        // '1.234,5' and '12,75' rely on a dot for grouping and a comma for decimals.
        FormatSettings::global().applyMainWindowFormats();
        m_company = std::make_unique<CompanyFixture>();
    }

    void cleanup()
    {
        // The form goes before the window it may be parented to and before the fixture whose
        // datasets it uses. The static import opener is cleared so a lambda capturing this test
        // cannot reach the next one.
        m_form.reset();
        m_mainWindow.reset();
        TFrm_Stok_Karti::setImportOpener(nullptr);
        m_company.reset();
    }

    void opensAsTheProductList()
    {
        addProduct(QStringLiteral("UN"), QStringLiteral("10"));
        addProduct(QStringLiteral("ŞEKER"), QStringLiteral("20"));
        m_mainWindow = std::make_unique<QWidget>();
        // A fixed parent geometry gives the centring check a known reference.
        m_mainWindow->setGeometry(40, 30, 760, 560);
        m_mainWindow->show();
        openForm(m_mainWindow.get());
        // The form must sit centred on its parent within two pixels, measured as the Manhattan
        // distance between frame centres; on failure the message prints the offset.
        const QPoint offCentre = m_form->frameGeometry().center() - m_mainWindow->frameGeometry().center();
        QVERIFY2(offCentre.manhattanLength() <= 2,
            qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Ürün/Hizmet Tanımları - Korvan Velunta"));
        // No close or minimise/maximise buttons, and equal minimum and maximum sizes make the size
        // fixed.
        QVERIFY(!(m_form->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint)));
        QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
        // The grid is bound to the data module's Ds_Stok_Kart source, and the product table holds
        // both committed rows.
        QCOMPARE(grid()->model(), m_company->dm().Ds_Stok_Kart);
        QCOMPARE(products()->recordCount(), 2);

        // Each column is rendered as field:caption with a marker for hidden ones, so order,
        // captions and visibility are checked in one comparison; STOK_KODU appears twice, both
        // times hidden.
        QStringList columns;
        for (int i = 0; i < grid()->columnCount(); ++i)
            columns << QStringLiteral("%1:%2%3").arg(grid()->column(i).field, grid()->column(i).caption,
                grid()->column(i).visible ? QString() : QStringLiteral(" (gizli)"));
        QCOMPARE(columns,
            (QStringList { QStringLiteral("ID: (gizli)"), QStringLiteral("STOK_KODU:Ürün/Hizmet Kodu (gizli)"),
                QStringLiteral("STOK_ADI:Ürün/Hizmet Adı"), QStringLiteral("STOK_KODU:Ürün Kodu (gizli)"),
                QStringLiteral("BIRIM:Birim"), QStringLiteral("BIRIM_FIYAT:Birim Fiyat"),
                QStringLiteral("KDV:Kdv %") }));
        // The price column shares the company's money format object itself, which is what lets a
        // settings change reach an open form in priceFollowsTheCompanyDecimalsLive.
        QCOMPARE(grid()->column(grid()->columnIndex(QStringLiteral("BIRIM_FIYAT"))).numberFormat,
            m_company->dm().para_ondalik_format);
        QCOMPARE(grid()->filterPrompt(), QStringLiteral("Filtreleme ve arama için burayı tıklayın"));
        // A header filter drop-down on the name only.
        QStringList headerFilters;
        for (int i = 0; i < grid()->columnCount(); ++i)
            if (grid()->column(i).headerFilter)
                headerFilters << grid()->column(i).field;
        QCOMPARE(headerFilters, QStringList { QStringLiteral("STOK_ADI") });
        // showHeaderFilter returns null for a column without a header filter and the popup for one
        // with it; the popup is closed so it does not outlive the check.
        QVERIFY(!grid()->showHeaderFilter(QStringLiteral("BIRIM")));
        QWidget* popup = grid()->showHeaderFilter(QStringLiteral("STOK_ADI"));
        QVERIFY(popup);
        popup->close();

        QCOMPARE(m_form->addButton()->text(), QStringLiteral("Ürün/Hizmet Ekle (F7)"));
        QCOMPARE(m_form->deleteButton()->text(), QStringLiteral("Ürün/Hizmet Sil (F8)"));
        QCOMPARE(m_form->saveButton()->text(), QStringLiteral("Kaydet (F2)"));
        QCOMPARE(m_form->cancelButton()->text(), QStringLiteral("İptal (F3)"));
        QCOMPARE(m_form->importButton()->text(), QStringLiteral("Excel'den Aktar"));
        // Add, delete and import on the left; save and cancel on the right, a gap between.
        QVERIFY(m_form->addButton()->geometry().left() < 20);
        QVERIFY(m_form->addButton()->geometry().right() < m_form->deleteButton()->geometry().left());
        QVERIFY(m_form->deleteButton()->geometry().right() < m_form->importButton()->geometry().left());
        QVERIFY(m_form->importButton()->geometry().right() + 20 < m_form->saveButton()->geometry().left());
        QVERIFY(m_form->saveButton()->geometry().right() < m_form->cancelButton()->geometry().left());
        QVERIFY(m_form->cancelButton()->geometry().right() > m_form->width() - 20);
        // Tab order runs add, delete, save, cancel and then import, which differs from the
        // on-screen order.
        QCOMPARE(m_form->addButton()->nextInFocusChain(), m_form->deleteButton());
        QCOMPARE(m_form->deleteButton()->nextInFocusChain(), m_form->saveButton());
        QCOMPARE(m_form->saveButton()->nextInFocusChain(), m_form->cancelButton());
        QCOMPARE(m_form->cancelButton()->nextInFocusChain(), m_form->importButton());
        // No import window to open yet.
        QVERIFY(!m_form->importButton()->isEnabled());
        // The form opens with an editor already active on the current cell.
        QVERIFY(editor());
        // Reset here, while m_mainWindow still exists, so the child is destroyed before its
        // parent.
        m_form.reset();
    }

    void addEditAndSave()
    {
        addProduct(QStringLiteral("UN"), QStringLiteral("10"));
        openForm();
        // The add appends after the one committed row: the cursor lands on recNo 1, editing starts
        // on the name, and the new row is already in the form's transaction.
        m_form->addButton()->click();
        QCOMPARE(products()->recordCount(), 2);
        QCOMPARE(products()->recNo(), 1);
        QCOMPARE(grid()->currentField(), QStringLiteral("STOK_ADI"));
        QCOMPARE(QApplication::focusWidget(), editor());
        QCOMPARE(pending().size(), 2);
        // Name, unit, price and rate in a row, Enter from cell to cell.
        typeText(editor(), QStringLiteral("İNCE BULGUR"));
        QTest::keyClick(editor(), Qt::Key_Return);
        QCOMPARE(grid()->currentField(), QStringLiteral("BIRIM"));
        typeText(editor(), QStringLiteral("ÇUVAL"));
        QTest::keyClick(editor(), Qt::Key_Return);
        // Typed in the local format, so '1.234,5' reaches the database as 1234.5.
        typeText(editor(), QStringLiteral("1.234,5"));
        QTest::keyClick(editor(), Qt::Key_Return);
        typeText(editor(), QStringLiteral("8"));
        QTest::keyClick(editor(), Qt::Key_Return);
        // The first row's price changes too.
        products()->first();
        typeInto(QStringLiteral("BIRIM_FIYAT"), QStringLiteral("12,75"));
        m_form->saveButton()->click();
        // Save commits, asks nothing and closes the form with Accepted.
        QVERIFY(m_form->isFinished());
        QCOMPARE(m_form->result(), int(QDialog::Accepted));
        QVERIFY(m_company->messages.isEmpty());
        const QStringList saved = committed();
        QCOMPARE(saved.size(), 2);
        // '12,75' is stored as 12.75, and the untouched VAT stays 18.
        QCOMPARE(saved[0].section(u'|', 1), QStringLiteral("K1|UN|KG|12.75|18"));
        // A product added here has no code.
        QCOMPARE(saved[1].section(u'|', 1), QStringLiteral("<null>|İNCE BULGUR|ÇUVAL|1234.5|8"));
    }

    void cancelDropsEverythingSinceTheLastCommit()
    {
        addProduct(QStringLiteral("UN"), QStringLiteral("10"));
        addProduct(QStringLiteral("ŞEKER"), QStringLiteral("20"));
        const QStringList before = committed();
        openForm();
        // Three kinds of change precede the cancel: an edit on the first row, a delete of the
        // second, and a new row still being typed. The form's transaction therefore sees two rows:
        // two committed, minus one deleted, plus one added.
        typeInto(QStringLiteral("STOK_ADI"), QStringLiteral("KEPEK"));
        products()->setRecNo(1);
        QVERIFY(m_form->deleteRow());
        m_form->addRow();
        typeText(editor(), QStringLiteral("YENİ"));
        QCOMPARE(pending().size(), 2);
        // With Yes to the discard question, cancel rolls back, so the transaction again sees
        // exactly what was committed before.
        m_company->answer = MessageService::Answer::Yes;
        m_form->cancelButton()->click();
        QCOMPARE(m_company->messages.last().text, FormCommands::discardQuestion());
        QVERIFY(m_form->isFinished());
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
        QCOMPARE(pending(), before);
        QCOMPARE(committed(), before);
    }

    void deleteOnAnEmptyListOnlySaysSo()
    {
        openForm();
        // With no rows, delete shows a single warning and asks no confirm question.
        m_form->deleteButton()->click();
        QCOMPARE(m_company->messages.size(), 1);
        QCOMPARE(m_company->messages[0].text, QStringLiteral("Silinecek kayıt bulunamadı !"));
        QCOMPARE(m_company->messages[0].title, QStringLiteral("Uyarı"));
        QCOMPARE(m_company->messages[0].icon, Icon::Warning);
        QCOMPARE(products()->recordCount(), 0);
    }

    void deleteRemovesTheProductOnly_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("left");
        // Answers are stored as int and cast back with Answer(answer): Yes removes the only
        // product, No keeps it.
        QTest::newRow("Yes") << int(Answer::Yes) << 0;
        QTest::newRow("No") << int(Answer::No) << 1;
    }
    void deleteRemovesTheProductOnly()
    {
        QFETCH(int, answer);
        QFETCH(int, left);
        addProduct(QStringLiteral("UN"), QStringLiteral("10"));
        // A customer's standing list uses it; the product form leaves such rows alone.
        m_company->exec(
            QStringLiteral("INSERT INTO CARI_STOK_FIYAT (ID, CARI_KART_ID, STOK_KART_ID) VALUES (1, 1, 1)"));
        // Committed before the form opens, so the price-list row exists in the database the form
        // reads.
        m_company->commit();
        openForm();
        m_company->answer = Answer(answer);
        m_form->deleteRow();
        QCOMPARE(m_company->messages.size(), 1);
        QCOMPARE(m_company->messages[0].text, QStringLiteral("Bu kaydı silmek istiyor musunuz?"));
        QCOMPARE(m_company->messages[0].title, QStringLiteral("Dikkat"));
        QCOMPARE(m_company->messages[0].icon, Icon::Warning);
        // The delete affects both the dataset and the form's transaction, while the
        // CARI_STOK_FIYAT row stays pending.
        QCOMPARE(products()->recordCount(), left);
        QCOMPARE(pending().size(), left);
        QCOMPARE(pending(QStringLiteral("SELECT ID FROM CARI_STOK_FIYAT")), QStringList { QStringLiteral("1") });
    }

    void priceFollowsTheCompanyDecimalsLive_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // shown is the first row's 1234.5 as the cell draws it, with a trailing blank; typed goes
        // into the second row, and stored is what the dataset then holds.
        QTest::newRow("2") << 2 << QStringLiteral("1.234,50 ") << QStringLiteral("7,25") << QStringLiteral("7.25");
        QTest::newRow("4") << 4 << QStringLiteral("1.234,5000 ") << QStringLiteral("0,1234")
                           << QStringLiteral("0.1234");
        // A price with more decimals than the setting shows them all, never rounded.
        QTest::newRow("0") << 0 << QStringLiteral("1.234,5 ") << QStringLiteral("1.500") << QStringLiteral("1500");
    }
    void priceFollowsTheCompanyDecimalsLive()
    {
        QFETCH(int, decimals);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        addProduct(QStringLiteral("UN"), QStringLiteral("1234.5"));
        addProduct(QStringLiteral("ŞEKER"), QStringLiteral("3"));
        NumberFormatItem* money = m_company->dm().para_ondalik_format;
        // Starts from a different setting, 2 when the test wants 4 and 4 otherwise, so the later
        // applySetting is a real change the open form must follow.
        QVERIFY(money->applySetting(decimals == 4 ? 2 : 4));
        openForm();
        QVERIFY(grid()->setCurrentField(QStringLiteral("BIRIM_FIYAT")));
        // The open form follows a change of the setting at once, in the cell and its editor.
        QVERIFY(money->applySetting(decimals));
        QCOMPARE(grid()->cellText(0, QStringLiteral("BIRIM_FIYAT")), shown);
        // The editor has the same digits (its format keeps no trailing blank without decimals).
        QCOMPARE(editor()->text().trimmed(), shown.trimmed());
        products()->setRecNo(1);
        typeInto(QStringLiteral("BIRIM_FIYAT"), typed);
        QVERIFY(m_company->messages.isEmpty());
        // cellText turns the dataset value into plain text for comparison with stored.
        QCOMPARE(CompanyFixture::cellText(products()->value(QStringLiteral("BIRIM_FIYAT"))), stored);
    }

    void visitedCellsAreSavedAsTheyWere_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("shown");
        // Both prices carry more decimals than the setting allows, and shown is what the price
        // editor must hold.
        QTest::newRow("two decimals") << 2 << QStringLiteral("1.2345") << QStringLiteral("1,2345 ");
        QTest::newRow("no decimals") << 0 << QStringLiteral("0.5") << QStringLiteral("0,5");
    }
    void visitedCellsAreSavedAsTheyWere()
    {
        QFETCH(int, decimals);
        QFETCH(QString, price);
        QFETCH(QString, shown);
        // The VAT is fractional as well, so the rate cell is also checked for being left
        // unrounded.
        addProduct(QStringLiteral("UN"), price, QStringLiteral("8.75"));
        QVERIFY(m_company->dm().para_ondalik_format->applySetting(decimals));
        const QStringList before = committed();
        openForm();
        QVERIFY(grid()->setCurrentField(QStringLiteral("STOK_ADI")));
        // Enter through every cell of the row, then "Kaydet".
        for (int i = 0; i < 3; ++i) {
            if (grid()->currentField() == QLatin1String("BIRIM_FIYAT"))
                QCOMPARE(editor()->text(), shown);
            QTest::keyClick(editor(), Qt::Key_Return);
        }
        QCOMPARE(grid()->currentField(), QStringLiteral("KDV"));
        QVERIFY(m_form->save());
        QVERIFY(m_company->messages.isEmpty());
        // committed() is unchanged, and the stored price keeps its extra digits.
        QCOMPARE(committed(), before);
        QCOMPARE(committed(QStringLiteral("SELECT BIRIM_FIYAT FROM STOK_KARTI")), QStringList { price });
    }

    void aNameLongerThanItsColumnStopsAtItsLength()
    {
        addProduct(QStringLiteral("UN"), QStringLiteral("10"));
        openForm();
        QVERIFY(grid()->setCurrentField(QStringLiteral("STOK_ADI")));
        editor()->selectAll();
        // 150 characters are typed, but the editor keeps only 100, and those 100 are what gets
        // saved.
        typeText(editor(), QString(150, u'Ç'));
        QCOMPARE(editor()->text(), QString(100, u'Ç'));
        QTest::keyClick(editor(), Qt::Key_Return);
        QVERIFY(m_form->save());
        QVERIFY(m_company->messages.isEmpty());
        QCOMPARE(committed(QStringLiteral("SELECT STOK_ADI FROM STOK_KARTI")), QStringList { QString(100, u'Ç') });
    }

    void lettersInANumberAreRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("thenSave");
        QTest::newRow("price, Enter") << QStringLiteral("BIRIM_FIYAT")
                                      << QStringLiteral("\"abc\" Birim Fiyat için geçerli bir sayı değil.") << false;
        QTest::newRow("rate, Enter") << QStringLiteral("KDV")
                                     << QStringLiteral("\"abc\" Kdv % için geçerli bir sayı değil.") << false;
        QTest::newRow("price, Kaydet") << QStringLiteral("BIRIM_FIYAT")
                                       << QStringLiteral("\"abc\" Birim Fiyat için geçerli bir sayı değil.") << true;
        QTest::newRow("rate, Kaydet") << QStringLiteral("KDV")
                                      << QStringLiteral("\"abc\" Kdv % için geçerli bir sayı değil.") << true;
    }
    void lettersInANumberAreRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, message);
        QFETCH(bool, thenSave);
        addProduct(QStringLiteral("UN"), QStringLiteral("10"), QStringLiteral("18"));
        const QStringList before = committed();
        openForm();
        QVERIFY(grid()->setCurrentField(field));
        editor()->selectAll();
        typeText(editor(), QStringLiteral("abc"));
        // Saving and pressing Enter must refuse the bad text the same way: one warning that names
        // the column's caption, with the form left open.
        if (thenSave)
            QVERIFY(!m_form->save());
        else
            QTest::keyClick(editor(), Qt::Key_Return);
        QCOMPARE(m_company->messages.size(), 1);
        QCOMPARE(m_company->messages[0].text, message);
        QCOMPARE(m_company->messages[0].title, QStringLiteral("Uyarı"));
        QCOMPARE(m_company->messages[0].icon, Icon::Warning);
        QVERIFY(m_form->isVisible());
        QVERIFY(!m_form->isFinished());
        // Nothing written: the row is as it was and the cell shows the stored value again.
        QCOMPARE(products()->state(), DataSet::State::Browse);
        QCOMPARE(pending(), before);
        QCOMPARE(grid()->currentField(), field);
        QVERIFY(editor()->text() != QStringLiteral("abc"));
    }

    // The program's keys, as in every list: F7 adds, F8 deletes after its question, F2 saves, F3
    // and Escape cancel after the question of unsaved work (answered Evet here).
    void functionKeysRunTheCommands_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("rows"); // the list's rows afterwards
        QTest::addColumn<int>("result"); // -1: the form is still open
        QTest::addColumn<QStringList>("asked");
        // After F2 the added row is committed too, making two; F7 adds a second new row for three;
        // F8 asks first and then deletes the added row, leaving one.
        QTest::newRow("F2") << int(Qt::Key_F2) << 0 << int(QDialog::Accepted) << QStringList {};
        QTest::newRow("F3") << int(Qt::Key_F3) << 0 << int(QDialog::Rejected)
                            << QStringList { FormCommands::discardQuestion() };
        QTest::newRow("F7") << int(Qt::Key_F7) << 3 << -1 << QStringList {};
        QTest::newRow("F8") << int(Qt::Key_F8) << 1 << -1
                            << QStringList { QStringLiteral("Bu kaydı silmek istiyor musunuz?") };
        QTest::newRow("Esc") << int(Qt::Key_Escape) << 0 << int(QDialog::Rejected)
                             << QStringList { FormCommands::discardQuestion() };
    }
    void functionKeysRunTheCommands()
    {
        QFETCH(int, key);
        QFETCH(int, rows);
        QFETCH(int, result);
        QFETCH(QStringList, asked);
        addProduct(QStringLiteral("UN"), QStringLiteral("10"));
        openForm();
        m_form->addRow();
        m_company->answer = MessageService::Answer::Yes;
        // The key goes to the active cell editor, so the form handles these keys even while a cell
        // is being edited.
        QTest::keyClick(editor(), Qt::Key(key));
        QStringList seen;
        for (const MessageService::Message& m : m_company->messages)
            seen << m.text;
        QCOMPARE(seen, asked);
        // A non-negative result means the form must have closed with exactly that result.
        QCOMPARE(m_form->isFinished(), result >= 0);
        if (result >= 0) {
            QCOMPARE(m_form->result(), result);
            // After cancel only the original product is committed; after save the added row is
            // committed too.
            QCOMPARE(committed().size(), result == int(QDialog::Accepted) ? 2 : 1);
        } else {
            QCOMPARE(products()->recordCount(), rows);
            QCOMPARE(pending().size(), rows);
            // While the form stays open, nothing new is committed.
            QCOMPARE(committed().size(), 1);
        }
    }

    void closingRereadsTheDocumentListOnlyForADocumentForm_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("save");
        QTest::addColumn<int>("seen");
        // flag 2 opens the form from a document form and 0 from the main window. Of these cases,
        // only a save from a document form makes the open list reread and show the new product;
        // the others leave it at the one product it read first.
        QTest::newRow("document form, Kaydet") << 2 << true << 2;
        QTest::newRow("document form, İptal") << 2 << false << 1;
        QTest::newRow("main window, Kaydet") << 0 << true << 1;
    }
    void closingRereadsTheDocumentListOnlyForADocumentForm()
    {
        QFETCH(int, flag);
        QFETCH(bool, save);
        QFETCH(int, seen);
        addProduct(QStringLiteral("UN"), QStringLiteral("10"));
        DataSet* list = m_company->dm().Tbl_Stok_Liste;
        // Opened before the form while one product is committed, so its count afterwards shows
        // whether closing reread it.
        list->open();
        openForm(nullptr, flag == 2 ? OpenedFrom::DocumentForm : OpenedFrom::MainWindow);
        m_form->addRow();
        typeText(editor(), QStringLiteral("YENİ ÜRÜN"));
        QVERIFY(save ? m_form->save() : m_form->cancel());
        QCOMPARE(list->recordCount(), seen);
        // Closing either way also closes the product table.
        QVERIFY(!products()->isActive());
    }

    void closingLeavesTheProductsUnfiltered()
    {
        addProduct(QStringLiteral("UN"), QStringLiteral("10"));
        addProduct(QStringLiteral("ŞEKER"), QStringLiteral("20"));
        openForm();
        // Typing in the name's filter row cuts the list to the one match; 'şe' finds ŞEKER, so the
        // filter ignores case.
        grid()->filterEditor(QStringLiteral("STOK_ADI"))->setText(QStringLiteral("şe"));
        QCOMPARE(products()->recordCount(), 1);
        QVERIFY(m_form->save());
        // Reopening after save shows both rows, so no filter is left on the shared dataset.
        QVERIFY(!products()->isFiltered());
        products()->open();
        QCOMPARE(products()->recordCount(), 2);
    }

    void importedProductsArePendingLikeAnyOtherChange_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("Kaydet") << true;
        QTest::newRow("İptal") << false;
    }
    void importedProductsArePendingLikeAnyOtherChange()
    {
        QFETCH(bool, save);
        QWidget* openedOver = nullptr;
        // The opener is called with the company and the form as parent; this one records the
        // parent and posts one product straight into the data module's table.
        TFrm_Stok_Karti::setImportOpener([this, &openedOver](Company&, QWidget* parent) {
            openedOver = parent;
            DataSet* products = m_company->dm().Tbl_Stok_Kart;
            products->append();
            products->setValue(QStringLiteral("STOK_KODU"), QStringLiteral("X1"));
            products->setValue(QStringLiteral("STOK_ADI"), QStringLiteral("AKTARILAN"));
            products->post();
        });
        openForm();
        // Setting an opener before the form is built enables the button.
        QVERIFY(m_form->importButton()->isEnabled());
        m_form->importButton()->click();
        QCOMPARE(openedOver, m_form.get());
        QCOMPARE(grid()->cellText(0, QStringLiteral("STOK_ADI")), QStringLiteral("AKTARILAN"));
        // Posted rows stay in the form's transaction: nothing is committed until save, and cancel
        // drops them.
        QVERIFY(committed().isEmpty());
        QVERIFY(save ? m_form->save() : m_form->cancel());
        QCOMPARE(committed(QStringLiteral("SELECT STOK_KODU FROM STOK_KARTI")),
            save ? QStringList { QStringLiteral("X1") } : QStringList {});
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot as a test, with
// init and cleanup around each one; the moc include that follows is needed because the Q_OBJECT
// class lives in this file.
QTEST_MAIN(TestStokKarti)
#include "test_stok_karti.moc"

/*
 * Drives the customers form (TFrm_Cari_Kart) against a fresh company database for each test. It
 * checks the layout, the add, delete, save and cancel commands with their buttons and function
 * keys, and the customers' price lists going and coming back with them. It also covers tax-number
 * warnings, Caps Lock handling and what closing leaves on the shared data sets. init builds a new
 * CompanyFixture after applying the main window formats, and cleanup destroys the form before the
 * fixture, so the form never outlives the database it reads. Assertions set pending() reads,
 * through the form's own transaction, against committed() reads, as another connection sees them,
 * while the fixture records each message shown and returns a preset answer.
 */
#include "data/frm_datamodule.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "masterdata/frm_cari_kart.h"
#include "platform/format_settings.h"
#include "platform/tax_number.h"
#include "tests/support/company_fixture.h"
#include "tests/support/recording_keyboard.h"
#include "ui/as_typed_field.h"
#include "ui/data_grid.h"
#include "ui/form_commands.h"
#include "ui/message_service.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

using Answer = MessageService::Answer;
using Icon = MessageService::Icon;
using Buttons = MessageService::Buttons;

// The customers form on a real company database: its layout, its four commands and their
// keys, the customers' standing lists going and coming back with them, and what closing
// leaves behind for the document forms.
class TestCariKart : public QObject {
    Q_OBJECT

private:
    // Recreated by init for every test; it owns the database and data module the form binds to,
    // records each message shown, and holds the answer given to the next question.
    std::unique_ptr<CompanyFixture> m_company;
    // Reset before the fixture in cleanup, and reset in the middle of a test where destroying the
    // form is itself what is checked.
    std::unique_ptr<TFrm_Cari_Kart> m_form;

    // Committed customers, each with its standing list, as another program would see them.
    int addCustomer(const QString& name, int listRows)
    {
        // The generator is stepped once for this row, so a step-0 read right after yields this
        // row's ID.
        m_company->exec(QStringLiteral("INSERT INTO CARI_KART (ID, UNVANI) VALUES (GEN_ID(GEN_CARI_KART_ID, 1), :AD)"),
            { { QStringLiteral("AD"), name } });
        // GEN_ID with step 0 returns the generator's current value without advancing it, read
        // through the data module's transaction before the commit below.
        const int id = Statement::singleValue(m_company->dm().Database, m_company->dm().Transaction,
            QStringLiteral("SELECT GEN_ID(GEN_CARI_KART_ID, 0) FROM RDB$DATABASE"))
                           .toInt();
        // List rows point at stock IDs 1, 2, …, each with quantity 1 and price 2; listRows 2 gives
        // two CARI_STOK_FIYAT rows, and 0 gives none.
        for (int i = 0; i < listRows; ++i)
            m_company->exec(
                QStringLiteral("INSERT INTO CARI_STOK_FIYAT (ID, CARI_KART_ID, STOK_KART_ID, MIKTAR, FIYAT) "
                               "VALUES (GEN_ID(GEN_CARI_STOK_FIYAT_ID, 1), :C, :S, 1, 2)"),
                { { QStringLiteral("C"), id }, { QStringLiteral("S"), i + 1 } });
        // Committing makes the seed the known starting state for the form's transaction and for
        // committed() reads alike.
        m_company->commit();
        return id;
    }

    // Ordered by ID so that pending and committed snapshots compare row by row.
    static QString customersSql() { return QStringLiteral("SELECT * FROM CARI_KART ORDER BY ID"); }
    static QString listsSql() { return QStringLiteral("SELECT * FROM CARI_STOK_FIYAT ORDER BY ID"); }

    // Replacing m_form destroys any earlier form first; DocumentForm switches on the picking and
    // rereading checked further down, and the default opens it as from the main window.
    TFrm_Cari_Kart* openForm(OpenedFrom openedFrom = OpenedFrom::MainWindow)
    {
        // The form gets the fixture's company and no parent widget, and is shown and made active
        // before any focus or key assertion.
        m_form = std::make_unique<TFrm_Cari_Kart>(m_company->company(), nullptr, openedFrom);
        showActive(m_form.get());
        return m_form.get();
    }

    // The data module's customer table, the same data set the grid shows through Ds_Cari_Kart; its
    // open and filtered state outlast the form.
    DataSet* customers() const { return m_company->dm().Tbl_Cari_Kart; }
    DataGrid* grid() const { return m_form->grid(); }

    // Null when no cell editor is open or it is not a line edit, which every QVERIFY(editor())
    // relies on.
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(grid()->currentEditor()); }

    // Reads the name column through the grid's model rather than the data set, so filtering and
    // order are as displayed.
    QStringList names() const
    {
        QStringList out;
        for (int r = 0; r < grid()->view()->model()->rowCount(); ++r)
            out << grid()->cellText(r, QStringLiteral("UNVANI"));
        return out;
    }

private Q_SLOTS:
    void init()
    {
        FormatSettings::global().applyMainWindowFormats();
        m_company = std::make_unique<CompanyFixture>();
    }

    void cleanup()
    {
        m_form.reset();
        m_company.reset();
    }

    // Seeds IDs out of order with explicit values and expects 10, 20, 30, then checks the title,
    // the frame's buttons, columns and captions, the filter row, the button layout and where focus
    // starts.
    void opensAsTheCustomerList()
    {
        // Rows come sorted by ID whatever order the database gives them in.
        for (int id : { 30, 10, 20 })
            m_company->exec(QStringLiteral("INSERT INTO CARI_KART (ID, UNVANI) VALUES (:ID, :AD)"),
                { { QStringLiteral("ID"), id }, { QStringLiteral("AD"), QStringLiteral("MÜŞTERİ %1").arg(id) } });
        // Explicit IDs bypass the generator; committing before opening lets the form's query read
        // them.
        m_company->commit();

        openForm();
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Müşteri Tanımları - Korvan Velunta"));
        const Qt::WindowFlags flags = m_form->windowFlags();
        QVERIFY(flags & Qt::CustomizeWindowHint);
        // The form is left only through its own commands, so the frame must have no close,
        // minimise, maximise or system menu buttons.
        QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint)));

        QVERIFY(customers()->isActive());
        // The grid is bound to the shared data module's data source, not to a copy of it.
        QCOMPARE(grid()->model(), m_company->dm().Ds_Cari_Kart);
        QCOMPARE(names(),
            (QStringList { QStringLiteral("MÜŞTERİ 10"), QStringLiteral("MÜŞTERİ 20"), QStringLiteral("MÜŞTERİ 30") }));

        // Only the key may be hidden: each invisible column must be ID, and visible ones are
        // collected in display order with their header captions.
        QStringList fields, captions;
        for (int i = 0; i < grid()->columnCount(); ++i) {
            if (!grid()->column(i).visible) {
                QCOMPARE(grid()->column(i).field, QStringLiteral("ID"));
                continue;
            }
            fields << grid()->column(i).field;
            captions << grid()->view()->model()->headerData(i, Qt::Horizontal).toString();
        }
        QCOMPARE(fields,
            (QStringList { QStringLiteral("UNVANI"), QStringLiteral("ADRES_1"), QStringLiteral("ADRES_2"),
                QStringLiteral("VERGI_DAIRESI"), QStringLiteral("VERGI_NO"), QStringLiteral("OZEL_KOD"),
                QStringLiteral("IL"), QStringLiteral("ILCE"), QStringLiteral("POSTA_KODU"), QStringLiteral("ULKE"),
                QStringLiteral("TELEFON"), QStringLiteral("EMAIL"), QStringLiteral("EFATURA_MUKELLEFI"),
                QStringLiteral("POSTA_KUTUSU_ETIKETI") }));
        QCOMPARE(captions,
            (QStringList { QStringLiteral("Müşteri Adı/Ünvanı"), QStringLiteral("Adres"),
                QStringLiteral("Adres Devamı"), QStringLiteral("Vergi Dairesi"), QStringLiteral("Vergi No"),
                QStringLiteral("Servis"), QStringLiteral("İl"), QStringLiteral("İlçe"), QStringLiteral("Posta Kodu"),
                QStringLiteral("Ülke"), QStringLiteral("Telefon"), QStringLiteral("E-posta"),
                QStringLiteral("e-Fatura Mükellefi"), QStringLiteral("Posta Kutusu Etiketi") }));
        // A filter row with its prompt is shown, and the grouping box is not.
        QVERIFY(grid()->isFilterRowVisible());
        QCOMPARE(grid()->filterPrompt(), QStringLiteral("Filtreleme ve arama için burayı tıklayın"));
        QVERIFY(!grid()->isGroupBoxVisible());

        // Each button shows the key that runs it.
        QCOMPARE(m_form->addButton()->text(), QStringLiteral("Müşteri Ekle (F7)"));
        QCOMPARE(m_form->deleteButton()->text(), QStringLiteral("Müşteri Sil (F8)"));
        QCOMPARE(m_form->saveButton()->text(), QStringLiteral("Kaydet (F2)"));
        QCOMPARE(m_form->cancelButton()->text(), QStringLiteral("İptal (F3)"));
        // Add and delete on the left, save and cancel on the right.
        QVERIFY(m_form->addButton()->geometry().left() < 20);
        // The checks run left to right; the +20 demands a gap between the delete and save groups,
        // and the last check keeps cancel within 20 pixels of the right edge.
        QVERIFY(m_form->addButton()->geometry().right() < m_form->deleteButton()->geometry().left());
        QVERIFY(m_form->deleteButton()->geometry().right() + 20 < m_form->saveButton()->geometry().left());
        QVERIFY(m_form->saveButton()->geometry().right() < m_form->cancelButton()->geometry().left());
        QVERIFY(m_form->cancelButton()->geometry().right() > m_form->width() - 20);
        // Tab order follows the visual order of the four buttons.
        QCOMPARE(m_form->addButton()->nextInFocusChain(), m_form->deleteButton());
        QCOMPARE(m_form->deleteButton()->nextInFocusChain(), m_form->saveButton());
        QCOMPARE(m_form->saveButton()->nextInFocusChain(), m_form->cancelButton());

        // The grid has the keyboard, in a cell being edited.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        // Focus may be on the view itself or on an editor inside it.
        QVERIFY(focus == grid()->view() || grid()->view()->isAncestorOf(focus));
        QVERIFY(editor());
    }

    // Destroying the form without any command must still close and unfilter the shared customer
    // table, here for a form opened from a document form.
    void goingAwayWithoutACommandLeavesTheListClosedAndUnfiltered()
    {
        addCustomer(QStringLiteral("AHMET"), 0);
        openForm(OpenedFrom::DocumentForm);
        // Typing in the name's filter cell filters the data set itself, as isFiltered shows.
        grid()->filterEditor(QStringLiteral("UNVANI"))->setText(QStringLiteral("X"));
        QVERIFY(customers()->isFiltered());
        m_form.reset();
        QVERIFY(!customers()->isActive());
        QVERIFY(!customers()->isFiltered());
    }

    // With no customers, delete shows one OK warning, returns false without asking anything, and
    // the form stays open.
    void deleteOnAnEmptyListOnlySaysSo()
    {
        openForm();
        QVERIFY(!m_form->deleteRow());
        QCOMPARE(m_company->messages.size(), 1);
        QCOMPARE(m_company->messages[0].text, QStringLiteral("Silinecek kayıt bulunamadı !"));
        QCOMPARE(m_company->messages[0].title, QStringLiteral("Uyarı"));
        QCOMPARE(m_company->messages[0].icon, Icon::Warning);
        QCOMPARE(m_company->messages[0].buttons, Buttons::Ok);
        QCOMPARE(customers()->recordCount(), 0);
        QVERIFY(m_form->isVisible());
    }

    // Answering No to the confirmation makes deleteRow return false, and neither the customer nor
    // its two list rows goes, even in the form's own transaction.
    void deleteAnsweredNoKeepsCustomerAndList()
    {
        addCustomer(QStringLiteral("AHMET"), 2);
        openForm();
        // The fixture gives this answer to the next question the form asks.
        m_company->answer = Answer::No;
        QVERIFY(!m_form->deleteRow());
        QCOMPARE(m_company->messages.size(), 1);
        QCOMPARE(m_company->messages[0].text, QStringLiteral("Bu kaydı silmek istiyor musunuz?"));
        QCOMPARE(m_company->messages[0].title, QStringLiteral("Dikkat"));
        QCOMPARE(m_company->messages[0].icon, Icon::Warning);
        QCOMPARE(m_company->messages[0].buttons, Buttons::YesNo);
        QCOMPARE(names(), QStringList { QStringLiteral("AHMET") });
        // pending reads through the form's transaction, so an uncommitted removal would show here.
        QCOMPARE(m_company->pending(customersSql()).size(), 1);
        QCOMPARE(m_company->pending(listsSql()).size(), 2);
    }

    // Each row gives the names to seed, the zero-based row to delete and the names expected to
    // remain; the middle case checks that both neighbours survive.
    void deleteAnsweredYesRemovesCustomerAndItsList_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("the only customer") << QStringList { QStringLiteral("AHMET") } << 0 << QStringList {};
        QTest::newRow("between two others") << QStringList { QStringLiteral("AHMET"), QStringLiteral("İSMAİL"),
            QStringLiteral("ÇAĞLA") } << 1 << QStringList { QStringLiteral("AHMET"), QStringLiteral("ÇAĞLA") };
    }
    // Each customer gets two list rows; the button's confirmation takes the fixture's default
    // answer, and the current customer and its list go in the form's transaction only.
    void deleteAnsweredYesRemovesCustomerAndItsList()
    {
        QFETCH(QStringList, names);
        QFETCH(int, row);
        QFETCH(QStringList, left);
        QList<int> ids;
        for (const QString& name : names)
            ids << addCustomer(name, 2);
        openForm();
        // Zero-based, so row 1 of three is the middle customer.
        customers()->setRecNo(row);
        m_form->deleteButton()->click();
        QCOMPARE(m_company->messages.size(), 1);
        QCOMPARE(this->names(), left);
        QCOMPARE(m_company->pending(QStringLiteral("SELECT UNVANI FROM CARI_KART ORDER BY ID")), left);
        QStringList listOwners;
        // Each surviving customer's ID appears twice, once per list row, in ID order; with IDs 1,
        // 2, 3 and row 1 deleted, the list is 1, 1, 3, 3.
        for (int i = 0; i < ids.size(); ++i)
            if (i != row)
                listOwners << QString::number(ids[i]) << QString::number(ids[i]);
        QCOMPARE(
            m_company->pending(QStringLiteral("SELECT CARI_KART_ID FROM CARI_STOK_FIYAT ORDER BY ID")), listOwners);
        // Nothing is final before "Kaydet".
        QCOMPARE(m_company->committed(customersSql()).size(), names.size());
        // Two list rows per seeded customer, so three customers still show six committed rows.
        QCOMPARE(m_company->committed(listsSql()).size(), names.size() * 2);
    }

    // Two adds and a save must commit two rows whose checked columns are all null, with generator
    // IDs above the existing customer's.
    void addTwiceAndSaveKeepsTwoEmptyCustomers()
    {
        const int existing = addCustomer(QStringLiteral("AHMET"), 0);
        openForm();
        for (int i = 1; i <= 2; ++i) {
            m_form->addButton()->click();
            // The count includes the seeded customer: 2 after the first add, 3 after the second.
            QCOMPARE(customers()->recordCount(), 1 + i);
            // The new row is the last one, written already, the cursor in its name.
            QCOMPARE(customers()->recNo(), i);
            QCOMPARE(grid()->view()->currentIndex().row(), i);
            // Browse, not Insert: the add has already posted the row, which is why pending sees it
            // at once.
            QCOMPARE(customers()->state(), DataSet::State::Browse);
            QCOMPARE(grid()->currentField(), QStringLiteral("UNVANI"));
            QVERIFY(editor());
            QCOMPARE(QApplication::focusWidget(), editor());
            QCOMPARE(m_company->pending(customersSql()).size(), 1 + i);
        }
        // Before save, no other transaction sees the added rows.
        const QStringList before = m_company->committed(customersSql());
        QCOMPARE(before.size(), 1);

        m_form->saveButton()->click();
        // Save closes the form as an accepted dialog and shows no message.
        QVERIFY(!m_form->isVisible());
        QVERIFY(m_form->isFinished());
        QCOMPARE(m_form->result(), int(QDialog::Accepted));
        QVERIFY(m_company->messages.isEmpty());
        const QStringList after = m_company->committed(QStringLiteral("SELECT ID FROM CARI_KART ORDER BY ID"));
        QCOMPARE(after.size(), 3);
        QCOMPARE(after.first().toInt(), existing);
        // New rows take generator IDs, so they rise past the existing one in the order they were
        // added.
        QVERIFY(after[1].toInt() > existing && after[2].toInt() > after[1].toInt());
        // Every column but the key empty, CARI_KODU too.
        QCOMPARE(m_company->committed(
                     QStringLiteral("SELECT COUNT(*) FROM CARI_KART WHERE CARI_KODU IS NULL AND UNVANI IS NULL "
                                    "AND OZEL_KOD IS NULL AND ADRES_1 IS NULL AND ADRES_2 IS NULL "
                                    "AND VERGI_DAIRESI IS NULL AND VERGI_NO IS NULL")),
            QStringList { QStringLiteral("2") });
    }

    // Saving by the button, or by F2 while the editor still holds the typed text, must write that
    // text either way.
    void typedTextIsWrittenBySave_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("button") << false;
        QTest::newRow("F2 with the cell still open") << true;
    }
    void typedTextIsWrittenBySave()
    {
        QFETCH(bool, byKey);
        openForm();
        m_form->addRow();
        typeText(editor(), QStringLiteral("ŞİRİN GIDA"));
        // F2 is sent to the open editor, so saving has to carry the cell's text that has not yet
        // been posted.
        if (byKey)
            QTest::keyClick(editor(), Qt::Key_F2);
        else
            m_form->saveButton()->click();
        QVERIFY(m_form->isFinished());
        QCOMPARE(m_company->committed(QStringLiteral("SELECT UNVANI FROM CARI_KART")),
            QStringList { QStringLiteral("ŞİRİN GIDA") });
    }

    // The address and contact columns are typed like the others; a new customer is in Turkey
    // unless told otherwise.
    void addressAndContactDetailsAreWrittenBySave()
    {
        openForm();
        m_form->addRow();
        typeText(editor(), QStringLiteral("ŞİRİN GIDA"));
        // Each pair is a field and the text to type into it; ULKE is never typed, so the committed
        // Türkiye comes from the new row's default.
        const QList<QPair<QString, QString>> typed { { QStringLiteral("IL"), QStringLiteral("İZMİR") },
            { QStringLiteral("ILCE"), QStringLiteral("Karşıyaka") }, { QStringLiteral("POSTA_KODU"), "35600" },
            { QStringLiteral("TELEFON"), QStringLiteral("0232 111 22 33") },
            { QStringLiteral("EMAIL"), QStringLiteral("siparis@sirin.com.tr") } };
        // setCurrentField must succeed and open an editor for each column before typing.
        for (const auto& [field, text] : typed) {
            QVERIFY(grid()->setCurrentField(field));
            QVERIFY(editor());
            typeText(editor(), text);
        }
        m_form->saveButton()->click();
        QVERIFY(m_form->isFinished());
        QVERIFY(m_company->messages.isEmpty());
        // committed() joins a row's columns with '|', one string per row.
        QCOMPARE(m_company->committed(
                     QStringLiteral("SELECT UNVANI, IL, ILCE, POSTA_KODU, ULKE, TELEFON, EMAIL FROM CARI_KART")),
            QStringList {
                QStringLiteral("ŞİRİN GIDA|İZMİR|Karşıyaka|35600|Türkiye|0232 111 22 33|siparis@sirin.com.tr") });
    }

    // The two mail columns install the as-typed editor; the name and city columns do not.
    void addressesAndAliasesAreTypedWithCapsLockOff_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("asTyped");
        QTest::newRow("e-mail") << "EMAIL" << true;
        QTest::newRow("mailbox alias") << "POSTA_KUTUSU_ETIKETI" << true;
        QTest::newRow("name") << "UNVANI" << false;
        QTest::newRow("city") << "IL" << false;
    }
    void addressesAndAliasesAreTypedWithCapsLockOff()
    {
        QFETCH(QString, field);
        QFETCH(bool, asTyped);
        addCustomer(QStringLiteral("AHMET"), 0);
        openForm();
        // Moving onto the column opens its editor, which is then checked for the as-typed
        // behaviour.
        QVERIFY(grid()->setCurrentField(field));
        QVERIFY(editor());
        QCOMPARE(AsTypedField::isInstalled(editor()), asTyped);
    }

    // A tax number that fails its check is a warning, not a refusal: the number is kept as
    // typed. The warning stands beside the buttons, so nothing takes the keystrokes typed on
    // into the next cell. The wording of each warning is the tax-number check's own (tested
    // there); here, which numbers warn, where the next keys go and what is stored.
    void aTaxNumberIsCheckedWithAWarningBesideTheList_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("leaveBy"); // the key that leaves the cell
        QTest::addColumn<QString>("typedOn"); // into the next cell ("Servis")
        QTest::addColumn<bool>("warned");
        // The rows cover a passing and a failing number of each length, left by Tab or by Return,
        // plus one of neither length; the last row's text starts with a space, so Space must reach
        // the next cell too.
        QTest::newRow("good vkn, Tab") << "4540536920" << int(Qt::Key_Tab) << "MERKEZ" << false;
        QTest::newRow("good tckn, Enter") << "10000000146" << int(Qt::Key_Return) << "ŞUBE" << false;
        QTest::newRow("bad vkn, Tab") << "4540536921" << int(Qt::Key_Tab) << "MERKEZ" << true;
        QTest::newRow("bad tckn, Enter") << "10000000147" << int(Qt::Key_Return) << "İKİ" << true;
        QTest::newRow("neither, Tab, Space first") << "123" << int(Qt::Key_Tab) << " A B" << true;
    }
    // Leaves VERGI_NO by the row's key and types on into OZEL_KOD; a warning may appear only in
    // the label, never as a message, and the number is stored unchanged.
    void aTaxNumberIsCheckedWithAWarningBesideTheList()
    {
        QFETCH(QString, number);
        QFETCH(int, leaveBy);
        QFETCH(QString, typedOn);
        QFETCH(bool, warned);
        addCustomer(QStringLiteral("AHMET"), 0);
        openForm();
        // Hidden before any number is entered.
        QVERIFY(!m_form->warningLabel()->isVisible());
        QVERIFY(grid()->setCurrentField(QStringLiteral("VERGI_NO")));
        QVERIFY(editor());
        typeText(editor(), number);
        QTest::keyClick(editor(), Qt::Key(leaveBy));
        // No box: the keys typed on land in the next cell.
        QCOMPARE(grid()->currentField(), QStringLiteral("OZEL_KOD"));
        QVERIFY(editor());
        QCOMPARE(QApplication::focusWidget(), editor());
        typeText(editor(), typedOn);
        QVERIFY(m_company->messages.isEmpty());
        // The label is found by its object name, lblUyari.
        QCOMPARE(m_form->warningLabel()->objectName(), QStringLiteral("lblUyari"));
        QCOMPARE(m_form->warningLabel()->isVisible(), warned);
        // The label's text must be exactly the tax-number check's wording for this number, and
        // empty when no warning applies.
        QCOMPARE(m_form->warningLabel()->text(), warned ? TaxNumber::warning(number) : QString());
        m_form->saveButton()->click();
        QVERIFY(m_form->isFinished());
        QVERIFY(m_company->messages.isEmpty());
        // One committed row: the number as typed and the text typed on, joined by '|'.
        QCOMPARE(m_company->committed(QStringLiteral("SELECT VERGI_NO, OZEL_KOD FROM CARI_KART")),
            QStringList { number + u'|' + typedOn });
    }

    // The warning goes as soon as the number is put right.
    void aCorrectedTaxNumberTakesTheWarningAway()
    {
        // A failing number shows the warning on Tab; going back and replacing the whole text with
        // a passing number hides it again.
        addCustomer(QStringLiteral("AHMET"), 0);
        openForm();
        QVERIFY(grid()->setCurrentField(QStringLiteral("VERGI_NO")));
        typeText(editor(), QStringLiteral("4540536921"));
        QTest::keyClick(editor(), Qt::Key_Tab);
        QVERIFY(m_form->warningLabel()->isVisible());
        QVERIFY(grid()->setCurrentField(QStringLiteral("VERGI_NO")));
        // Without selecting first, the typing would be appended to the failing number.
        editor()->selectAll();
        typeText(editor(), QStringLiteral("4540536920"));
        QTest::keyClick(editor(), Qt::Key_Tab);
        QVERIFY(!m_form->warningLabel()->isVisible());
        QVERIFY(m_company->messages.isEmpty());
    }

    // Typing 150 characters into the name stops at 100 in the editor, and save stores those 100
    // with no message.
    void aNameStopsAtTheLengthOfItsColumn()
    {
        openForm();
        m_form->addRow();
        const QString name = QString(150, u'Ş'); // UNVANI holds 100
        typeText(editor(), name);
        QCOMPARE(editor()->text(), name.left(100));
        m_form->saveButton()->click();
        QVERIFY(m_company->messages.isEmpty());
        QVERIFY(m_form->isFinished());
        QCOMPARE(m_company->committed(QStringLiteral("SELECT UNVANI FROM CARI_KART")), QStringList { name.left(100) });
    }

    // Seeds three customers with 2, 3 and 1 list rows and takes snapshots of both tables, then
    // edits, deletes and adds before cancelling.
    void cancelBringsBackTheLastCommittedState()
    {
        addCustomer(QStringLiteral("AHMET"), 2);
        addCustomer(QStringLiteral("BEKİR"), 3);
        addCustomer(QStringLiteral("CEMAL"), 1);
        const QStringList customersBefore = m_company->committed(customersSql());
        const QStringList listsBefore = m_company->committed(listsSql());
        openForm();

        // Edit AHMET, delete BEKİR with its list, add one and type into it.
        QVERIFY(grid()->setCurrentField(QStringLiteral("VERGI_NO")));
        typeText(editor(), QStringLiteral("123"));
        QTest::keyClick(editor(), Qt::Key_Return);
        // Zero-based, so this is the second customer; its three list rows go with it, leaving 2 +
        // 1 = 3 pending.
        customers()->setRecNo(1);
        QVERIFY(m_form->deleteRow());
        m_form->addRow();
        typeText(editor(), QStringLiteral("YENİ"));
        QTest::keyClick(editor(), Qt::Key_Return);
        QCOMPARE(names(), (QStringList { QStringLiteral("AHMET"), QStringLiteral("CEMAL"), QStringLiteral("YENİ") }));
        QCOMPARE(m_company->pending(listsSql()).size(), 3);

        // Yes answers the cancel's question; the earlier delete went through on the fixture's
        // default answer.
        m_company->answer = Answer::Yes;
        m_form->cancelButton()->click();
        QCOMPARE(m_company->messages.size(), 2); // the delete's question, then the cancel's
        QCOMPARE(m_company->messages[1].text, FormCommands::discardQuestion());
        QVERIFY(!m_form->isVisible());
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
        // Cancel closes the customer table as well as bringing the rows back.
        QVERIFY(!customers()->isActive());
        // Back as committed, for the form's transaction as for anyone else.
        QCOMPARE(m_company->pending(customersSql()), customersBefore);
        QCOMPARE(m_company->pending(listsSql()), listsBefore);
        QCOMPARE(m_company->committed(customersSql()), customersBefore);
        QCOMPARE(m_company->committed(listsSql()), listsBefore);
    }

    // The first customer, current on opening, is deleted and saved; only the second customer and
    // its list remain committed.
    void saveAfterDeleteRemovesCustomerAndListForGood()
    {
        const int ahmet = addCustomer(QStringLiteral("AHMET"), 2);
        const int bekir = addCustomer(QStringLiteral("BEKİR"), 1);
        openForm();
        QVERIFY(m_form->deleteRow());
        QVERIFY(m_form->save());
        QCOMPARE(
            m_company->committed(QStringLiteral("SELECT ID FROM CARI_KART")), QStringList { QString::number(bekir) });
        QCOMPARE(m_company->committed(QStringLiteral("SELECT DISTINCT CARI_KART_ID FROM CARI_STOK_FIYAT")),
            QStringList { QString::number(bekir) });
        // Checks the two seeded IDs differ, so the single-ID comparisons above pick out the
        // survivor.
        QVERIFY(ahmet != bekir);
    }

    // Another connection updates the customer's row in an open transaction, so the form's delete
    // of that row fails, and the list rows removed just before must come back.
    void aFailedDeleteLeavesCustomerAndList()
    {
        const int id = addCustomer(QStringLiteral("AHMET"), 2);
        openForm();
        // Another desktop holds the customer's row.
        Connection other;
        other.open(m_company->path());
        // This transaction stays open until after deleteRow, so the row is held throughout the
        // delete.
        Transaction otherTransaction(&other);
        {
            Statement s(&other, &otherTransaction);
            s.setSql(QStringLiteral("UPDATE CARI_KART SET VERGI_NO = '1' WHERE ID = :ID"));
            s.setParam(QStringLiteral("ID"), id);
            s.execute();
        }
        // Two messages: the confirmation, then an error with non-empty text.
        QVERIFY(!m_form->deleteRow());
        // Released only after the failed delete, so the lock was in place throughout.
        otherTransaction.rollback();
        QCOMPARE(m_company->messages.size(), 2);
        QCOMPARE(m_company->messages[1].icon, Icon::Error);
        QVERIFY(!m_company->messages[1].text.isEmpty());
        QVERIFY(m_form->isVisible());
        QCOMPARE(names(), QStringList { QStringLiteral("AHMET") });
        // The list removed a moment before the customer failed comes back with it.
        QCOMPARE(m_company->pending(listsSql()).size(), 2);
    }

    // A check constraint added for this test makes the database refuse the name RET. Save then
    // fails with one error message, the form stays open, and the row stays in Edit with the
    // refused value.
    void aRowTheDatabaseRefusesIsKeptWithTheFormOpen()
    {
        // The cell takes no more than the column holds: the database refuses a name instead.
        m_company->exec(
            QStringLiteral("ALTER TABLE CARI_KART ADD CONSTRAINT CHK_UNVANI_DENEME CHECK (UNVANI <> 'RET')"));
        // Committed, so the form's transaction works under the new constraint.
        m_company->commit();
        openForm();
        m_form->addRow();
        const QString tooLong = QStringLiteral("RET");
        typeText(editor(), tooLong);
        QVERIFY(!m_form->save());
        QCOMPARE(m_company->messages.size(), 1);
        QCOMPARE(m_company->messages[0].icon, Icon::Error);
        QVERIFY(m_form->isVisible());
        QVERIFY(!m_form->isFinished());
        // Edit state means the refused row was kept; setting the value on the data set and saving
        // again posts it.
        QCOMPARE(customers()->state(), DataSet::State::Edit);
        QCOMPARE(customers()->value(QStringLiteral("UNVANI")).toString(), tooLong);
        // Put right, the same row saves.
        customers()->setValue(QStringLiteral("UNVANI"), QStringLiteral("KISA"));
        QVERIFY(m_form->save());
        QCOMPARE(m_company->committed(QStringLiteral("SELECT UNVANI FROM CARI_KART")),
            QStringList { QStringLiteral("KISA") });
    }

    // A flag of 2 means opening from a document form and anything else the main window, as
    // openForm reads it below; seen is the record count the left list must show after closing.
    void closingRereadsTheDocumentListOnlyForADocumentForm_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("save");
        QTest::addColumn<int>("seen");
        QTest::newRow("document form, Kaydet") << 2 << true << 2;
        QTest::newRow("document form, İptal") << 2 << false << 1;
        QTest::newRow("main window, Kaydet") << 0 << true << 1;
    }
    void closingRereadsTheDocumentListOnlyForADocumentForm()
    {
        QFETCH(int, flag);
        QFETCH(bool, save);
        QFETCH(int, seen);
        addCustomer(QStringLiteral("AHMET"), 0);
        // Tbl_Cari_Left is a separate data set on the same data module, opened before the form
        // with the one committed customer.
        DataSet* left = m_company->dm().Tbl_Cari_Left;
        left->open();
        QCOMPARE(left->recordCount(), 1);
        openForm(flag == 2 ? OpenedFrom::DocumentForm : OpenedFrom::MainWindow);
        m_form->addRow();
        typeText(editor(), QStringLiteral("YENİ MÜŞTERİ"));
        // Save or cancel as the row asks; the test expects each to return true.
        QVERIFY(save ? m_form->save() : m_form->cancel());
        // Only for a form opened from a document form, and only after save, does the list include
        // the new customer, giving 2; cancel or the main window leave it at 1.
        QCOMPARE(left->recordCount(), seen);
        // When reread, the new customer is expected as the last row.
        if (seen == 2) {
            left->last();
            QCOMPARE(left->value(QStringLiteral("UNVANI")).toString(), QStringLiteral("YENİ MÜŞTERİ"));
        }
    }

    void closingLeavesTheCustomersUnfiltered_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("Kaydet") << true;
        QTest::newRow("İptal") << false;
    }
    // A filter typed in the name column must be lifted by save or cancel: the data set closes
    // unfiltered, the filter editor is emptied, and reopening shows both customers.
    void closingLeavesTheCustomersUnfiltered()
    {
        QFETCH(bool, save);
        addCustomer(QStringLiteral("AHMET"), 0);
        addCustomer(QStringLiteral("İSMAİL"), 0);
        openForm();
        QLineEdit* filter = grid()->filterEditor(QStringLiteral("UNVANI"));
        QVERIFY(filter);
        // Lower-case "ism" must match the upper-case name, so the filter matches regardless of
        // case.
        filter->setText(QStringLiteral("ism"));
        QVERIFY(customers()->isFiltered());
        QCOMPARE(names(), QStringList { QStringLiteral("İSMAİL") });
        QVERIFY(save ? m_form->save() : m_form->cancel());
        QVERIFY(!customers()->isActive());
        QVERIFY(!customers()->isFiltered());
        QVERIFY(filter->text().isEmpty());
        customers()->open();
        QCOMPARE(customers()->recordCount(), 2);
    }

    // Every visible column, and only those, offers a header filter; picking an entry in the name
    // column's popup filters the form's data set.
    void everyColumnOffersAHeaderFilterOnTheSharedList()
    {
        addCustomer(QStringLiteral("AHMET"), 0);
        addCustomer(QStringLiteral("İSMAİL"), 0);
        addCustomer(QStringLiteral("AHMET CAN"), 0);
        openForm();
        for (int i = 0; i < grid()->columnCount(); ++i)
            QCOMPARE(grid()->column(i).headerFilter, grid()->column(i).visible);
        QWidget* popup = grid()->showHeaderFilter(QStringLiteral("UNVANI"));
        QVERIFY(popup);
        auto* list = popup->findChild<QListWidget*>(QStringLiteral("headerFilterList"));
        QVERIFY(list);
        // Four entries: the "all" entry, then the three distinct names, with the plain name first.
        QCOMPARE(list->count(), 4);
        QCOMPARE(list->item(0)->text(), QStringLiteral("(Tümü)"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("AHMET"));
        // Clicking the second entry keeps only that exact name; the longer name starting with the
        // same word is dropped, so the count is 1.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        // The form's data set itself is filtered, and closing the form lifts it.
        QCOMPARE(customers()->recordCount(), 1);
        QCOMPARE(names(), QStringList { QStringLiteral("AHMET") });
        QVERIFY(m_form->save());
        QVERIFY(!customers()->isFiltered());
    }

    // Each of F2, F3, F7 and F8 with five modifier combinations, plus each plain key in the filter
    // row, for twenty-four rows in all.
    void functionKeysRunTheCommands_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("inFilterRow");
        const QList<QPair<const char*, int>> mods { { "", int(Qt::NoModifier) }, { "Shift+", int(Qt::ShiftModifier) },
            { "Ctrl+", int(Qt::ControlModifier) }, { "Alt+", int(Qt::AltModifier) },
            { "Ctrl+Shift+", int(Qt::ControlModifier | Qt::ShiftModifier) } };
        const QList<QPair<const char*, int>> keys { { "F2", Qt::Key_F2 }, { "F3", Qt::Key_F3 }, { "F7", Qt::Key_F7 },
            { "F8", Qt::Key_F8 } };
        for (const auto& k : keys)
            for (const auto& m : mods)
                QTest::addRow("%s%s", m.first, k.first) << k.second << m.second << false;
        for (const auto& k : keys)
            QTest::addRow("%s in the filter row", k.first) << k.second << int(Qt::NoModifier) << true;
    }
    // A customer is added first, so F2 has something to save and F3 something to drop; the answer
    // is Yes to any question.
    void functionKeysRunTheCommands()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, inFilterRow);
        addCustomer(QStringLiteral("AHMET"), 1);
        openForm();
        // Something to save or drop: a customer added and committed by no one yet.
        m_form->addRow();
        QCOMPARE(customers()->recordCount(), 2);
        QWidget* target = editor();
        // In the filter row the key goes to the name's filter editor, and it must still run the
        // form's commands.
        if (inFilterRow) {
            target = grid()->filterEditor(QStringLiteral("UNVANI"));
            target->setFocus();
        }
        QVERIFY(target);
        m_company->answer = Answer::Yes;
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // F2 commits both rows; F3 leaves the form's transaction with only the seeded row; F7 adds
        // a third; F8 asks once and removes the current, added row, leaving 1.
        switch (key) {
        case Qt::Key_F2:
            QVERIFY(m_form->isFinished());
            QCOMPARE(m_form->result(), int(QDialog::Accepted));
            QCOMPARE(m_company->committed(customersSql()).size(), 2);
            break;
        case Qt::Key_F3:
            QVERIFY(m_form->isFinished());
            QCOMPARE(m_form->result(), int(QDialog::Rejected));
            QCOMPARE(m_company->pending(customersSql()).size(), 1);
            break;
        case Qt::Key_F7:
            QVERIFY(m_form->isVisible());
            QCOMPARE(customers()->recordCount(), 3);
            QCOMPARE(m_company->pending(customersSql()).size(), 3);
            break;
        case Qt::Key_F8:
            QVERIFY(m_form->isVisible());
            QCOMPARE(m_company->messages.size(), 1);
            QCOMPARE(m_company->messages[0].text, QStringLiteral("Bu kaydı silmek istiyor musunuz?"));
            QCOMPARE(customers()->recordCount(), 1);
            break;
        }
    }

    // "İptal", F3, Escape and the window manager's close all cancel; with unsaved work they ask
    // first, and No keeps the form and the work as they were.
    void cancelAsksFirstWhenThereIsUnsavedWork_data()
    {
        // Each row gives the gesture, the work done before it and the answer to the question;
        // Escape in a cell has only two rows.
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QString>("work");
        QTest::addColumn<bool>("yes");
        // Escape in an open cell with nothing changed in it reaches the window.
        QTest::newRow("Escape in a cell, nothing done") << "Escape in a cell"
                                                        << "none" << true;
        QTest::newRow("Escape in a cell, row added, Hayır") << "Escape in a cell"
                                                            << "row added" << false;
        // Each of the four gestures gets a nothing-done row plus four kinds of work times two
        // answers, 9 rows each; that makes 36, and 38 with the two cell rows.
        for (const char* gesture : { "button", "F3", "Escape", "close" }) {
            QTest::addRow("%s, nothing done", gesture) << gesture << "none" << true;
            for (const char* work : { "typed, cell still open", "typed and left", "row added", "row deleted" })
                for (bool yes : { true, false })
                    QTest::addRow("%s, %s, %s", gesture, work, yes ? "Evet" : "Hayır") << gesture << work << yes;
        }
    }
    // Two customers are seeded, and any work is done with Yes for the delete's question; only then
    // is the answer switched to the row's answer for the cancel.
    void cancelAsksFirstWhenThereIsUnsavedWork()
    {
        QFETCH(QString, gesture);
        QFETCH(QString, work);
        QFETCH(bool, yes);
        addCustomer(QStringLiteral("AHMET"), 1);
        addCustomer(QStringLiteral("BEKİR"), 0);
        openForm();
        QVERIFY(!m_form->hasUnsavedWork());
        m_company->answer = Answer::Yes;
        // "typed and left" posts the cell with Tab; "typed, cell still open" leaves the text only
        // in the editor, which hasUnsavedWork must still count.
        if (work == u"typed, cell still open" || work == u"typed and left") {
            QVERIFY(grid()->setCurrentField(QStringLiteral("IL")));
            typeText(editor(), QStringLiteral("İZMİR"));
            if (work == u"typed and left")
                QTest::keyClick(editor(), Qt::Key_Tab);
        } else if (work == u"row added") {
            QVERIFY(m_form->addRow());
        } else if (work == u"row deleted") {
            QVERIFY(m_form->deleteRow());
        }
        // Only "none" leaves nothing to ask about; the message count is taken after the work, so
        // the delete's own question is excluded.
        const bool asks = work != u"none";
        QCOMPARE(m_form->hasUnsavedWork(), asks);
        const int before = m_company->messages.size();
        const QStringList pending = m_company->pending(customersSql());
        m_company->answer = yes ? Answer::Yes : Answer::No;

        // close() stands for the window manager's close; F3 goes to the focused widget, or to the
        // form when nothing has focus.
        if (gesture == u"button")
            m_form->cancelButton()->click();
        else if (gesture == u"F3")
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_form.get(), Qt::Key_F3);
        else if (gesture == u"Escape")
            QTest::keyClick(m_form.get(), Qt::Key_Escape);
        else if (gesture == u"Escape in a cell")
            QTest::keyClick(editor(), Qt::Key_Escape);
        else
            m_form->close();

        // Exactly one question is added when there is work, and none otherwise.
        QCOMPARE(m_company->messages.size(), before + (asks ? 1 : 0));
        if (asks) {
            QCOMPARE(
                m_company->messages.last().text, QStringLiteral("Yapılan değişiklikler kaydedilmedi. Vazgeçilsin mi?"));
            QCOMPARE(m_company->messages.last().buttons, Buttons::YesNo);
        }
        // Yes, or no work at all, ends the form rejected with its transaction back to the
        // committed state; No keeps the form open with its pending rows unchanged.
        if (yes) {
            QVERIFY(m_form->isFinished());
            QVERIFY(!m_form->isVisible());
            QCOMPARE(m_form->result(), int(QDialog::Rejected));
            QCOMPARE(m_company->pending(customersSql()), m_company->committed(customersSql()));
        } else {
            QVERIFY(!m_form->isFinished());
            QVERIFY(m_form->isVisible());
            QVERIFY(customers()->isActive());
            QCOMPARE(m_company->pending(customersSql()), pending);
        }
    }

    // A button that has the focus answers Enter; no button is pressed by Enter in a cell.
    void enterPressesTheFocusedButtonOnly()
    {
        // Return in the only customer's cell leaves the count at 1; Return on the focused add
        // button adds a second row, and keypad Enter on save commits both.
        addCustomer(QStringLiteral("AHMET"), 0);
        openForm();
        QTest::keyClick(editor(), Qt::Key_Return);
        QVERIFY(m_form->isVisible());
        QCOMPARE(customers()->recordCount(), 1);
        m_form->addButton()->setFocus();
        QTest::keyClick(m_form->addButton(), Qt::Key_Return);
        QCOMPARE(customers()->recordCount(), 2);
        m_form->saveButton()->setFocus();
        QTest::keyClick(m_form->saveButton(), Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(m_form->isFinished());
        QCOMPARE(m_form->result(), int(QDialog::Accepted));
        QCOMPARE(m_company->committed(customersSql()).size(), 2);
    }

    // Opened from a document form, the list picks a customer for it: the work is saved and the
    // document form's list stands on that customer. From the main window there is nothing to
    // pick for: Enter moves on, a double click does nothing.
    void enterOrDoubleClickPicksACustomerForTheDocumentForm_data()
    {
        QTest::addColumn<bool>("fromDocument");
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("picked");
        for (bool fromDocument : { true, false })
            for (const char* gesture : { "Enter on the name", "Enter after typing", "double click" }) {
                // Only a document form picks, and not after typing: Enter on the unchanged name,
                // or a double click, picks; Enter after typing moves on instead.
                const bool picked = fromDocument && QByteArray(gesture) != "Enter after typing";
                QTest::addRow("%s, %s", fromDocument ? "document form" : "main window", gesture)
                    << fromDocument << gesture << picked;
            }
    }
    void enterOrDoubleClickPicksACustomerForTheDocumentForm()
    {
        QFETCH(bool, fromDocument);
        QFETCH(QString, gesture);
        QFETCH(bool, picked);
        // Of the three customers, the second is made current and is the one expected to be picked.
        addCustomer(QStringLiteral("AHMET"), 0);
        const int bekir = addCustomer(QStringLiteral("BEKİR"), 0);
        addCustomer(QStringLiteral("CEMAL"), 0);
        DataSet* left = m_company->dm().Tbl_Cari_Left;
        // The document form's list stands on its first row before the form opens, so a pick shows
        // as a move to the second customer's ID.
        left->open();
        left->first();
        openForm(fromDocument ? OpenedFrom::DocumentForm : OpenedFrom::MainWindow);
        customers()->setRecNo(1);
        QVERIFY(grid()->setCurrentField(QStringLiteral("UNVANI")));
        QVERIFY(editor());
        if (gesture == u"double click") {
            QWidget* viewport = grid()->view()->viewport();
            // The double click lands on the address cell of the current row, not on the open name
            // editor.
            const QRect cell = grid()->view()->visualRect(
                grid()->view()->model()->index(1, grid()->columnIndex(QStringLiteral("ADRES_1"))));
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, cell.center());
        } else {
            if (gesture == u"Enter after typing") {
                // Moves the cursor to the end without selecting, so " BEY" is appended.
                editor()->end(false);
                typeText(editor(), QStringLiteral(" BEY"));
            }
            QTest::keyClick(editor(), Qt::Key_Return);
        }
        QVERIFY(m_company->messages.isEmpty());
        // No message in any case; the form finishes only when it picks.
        QCOMPARE(m_form->isFinished(), picked);
        if (picked) {
            QCOMPARE(m_form->result(), int(QDialog::Accepted));
            QCOMPARE(left->value(QStringLiteral("ID")).toInt(), bekir);
        } else {
            QVERIFY(m_form->isVisible());
            // When nothing is picked, the left list stays on its first row, and Enter moves on to
            // the next column, ADRES_1.
            QCOMPARE(left->recNo(), 0);
            if (gesture != u"double click")
                QCOMPARE(grid()->currentField(), QStringLiteral("ADRES_1"));
        }
    }

    // An e-mail address and a mailbox alias are typed with Caps Lock off; the other cells keep
    // it on, as the main window holds it for data.
    void addressCellsHoldCapsLockOff_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("asTyped");
        QTest::newRow("e-mail") << "EMAIL" << true;
        QTest::newRow("mailbox alias") << "POSTA_KUTUSU_ETIKETI" << true;
        QTest::newRow("name") << "UNVANI" << false;
        QTest::newRow("telephone") << "TELEFON" << false;
    }
    void addressCellsHoldCapsLockOff()
    {
        QFETCH(QString, field);
        QFETCH(bool, asTyped);
        // RecordingKeyboard holds the Caps Lock state that the form's cells switch and records
        // each change in changes; it starts On, as the main window holds it.
        RecordingKeyboard keyboard;
        keyboard.current = CapsLock::State::On;
        addCustomer(QStringLiteral("AHMET"), 0);
        openForm();
        // ILCE is a data cell, so entering it leaves Caps Lock on.
        QVERIFY(grid()->setCurrentField(QStringLiteral("ILCE")));
        QCOMPARE(keyboard.current, CapsLock::State::On);
        QVERIFY(grid()->setCurrentField(field));
        QVERIFY(editor());
        QCOMPARE(QApplication::focusWidget(), editor());
        QCOMPARE(AsTypedField::isInstalled(editor()), asTyped);
        // The mail columns switch Caps Lock off while their editor is open.
        QCOMPARE(keyboard.current, asTyped ? CapsLock::State::Off : CapsLock::State::On);
        typeText(editor(), QStringLiteral("a@b.com.tr"));
        // Back to a cell of data: Caps Lock is on again.
        QVERIFY(grid()->setCurrentField(QStringLiteral("ILCE")));
        QCOMPARE(keyboard.current, CapsLock::State::On);
        // For the mail columns the recorded changes are off on entering and on again on leaving;
        // other columns record none.
        QCOMPARE(keyboard.changes, asTyped ? (QList<bool> { false, true }) : QList<bool> {});
        // What was typed is stored as typed.
        QVERIFY(m_form->save());
        // The text is stored exactly as typed, whichever of the four columns it went into.
        QCOMPARE(m_company->committed(QStringLiteral("SELECT %1 FROM CARI_KART").arg(field)),
            QStringList { QStringLiteral("a@b.com.tr") });
    }
};

// Creates the QApplication the widget tests need and runs each test slot, with init and cleanup
// around every one.
QTEST_MAIN(TestCariKart)
#include "test_cari_kart.moc"

/*
 * Drives the settings form over a fixture company database and checks its rows, captions and
 * editors, how typing, F2, F3, Escape, Kaydet and İptal settle the main transaction, which input
 * is refused and with which message, and how the number formats look once rebuilt after the form
 * closes. Each test slot gets a fresh fixture from init and a fresh form from openForm, and
 * cleanup destroys the form before the fixture. The fixture records every message in messages and
 * replies with its answer field, which a test sets before the gesture that may ask. Committed
 * values are read through pFIBTransaction1, so values only posted or edited in the main
 * transaction still read as before.
 */
#include "data/frm_datamodule.h"
#include "data/number_format.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "masterdata/frm_tanimlar.h"
#include "platform/decimal.h"
#include "platform/format_settings.h"
#include "tests/support/company_fixture.h"
#include "ui/message_service.h"
#include "ui/vertical_grid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using Message = MessageService::Message;
using Icon = MessageService::Icon;
using Kind = VerticalGrid::Row::Kind;

// The settings form on a real company database: its rows, what "Kaydet" and "İptal" do to
// the main transaction, refused input, and the number formats rebuilt after it closes.
class TestTanimlar : public QObject {
    Q_OBJECT

private:
    // Made fresh in init and dropped last in cleanup; everything the form edits is reached through
    // its dm().
    std::unique_ptr<CompanyFixture> m_company;
    // Set by openForm; reset in cleanup before m_company, and in formatsAfterTheFormHasClosed to
    // act out the opener destroying the form.
    std::unique_ptr<TFrm_Tanimlar> m_form;

    // What the other transaction sees: committed data only.
    QVariant committed(const QString& column)
    {
        // The column name is pasted into the query text by arg, so only plain field names from the
        // tests go in; TANIMLAR is read as a single row.
        return Statement::singleValue(m_company->dm().Database, m_company->dm().pFIBTransaction1,
            QStringLiteral("SELECT %1 FROM TANIMLAR").arg(column));
    }

    TFrm_Tanimlar* openForm()
    {
        // Built for the fixture's company; a second call in one test would replace and destroy the
        // previous form.
        m_form = std::make_unique<TFrm_Tanimlar>(m_company->company());
        // Shown and activated so that the focus checks and key clicks reach its editors.
        showActive(m_form.get());
        return m_form.get();
    }

    // Looks the editor up by field name in the form's grid, so openForm must have run first.
    QWidget* editor(const QString& field) { return m_form->grid()->editor(field); }

    // Replaces what an editor holds by typed text; Enter writes it into the row.
    void typeInto(const QString& field, const QString& text, bool enter)
    {
        QWidget* e = editor(field);
        QVERIFY(e);
        e->setFocus();
        // A drop-down row is an editable combo box, so the text goes to its inner line edit; text
        // rows are plain line edits.
        QLineEdit* line = qobject_cast<QLineEdit*>(e);
        if (auto* combo = qobject_cast<QComboBox*>(e))
            line = combo->lineEdit();
        QVERIFY(line);
        // Selecting first makes typing replace the value, e.g. SERI showing A and typed K gives K,
        // not AK.
        line->selectAll();
        typeText(line, text);
        // Makes sure every character reached the editor, so a later failure concerns what the form
        // did with the text, not the keystrokes.
        QCOMPARE(editorText(e), text);
        if (enter)
            QTest::keyClick(e, Qt::Key_Return);
    }

private Q_SLOTS:
    // Applied once for all tests, so grouped input such as 1.250 and a comma in 2,5 are read with
    // the main window's separators.
    void initTestCase() { FormatSettings::global().applyMainWindowFormats(); }

    void init()
    {
        m_company = std::make_unique<CompanyFixture>();
        // Default reply to any message; tests that expect a question set Yes or No before acting.
        m_company->answer = MessageService::Answer::Ok;
        // As the main window leaves it: the settings row open, the formats from it (2 and 0).
        m_company->dm().Para_Ondalik();
        // formatsAfterTheFormHasClosed calls these two again after the form is gone, to see what
        // they rebuild from the committed row.
        m_company->dm().Miktar_Ondalik();
    }

    void cleanup()
    {
        // The form goes first, so it is never left holding the data module of a destroyed fixture.
        m_form.reset();
        m_company.reset();
    }

    void windowRowsAndCategories()
    {
        TFrm_Tanimlar* form = openForm();
        QCOMPARE(form->windowTitle(), QStringLiteral("Genel Ayarlar - Korvan Velunta"));
        // A fixed-size dialog: no close or minimize/maximize buttons, and equal minimum and
        // maximum size.
        QCOMPARE(form->windowType(), Qt::Dialog);
        QVERIFY(!form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!form->windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QCOMPARE(form->saveButton()->text(), QStringLiteral("Kaydet (F2)"));
        QCOMPARE(form->cancelButton()->text(), QStringLiteral("İptal (F3)"));

        // One grid row as expected: its kind, bound field (empty for a category header), caption,
        // and whether it shows.
        struct Expected {
            Kind kind;
            const char* field;
            const char* caption;
            bool visible;
        };
        // Four category headers split the rows into groups; the two note rows and the general
        // notes exist in the grid but stay hidden.
        const QList<Expected> expected {
            { Kind::Category, "", "Evrak Ayarları", true },
            { Kind::Text, "SERI", "Fatura Seri", true },
            { Kind::Text, "FATURA_NO", "Fatura No", true },
            { Kind::Text, "IRSALIYE_SERI", "İrsaliye Seri", true },
            { Kind::Text, "IRSALIYE_NO", "İrsaliye No", true },
            { Kind::Text, "DIP_NOT_1", "Dip Not", false },
            { Kind::Text, "DIP_NOT_2", "Dip Not", false },
            { Kind::Text, "GENEL_NOT", "Genel Notlar", false },
            { Kind::Category, "", "Diğer Ayarlar", true },
            { Kind::DropDown, "MIKTAR_ONDALIK", "Miktar Ondalık Hane", true },
            { Kind::DropDown, "PARA_ONDALIK", "Fiyat Ondalık Hane", true },
            { Kind::Text, "VARSAYILAN_KDV", "Varsayılan Kdv %", true },
            { Kind::Category, "", "e-Belge Ayarları", true },
            { Kind::Text, "EBELGE_ONEK", "e-Fatura Öneki", true },
            { Kind::Text, "EARSIV_ONEK", "e-Arşiv Fatura Öneki", true },
            { Kind::Text, "EIRSALIYE_ONEK", "e-İrsaliye Öneki", true },
            { Kind::Text, "EBELGE_ISTISNA_KODU", "KDV İstisna Kodu (%0)", true },
            { Kind::Category, "", "İrsaliye Taşıma Bilgileri", true },
            { Kind::Text, "PLAKA", "Plaka", true },
            { Kind::Text, "SOFOR_ADI", "Şoför Adı", true },
            { Kind::Text, "SOFOR_SOYADI", "Şoför Soyadı", true },
            { Kind::Text, "SOFOR_TCKN", "Şoför TCKN", true },
            { Kind::Text, "TASIYICI_UNVANI", "Taşıyıcı Ünvanı", true },
            { Kind::Text, "TASIYICI_VERGI_NO", "Taşıyıcı Vergi No", true },
            { Kind::Text, "TASIYICI_IL", "Taşıyıcı İl", true },
            { Kind::Text, "TASIYICI_ILCE", "Taşıyıcı İlçe", true },
        };
        VerticalGrid* grid = form->grid();
        QCOMPARE(grid->dataSet(), m_company->dm().Tbl_Tanimlar);
        // The whole list is compared in order, 26 rows, so an added, removed or moved row fails
        // here.
        QCOMPARE(grid->rowCount(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const auto& e = expected[i];
            QCOMPARE(grid->row(i).kind, e.kind);
            QCOMPARE(grid->row(i).field, QString::fromUtf8(e.field));
            QCOMPARE(grid->captionLabel(i)->text(), QString::fromUtf8(e.caption));
            QCOMPARE(grid->captionLabel(i)->isVisible(), e.visible);
            // Category rows have only a bold caption; every other row has an editor whose
            // visibility matches its caption's.
            if (e.kind == Kind::Category) {
                QVERIFY(grid->captionLabel(i)->font().bold());
            } else {
                QWidget* ed = grid->editor(grid->row(i).field);
                QVERIFY(ed);
                QCOMPARE(ed->isVisible(), e.visible);
            }
        }
        // An editor that is not a combo box gives an empty list, which then fails the compare
        // below.
        const auto items = [&](const QString& field) {
            auto* combo = qobject_cast<QComboBox*>(grid->editor(field));
            QStringList list;
            for (int i = 0; combo && i < combo->count(); ++i)
                list << combo->itemText(i);
            return list;
        };
        // Quantity offers 0 to 4 decimals and price 0 to 6; both combos are editable, so a value
        // outside the list can still be typed, as the format tests do with 5 and 7.
        QCOMPARE(items(QStringLiteral("MIKTAR_ONDALIK")), QString("0 1 2 3 4").split(u' '));
        QCOMPARE(items(QStringLiteral("PARA_ONDALIK")), QString("0 1 2 3 4 5 6").split(u' '));
        for (const char* field : { "MIKTAR_ONDALIK", "PARA_ONDALIK" })
            QVERIFY(qobject_cast<QComboBox*>(grid->editor(QString::fromLatin1(field)))->isEditable());
        // The counters and the VAT rate are aligned left like the text rows.
        for (const char* field : { "FATURA_NO", "IRSALIYE_NO", "VARSAYILAN_KDV" })
            QVERIFY(qobject_cast<QLineEdit*>(grid->editor(QString::fromLatin1(field)))->alignment() & Qt::AlignLeft);
    }

    // Run once with the settings row left open as the main window leaves it and once with it
    // closed beforehand.
    void showingOpensTheRowAndFocusesTheSeries_data()
    {
        QTest::addColumn<bool>("openBefore");
        QTest::newRow("opened by the main window") << true;
        QTest::newRow("closed before") << false;
    }
    void showingOpensTheRowAndFocusesTheSeries()
    {
        QFETCH(bool, openBefore);
        // With the table closed, showing the form must open it, or the SERI editor would have no A
        // to show.
        if (!openBefore)
            m_company->dm().Tbl_Tanimlar->close();
        openForm();
        QVERIFY(m_company->dm().Tbl_Tanimlar->isActive());
        QCOMPARE(QApplication::focusWidget(), editor(QStringLiteral("SERI")));
        QCOMPARE(editorText(editor(QStringLiteral("SERI"))), QStringLiteral("A"));
    }

    void valuesOfTheRowAreShown()
    {
        m_company->exec(
            QStringLiteral("UPDATE TANIMLAR SET SERI = 'B', FATURA_NO = 1250, IRSALIYE_SERI = 'İR', IRSALIYE_NO = 77, "
                           "MIKTAR_ONDALIK = 3, PARA_ONDALIK = 4, VARSAYILAN_KDV = 1500, DIP_NOT_1 = 'NOT'"));
        // The update runs as separate SQL, so the open row shows it only after a full refresh.
        m_company->dm().Tbl_Tanimlar->fullRefresh();
        openForm();
        // VARSAYILAN_KDV 1500 is shown grouped as 1.500, the same form that kaydetAndIptal types
        // back as 1.250.
        const QList<QPair<const char*, const char*>> shown {
            { "SERI", "B" },
            { "FATURA_NO", "1250" },
            { "IRSALIYE_SERI", "İR" },
            { "IRSALIYE_NO", "77" },
            { "MIKTAR_ONDALIK", "3" },
            { "PARA_ONDALIK", "4" },
            { "VARSAYILAN_KDV", "1.500" },
        };
        for (const auto& [field, text] : shown)
            QCOMPARE(editorText(editor(QString::fromLatin1(field))), QString::fromUtf8(text));
    }

    void hiddenRowsAreNotReachable_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Tab") << int(Qt::Key_Tab);
    }
    // Enter and Tab both skip the three hidden note rows between the waybill counter and the
    // quantity decimals.
    void hiddenRowsAreNotReachable()
    {
        QFETCH(int, key);
        openForm();
        QWidget* from = editor(QStringLiteral("IRSALIYE_NO"));
        from->setFocus();
        QTest::keyClick(from, Qt::Key(key));
        QCOMPARE(QApplication::focusWidget(), editor(QStringLiteral("MIKTAR_ONDALIK")));
        for (const char* field : { "DIP_NOT_1", "DIP_NOT_2", "GENEL_NOT" })
            QVERIFY(!editor(QString::fromLatin1(field))->isVisible());
    }

    // "İptal", F3, Escape and the window manager's close cancel at once when nothing was typed;
    // after typing they ask first, and No keeps the form with what was typed.
    void cancellingAsksOnlyAfterTyping_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QString>("typed"); // into the invoice series; empty: nothing
        QTest::addColumn<bool>("enter"); // Enter after typing: written into the row
        QTest::addColumn<bool>("yes");
        // Per gesture: one row with nothing typed, then Z typed with or without Enter and answered
        // Evet or Hayır; four gestures give 20 rows.
        for (const char* gesture : { "İptal", "F3", "Escape", "close" }) {
            const QString g = QString::fromUtf8(gesture);
            // Nothing is asked here; yes is true because the form is expected to close at once.
            QTest::addRow("%s, nothing typed", gesture) << g << QString() << false << true;
            for (bool enter : { false, true })
                for (bool yes : { true, false })
                    QTest::addRow("%s, typed%s, %s", gesture, enter ? " and Enter" : "", yes ? "Evet" : "Hayır")
                        << g << QStringLiteral("Z") << enter << yes;
        }
    }
    void cancellingAsksOnlyAfterTyping()
    {
        QFETCH(QString, gesture);
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(bool, yes);
        // Read before the form opens; every outcome is checked against this committed series.
        const QVariant before = committed(QStringLiteral("SERI"));
        TFrm_Tanimlar* form = openForm();
        if (!typed.isEmpty())
            typeInto(QStringLiteral("SERI"), typed, enter);
        // hasUnsavedWork is already true after typing alone, before Enter writes the text into the
        // row.
        QCOMPARE(form->hasUnsavedWork(), !typed.isEmpty());
        m_company->answer = yes ? MessageService::Answer::Yes : MessageService::Answer::No;
        // F3 goes to whatever has focus, as a user's key press would.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (gesture == u"İptal")
            form->cancelButton()->click();
        else if (gesture == u"F3")
            QTest::keyClick(focus, Qt::Key_F3);
        else if (gesture == u"Escape")
            QTest::keyClick(form, Qt::Key_Escape);
        else
            form->close();
        // Exactly one question after typing and none without.
        QCOMPARE(m_company->messages.size(), typed.isEmpty() ? 0 : 1);
        if (!typed.isEmpty())
            QCOMPARE(
                m_company->messages[0].text, QStringLiteral("Yapılan değişiklikler kaydedilmedi. Vazgeçilsin mi?"));
        // Evet or nothing typed closes the form; Hayır keeps it open.
        QCOMPARE(form->isVisible(), !yes);
        if (yes) {
            QCOMPARE(form->result(), int(QDialog::Rejected));
            // After Evet the row in the main transaction shows the committed series again, even
            // when Enter had written Z into it.
            QCOMPARE(m_company->dm().Tbl_Tanimlar->value(QStringLiteral("SERI")).toString(), before.toString());
        } else {
            // After Hayır the editor still holds Z.
            QCOMPARE(editorText(editor(QStringLiteral("SERI"))), typed);
        }
        // Nothing is committed, whatever the gesture or answer.
        QCOMPARE(committed(QStringLiteral("SERI")), before);
    }

    void f2Saves()
    {
        // F2 in the editor saves without Enter first and without any message, so the typed K is
        // committed.
        TFrm_Tanimlar* form = openForm();
        typeInto(QStringLiteral("SERI"), QStringLiteral("K"), false);
        QTest::keyClick(editor(QStringLiteral("SERI")), Qt::Key_F2);
        QVERIFY(m_company->messages.isEmpty());
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QCOMPARE(committed(QStringLiteral("SERI")).toString(), QStringLiteral("K"));
    }

    // --- Kaydet and İptal settle the main transaction

    void kaydetAndIptal_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed"); // empty: two steps down the list F4 opens, from the value shown
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("kaydet");

        // Each case runs once with Kaydet and once with İptal, 24 rows; 2147483647 is the largest
        // 32-bit int, and 1.000 or 1.250 are grouped with a dot for thousands.
        const struct {
            const char* name;
            const char* field;
            const char* typed;
            QVariant stored;
        } cases[] = {
            { "invoice series", "SERI", "B", QStringLiteral("B") },
            { "invoice counter", "FATURA_NO", "250", 250 },
            { "invoice counter at its largest", "FATURA_NO", "2147483647", 2147483647 },
            { "waybill counter from one", "IRSALIYE_NO", "1", 1 },
            { "waybill series", "IRSALIYE_SERI", "İR", QStringLiteral("İR") },
            { "waybill counter grouped", "IRSALIYE_NO", "1.000", 1000 },
            { "quantity decimals typed", "MIKTAR_ONDALIK", "3", 3 },
            { "price decimals picked", "PARA_ONDALIK", "", 4 },
            { "vat rate grouped", "VARSAYILAN_KDV", "1.250",
                QVariant::fromValue(*Decimal::fromString(QStringLiteral("1250"))) },
            { "usual plate", "PLAKA", "34 ABC 123", QStringLiteral("34 ABC 123") },
            { "usual driver", "SOFOR_ADI", "Ömer", QStringLiteral("Ömer") },
            { "usual carrier", "TASIYICI_UNVANI", "ŞAHİN NAKLİYAT", QStringLiteral("ŞAHİN NAKLİYAT") },
        };
        // The picked price case has no typed text: two steps down from the fixture's 2 in the list
        // 0 to 6 lands on 4.
        for (const auto& c : cases)
            for (bool kaydet : { true, false })
                QTest::addRow("%s, %s", c.name, kaydet ? "Kaydet" : "İptal")
                    << QString::fromLatin1(c.field) << QString::fromUtf8(c.typed) << c.stored << kaydet;
    }
    void kaydetAndIptal()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        QFETCH(bool, kaydet);
        // Other work pending in the main transaction goes the same way as the settings.
        m_company->exec(
            QStringLiteral("INSERT INTO CARI_KART (ID, UNVANI) VALUES (GEN_ID(GEN_CARI_KART_ID, 1), 'ANKARA UN')"));
        // The CARI_KART insert is pending only in the main transaction; the field's committed
        // value is read before any typing.
        const QVariant before = committed(field);
        TFrm_Tanimlar* form = openForm();

        if (typed.isEmpty()) {
            auto* combo = qobject_cast<QComboBox*>(editor(field));
            QVERIFY(combo);
            combo->setFocus();
            // Arrows on the closed list go to the next row; in the open list they choose.
            QTest::keyClick(combo, Qt::Key_F4);
            // The list may open only once events are processed, so QTRY waits for its view before
            // sending keys to it.
            QTRY_VERIFY(combo->view()->isVisible());
            QTest::keyClick(combo->view(), Qt::Key_Down);
            QTest::keyClick(combo->view(), Qt::Key_Down);
            // Return picks the highlighted item and closes the list.
            QTest::keyClick(combo->view(), Qt::Key_Return);
            QTRY_VERIFY(!combo->view()->isVisible());
        } else {
            typeInto(field, typed, true);
        }
        // Neither typing nor Enter asks anything or commits: the value waits in the main
        // transaction for save or cancel.
        QVERIFY(m_company->messages.isEmpty());
        QCOMPARE(committed(field), before);
        if (kaydet)
            form->save();
        else
            form->cancel();

        QVERIFY(m_company->messages.isEmpty());
        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), kaydet ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // Kaydet commits the typed value; İptal leaves the one read before opening.
        const QVariant expected = kaydet ? stored : before;
        // Compared as strings, so stored values given as int, string or Decimal all compare
        // against what the column returns.
        QVERIFY2(committed(field).toString() == expected.toString(),
            qPrintable(committed(field).toString() + QStringLiteral(" != ") + expected.toString()));
        // Committed for everyone, or gone for the main transaction itself too.
        for (Transaction* t : { m_company->dm().pFIBTransaction1, m_company->dm().Transaction })
            QCOMPARE(
                Statement::singleValue(m_company->dm().Database, t, QStringLiteral("SELECT COUNT(*) FROM CARI_KART"))
                    .toInt(),
                kaydet ? 1 : 0);
        // The settings row stays open and shows what the database holds now.
        QVERIFY(m_company->dm().Tbl_Tanimlar->isActive());
        // Neither save nor cancel leaves the row in edit or insert state.
        QCOMPARE(m_company->dm().Tbl_Tanimlar->state(), DataSet::State::Browse);
        QCOMPARE(m_company->dm().Tbl_Tanimlar->value(field).toString(), expected.toString());
    }

    void refusedInput_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter"); // false: still in the editor when "Kaydet" is pressed
        QTest::addColumn<QString>("message"); // empty: the database's own

        // Messages name the row's caption and the typed text; rows with Enter are refused as the
        // text is written into the row, the rest when Kaydet is pressed.
        QTest::newRow("letters in the invoice counter")
            << "FATURA_NO"
            << "abc" << false << "Fatura No için \"abc\" geçerli bir tam sayı değil.";
        QTest::newRow("fraction in the invoice counter")
            << "FATURA_NO"
            << "2,5" << false << "Fatura No için \"2,5\" geçerli bir tam sayı değil.";
        QTest::newRow("letter in the waybill counter, Enter")
            << "IRSALIYE_NO"
            << "12a" << true << "İrsaliye No için \"12a\" geçerli bir tam sayı değil.";
        QTest::newRow("letters in the quantity decimals")
            << "MIKTAR_ONDALIK"
            << "iki" << false << "Miktar Ondalık Hane için \"iki\" geçerli bir tam sayı değil.";
        QTest::newRow("letters in the price decimals, Enter")
            << "PARA_ONDALIK"
            << "x" << true << "Fiyat Ondalık Hane için \"x\" geçerli bir tam sayı değil.";
        QTest::newRow("letters in the vat rate")
            << "VARSAYILAN_KDV"
            << "yüzde" << false << "Varsayılan Kdv % için \"yüzde\" geçerli bir sayı değil.";
        // Counters run from 1 to 2147483647 and the VAT rate up to 9.999.999,99; one past either
        // end is refused with the limit shown grouped.
        QTest::newRow("counter too large for its column")
            << "FATURA_NO"
            << "99999999999" << false << "Fatura No en çok 2.147.483.647 olabilir.";
        QTest::newRow("counter one past the largest, Enter")
            << "IRSALIYE_NO"
            << "2147483648" << true << "İrsaliye No en çok 2.147.483.647 olabilir.";
        QTest::newRow("counter zero, Enter") << "IRSALIYE_NO"
                                             << "0" << true << "İrsaliye No en az 1 olabilir.";
        QTest::newRow("negative counter") << "FATURA_NO"
                                          << "-5" << false << "Fatura No en az 1 olabilir.";
        QTest::newRow("vat rate beyond its column")
            << "VARSAYILAN_KDV"
            << "10.000.000" << false << "Varsayılan Kdv % en çok 9.999.999,99 olabilir.";
    }
    void refusedInput()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(QString, message);
        const QVariant before = committed(field);
        TFrm_Tanimlar* form = openForm();
        // The value shown on opening, to which the editor must return after a refused Enter.
        const QString shownBefore = editorText(editor(field));

        typeInto(field, typed, enter);
        // Without Enter the text is still only in the editor, and save is what finds it wrong.
        if (enter) {
            QCOMPARE(m_company->messages.size(), 1);
            // The row's value shows again and the cursor stays for a correction.
            QCOMPARE(editorText(editor(field)), shownBefore);
            QCOMPARE(QApplication::focusWidget(), editor(field));
        } else {
            form->save();
            QCOMPARE(m_company->messages.size(), 1);
        }
        if (!message.isEmpty())
            QCOMPARE(m_company->messages[0].text, message);
        else
            QVERIFY(!m_company->messages[0].text.isEmpty());
        // Every refusal shows as an error, and the form stays open with nothing committed.
        QCOMPARE(m_company->messages[0].icon, Icon::Error);
        QVERIFY(form->isVisible());
        QCOMPARE(committed(field), before);
        // Only for the form's own messages is the row itself checked to be unchanged.
        if (!message.isEmpty())
            QCOMPARE(m_company->dm().Tbl_Tanimlar->value(field), before);

        // "İptal" leaves the row as it was.
        form->cancel();
        QVERIFY(!form->isVisible());
        // After İptal the row in the main transaction and the committed value both equal the value
        // before.
        QCOMPARE(m_company->dm().Tbl_Tanimlar->value(field), before);
        QCOMPARE(committed(field), before);
    }

    // The three e-document prefixes are checked together when the row is saved: each names
    // its series' files, so each is three capitals or digits and none equals another.
    void prefixesAreCheckedAtSave_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // KR is too short, KRİ has a letter outside A to Z, and KRA typed as the e-Fatura prefix
        // equals the fixture's e-Arşiv prefix.
        QTest::newRow("prefix of two characters")
            << "EARSIV_ONEK"
            << "KR"
            << "e-Arşiv Fatura Öneki \"KR\" geçersiz: üç büyük harf ya da rakam olmalı (örneğin KRV).";
        QTest::newRow("prefix with a Turkish letter")
            << "EIRSALIYE_ONEK"
            << "KRİ"
            << "e-İrsaliye Öneki \"KRİ\" geçersiz: üç büyük harf ya da rakam olmalı (örneğin KRV).";
        QTest::newRow("two series with one prefix")
            << "EBELGE_ONEK"
            << "KRA"
            << "e-Fatura Öneki ile e-Arşiv Fatura Öneki aynı (KRA); her e-belge türünün kendi öneki olmalı, yoksa "
               "dosyaları aynı adı alır.";
    }
    void prefixesAreCheckedAtSave()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        const QVariant before = committed(field);
        TFrm_Tanimlar* form = openForm();
        // Typed without Enter, so save is where the prefix is written and checked.
        typeInto(field, typed, false);
        form->save();
        QCOMPARE(m_company->messages.size(), 1);
        QCOMPARE(m_company->messages[0].text, message);
        QVERIFY(form->isVisible());
        QCOMPARE(committed(field), before);
        form->cancel();
        // İptal puts the row's prefix back to the committed one.
        QCOMPARE(m_company->dm().Tbl_Tanimlar->value(field), before);
    }

    // --- the number formats, rebuilt by the opener once the form has closed

    void formatsAfterTheFormHasClosed_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("kaydet");
        QTest::addColumn<int>("money");
        QTest::addColumn<int>("quantity");

        // A format changes only to a value its combo lists: price 7 and quantity 5 or 7 are stored
        // but leave the formats at 2 and 0.
        QTest::newRow("price 2 to 4") << "PARA_ONDALIK"
                                      << "4" << true << 4 << 0;
        QTest::newRow("price 2 to 4, İptal") << "PARA_ONDALIK"
                                             << "4" << false << 2 << 0;
        QTest::newRow("price 7 is stored, format kept") << "PARA_ONDALIK"
                                                        << "7" << true << 2 << 0;
        QTest::newRow("quantity 0 to 3") << "MIKTAR_ONDALIK"
                                         << "3" << true << 2 << 3;
        QTest::newRow("quantity 5 is stored, format kept") << "MIKTAR_ONDALIK"
                                                           << "5" << true << 2 << 0;
        QTest::newRow("quantity 7 is stored, format kept") << "MIKTAR_ONDALIK"
                                                           << "7" << true << 2 << 0;
    }
    void formatsAfterTheFormHasClosed()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, kaydet);
        QFETCH(int, money);
        QFETCH(int, quantity);
        // The formats from init: two decimals for prices and none for quantities.
        QCOMPARE(m_company->dm().para_ondalik_format->decimals(), 2);
        QCOMPARE(m_company->dm().miktar_ondalik_format->decimals(), 0);
        TFrm_Tanimlar* form = openForm();
        typeInto(field, typed, false);
        if (kaydet)
            form->save();
        else
            form->cancel();
        QVERIFY(!form->isVisible());
        // The form itself leaves the formats alone.
        QCOMPARE(m_company->dm().para_ondalik_format->decimals(), 2);
        QCOMPARE(m_company->dm().miktar_ondalik_format->decimals(), 0);
        // After Kaydet the typed number is committed, else the fixture's 2 for price or 0 for
        // quantity stays.
        QCOMPARE(committed(field).toInt(), kaydet ? typed.toInt() : (field == QStringLiteral("PARA_ONDALIK") ? 2 : 0));

        // Destroying the form and calling both builders stands for what the opener does after the
        // form has closed.
        m_form.reset();
        m_company->dm().Para_Ondalik();
        m_company->dm().Miktar_Ondalik();
        QCOMPARE(m_company->dm().para_ondalik_format->decimals(), money);
        QCOMPARE(m_company->dm().miktar_ondalik_format->decimals(), quantity);
        QCOMPARE(m_company->dm().para_ondalik_format->displayFormat(), NumberFormatItem::displayFormatFor(money));
        QCOMPARE(m_company->dm().miktar_ondalik_format->displayFormat(), NumberFormatItem::displayFormatFor(quantity));
        // 1234.5 with money decimals, e.g. 4 gives 1.234,5000 and 2 gives 1.234,50, each followed
        // by a space.
        QCOMPARE(m_company->dm().para_ondalik_format->format(*Decimal::fromString(QStringLiteral("1234.5"))),
            QStringLiteral("1.234,") + QStringLiteral("5").leftJustified(money, u'0') + u' ');
    }
};

// Needs a QApplication for the widgets, focus and key clicks.
QTEST_MAIN(TestTanimlar)
#include "test_tanimlar.moc"

/*
 * Exercises the main window built over a logged-in company from the fixture: the process-wide
 * number and date formats set on construction, the company's decimals applied on show, the tree
 * and toolbar sharing one numbered command list, and what each command opens. Modal dialogs go
 * through ModalRunner, whose lambda records the dialog's object name and returns a result instead
 * of blocking. Each test that sets a runner clears it before comparing. Messages land in the
 * fixture's recorded list and take its preset answer, which is how the exit question is checked.
 * Each test gets a fresh fixture with the company database opened in init.
 */
#include "admin/frm_sirket_bilgileri.h"
#include "app/frm_hakkinda.h"
#include "app_fixture.h"
#include "data/number_format.h"
#include "db/dataset.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "masterdata/frm_cari_stok_fiyat.h"
#include "platform/caps_lock.h"
#include "platform/format_settings.h"
#include "tests/support/recording_keyboard.h"
#include "ui/modal_runner.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

// The main window after a login: formats, tree, commands, the exit question, the about box.
class TestMainWindow : public QObject {
    Q_OBJECT

private:
    // Recreated for every test in init and released in cleanup.
    std::unique_ptr<AppFixture> m_app;
    // A QPointer, so tests can see the window delete itself on close: it turns null once the
    // deferred delete has run, and cleanup's delete of null then does nothing.
    QPointer<TFRMANAFORM> m_window;

    // Every window is built over an open company database, so init calls this before any test
    // body.
    void openCompany() { m_app->company.data().Database->open(m_app->companyDatabase()); }

    QTreeWidgetItem* node(const QString& text) const
    {
        // Searches the whole tree for an exact column-0 match; the first hit is used and none
        // gives null, which the QVERIFY(item) checks rely on.
        const auto found = m_window->tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

private Q_SLOTS:
    void init()
    {
        m_app = std::make_unique<AppFixture>();
        openCompany();
    }
    void cleanup()
    {
        // The window goes before the fixture because it was built over the fixture's company data.
        delete m_window;
        m_app.reset();
    }

    void creationSetsTheProcessFormats()
    {
        // The separators are first set to values the window must replace, so the comparisons show
        // the constructor wrote them rather than finding them already set.
        FormatSettings& fs = FormatSettings::global();
        fs.setDecimalSeparator(u'.');
        fs.setThousandSeparator(u',');
        fs.setDateSeparator(u'/');
        m_window = new TFRMANAFORM(m_app->company);
        QCOMPARE(fs.thousandSeparator(), QChar(u'.'));
        QCOMPARE(fs.decimalSeparator(), QChar(u','));
        // The slash in the short date format stands for the date separator, as the 31.12.2016
        // result below shows with a dot.
        QCOMPARE(fs.shortDateFormat(), QStringLiteral("dd/mm/yyyy"));
        QCOMPARE(fs.dateSeparator(), QChar(u'.'));
        QCOMPARE(fs.longTimeFormat(), QStringLiteral("HH:mm:ss"));
        QCOMPARE(fs.timeSeparator(), QChar(u':'));
        QCOMPARE(fs.dateToText(QDate(2016, 12, 31)), QStringLiteral("31.12.2016"));
        QCOMPARE(m_window->windowTitle(),
            QStringLiteral("Korvan Velunta - Fatura ve İrsaliye Yazdırma Programı - Sürüm 6.0.3"));
        // It covers the work area without being maximised.
        QCOMPARE(m_window->geometry().size(), m_window->screen()->availableGeometry().size());
        QVERIFY(!m_window->isMaximized());
    }

    void showAppliesTheCompanyDecimalsAndFocusesTheTree()
    {
        // Committed in its own transaction before the window exists, so the 4 and 3 read later
        // differ from the default 2 seen in changedDecimalsApplyWhenTheSettingsClose.
        Transaction t(m_app->company.data().Database);
        t.executeImmediate(QStringLiteral("UPDATE TANIMLAR SET PARA_ONDALIK = 4, MIKTAR_ONDALIK = 3"));
        t.commit();
        m_window = new TFRMANAFORM(m_app->company);
        m_window->show();
        QCOMPARE(m_app->company.data().para_ondalik_format->decimals(), 4);
        QCOMPARE(m_app->company.data().miktar_ondalik_format->decimals(), 3);
        // After show the current item is the İrsaliye node, command 0, and focus is on the tree so
        // Enter works at once.
        QTreeWidgetItem* current = m_window->tree()->currentItem();
        QVERIFY(current);
        QCOMPARE(current->text(0), QStringLiteral("İrsaliye"));
        QCOMPARE(m_window->focusWidget(), m_window->tree());
        // Both the Tanımlar branch and the top-level root start expanded, so every command node is
        // visible.
        QVERIFY(node(QStringLiteral("Tanımlar"))->isExpanded());
        QVERIFY(m_window->tree()->topLevelItem(0)->isExpanded());
        // Under the offscreen platform there is no keyboard state to change.
        QCOMPARE(CapsLock::state(), CapsLock::State::Unknown);
    }

    void treeAndToolbarCarryTheSameCommands_data()
    {
        // Each row pairs a node's text with the command number stored on it; the last row takes
        // its number from the enum.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("command");
        QTest::newRow("İrsaliye") << "İrsaliye" << 0;
        QTest::newRow("Fatura") << "Fatura" << 1;
        QTest::newRow("Müşteriler") << "Müşteriler" << 2;
        QTest::newRow("Ürünler") << "Ürünler" << 3;
        QTest::newRow("Müşteri Fiyat") << "Müşteri Fiyat" << 4;
        QTest::newRow("Genel Ayarlar") << "Genel Ayarlar" << 5;
        QTest::newRow("Kullanıcılar") << "Kullanıcılar" << 6;
        QTest::newRow("Şirketler") << "Şirketler" << 7;
        QTest::newRow("Hakkında") << "Hakkında" << 8;
        QTest::newRow("Programdan Çıkış") << "Programdan Çıkış" << 9;
        QTest::newRow("İptal Edilen e-Belgeler") << "İptal Edilen e-Belgeler" << int(TFRMANAFORM::IptalEdilenEBelgeler);
    }
    void treeAndToolbarCarryTheSameCommands()
    {
        QFETCH(QString, text);
        QFETCH(int, command);
        m_window = new TFRMANAFORM(m_app->company);
        QTreeWidgetItem* item = node(text);
        QVERIFY(item);
        // The node keeps its command number under Qt::UserRole + 1, and the action found by that
        // same number must carry the node's text as caption and tool tip, which ties tree and
        // toolbar to one command list.
        QCOMPARE(item->data(0, Qt::UserRole + 1).toInt(), command);
        QAction* a = m_window->action(command);
        QVERIFY(a);
        QCOMPARE(a->text(), text);
        QCOMPARE(a->toolTip(), text);
        QVERIFY(a->isEnabled());
    }

    void commandsOpenTheirWindows_data()
    {
        // Maps each command node to the object name of the dialog it opens; Programdan Çıkış asks
        // a question instead and is covered by exitQuestion.
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("window");
        QTest::newRow("İrsaliye") << "İrsaliye"
                                  << "Frm_Irsaliye_Giris";
        QTest::newRow("Fatura") << "Fatura"
                                << "Frm_Fatura_Giris";
        QTest::newRow("Müşteriler") << "Müşteriler"
                                    << "Frm_Cari_Kart";
        QTest::newRow("Ürünler") << "Ürünler"
                                 << "Frm_Stok_Karti";
        QTest::newRow("Müşteri Fiyat") << "Müşteri Fiyat"
                                       << "Frm_Cari_Stok_Fiyat";
        QTest::newRow("Genel Ayarlar") << "Genel Ayarlar"
                                       << "Frm_Tanimlar";
        QTest::newRow("Kullanıcılar") << "Kullanıcılar"
                                      << "Frm_Kullanici";
        QTest::newRow("Şirketler") << "Şirketler"
                                   << "Frm_Firma_Tanimlari";
        QTest::newRow("Hakkında") << "Hakkında"
                                  << "FRMHAKKINDA";
        QTest::newRow("İptal Edilen e-Belgeler") << "İptal Edilen e-Belgeler"
                                                 << "Frm_EBelge_Iptal";
    }
    void commandsOpenTheirWindows()
    {
        QFETCH(QString, node);
        QFETCH(QString, window);
        // The directory database is opened here as well as the company one, unlike the tests that
        // open no dialog.
        m_app->directory.IBDatabase->open(VeriKlasoru::directoryDatabase(m_app->dataFolder));
        QStringList opened;
        // Stands in for exec: records which dialog was asked for, closes it and reports Rejected,
        // so the key press returns at once instead of waiting in a modal loop.
        ModalRunner::setRunner([&](QDialog* d) {
            opened << d->objectName();
            d->close();
            return int(QDialog::Rejected);
        });
        m_window = new TFRMANAFORM(m_app->company);
        m_window->show();
        m_window->tree()->setCurrentItem(this->node(node));
        QTest::keyClick(m_window->tree(), Qt::Key_Return);
        // Cleared before the comparisons, since a failing QCOMPARE returns from the test and would
        // leave the lambda holding references to this test's locals.
        ModalRunner::setRunner(nullptr);
        // Exactly one dialog, the expected one, must have opened.
        QCOMPARE(opened, QStringList { window });
        // The tree keeps the node selected after the window has closed.
        QCOMPARE(m_window->tree()->currentItem()->text(0), node);
    }

    void changedDecimalsApplyWhenTheSettingsClose()
    {
        m_window = new TFRMANAFORM(m_app->company);
        m_window->show();
        // The fixture's company starts with 2 price decimals.
        QCOMPARE(m_app->company.data().para_ondalik_format->decimals(), 2);
        int flagWhileOpen = -1;
        // The user sets 4 price decimals and saves.
        ModalRunner::setRunner([&](QDialog* d) {
            // Plays the settings dialog: writes through the company's own transaction, commits
            // with commitRetaining so that transaction stays usable, refreshes the settings table,
            // then reports Accepted.
            Statement s(m_app->company.data().Database, m_app->company.data().Transaction);
            s.setSql(QStringLiteral("UPDATE TANIMLAR SET PARA_ONDALIK = 4, MIKTAR_ONDALIK = 2"));
            s.execute();
            m_app->company.data().Transaction->commitRetaining();
            m_app->company.data().Tbl_Tanimlar->fullRefresh();
            d->close();
            return int(QDialog::Accepted);
        });
        // Runs the command by its enum value, without going through the tree.
        m_window->runCommand(TFRMANAFORM::GenelAyarlar);
        // The accepted settings are taken into the format objects once the dialog returns: price
        // goes from 2 to 4, quantity stays at 2.
        QCOMPARE(m_app->company.data().para_ondalik_format->decimals(), 4);
        QCOMPARE(m_app->company.data().miktar_ondalik_format->decimals(), 2);
        // "Müşteri Fiyat" opens the standing lists in the main window's mode.
        ModalRunner::setRunner([&](QDialog* d) {
            // Read while the dialog is still open; any other dialog leaves the flag at -1, which
            // fails the comparison below.
            if (auto* prices = qobject_cast<TFrm_Cari_Stok_Fiyat*>(d))
                flagWhileOpen = int(prices->openedFrom());
            d->close();
            return int(QDialog::Rejected);
        });
        m_window->runCommand(TFRMANAFORM::MusteriFiyat);
        ModalRunner::setRunner(nullptr);
        QCOMPARE(flagWhileOpen, int(OpenedFrom::MainWindow));
    }

    void nodesWithoutACommandRunNothing_data()
    {
        // The root and the Tanımlar branch carry no command.
        QTest::addColumn<QString>("text");
        QTest::newRow("root") << "Korvan Fatura ve İrsaliye 6.0.3";
        QTest::newRow("Tanımlar") << "Tanımlar";
    }
    void nodesWithoutACommandRunNothing()
    {
        QFETCH(QString, text);
        m_window = new TFRMANAFORM(m_app->company);
        m_window->show();
        m_window->tree()->setCurrentItem(node(text));
        QTest::keyClick(m_window->tree(), Qt::Key_Return);
        // The signal is emitted by hand as well, so the double-click path is tried without any
        // mouse position.
        m_window->tree()->itemDoubleClicked(node(text), 0);
        // Nothing ran: no message, no visible about box, and the window is still alive with the
        // same node selected.
        QVERIFY(m_app->messages.isEmpty());
        const QWidgetList windows = QApplication::topLevelWidgets();
        QVERIFY(std::none_of(windows.cbegin(), windows.cend(),
            [](QWidget* w) { return qobject_cast<TFRMHAKKINDA*>(w) && w->isVisible(); }));
        QVERIFY(m_window);
        QCOMPARE(m_window->tree()->currentItem(), node(text));
    }

    // A double-click beside the nodes counts for the selected node, as Enter does.
    void doubleClickBesideTheNodesRunsTheSelectedNode_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("Müşteriler") << "Müşteriler" << QStringList { QStringLiteral("Frm_Cari_Kart") };
        QTest::newRow("Hakkında") << "Hakkında" << QStringList { QStringLiteral("FRMHAKKINDA") };
        // Tanımlar has no command, so a double-click beside the nodes with it selected opens
        // nothing.
        QTest::newRow("Tanımlar") << "Tanımlar" << QStringList {};
    }
    void doubleClickBesideTheNodesRunsTheSelectedNode()
    {
        QFETCH(QString, selected);
        QFETCH(QStringList, opened);
        QStringList windows;
        ModalRunner::setRunner([&](QDialog* d) {
            windows << d->objectName();
            d->close();
            return int(QDialog::Rejected);
        });
        m_window = new TFRMANAFORM(m_app->company);
        m_window->show();
        m_window->tree()->setCurrentItem(node(selected));
        QWidget* viewport = m_window->tree()->viewport();
        // Centred across and 4 pixels above the viewport's bottom edge; a 300 by 400 viewport
        // gives (150, 396). The QVERIFY below ensures no row reaches that far.
        const QPoint empty(viewport->width() / 2, viewport->height() - 4);
        QVERIFY(!m_window->tree()->itemAt(empty));
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, empty);
        ModalRunner::setRunner(nullptr);
        QCOMPARE(windows, opened);
        // The selection is left as it was.
        QCOMPARE(m_window->tree()->currentItem(), node(selected));
    }

    // The "Tanımlar" button opens its menu where the mouse is, wherever on the button.
    void definitionsMenuOpensAtTheMouse_data()
    {
        // (-1, -1) stands for the button's centre; other negative points are offsets from its
        // bottom-right corner, resolved once the button's size is known.
        QTest::addColumn<QPoint>("at");
        QTest::newRow("top left") << QPoint(4, 4);
        QTest::newRow("middle") << QPoint(-1, -1);
        QTest::newRow("bottom right") << QPoint(-4, -4);
    }
    void definitionsMenuOpensAtTheMouse()
    {
        QFETCH(QPoint, at);
        m_window = new TFRMANAFORM(m_app->company);
        m_window->show();
        auto* button = m_window->findChild<QToolButton*>(QStringLiteral("btnTanimlar"));
        QVERIFY(button);
        // The window must be exposed so the button has its real size and screen position before
        // offsets and mapToGlobal are worked out.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // For a 40 by 30 button, (-4, -4) becomes (36, 26) and the centre is (19, 14), since
        // QRect's inclusive right and bottom edges make center() round down.
        if (at == QPoint(-1, -1))
            at = button->rect().center();
        else if (at.x() < 0)
            at = QPoint(button->width(), button->height()) + at;
        // Whatever pops up is looked at and closed, so a menu run modally cannot hold the test.
        QPoint shownAt(-1, -1);
        QString shown;
        // The zero timeout runs this from whatever event loop the click enters; the test object as
        // context drops the call if the test is gone first.
        QTimer::singleShot(0, this, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                shownAt = popup->pos();
                shown = popup->objectName();
                popup->close();
            }
        });
        QTest::mouseClick(button, Qt::LeftButton, {}, at);
        // QTRY_COMPARE keeps processing events until the timer has fired, which matters when the
        // click opens no nested loop.
        QTRY_COMPARE(shown, QStringLiteral("mnuTanimlar"));
        // The popup's top-left must be the click point in screen coordinates, so the menu sits at
        // the mouse rather than under the button.
        QCOMPARE(shownAt, button->mapToGlobal(at));
    }

    // "Şirket Bilgileri" is in the "Tanımlar" menu (not the tree) and opens the details of the
    // company logged in to.
    void companyDetailsOpenFromTheDefinitionsMenu()
    {
        // The directory row for company code KV gets a known title, so the dialog's UNVANI field
        // shows which company it read.
        m_app->directory.IBDatabase->open(VeriKlasoru::directoryDatabase(m_app->dataFolder));
        m_app->directory.IBDatabase->executeImmediate(
            QStringLiteral("UPDATE FIRMA_TANIM SET UNVANI = 'Giriş Yapılan Şirket' WHERE FIRMA_KODU = 'KV'"));
        DataSet* companies = m_app->directory.Tbl_Firmalar;
        companies->open();
        // locate moves the table's cursor to the KV row, so field("ID") below reads that company's
        // ID.
        QVERIFY(companies->locate(QStringLiteral("FIRMA_KODU"), QStringLiteral("KV")));
        // Logged in to that company.
        m_app->company.open(companies->field(QStringLiteral("ID")).asInteger(), QStringLiteral("KV"),
            m_app->companyDatabase(), QString(), QString());
        m_window = new TFRMANAFORM(m_app->company);
        m_window->show();
        auto* menu = m_window->findChild<QMenu*>(QStringLiteral("mnuTanimlar"));
        QAction* details = nullptr;
        // Scans the menu by caption; the last match wins, and none leaves details null for the
        // QVERIFY.
        for (QAction* a : menu->actions())
            if (a->text() == u"Şirket Bilgileri")
                details = a;
        QVERIFY(details);
        // The same caption must appear nowhere in the tree.
        QVERIFY(m_window->tree()
                    ->findItems(QStringLiteral("Şirket Bilgileri"), Qt::MatchExactly | Qt::MatchRecursive)
                    .isEmpty());
        QStringList opened;
        ModalRunner::setRunner([&](QDialog* d) {
            auto* form = qobject_cast<TFrm_Sirket_Bilgileri*>(d);
            // The object name is tagged with the UNVANI text, or with nothing after the colon when
            // the dialog is of another type.
            opened << d->objectName() + u':' + (form ? form->field(QStringLiteral("UNVANI"))->text() : QString());
            return int(QDialog::Rejected);
        });
        // Runs the action as a menu click would, without opening the menu.
        details->trigger();
        ModalRunner::setRunner(nullptr);
        QCOMPARE(opened, QStringList { QStringLiteral("Frm_Sirket_Bilgileri:Giriş Yapılan Şirket") });
        QVERIFY(m_app->messages.isEmpty());
    }

    // Caps Lock: on for the run, as found after it; off while a file dialog is open.
    void capsLockIsOnForTheRunAndPutBackAfter_data()
    {
        QTest::addColumn<bool>("foundOn");
        QTest::newRow("found off") << false;
        QTest::newRow("found on") << true;
    }
    void capsLockIsOnForTheRunAndPutBackAfter()
    {
        QFETCH(bool, foundOn);
        RecordingKeyboard keyboard;
        // keyboard.current holds the Caps Lock state the program sees and changes; it starts as
        // the case under test.
        keyboard.current = foundOn ? CapsLock::State::On : CapsLock::State::Off;
        m_window = new TFRMANAFORM(m_app->company);
        // Construction alone turns Caps Lock on, whatever state was found.
        QCOMPARE(keyboard.current, CapsLock::State::On);

        // "Excel'e Aktar" asks for a file name with Caps Lock off, and it is on again after.
        CapsLock::State whileAsked = CapsLock::State::Unknown;
        // Reads the state at the moment a file name is asked for and answers with an empty string.
        MessageService::setFileResponder([&](const MessageService::FileRequest&) {
            whileAsked = keyboard.current;
            return QString();
        });
        m_window->exportList();
        MessageService::setFileResponder(nullptr);
        QCOMPARE(whileAsked, CapsLock::State::Off);
        QCOMPARE(keyboard.current, CapsLock::State::On);

        // The program ends with its main window.
        m_window->close();
        // Closing queues the window's deletion; sending DeferredDelete events runs it now, so the
        // null pointer proves destruction before the state is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_window.isNull());
        // The found state comes back: off stays off after the run, on stays on.
        QCOMPARE(keyboard.current, foundOn ? CapsLock::State::On : CapsLock::State::Off);
    }

    void exitQuestion_data()
    {
        // The answer travels as an int and is cast back; No must leave everything open, Yes must
        // close the window and the company data.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("No") << int(MessageService::Answer::No) << false;
        QTest::newRow("Yes") << int(MessageService::Answer::Yes) << true;
    }
    void exitQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        m_window = new TFRMANAFORM(m_app->company);
        m_window->show();
        // Opened so the test can see a Yes close the settings table along with the database.
        m_app->company.data().Tbl_Tanimlar->open();
        // The fixture returns this answer to the question instead of showing a box.
        m_app->answer = MessageService::Answer(answer);
        // Enter on the tree's "Programdan Çıkış" node asks first.
        m_window->tree()->setCurrentItem(node(QStringLiteral("Programdan Çıkış")));
        QTest::keyClick(m_window->tree(), Qt::Key_Return);
        // Exactly one question, with this text, title, icon and Yes/No buttons.
        QCOMPARE(m_app->messages.size(), 1);
        QCOMPARE(m_app->messages[0].text, QStringLiteral("Programdan çıkmak istiyor musunuz?"));
        QCOMPARE(m_app->messages[0].title, QStringLiteral("Uyarı"));
        QCOMPARE(m_app->messages[0].icon, MessageService::Icon::Information);
        QCOMPARE(m_app->messages[0].buttons, MessageService::Buttons::YesNo);
        // Runs the deletion a Yes queued, so isNull reflects it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_window.isNull(), closes);
        QCOMPARE(m_app->company.data().Database->isOpen(), !closes);
        QCOMPARE(m_app->company.data().Tbl_Tanimlar->isActive(), !closes);
    }

    void closeBoxAsksNothing()
    {
        m_window = new TFRMANAFORM(m_app->company);
        m_window->show();
        // The close-box path: unlike the tree's exit node it asks nothing and still destroys the
        // window.
        m_window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_window.isNull());
        // mainWindow() no longer returns a window once it is gone.
        QVERIFY(!mainWindow());
        QVERIFY(m_app->messages.isEmpty());
    }

    void aboutBox()
    {
        // Built on its own, without the main window, and watched through QPointer to see it delete
        // itself on close.
        QPointer<TFRMHAKKINDA> box = new TFRMHAKKINDA;
        box->show();
        QCOMPARE(box->size(), QSize(369, 314));
        const QStringList captions { QStringLiteral("Ürün Adı"), QStringLiteral("Ürün Sürümü"),
            QStringLiteral("E-posta"), QStringLiteral("Web Adresi"), QStringLiteral("Gsm No"),
            QStringLiteral("Telefon") };
        // One table row per caption in this order; every value cell begins with ": " and row 1
        // holds the version.
        QCOMPARE(box->rows()->rowCount(), captions.size());
        for (int i = 0; i < captions.size(); ++i) {
            QCOMPARE(box->rows()->verticalHeaderItem(i)->text(), captions[i]);
            QVERIFY(box->rows()->item(i, 0)->text().startsWith(QStringLiteral(": ")));
        }
        QCOMPARE(box->rows()->item(1, 0)->text(), QStringLiteral(": 6.0.3"));
        // The table is disabled, so it takes neither focus nor clicks.
        QVERIFY(!box->rows()->isEnabled());
        // Escape closes it wherever the focus is.
        box->closeButton()->setFocus();
        QTest::keyClick(box->closeButton(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(box.isNull());

        // A second box checks the close button: clicking it also ends in deletion.
        QPointer<TFRMHAKKINDA> second = new TFRMHAKKINDA;
        second->show();
        second->closeButton()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(second.isNull());
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"

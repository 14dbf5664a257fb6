/*
 * Drives the desktop's backup commands against a fresh fixture per test. init builds the program
 * and data folders, opens company KV as a login would, and routes every file question through a
 * responder that records the request and returns m_answer; the fixture collects every message
 * shown. Each test either presets AutoBackup settings with writeSettings or answers the dialog,
 * then calls a BackupCommands entry point or the TFrm_Yedekleme form. It then checks the returned
 * value, the settings file, the backup files on disk and the collected messages.
 */
#include "admin/frm_yedekleme.h"
#include "app/frm_anaform.h"
#include "backup/auto_backup.h"
#include "tests/app/app_fixture.h"
#include "ui/as_typed_field.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {

// Returns the names of the regular files ending in .kvyedek, sorted by name. A folder that does
// not exist yields an empty list, so the count stays zero where no backup could be written.
QStringList backupsIn(const QString& folder)
{
    return QDir(folder).entryList({ QStringLiteral("*.kvyedek") }, QDir::Files, QDir::Name);
}

// Reduces messages to their texts, so a comparison with an empty list prints on failure what was
// said instead.
QStringList texts(const QList<MessageService::Message>& messages)
{
    QStringList out;
    for (const auto& m : messages)
        out << m.text;
    return out;
}

} // namespace

// The desktop's backup commands on a real data folder, the company logged in to as the login
// opens it; dialogs answered by the test.
class TestYedekleme : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> m_app;
    // Holds every file or folder question asked during the test, in order; tests read its size,
    // its folder flag and its starting directory.
    QList<MessageService::FileRequest> m_requests;
    // While this is empty, the responder answers like a cancelled dialog, so the first backUp call
    // returns nothing.
    QString m_answer; // what the file dialogs give

    // Stores mode, folder and kept count where AutoBackup::Settings::file() points, so the
    // commands find a folder there without asking; keep defaults to 3.
    void writeSettings(AutoBackup::Mode mode, const QString& folder, int keep = 3)
    {
        AutoBackup::Settings s;
        s.mode = mode;
        s.folder = folder;
        s.keep = keep;
        QVERIFY(s.write(AutoBackup::Settings::file()));
    }

private Q_SLOTS:
    void init()
    {
        m_app = std::make_unique<AppFixture>();
        // Makes the fixture's data folder current, then opens company 1 with code KV on its
        // database as SYSDBA with an empty password.
        VeriKlasoru::setCurrent(m_app->dataFolder);
        m_app->company.open(1, QStringLiteral("KV"), m_app->companyDatabase(), QStringLiteral("SYSDBA"), QString());
        m_requests.clear();
        m_answer.clear();
        // The lambda captures this and reads m_answer at call time, so a test can change the
        // answer between commands.
        MessageService::setFileResponder([this](const MessageService::FileRequest& r) {
            m_requests << r;
            return m_answer;
        });
    }
    void cleanup()
    {
        // Removed before the fixture goes, so no file question asked during teardown reaches this
        // test's lists.
        MessageService::setFileResponder(nullptr);
        m_app.reset();
    }

    void theDefinitionsMenuHasTheCommands()
    {
        TFRMANAFORM* window = TFRMANAFORM::showMainWindow(m_app->company);
        QCOMPARE(window->action(TFRMANAFORM::Yedekle)->text(), QStringLiteral("Yedekle"));
        QCOMPARE(window->action(TFRMANAFORM::GeriYukle)->text(), QStringLiteral("Geri Yükle"));
        QCOMPARE(window->action(TFRMANAFORM::YedeklemeAyarlari)->text(), QStringLiteral("Yedekleme Ayarları"));
    }

    // The folder is asked for once and kept; a cancelled question backs nothing up.
    void backUpAsksForTheFolderOnce()
    {
        // m_answer is still empty here: one folder question is asked, treated as cancelled, and
        // neither a backup nor a message follows.
        QVERIFY(!BackupCommands::backUp(nullptr, m_app->company));
        QCOMPARE(m_requests.size(), 1);
        QVERIFY(m_requests[0].folder);
        QVERIFY(m_app->messages.isEmpty());

        m_answer = m_app->dir.filePath(QStringLiteral("yedek"));
        const auto first = BackupCommands::backUp(nullptr, m_app->company);
        QVERIFY(first);
        QCOMPARE(first->companyCode, QStringLiteral("KV"));
        // The chosen folder is saved to the settings file, which is what lets later calls skip the
        // question.
        QCOMPARE(AutoBackup::Settings::read(AutoBackup::Settings::file()).folder, m_answer);
        QCOMPARE(m_app->messages.size(), 1);
        QVERIFY2(m_app->messages[0].text.startsWith(QStringLiteral("Yedek alındı ve okunup doğrulandı.\n")),
            qPrintable(m_app->messages[0].text));
        QVERIFY(m_app->messages[0].text.contains(first->file));

        QTest::qWait(1100); // a second later, so the two backups have names of their own
        QVERIFY(BackupCommands::backUp(nullptr, m_app->company));
        // The count stays at two, the cancelled question and the answered one; the third backup
        // reused the saved folder.
        QCOMPARE(m_requests.size(), 2);
        QCOMPARE(backupsIn(m_answer).size(), 2);
    }

    void restoreMakesANewCompany()
    {
        // Settings that already name a folder let backUp run without any question.
        writeSettings(AutoBackup::Mode::Off, m_app->dir.filePath(QStringLiteral("yedek")));
        const auto made = BackupCommands::backUp(nullptr, m_app->company);
        QVERIFY(made);
        m_app->messages.clear();
        m_answer = made->file;
        const auto restored = BackupCommands::restore(nullptr);
        QVERIFY(restored);
        // KV is already taken in the directory, so the restored company comes back as KV_2.
        QCOMPARE(restored->code, QStringLiteral("KV_2"));
        QCOMPARE(m_requests.last().directory, m_app->dir.filePath(QStringLiteral("yedek")));
        QCOMPARE(m_app->messages.size(), 1);
        QVERIFY2(m_app->messages[0].text.startsWith(
                     QStringLiteral("Yedek yeni bir firma olarak geri yüklendi: KV_2 (Firmam).")),
            qPrintable(m_app->messages[0].text));
        // The new company is one a login can open.
        Company other(&m_app->directory);
        other.open(2, restored->code, VeriKlasoru::companyDatabase(m_app->dataFolder, restored->dataYol),
            QStringLiteral("SYSDBA"), QString());
        QCOMPARE(other.code(), QStringLiteral("KV_2"));
        // Closed here because the fixture's shutDown closes its own company and directory
        // databases, not this one.
        other.data().Database->close();
    }

    void restoreRefusesWhatIsNotABackup()
    {
        // Writes a file that is not a backup; the error below names it by file name only, not by
        // full path.
        m_answer = m_app->dir.filePath(QStringLiteral("fatura.pdf"));
        QFile f(m_answer);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 bir fatura");
        f.close();
        QVERIFY(!BackupCommands::restore(nullptr));
        QCOMPARE(m_app->messages.size(), 1);
        QCOMPARE(m_app->messages[0].icon, MessageService::Icon::Error);
        QCOMPARE(m_app->messages[0].text, QStringLiteral("Bu dosya bir Korvan Velunta yedeği değil: fatura.pdf"));
    }

    void programEndBacksUpWhenDue_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("folderIsAFile");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("backups");
        QTest::newRow("off") << int(AutoBackup::Mode::Off) << false << true << 0;
        QTest::newRow("every end") << int(AutoBackup::Mode::EveryEnd) << false << true << 1;
        // Daily mode with an unusable folder: the backup is attempted at this program end, fails,
        // and one message reports it.
        QTest::newRow("daily, failing") << int(AutoBackup::Mode::Daily) << true << false << 0;
    }
    void programEndBacksUpWhenDue()
    {
        QFETCH(int, mode);
        QFETCH(bool, folderIsAFile);
        QFETCH(bool, ok);
        QFETCH(int, backups);
        QString folder = m_app->dir.filePath(QStringLiteral("otomatik"));
        // Puts a plain file where the folder would be and moves the target beneath it, so no
        // folder can be created there.
        if (folderIsAFile) {
            QFile f(folder);
            QVERIFY(f.open(QIODevice::WriteOnly));
            folder += QStringLiteral("/alt");
        }
        writeSettings(AutoBackup::Mode(mode), folder);
        QCOMPARE(BackupCommands::atProgramEnd(nullptr, m_app->company), ok);
        QCOMPARE(backupsIn(folder).size(), backups);
        if (ok) {
            QCOMPARE(texts(m_app->messages), QStringList());
        } else {
            QCOMPARE(m_app->messages.size(), 1);
            QVERIFY2(m_app->messages[0].text.startsWith(QStringLiteral("Otomatik yedek alınamadı.")),
                qPrintable(m_app->messages[0].text));
        }
    }

    void settingsWindowSavesWhatItShows()
    {
        // Starts with an empty folder and mode Off; keep is 7 so the spin box can be checked
        // against a non-default value.
        writeSettings(AutoBackup::Mode::Off, QString(), 7);
        TFrm_Yedekleme form(m_app->company);
        // The folder is a path: written as typed, Caps Lock off while it has the focus.
        QVERIFY(AsTypedField::isInstalled(form.folderEdit()));
        // Enter in the folder field presses no button: no backup, no closing half typed.
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.folderEdit()->setFocus();
        QTest::keyClick(form.folderEdit(), Qt::Key_Return);
        QVERIFY(form.isVisible());
        QVERIFY(m_requests.isEmpty());
        QVERIFY(m_app->messages.isEmpty());
        QCOMPARE(form.modeBox()->currentText(), QStringLiteral("Kapalı"));
        QCOMPARE(form.keepBox()->value(), 7);

        // Automatic backups need a folder.
        form.modeBox()->setCurrentIndex(2);
        // Daily mode without a folder is refused with one message, and the settings file still
        // says Off.
        QVERIFY(!form.save());
        QCOMPARE(m_app->messages.size(), 1);
        QCOMPARE(AutoBackup::Settings::read(AutoBackup::Settings::file()).mode, AutoBackup::Mode::Off);

        m_answer = m_app->dir.filePath(QStringLiteral("secilen"));
        // Asks through the file responder and writes the answer into the folder field.
        form.chooseFolder();
        QCOMPARE(form.folderEdit()->text(), m_answer);
        form.keepBox()->setValue(14);
        QVERIFY(form.save());
        const AutoBackup::Settings s = AutoBackup::Settings::read(AutoBackup::Settings::file());
        QCOMPARE(s.mode, AutoBackup::Mode::Daily);
        QCOMPARE(s.folder, m_answer);
        QCOMPARE(s.keep, 14);
        QCOMPARE(form.modeBox()->currentText(), QStringLiteral("Günde bir kez (günün ilk kapanışında)"));
    }
};

QTEST_MAIN(TestYedekleme)
#include "test_yedekleme.moc"

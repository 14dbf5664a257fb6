/*
 * Writes damaged copies of the files the program reads at start into a fresh AppFixture per test:
 * the remembered login, the database settings or the company database. It then builds the login
 * window and checks what the window shows, which messages were collected and whether a main window
 * opened. Rows come from the _data slots, and the noise rows use fixed seeds. cleanup drops the
 * login window before the fixture that owns the company it was built on.
 */
#include "app_fixture.h"

#include "app/frm_giris.h"
#include "db/statement.h"
#include "db/transaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>

// Files the program reads at start that someone or something damaged: each is told clearly or
// passed over, and the program goes on; none brings it down.
class TestBadFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    // Held by the test so cleanup can destroy it before m_app, whose company it was built on.
    std::unique_ptr<TFrm_Giris> m_login;

    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Seeded, so each noise row gets the same bytes on every run; bounded(256) gives each byte a
    // value from 0 to 255.
    static QByteArray noise(int size, quint32 seed)
    {
        QRandomGenerator random(seed);
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& c : bytes)
            c = char(random.bounded(256));
        return bytes;
    }

    // Fills in the fixture's company, user and password and presses OK; success means a visible
    // main window exists afterwards.
    bool logIn()
    {
        m_login = std::make_unique<TFrm_Giris>(m_app->company);
        m_login->show();
        m_login->companyBox()->setCurrentText(QStringLiteral("KV"));
        m_login->userEdit()->setText(QStringLiteral("AHMET"));
        m_login->passwordEdit()->setText(QStringLiteral("Gizli1"));
        m_login->logIn();
        return mainWindow() != nullptr;
    }

private Q_SLOTS:
    void init() { m_app = std::make_unique<AppFixture>(); }
    void cleanup()
    {
        m_login.reset();
        m_app.reset();
    }

    void damagedRememberedLogin_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("noise") << noise(600, 7);
        QTest::newRow("password not ours")
            << QByteArray("[ACILIS]\nANIMSA=True\nFIRMA=KV\nKULLANICI=AHMET\nSIFRE=%%%%çöp\n");
        QTest::newRow("password cut short")
            << QByteArray("[ACILIS]\nANIMSA=True\nFIRMA=KV\nKULLANICI=AHMET\nSIFRE=Ab\n");
        QTest::newRow("no sections") << QByteArray("ANIMSA=True\nFIRMA=\n=\n[\n");
        QTest::newRow("unknown company") << QByteArray("[ACILIS]\nANIMSA=True\nFIRMA=YOK\nKULLANICI=AHMET\n");
    }

    void damagedRememberedLogin()
    {
        QFETCH(QByteArray, content);
        write(m_app->loginSettings(), content);
        // The login opens with what can be read (never a wrong password), and one typed works.
        m_login = std::make_unique<TFrm_Giris>(m_app->company);
        m_login->show();
        QVERIFY(m_login->isVisible());
        QVERIFY(m_login->passwordEdit()->text().isEmpty());
        QVERIFY(m_app->messages.isEmpty());
        // Typing the right password still gets through despite the damaged file.
        QVERIFY(logIn());
    }

    void damagedDatabaseSettings_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("noise") << noise(400, 11);
        QTest::newRow("no folder") << QByteArray("[DB_YOL]\nKullanıcı=SYSDBA\n");
        QTest::newRow("folder of nothing") << QByteArray("[DB_YOL]\nVeri Tabanı Yol=/yok/böyle/bir/klasör\n");
        QTest::newRow("a file for a folder") << QByteArray("[DB_YOL]\nVeri Tabanı Yol=/etc/hostname\n");
    }

    void damagedDatabaseSettings()
    {
        QFETCH(QByteArray, content);
        content.replace("DATA", m_app->dataFolder.toUtf8());
        write(AppPaths::dbSettingsFile(), content);
        m_login = std::make_unique<TFrm_Giris>(m_app->company);
        m_login->show();
        QVERIFY(m_login->isVisible());
        // Told once, with the program's title; the login stays and OK does not get through.
        QCOMPARE(m_app->messages.size(), 1);
        QCOMPARE(m_app->messages[0].icon, MessageService::Icon::Error);
        QCOMPARE(m_app->messages[0].title, MessageService::applicationTitle());
        QVERIFY(!m_app->messages[0].text.trimmed().isEmpty());
        m_login->userEdit()->setText(QStringLiteral("AHMET"));
        m_login->passwordEdit()->setText(QStringLiteral("Gizli1"));
        m_login->logIn();
        // Even with the right user and password, no main window appears.
        QVERIFY(!mainWindow());
    }

    void companyDatabaseThatIsNotADatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("Bu bir veri tabanı değil.\n");
        QTest::newRow("noise") << noise(64 * 1024, 3);
    }

    void companyDatabaseThatIsNotADatabase()
    {
        QFETCH(QByteArray, content);
        // Overwrites the company database file itself with the row's bytes before any login.
        write(m_app->companyDatabase(), content);
        QVERIFY(!logIn());
        QCOMPARE(m_app->messages.size(), 1);
        // The message names the file (the engine's words follow our sentence).
        QVERIFY2(m_app->messages[0].text.contains(m_app->companyDatabase()), qPrintable(m_app->messages[0].text));
        QCOMPARE(m_app->messages[0].icon, MessageService::Icon::Error);
        QVERIFY(!mainWindow());
    }
};

QTEST_MAIN(TestBadFiles)
#include "test_bad_files.moc"

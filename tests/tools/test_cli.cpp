#include "ini_file.h"
#include "remembered_login.h"
#include "secret_box.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// korvan-cli as a user runs it. The program is copied into a temporary folder first, so the
// settings file it writes beside itself lands there and not in the build.
class TestCli : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_cli;

    struct Run
    {
        int exitCode;
        QString out;
        QString err;
    };
    Run run(const QStringList& args)
    {
        QProcess p;
        p.setWorkingDirectory(m_dir->path());
        // The user's key for the remembered password goes into a home of the test's own.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir->filePath(QStringLiteral("home")));
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        p.setProcessEnvironment(env);
        p.start(m_cli, args);
        if (!p.waitForFinished(120000))
            return {-1, {}, QStringLiteral("timed out")};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("bin"))));
        m_cli = m_dir->filePath(QStringLiteral("bin/korvan-cli"));
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/korvan-cli"), m_cli));
    }
    void cleanup() { m_dir.reset(); }

    void initWithoutPasswordPrintsOneOnce()
    {
        const QString data = m_dir->filePath(QStringLiteral("veri klasörü"));
        const Run r = run({QStringLiteral("init"), data, QStringLiteral("--demo"), QStringLiteral("--code"),
                           QStringLiteral("ŞUBE1"), QStringLiteral("--user"), QStringLiteral("ADMİN")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.out.count(QStringLiteral("Şifre: ")), 1);
        QVERIFY(r.out.contains(QStringLiteral("ŞUBE1")));
        QVERIFY(QFileInfo::exists(data + QStringLiteral("/FIRMA.FDB")));
        QVERIFY(QFileInfo::exists(data + QStringLiteral("/Bos_Data/DATA.FDB")));
        QCOMPARE(QDir(data).entryList({QStringLiteral("*.FDB")}, QDir::Files).size(), 2); // directory + company

        IniFile ini(m_dir->filePath(QStringLiteral("bin/Ayarlar/Db_Ayar.ini")));
        QVERIFY(ini.load());
        QCOMPARE(ini.value(QStringLiteral("DB_YOL"), QStringLiteral("Veri Tabanı Yol")), data);

        // The first start finds the login filled in, the password stored as the login stores it.
        IniFile acilis(m_dir->filePath(QStringLiteral("bin/Ayarlar/Acilis.ini")));
        QVERIFY(acilis.load());
        const QString s = QStringLiteral("ACILIS");
        QCOMPARE(acilis.value(s, QStringLiteral("ANIMSA")), QStringLiteral("True"));
        QCOMPARE(acilis.value(s, QStringLiteral("FIRMA")), QStringLiteral("ŞUBE1"));
        QCOMPARE(acilis.value(s, QStringLiteral("KULLANICI")), QStringLiteral("ADMİN"));
        const QString printed = r.out.section(QStringLiteral("Şifre: "), 1).section(u' ', 0, 0).trimmed();
        SecretBox box(m_dir->filePath(QStringLiteral("home/.config/korvan-velunta/anahtar.key")));
        QCOMPARE(RememberedLogin::decode(acilis.value(s, QStringLiteral("SIFRE")), box), printed);
    }

    void initWithPasswordDoesNotPrintIt()
    {
        const Run r = run({QStringLiteral("init"), m_dir->filePath(QStringLiteral("veri")), QStringLiteral("--password"),
                           QStringLiteral("çok-gizli")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(!r.out.contains(QStringLiteral("çok-gizli")));
        QVERIFY(!r.out.contains(QStringLiteral("Şifre: ")));
    }

    void secondInitIsRefused()
    {
        const QString data = m_dir->filePath(QStringLiteral("veri"));
        QCOMPARE(run({QStringLiteral("init"), data, QStringLiteral("--password"), QStringLiteral("a")}).exitCode, 0);
        const Run r = run({QStringLiteral("init"), data, QStringLiteral("--password"), QStringLiteral("b")});
        QVERIFY(r.exitCode != 0);
        QVERIFY2(r.err.contains(QStringLiteral("üzerine yazılmadı")), qPrintable(r.err));
        QCOMPARE(QDir(data).entryList({QStringLiteral("*.FDB")}, QDir::Files).size(), 2);
    }

    void words_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("printed");
        QTest::newRow("comma") << "1234,50" << "BİNİKİYÜZOTUZDÖRT.TL / ELLİ.Kr ";
        QTest::newRow("point") << "1234.50" << "BİNİKİYÜZOTUZDÖRT.TL / ELLİ.Kr ";
        QTest::newRow("grouped") << "1.234,50" << "BİNİKİYÜZOTUZDÖRT.TL / ELLİ.Kr ";
        QTest::newRow("negative") << "-15,05" << "EKSİ ONBEŞ.TL / BEŞ.Kr ";
    }
    void words()
    {
        QFETCH(QString, amount);
        QFETCH(QString, printed);
        const Run r = run({QStringLiteral("words"), amount});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, printed + u'\n');
    }

    void wordsRefusesWhatIsNotAnAmount()
    {
        const Run r = run({QStringLiteral("words"), QStringLiteral("on lira")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains(QStringLiteral("Geçerli bir tutar değil")));
    }

    void badCommandLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"yap"};
        QTest::newRow("init without folder") << QStringList{"init"};
        QTest::newRow("option without value") << QStringList{"init", "x", "--user"};
        QTest::newRow("unknown option") << QStringList{"init", "x", "--renk", "mavi"};
        QTest::newRow("words without amount") << QStringList{"words"};
    }
    void badCommandLines()
    {
        QFETCH(QStringList, args);
        const Run r = run(args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.contains(QStringLiteral("Kullanım")));
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("x"))));
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"

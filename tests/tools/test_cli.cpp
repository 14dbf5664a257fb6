#include "connection.h"
#include "decimal.h"
#include "ini_file.h"
#include "statement.h"
#include "transaction.h"
#include "remembered_login.h"
#include "secret_box.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QImage>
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

    // A data folder with one invoice of two lines and one waybill, the company database closed
    // again so the command line can open it. Returns (invoice id, waybill id).
    QPair<int, int> folderWithDocuments()
    {
        const QString data = m_dir->filePath(QStringLiteral("veri"));
        const Run r = run({QStringLiteral("init"), data, QStringLiteral("--demo"), QStringLiteral("--password"), QStringLiteral("x")});
        if (r.exitCode != 0)
            qWarning("init failed: %s", qPrintable(r.err));
        QStringList companies = QDir(data).entryList({QStringLiteral("*.FDB")}, QDir::Files);
        companies.removeAll(QStringLiteral("FIRMA.FDB"));
        Connection c;
        c.open(QDir(data).filePath(companies.value(0)));
        Transaction t(&c);
        auto exec = [&](const QString& sql) {
            Statement s(&c, &t);
            s.setSql(sql);
            s.execute();
        };
        auto value = [&](const QString& sql) { return Statement::singleValue(&c, &t, sql).toInt(); };
        const int customer = value(QStringLiteral("SELECT MIN(ID) FROM CARI_KART"));
        const int invoice = value(QStringLiteral("SELECT NEXT VALUE FOR GEN_SATIS_FATURASI_UST_ID FROM RDB$DATABASE"));
        exec(QStringLiteral("INSERT INTO SATIS_FATURASI_UST (ID, CARI_KART_ID) VALUES (%1, %2)").arg(invoice).arg(customer));
        for (int product : {1, 2})
            exec(QStringLiteral("INSERT INTO SATIS_FATURASI_ALT (ID, FATURA_ID, STOK_KART_ID, MIKTAR) "
                                "VALUES (NEXT VALUE FOR GEN_SATIS_FATURASI_ALT_ID, %1, %2, 100)").arg(invoice).arg(product));
        const int waybill = value(QStringLiteral("SELECT NEXT VALUE FOR GEN_IRSALIYE_UST_ID FROM RDB$DATABASE"));
        exec(QStringLiteral("INSERT INTO IRSALIYE_UST (ID, CARI_KART_ID) VALUES (%1, %2)").arg(waybill).arg(customer));
        exec(QStringLiteral("INSERT INTO IRSALIYE_ALT (ID, IRSALIYE_ID, STOK_KART_ID, MIKTAR) "
                            "VALUES (NEXT VALUE FOR GEN_IRSALIYE_ALT_ID, %1, 4, 3)").arg(waybill));
        t.commit();
        c.close();
        // The templates lie beside the program.
        QDir().mkpath(m_dir->filePath(QStringLiteral("bin/Rapor")));
        for (const QString& name : {QStringLiteral("Fatura_Text.fr3"), QStringLiteral("Irsaliye_Text.fr3")})
            QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Rapor/") + name,
                        m_dir->filePath(QStringLiteral("bin/Rapor/") + name));
        return {invoice, waybill};
    }

    static QString pdfText(const QString& pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    void printDocumentsToFiles()
    {
        const auto [invoice, waybill] = folderWithDocuments();
        const QString pdf = m_dir->filePath(QStringLiteral("çıktı/fatura.pdf"));
        QDir().mkpath(QFileInfo(pdf).absolutePath());
        Run r = run({QStringLiteral("print"), QStringLiteral("fatura"), QString::number(invoice), pdf});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.out.trimmed(), pdf);
        const QString text = pdfText(pdf);
        // The demo's first customer, its two products at 100 pieces, and the total in words:
        // 100 x 7,50 + 100 x 10,00 at 1 % VAT = 1.767,50.
        QVERIFY2(text.contains(QStringLiteral("EKMEK 250 GR")) && text.contains(QStringLiteral("SİMİT")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("1.767,50")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("BİNYEDİYÜZALTMIŞYEDİ.TL / ELLİ.Kr")), qPrintable(text));

        const QString png = m_dir->filePath(QStringLiteral("irsaliye.png"));
        r = run({QStringLiteral("print"), QStringLiteral("irsaliye"), QString::number(waybill), png, QStringLiteral("--company"),
                 QStringLiteral("FIRMA1")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QImage image(png);
        QCOMPARE(image.size(), QSize(1240, 1754)); // A4 at 150 dpi
    }

    void printRefusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such invoice") << QStringList{"print", "fatura", "999", "a.pdf"} << QStringLiteral("Fatura bulunamadı: 999");
        QTest::newRow("no such company") << QStringList{"print", "fatura", "1", "a.pdf", "--company", "YOK"}
                                         << QStringLiteral("Şirket bulunamadı: YOK");
        QTest::newRow("unknown file type") << QStringList{"print", "irsaliye", "WAYBILL", "a.doc"}
                                           << QStringLiteral("Bu dosya türüne yazılamaz");
        QTest::newRow("template removed") << QStringList{"print", "irsaliye", "WAYBILL", "a.pdf", "NO_TEMPLATE"}
                                          << QStringLiteral("Rapor şablonu yok");
    }

    void printRefusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const auto [invoice, waybill] = folderWithDocuments();
        Q_UNUSED(invoice);
        if (args.removeAll(QStringLiteral("NO_TEMPLATE")))
            QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("bin/Rapor/Irsaliye_Text.fr3"))));
        args.replaceInStrings(QStringLiteral("WAYBILL"), QString::number(waybill));
        const Run r = run(args);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("a.pdf"))));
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
        QTest::newRow("print without file") << QStringList{"print", "fatura", "1"};
        QTest::newRow("print of another kind") << QStringList{"print", "teklif", "1", "x"};
        QTest::newRow("print of no number") << QStringList{"print", "fatura", "bir", "x"};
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

QTEST_MAIN(TestCli)
#include "test_cli.moc"

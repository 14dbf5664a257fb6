/*
 * Runs the command-line program's ebelge subcommand end to end, as a child process, against a data
 * folder that its own init subcommand builds in a fresh temporary folder before each test. After
 * init, the test opens the databases directly to fill in the sender's identity and to seed
 * customers, a stock item, invoices and a waybill. Each test then runs the program through run()
 * and checks the exit code, the printed text and the files written. It also reads rows back with
 * read(database, sql). write() and read(database, sql) each commit and close their connection, so
 * the program is never started while the test holds a database open.
 */
#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "edocument_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// korvan-cli ebelge as a user runs it, on a data folder that korvan-cli init made. The program
// is copied into a folder of its own, so the settings it keeps beside itself land there; the
// schemas are found in the source tree then.
class TestEDocumentCli : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of the program's private copy under bin/, which every run() starts.
    QString m_cli;
    // Data folder that init creates; it is not made beforehand.
    QString m_data;
    // Built from the directory database's DATA_YOL value, so it is valid only once init() has run.
    QString m_company; // the company database init made

    // A timed-out run comes back as exit code -1 with "timed out" as its error text, so failed
    // checks print that reason.
    struct Run {
        int exitCode;
        QString out;
        QString err;
    };
    // Each run starts in the temporary folder with HOME pointed inside it and XDG_CONFIG_HOME
    // removed, so any per-user settings the program looks up resolve under the temporary folder
    // rather than the machine's.
    Run run(const QStringList& args)
    {
        QProcess p;
        p.setWorkingDirectory(m_dir->path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir->filePath(QStringLiteral("home")));
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        p.setProcessEnvironment(env);
        p.start(m_cli, args);
        // Two minutes at most; output is read only after the process ends, and stdout and stderr
        // are kept apart so tests can tell which stream a message went to.
        if (!p.waitForFinished(120000))
            return { -1, {}, QStringLiteral("timed out") };
        // Both streams are decoded as UTF-8, because the program's messages contain Turkish
        // letters.
        return { p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError()) };
    }

    // Gives an empty array when the file cannot be opened, so comparing against a missing file
    // compares against empty content.
    static QByteArray read(const QString& file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // Statements on one database of the data folder, committed and let go before the program
    // runs (the embedded engine lets one process hold a database at a time).
    static void write(const QString& database, const QStringList& statements)
    {
        // All statements go into one transaction and are committed together.
        Connection c;
        c.open(database);
        Transaction tr(&c);
        for (const QString& sql : statements)
            tr.executeImmediate(sql);
        // Commit and close before returning; the program started next must be able to open the
        // same database.
        tr.commit();
        c.close();
    }

private Q_SLOTS:
    void init()
    {
        // Test functions and data rows each get a new folder, because init() runs before every one
        // of them.
        m_dir = std::make_unique<QTemporaryDir>();
        // A portable copy of the program: its settings in the Ayarlar/ beside it.
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("bin/Ayarlar"))));
        m_cli = m_dir->filePath(QStringLiteral("bin/korvan-cli"));
        // The program is taken from the folder of the running test binary and copied, so the
        // settings it writes beside itself stay inside the temporary folder.
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/korvan-cli"), m_cli));
        m_data = m_dir->filePath(QStringLiteral("veri"));
        // init is run with company code FIRMA1; a non-zero exit fails the test and shows the
        // program's stderr.
        const Run made = run({ QStringLiteral("init"), m_data, QStringLiteral("--code"), QStringLiteral("FIRMA1"),
            QStringLiteral("--password"), QStringLiteral("gizli") });
        QVERIFY2(made.exitCode == 0, qPrintable(made.err));

        // The directory database names the company database's file in DATA_YOL. Its connection is
        // committed and closed before write() opens the same file again.
        Connection directory;
        directory.open(m_data + QStringLiteral("/FIRMA.FDB"));
        Transaction tr(&directory);
        const QString dataYol
            = Statement::singleValue(&directory, &tr, QStringLiteral("SELECT DATA_YOL FROM FIRMA_TANIM"))
                  .toString()
                  .trimmed();
        tr.commit();
        directory.close();
        // The sender's name, address and tax details are filled in, so exported documents have a
        // complete issuer.
        write(m_data + QStringLiteral("/FIRMA.FDB"),
            { QStringLiteral("UPDATE FIRMA_TANIM SET UNVANI = 'Korvan Gıda Ltd. Şti.', ADRES_1 = 'Atatürk Cad. 5', "
                             "ILCE = 'Çankaya', IL = 'Ankara', POSTA_KODU = '06100', VERGI_DAIRESI = 'Çankaya', "
                             "VERGI_NO = '1234567890'") });
        // Invoice 5000 is dated last month and the others today. A range of today alone finds 5001
        // and 5002, and a two-month range finds all three.
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const QString lastMonth = QDate::currentDate().addMonths(-1).toString(Qt::ISODate);
        // Company database path: data folder, '/', DATA_YOL, ".FDB".
        m_company = m_data + u'/' + dataYol + QStringLiteral(".FDB");
        // Each inserted header takes its number from the TANIMLAR counters, so the counter is
        // raised between inserts. Invoices become A/5000, A/5001 and A/5002, and the waybill
        // becomes A/7000. Customer 2 has a tax number but no province, district or postal code,
        // and the waybill carries its driver's details.
        write(m_company,
            {
                QStringLiteral(
                    "UPDATE TANIMLAR SET SERI = 'A', FATURA_NO = 5000, IRSALIYE_SERI = 'A', IRSALIYE_NO = 7000"),
                QStringLiteral("INSERT INTO CARI_KART (ID, CARI_KODU, UNVANI, VERGI_NO, VERGI_DAIRESI, IL, ILCE, "
                               "POSTA_KODU) VALUES (1, 'M1', 'Mavi Market A.Ş.', '9876543217', 'Bornova', 'İzmir', "
                               "'Bornova', '35040')"),
                QStringLiteral("INSERT INTO CARI_KART (ID, CARI_KODU, UNVANI, VERGI_NO) VALUES (2, 'M2', 'Eksik', "
                               "'9876543217')"),
                QStringLiteral("INSERT INTO STOK_KARTI (ID, STOK_KODU, STOK_ADI, KDV, BIRIM, BIRIM_FIYAT) VALUES (1, "
                               "'S1', 'SİMİT', 10, 'adet', 10)"),
                QStringLiteral("INSERT INTO SATIS_FATURASI_UST (ID, CARI_KART_ID, TARIH) VALUES (1, 1, '%1')")
                    .arg(lastMonth),
                QStringLiteral(
                    "INSERT INTO SATIS_FATURASI_ALT (ID, FATURA_ID, STOK_KART_ID, MIKTAR) VALUES (1, 1, 1, 3)"),
                QStringLiteral("UPDATE TANIMLAR SET FATURA_NO = 5001"),
                QStringLiteral("INSERT INTO SATIS_FATURASI_UST (ID, CARI_KART_ID, TARIH) VALUES (2, 1, '%1')")
                    .arg(today),
                QStringLiteral(
                    "INSERT INTO SATIS_FATURASI_ALT (ID, FATURA_ID, STOK_KART_ID, MIKTAR) VALUES (2, 2, 1, 4)"),
                QStringLiteral("UPDATE TANIMLAR SET FATURA_NO = 5002"),
                // Its customer has no address: refused.
                QStringLiteral("INSERT INTO SATIS_FATURASI_UST (ID, CARI_KART_ID, TARIH) VALUES (3, 2, '%1')")
                    .arg(today),
                QStringLiteral(
                    "INSERT INTO SATIS_FATURASI_ALT (ID, FATURA_ID, STOK_KART_ID, MIKTAR) VALUES (3, 3, 1, 1)"),
                QStringLiteral(
                    "INSERT INTO IRSALIYE_UST (ID, CARI_KART_ID, TARIH, SOFOR_ADI, SOFOR_SOYADI, SOFOR_TCKN, "
                    "OZEL_ALAN) VALUES (1, 1, '%1', 'Ali', 'Kaya', '10000000146', '06 AB 123')")
                    .arg(today),
                QStringLiteral("INSERT INTO IRSALIYE_ALT (ID, IRSALIYE_ID, STOK_KART_ID, MIKTAR) VALUES (1, 1, 1, 2)"),
            });
    }
    // Deleting the temporary folder removes the copied program, its settings and every database.
    void cleanup() { m_dir.reset(); }

    // Exports by document number. The output folder is not created first, so the program must make
    // it.
    void oneDocumentByItsNumber()
    {
        const QString out = m_dir->filePath(QStringLiteral("e-belge"));
        const QString year = QString::number(QDate::currentDate().year());
        // The waybill is picked by its number, 7000.
        Run r = run({ QStringLiteral("ebelge"), QStringLiteral("irsaliye"), QStringLiteral("7000"), out });
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The first e-document number of the current year: KRI, the year's four digits, then
        // 000000001.
        const QString file = out + QStringLiteral("/KRI") + year + QStringLiteral("000000001.xml");
        QCOMPARE(r.out, file + QStringLiteral("\n1 irsaliye yazıldı\n"));
        // An empty report from xmllint is the pass condition; waybills are checked with false and
        // invoices with true.
        const QString lint = xmllint(file, false);
        QVERIFY2(lint.isEmpty(), qPrintable(lint));

        // An invoice has a series of its own, so it goes into the same folder; the same document
        // again keeps its number and writes the same file.
        r = run({ QStringLiteral("ebelge"), QStringLiteral("fatura"), QStringLiteral("5001"), out,
            QStringLiteral("--seri"), QStringLiteral("A") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // entryList sorts by name. The test takes the first entry as the invoice and checks that
        // it is not the waybill's file.
        const QStringList both = QDir(out).entryList(QDir::Files);
        QCOMPARE(both.size(), 2);
        const QString invoice = out + u'/' + both.first();
        QVERIFY2(both.first().startsWith(QStringLiteral("KR")) && both.first() != QFileInfo(file).fileName(),
            qPrintable(both.join(u',')));
        QCOMPARE(r.out, invoice + QStringLiteral("\n1 fatura yazıldı\n"));
        const QByteArray first = read(invoice);
        // The second run omits --seri and must still find invoice 5001. The same path, identical
        // bytes and still two files show that the number was kept.
        r = run({ QStringLiteral("ebelge"), QStringLiteral("fatura"), QStringLiteral("5001"), out });
        QCOMPARE(r.out, invoice + QStringLiteral("\n1 fatura yazıldı\n"));
        QCOMPARE(read(invoice), first);
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), 2);
        // The waybill's ProfileID must be exactly TEMELIRSALIYE.
        QCOMPARE(
            elementTexts(read(file), QStringLiteral("ProfileID")), QStringList { QStringLiteral("TEMELIRSALIYE") });
    }

    // written counts the invoices exported: 1 for today (5001), and 2 for two months (5000 and
    // 5001). 5002 is always refused.
    void aDateRange_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("written");
        const QDate today = QDate::currentDate();
        QTest::newRow("ISO dates, today") << today.toString(Qt::ISODate) << today.toString(Qt::ISODate) << 1;
        QTest::newRow("Turkish dates, two months") << today.addMonths(-2).toString(QStringLiteral("dd.MM.yyyy"))
                                                   << today.toString(QStringLiteral("dd.MM.yyyy")) << 2;
    }
    // The program exits with 1 as soon as any document is refused, even when others were written.
    void aDateRange()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, written);
        // The folder name holds a non-ASCII letter, so Unicode paths are exercised as well.
        const QString out = m_dir->filePath(QStringLiteral("aralık"));
        const Run r = run({ QStringLiteral("ebelge"), QStringLiteral("fatura"), QStringLiteral("--from"), from,
            QStringLiteral("--to"), to, out });
        // The invoice of the customer without an address is named and written nowhere.
        QCOMPARE(r.exitCode, 1);
        // The summary names the count written and the refused document, giving the first missing
        // field, ILCE.
        QVERIFY2(r.out.contains(
                     QStringLiteral("%1 fatura yazıldı, 1 belge hatalı: Fatura A/5002: müşterinin ilçesi (ILCE) boş")
                         .arg(written)),
            qPrintable(r.out));
        // Only the written invoices are in the folder; nothing was written for the refused one.
        const QStringList files = QDir(out).entryList(QDir::Files);
        QCOMPARE(files.size(), written);
        for (const QString& f : files) {
            // Every written invoice must also pass xmllint with the invoice flag.
            const QString lint = xmllint(out + u'/' + f, true);
            QVERIFY2(lint.isEmpty(), qPrintable(lint));
        }
    }

    // A disk that fills up or turns read-only under the export: a real file system of a few
    // kilobytes (a tmpfs mounted in a namespace of the command's own) over the folder. Nothing
    // is left in the folder, no number is taken, the reason is told and the exit is not 0.
    void aDiskThatCannotTakeTheFileTakesNoNumber_data()
    {
        // options is passed to the tmpfs mount: size=4k leaves almost no room, and ro makes it
        // read-only.
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("reason");
        // The reason is the text the program must print for each case.
        QTest::newRow("full") << "size=4k"
                              << "disk dolu";
        QTest::newRow("read-only") << "ro"
                                   << "disk salt okunur";
    }
    void aDiskThatCannotTakeTheFileTakesNoNumber()
    {
        QFETCH(QString, options);
        QFETCH(QString, reason);
        const QString out = m_dir->filePath(QStringLiteral("dolu"));
        QVERIFY(QDir().mkpath(out));
        // Probe: tries the same tmpfs mount in a throwaway user and mount namespace, with out as
        // $0. The mount disappears with the namespace, so out stays an ordinary folder.
        QProcess probe;
        probe.start(QStringLiteral("unshare"),
            { QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("mount -t tmpfs -o size=4k none \"$0\""), out });
        // A timeout, crash or non-zero exit means the machine does not allow this, and the test is
        // skipped rather than failed.
        if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            QSKIP("this machine does not let a test mount a file system of its own (unshare -rm)");

        // The environment is built the same way as in run(), because run() cannot wrap the program
        // in unshare.
        QProcess p;
        p.setWorkingDirectory(m_dir->path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir->filePath(QStringLiteral("home")));
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        // Lock files of its own: in the namespace only this user's files are reachable.
        const QString locks = m_dir->filePath(QStringLiteral("kilit"));
        QVERIFY(QDir().mkpath(locks));
        // The database engine's lock files go to a folder the test made, per the comment above.
        env.insert(QStringLiteral("FIREBIRD_LOCK"), locks);
        p.setProcessEnvironment(env);
        // In the script, $0 is the program and $1 is the folder. The tmpfs is mounted over the
        // folder, then exec replaces the shell with the program, so the program runs inside the
        // namespace and sees the mount.
        p.start(QStringLiteral("unshare"),
            { QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("mount -t tmpfs -o %1 none \"$1\" && exec \"$0\" ebelge irsaliye 7000 \"$1\"")
                    .arg(options),
                m_cli, out });
        QVERIFY(p.waitForFinished(120000));
        // stdout and stderr are joined, because the reason and the summary may arrive on either
        // stream.
        const QString text = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY2(
            text.contains(QStringLiteral("0 irsaliye yazıldı, 1 belge hatalı: İrsaliye A/7000")), qPrintable(text));
        // Not even a hidden or partial file may remain in the folder.
        QCOMPARE(
            QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
        // The waybill still has no e-document number, and the counter table has no rows, so no
        // number was used up.
        QCOMPARE(read(m_company, QStringLiteral("SELECT COALESCE(EBELGE_NO, '-') FROM IRSALIYE_UST WHERE ID = 1")),
            QStringList { QStringLiteral("-") });
        QCOMPARE(
            read(m_company, QStringLiteral("SELECT COUNT(*) FROM EBELGE_SAYAC")), QStringList { QStringLiteral("0") });

        // The same command onto a disk with room writes it, with the first number.
        const Run r = run({ QStringLiteral("ebelge"), QStringLiteral("irsaliye"), QStringLiteral("7000"), out });
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY(r.out.contains(QStringLiteral("000000001.xml")));
    }

    // The sample data: an invoice and a waybill for every sample customer (one registered for
    // e-Fatura, the others not, one a person) export without a complaint once a waybill has
    // its driver.
    void theSampleDataExports()
    {
        // A second data folder, with a non-ASCII name, built by init --demo.
        const QString sample = m_dir->filePath(QStringLiteral("örnek"));
        Run r = run({ QStringLiteral("init"), sample, QStringLiteral("--demo"), QStringLiteral("--password"),
            QStringLiteral("gizli") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QString company;
        // The company database is any .FDB file other than FIRMA.FDB; if several exist, the last
        // in sorted order is used.
        for (const QString& f : QDir(sample).entryList({ QStringLiteral("*.FDB") }, QDir::Files))
            if (f != u"FIRMA.FDB")
                company = sample + u'/' + f;
        QStringList statements;
        // Customers 1 to 4 each get an invoice and a waybill whose header ID equals the customer
        // ID. The lines are copied from that customer's CARI_STOK_FIYAT rows. No date is given;
        // the exports below search only today's date.
        for (int customer = 1; customer <= 4; ++customer) {
            // As the forms write them: the header with its customer, a line per standing row.
            statements
                << QStringLiteral("INSERT INTO SATIS_FATURASI_UST (ID, CARI_KART_ID) VALUES (%1, %1)").arg(customer)
                << QStringLiteral("INSERT INTO SATIS_FATURASI_ALT (ID, FATURA_ID, STOK_KART_ID, MIKTAR, "
                                  "BIRIM_FIYAT) SELECT ID, %1, STOK_KART_ID, MIKTAR, FIYAT FROM CARI_STOK_FIYAT "
                                  "WHERE CARI_KART_ID = %1")
                       .arg(customer)
                << QStringLiteral("INSERT INTO IRSALIYE_UST (ID, CARI_KART_ID, SOFOR_ADI, SOFOR_SOYADI, "
                                  "SOFOR_TCKN, OZEL_ALAN) VALUES (%1, %1, 'ALİ', 'KAYA', '23456789138', "
                                  "'06 KV 100')")
                       .arg(customer)
                << QStringLiteral("INSERT INTO IRSALIYE_ALT (ID, IRSALIYE_ID, STOK_KART_ID, MIKTAR, "
                                  "BIRIM_FIYAT) SELECT ID, %1, STOK_KART_ID, MIKTAR, FIYAT FROM CARI_STOK_FIYAT "
                                  "WHERE CARI_KART_ID = %1")
                       .arg(customer);
        }
        write(company, statements);
        // init --demo is expected to have written the settings file beside the program copy.
        QFile ini(m_dir->filePath(QStringLiteral("bin/Ayarlar/Db_Ayar.ini")));
        QVERIFY(ini.exists()); // init pointed the program at the sample folder
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        for (const char* kind : { "fatura", "irsaliye" }) {
            const QString out = m_dir->filePath(QStringLiteral("örnek-") + QLatin1String(kind));
            r = run({ QStringLiteral("ebelge"), QLatin1String(kind), QStringLiteral("--from"), today,
                QStringLiteral("--to"), today, out });
            QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
            // The summary must end with 4 documents of the kind written, and the exit code must be
            // 0.
            QVERIFY2(r.out.endsWith(QStringLiteral("4 %1 yazıldı\n").arg(QLatin1String(kind))), qPrintable(r.out));
            const QStringList files = QDir(out).entryList(QDir::Files);
            QCOMPARE(files.size(), 4);
            QStringList profiles;
            for (const QString& f : files) {
                // xmllint's second argument is true only for invoices.
                const QString lint = xmllint(out + u'/' + f, qstrcmp(kind, "fatura") == 0);
                QVERIFY2(lint.isEmpty(), qPrintable(lint));
                profiles << elementTexts(read(out + u'/' + f), QStringLiteral("ProfileID"));
            }
            // Only the invoices' profiles are compared, in file-name order: three EARSIVFATURA and
            // one TEMELFATURA.
            if (qstrcmp(kind, "fatura") == 0)
                QCOMPARE(profiles, (QStringList { "EARSIVFATURA", "EARSIVFATURA", "EARSIVFATURA", "TEMELFATURA" }));
        }
    }

    // Each row becomes its cells, trimmed, joined with '|', and a null cell becomes "<null>". For
    // example, a cancellation row reads "F|5001|<number>|SYSDBA|<reason>". The connection is
    // closed before returning, so the program can open the database next.
    static QStringList read(const QString& database, const QString& sql)
    {
        Connection c;
        c.open(database);
        Transaction tr(&c);
        Statement s(&c, &tr);
        s.setSql(sql);
        s.open();
        QStringList rows;
        while (s.fetch()) {
            QStringList cells;
            for (int i = 0; i < s.columnCount(); ++i)
                cells << (s.value(i).isNull() ? QStringLiteral("<null>") : s.value(i).toString().trimmed());
            rows << cells.join(u'|');
        }
        s.close();
        tr.commit();
        c.close();
        return rows;
    }

    // ebelge iptal: the exported document's number recorded as cancelled with the reason and
    // the data folder's user, the document unsealed; again it has nothing to cancel, and its
    // next export takes a new number.
    void cancelByTheCommandLine_data()
    {
        // header is the table that holds the document's EVRAK_NO and EBELGE_NO. more carries
        // --seri A for invoices only.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("more");
        QTest::addColumn<QString>("header");
        QTest::newRow("invoice in its series") << "fatura"
                                               << "5001" << QStringList { "--seri", "A" } << "SATIS_FATURASI_UST";
        QTest::newRow("waybill") << "irsaliye"
                                 << "7000" << QStringList {} << "IRSALIYE_UST";
    }
    void cancelByTheCommandLine()
    {
        QFETCH(QString, kind);
        QFETCH(QString, number);
        QFETCH(QStringList, more);
        QFETCH(QString, header);
        const QString out = m_dir->filePath(QStringLiteral("e-belge"));
        // The document is exported first, so there is an e-document number to cancel.
        Run r = run(QStringList { QStringLiteral("ebelge"), kind, number, out } + more);
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        const QString numberSql = QStringLiteral("SELECT EBELGE_NO FROM %1 WHERE EVRAK_NO = %2").arg(header, number);
        // value(0) gives an empty string when no row matches, which also fails the check that
        // follows.
        const QString exported = read(m_company, numberSql).value(0);
        QVERIFY(exported != u"<null>");

        const QString reason = QStringLiteral("Alıcının vergi numarası yanlış");
        // The reason is sent as one argument, spaces and Turkish letters included.
        r = run(QStringList {
                    QStringLiteral("ebelge"), QStringLiteral("iptal"), kind, number, QStringLiteral("--neden"), reason }
            + more);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The document is named the way the program prints it, for example "Fatura A/5001".
        const QString name = (kind == u"fatura" ? QStringLiteral("Fatura A/") : QStringLiteral("İrsaliye A/")) + number;
        QCOMPARE(r.out, QStringLiteral("%1: e-Belge %2 iptal edildi.\n").arg(name, exported));
        QCOMPARE(read(m_company, numberSql), QStringList { QStringLiteral("<null>") });
        // The cancellation log must hold exactly one row: F or I, the document number, the
        // cancelled e-number, SYSDBA and the reason.
        QCOMPARE(
            read(m_company, QStringLiteral("SELECT BELGE, EVRAK_NO, EBELGE_NO, KULLANICI, NEDEN FROM EBELGE_IPTAL")),
            QStringList {
                QStringLiteral("%1|%2|%3|SYSDBA|%4")
                    .arg(kind == u"fatura" ? QStringLiteral("F") : QStringLiteral("I"), number, exported, reason) });

        // A second cancel finds nothing exported: it exits with 1 and prints the message to
        // stderr.
        r = run(QStringList {
                    QStringLiteral("ebelge"), QStringLiteral("iptal"), kind, number, QStringLiteral("--neden"), reason }
            + more);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, QStringLiteral("%1 e-Belge olarak oluşturulmamış; iptal edilecek e-Belge yok.\n").arg(name));

        // After a cancellation, exporting again must give a new e-document number, never the
        // cancelled one.
        r = run(QStringList { QStringLiteral("ebelge"), kind, number, out } + more);
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        const QString next = read(m_company, numberSql).value(0);
        QVERIFY(next != u"<null>");
        QVERIFY(next != exported);
    }

    // Exit code 2 covers usage and input errors; 1 covers a document that does not exist or was
    // never exported. message is a fragment expected on stderr.
    void wrongArgumentsAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown kind") << QStringList { "ebelge", "sipariş", "1", "x" } << 2 << "Kullanım:";
        QTest::newRow("no folder") << QStringList { "ebelge", "fatura", "5000" } << 2 << "Kullanım:";
        // An impossible day and month must be refused before anything is written.
        QTest::newRow("bad date") << QStringList { "ebelge", "fatura", "--from", "32.13.2026", "--to", "2026-12-31",
            "x" } << 2 << "Tarih aralığı geçersiz";
        QTest::newRow("no such document") << QStringList { "ebelge", "fatura", "4999", "x" } << 1 << "4999";
        QTest::newRow("cancel without a reason")
            << QStringList { "ebelge", "iptal", "fatura", "5000" } << 2 << "Kullanım:";
        // A reason of only a blank counts as empty.
        QTest::newRow("cancel with an empty reason")
            << QStringList { "ebelge", "iptal", "fatura", "5000", "--neden", " " } << 2 << "nedeni yazılmalı";
        QTest::newRow("cancel of an unknown kind")
            << QStringList { "ebelge", "iptal", "sipariş", "5000", "--neden", "x" } << 2 << "Kullanım:";
        QTest::newRow("cancel of no such document")
            << QStringList { "ebelge", "iptal", "fatura", "4999", "--neden", "x" } << 1 << "4999";
        QTest::newRow("cancel of a document never exported") << QStringList { "ebelge", "iptal", "irsaliye", "7000",
            "--neden", "x" } << 1 << "İrsaliye A/7000 e-Belge olarak oluşturulmamış";
    }
    // The relative folder x would resolve against the working directory, so its absence shows that
    // no refused command created its output folder.
    void wrongArgumentsAreRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const Run r = run(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("x"))));
    }
};

// Creates a QCoreApplication without a GUI, which applicationDirPath() in init() needs.
QTEST_GUILESS_MAIN(TestEDocumentCli)
#include "test_edocument_cli.moc"

/*
 * Runs against a private Firebird server that initTestCase starts once per class and
 * cleanupTestCase drops, while init and cleanup give each test function a fresh TestFolder for its
 * database files. Helpers build credentials from the server, open a Connection at the server
 * address for a path, copy through DbServices, and read names or a single value in a short
 * committed transaction. Shape gathers the schema version and the user tables, triggers and
 * generators, so two databases can be compared by structure. The tests cover splitting server
 * names, creating, dropping, sharing, copying, backing up and restoring databases, and the DbError
 * text given when the engine refuses.
 */
#include "data/company_tables.h"
#include "data/data_folder.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/db_error.h"
#include "db/services.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/decimal.h"
#include "tests/support/firebird_server.h"
#include "tests/support/test_databases.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

// Server mode: company databases made, opened, shared and copied through a Firebird server
// (a private one on a loopback port), the way several desktops use one data folder.
class TestServer : public QObject {
    Q_OBJECT

private:
    // Made once in initTestCase; every helper below dereferences it, so they can only run after
    // that start.
    std::unique_ptr<FirebirdServer> m_server;
    // Made fresh for each test function by init and dropped by cleanup, so each test's database
    // files sit in a folder of their own.
    std::unique_ptr<TestFolder> m_folder;

    // Fills only the user and password from the server; every other DbAyar field keeps its
    // default. Used to create databases at a server address.
    DbAyar settings() const
    {
        DbAyar a;
        a.kullanici = m_server->user();
        a.sifre = m_server->password();
        return a;
    }

    // Credentials are set before open so the attach to the server address built for path uses
    // them.
    void openOnServer(Connection& c, const QString& path) const
    {
        c.setCredentials(m_server->user(), m_server->password());
        c.open(m_server->address(path));
    }

    // An empty password means the server's own one; any other is passed through, which lets
    // failedCopyLeavesNoTarget try a wrong one. Source and target are paths as the server sees
    // them.
    void copy(const QString& source, const QString& target, const QString& password = {}) const
    {
        DbServices::copyDatabaseOnServer(
            m_server->server(), m_server->user(), password.isEmpty() ? m_server->password() : password, source, target);
    }

    // Runs sql in its own transaction and collects the first column of each row, trimmed so
    // fixed-width names such as the RDB$ ones compare as plain strings; the transaction is
    // committed before returning.
    static QStringList names(Connection& c, const QString& sql)
    {
        Transaction tr(&c);
        Statement s(&c, &tr);
        s.setSql(sql);
        s.open();
        QStringList result;
        while (s.fetch())
            result << s.value(0).toString().trimmed();
        s.close();
        tr.commit();
        return result;
    }

    // Reads one value inside a short transaction that is committed before the value is returned.
    static QVariant scalar(Connection& c, const QString& sql)
    {
        Transaction tr(&c);
        const QVariant v = Statement::singleValue(&c, &tr, sql);
        tr.commit();
        return v;
    }

    // Inserts one CARI_KART row in the caller's transaction, with ID from the generator; the
    // caller decides when to commit.
    static void addCustomer(Connection& c, Transaction& tr, const QString& name)
    {
        Statement s(&c, &tr);
        s.setSql(QStringLiteral("INSERT INTO CARI_KART (ID, UNVANI) VALUES (NEXT VALUE FOR GEN_CARI_KART_ID, :U)"));
        s.setParam(QStringLiteral("U"), name);
        s.execute();
    }

    // Builds a DataSet over STOK_KARTI bound to c and tr, with refresh, insert, update and delete
    // SQL generated by CompanyTables::modifySql from the table's columns. The test below appends a
    // row without setting ID; setAutoUpdate is given the ID column and GEN_STOK_KARTI_ID for it.
    static std::unique_ptr<DataSet> productsDataSet(Connection& c, Transaction& tr)
    {
        const QString table = QStringLiteral("STOK_KARTI");
        const QString select = QStringLiteral("select * from STOK_KARTI");
        auto ds = std::make_unique<DataSet>(table);
        ds->setConnection(&c);
        ds->setTransaction(&tr);
        // ORDER BY goes only on the select SQL; modifySql is given the bare select.
        ds->setSelectSql(select + QStringLiteral(" order by ID"));
        const auto m = CompanyTables::modifySql(table, CompanyTables::columns(table), select);
        ds->setRefreshSql(m.refresh);
        ds->setInsertSql(m.insert);
        ds->setUpdateSql(m.update);
        ds->setDeleteSql(m.remove);
        ds->setAutoUpdate(table, QStringLiteral("ID"), QStringLiteral("GEN_STOK_KARTI_ID"));
        return ds;
    }

    // What makes two company databases the same kind: schema version and the objects.
    struct Shape {
        // Zero until shapeOf reads it.
        int version = 0;
        // Each list is trimmed names sorted by the query's ORDER BY, so two shapes compare list
        // for list.
        QStringList tables, triggers, generators;
    };
    // COALESCE counts a null system flag as zero, so objects with no flag set are taken as user
    // objects.
    static Shape shapeOf(Connection& c)
    {
        Shape s;
        s.version = Schema::version(c);
        s.tables = names(c,
            QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                           "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
        s.triggers = names(c,
            QStringLiteral("SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS "
                           "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
        s.generators = names(c,
            QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                           "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
        return s;
    }

    // Gives an empty array when the file cannot be opened, so a comparison with expected bytes
    // fails instead of throwing.
    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    // The timer only measures server start-up for the log line.
    void initTestCase()
    {
        QElapsedTimer timer;
        timer.start();
        m_server = std::make_unique<FirebirdServer>();
        // A missing server program fails every test here with the reason, never a silent skip.
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        qInfo("private Firebird server on %s, up in %lld ms", qPrintable(m_server->server()), timer.elapsed());
    }
    void cleanupTestCase() { m_server.reset(); }

    // QVERIFY stops the test function when the folder could not be made.
    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        QVERIFY(m_folder->isValid());
    }
    void cleanup() { m_folder.reset(); }

    // Each row gives a name, whether splitServerName should see a server in it, and the expected
    // server and path; names without a server expect both empty.
    void serverNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("onServer");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("path");
        // Example: the host with /3051 stays in the server part and everything after the first
        // colon that follows it is the path.
        QTest::newRow("host and port") << "127.0.0.1/3051:/srv/korvan/FIRMA.FDB" << true << "127.0.0.1/3051"
                                       << "/srv/korvan/FIRMA.FDB";
        QTest::newRow("host only") << "sunucu:/srv/korvan/FIRMA.FDB" << true << "sunucu"
                                   << "/srv/korvan/FIRMA.FDB";
        QTest::newRow("windows server path") << "sunucu:C:/Veri/FIRMA.FDB" << true << "sunucu"
                                             << "C:/Veri/FIRMA.FDB";
        // templateDatabase on a server folder keeps the server part and puts Bos_Data/DATA.FDB
        // under the folder path.
        QTest::newRow("template of a server folder")
            << VeriKlasoru::templateDatabase(QStringLiteral("sunucu/3051:/srv/korvan/")) << true << "sunucu/3051"
            << "/srv/korvan/Bos_Data/DATA.FDB";
        QTest::newRow("local path") << "/srv/korvan/FIRMA.FDB" << false << ""
                                    << "";
        QTest::newRow("bare file name") << "FIRMA.FDB" << false << ""
                                        << "";
        QTest::newRow("url form") << "inet://sunucu/srv/korvan/FIRMA.FDB" << false << ""
                                  << "";
        // A server with nothing after the colon is not a server name.
        QTest::newRow("no path") << "sunucu:" << false << ""
                                 << "";
    }
    // When splitServerName gives no value, the name must be one of the local rows; server and path
    // are compared only when a value comes back.
    void serverNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, onServer);
        QFETCH(QString, server);
        QFETCH(QString, path);
        const auto split = DbServices::splitServerName(name);
        QCOMPARE(split.has_value(), onServer);
        if (split) {
            QCOMPARE(split->server, server);
            QCOMPARE(split->path, path);
        }
    }

    // Creates the database at the server address, then checks the file on disk, that the
    // connection is remote, the company schema version and one of its tables.
    void companyDatabaseIsMadeAndOpenedThroughTheServer()
    {
        // Turkish letters in the file name travel as UTF-8 to the server's disk.
        const QString path = m_folder->filePath(QStringLiteral("ŞİRKET_ÖRNEK.FDB"));
        Schema::createCompanyDatabase(m_server->address(path), settings());
        // On failure the message lists the folder's files, to show under what name the file
        // landed.
        QVERIFY2(QFileInfo::exists(path), qPrintable(QDir(m_folder->path()).entryList().join(u' ')));

        Connection c;
        openOnServer(c, path);
        QVERIFY(c.isRemote());
        QCOMPARE(Schema::version(c), Schema::companyVersion);
        // Reached over the network, not by an engine inside this process.
        QCOMPARE(scalar(c,
                     QStringLiteral("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS "
                                    "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
                     .toString()
                     .trimmed(),
            QStringLiteral("TCPv4"));
        // No system flag filter here: the company table only has to be among all relations.
        QVERIFY(names(c, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS"))
                    .contains(QStringLiteral("SATIS_FATURASI_ALT")));
    }

    // dropDatabase must report success, close the connection and remove the file from disk.
    void aDatabaseIsDroppedThroughTheServer()
    {
        // What a failed schema script leaves on a server is taken away the same way.
        const QString path = m_folder->filePath(QStringLiteral("YARIM.FDB"));
        Schema::createCompanyDatabase(m_server->address(path), settings());
        Connection c;
        openOnServer(c, path);
        QVERIFY(c.dropDatabase());
        QVERIFY(!c.isOpen());
        QVERIFY(!QFileInfo::exists(path));
    }

    // Writes one product row through a DataSet on one connection and commits, then reads it back
    // through a second connection, so the values come from the database and not from the first
    // DataSet's buffer.
    void dataSetWritesAndReadsThroughTheServer()
    {
        const QString path = m_folder->newCompanyDatabase();
        // The comparison at the end needs this value back exactly, all six decimal places of it.
        const Decimal price = *Decimal::fromString(u"1234.567891");
        {
            // Scoped so this connection and its DataSet are gone before the reading connection
            // opens.
            Connection c;
            openOnServer(c, path);
            Transaction tr(&c);
            auto ds = productsDataSet(c, tr);
            ds->open();
            // A new company database has no products yet.
            QVERIFY(ds->isEmpty());
            ds->append();
            ds->setValue(QStringLiteral("STOK_KODU"), QStringLiteral("Ü01"));
            ds->setValue(QStringLiteral("STOK_ADI"), QStringLiteral("ŞEKERPARE ÇİĞ İĞDE"));
            ds->setValue(QStringLiteral("BIRIM_FIYAT"), QVariant::fromValue(price));
            ds->setValue(QStringLiteral("KDV"), 10);
            ds->post();
            tr.commit();
        }
        Connection c;
        openOnServer(c, path);
        Transaction tr(&c);
        auto ds = productsDataSet(c, tr);
        ds->open();
        QCOMPARE(ds->recordCount(), 1);
        QCOMPARE(ds->field(QStringLiteral("STOK_KODU")).asString(), QStringLiteral("Ü01"));
        QCOMPARE(ds->field(QStringLiteral("STOK_ADI")).asString(), QStringLiteral("ŞEKERPARE ÇİĞ İĞDE"));
        QCOMPARE(ds->value(QStringLiteral("BIRIM_FIYAT")).value<Decimal>(), price);
        QCOMPARE(ds->field(QStringLiteral("KDV")).asInteger(), 10);
    }

    // MON$SYSTEM_FLAG = 0 counts only user attachments, so the count must be exactly these two
    // connections.
    void twoConnectionsShareOneDatabase()
    {
        // The embedded engine lets one process have the file; through the server two desktops
        // work on it at once.
        const QString path = m_folder->newCompanyDatabase();
        Connection a;
        Connection b;
        openOnServer(a, path);
        openOnServer(b, path);
        QCOMPARE(
            scalar(b, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0")).toInt(), 2);

        // Each connection has its own transaction. reader sees 0 rows, then 1 in the same
        // transaction after writer commits, so reader sees changes once they are committed.
        Transaction writer(&a);
        Transaction reader(&b);
        addCustomer(a, writer, QStringLiteral("GÜNEŞ MARKET"));
        const QString count = QStringLiteral("SELECT COUNT(*) FROM CARI_KART");
        QCOMPARE(Statement::singleValue(&b, &reader, count).toInt(), 0);
        // commitRetaining commits yet keeps writer usable, so the UPDATE below still runs in it.
        writer.commitRetaining();
        QCOMPARE(Statement::singleValue(&b, &reader, count).toInt(), 1);
        QCOMPARE(Statement::singleValue(&b, &reader, QStringLiteral("SELECT UNVANI FROM CARI_KART")).toString(),
            QStringLiteral("GÜNEŞ MARKET"));

        // A row one desktop holds is refused to the other at once, not waited for.
        Statement hold(&a, &writer);
        // Changes every CARI_KART row and leaves writer uncommitted, so those rows stay held while
        // clash tries to change them.
        hold.setSql(QStringLiteral("UPDATE CARI_KART SET OZEL_KOD = 'SABAH'"));
        hold.execute();
        Statement clash(&b, &reader);
        clash.setSql(QStringLiteral("UPDATE CARI_KART SET OZEL_KOD = 'ÖĞLE'"));
        // The refusal must come as a DbError whose isLockConflict is true; any other error fails
        // with its message.
        try {
            clash.execute();
            QFAIL("the row is held by the other connection");
        } catch (const DbError& e) {
            QVERIFY2(e.isLockConflict(), qPrintable(e.message()));
        }
    }

    void copyMakesTheSameDatabaseUnderANewName_data()
    {
        // dataYol is the name given to companyDatabase; the second row puts Turkish letters in the
        // target file name.
        QTest::addColumn<QString>("dataYol");
        QTest::newRow("name of a new company") << "2016_22_15_03";
        QTest::newRow("Turkish letters") << "ŞUBE_İZMİR_ĞÜÇ";
    }
    // Makes a template at Bos_Data/DATA.FDB holding one customer, copies it to the company path
    // for dataYol, then compares the two by Shape and by data and checks that later writes stay
    // apart.
    void copyMakesTheSameDatabaseUnderANewName()
    {
        QFETCH(QString, dataYol);
        const QString folder = m_folder->path();
        // Bos_Data must exist before newCompanyDatabase puts the template in it.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Bos_Data")));
        const QString templ = m_folder->newCompanyDatabase(QStringLiteral("Bos_Data/DATA.FDB"));
        {
            Connection t;
            openOnServer(t, templ);
            Transaction tr(&t);
            addCustomer(t, tr, QStringLiteral("ŞABLON MÜŞTERİSİ"));
            tr.commit();
        }
        // The last checks expect this to be dataYol plus .FDB in the folder itself.
        const QString company = VeriKlasoru::companyDatabase(folder, dataYol);

        QElapsedTimer timer;
        timer.start();
        copy(templ, company);
        // The elapsed time only goes to the log.
        qInfo("copy through the services manager: %lld ms", timer.elapsed());

        Connection t;
        Connection c;
        openOnServer(t, templ);
        openOnServer(c, company);
        const Shape original = shapeOf(t);
        const Shape copied = shapeOf(c);
        QCOMPARE(copied.version, Schema::companyVersion);
        QCOMPARE(copied.version, original.version);
        QVERIFY(copied.tables.contains(QStringLiteral("IRSALIYE_UST")));
        // The lists are sorted names, so equal lists mean the same objects, not only the same
        // counts.
        QCOMPARE(copied.tables, original.tables);
        QCOMPARE(copied.triggers, original.triggers);
        QCOMPARE(copied.generators, original.generators);
        QCOMPARE(
            scalar(c, QStringLiteral("SELECT UNVANI FROM CARI_KART")).toString(), QStringLiteral("ŞABLON MÜŞTERİSİ"));

        // Two files from here on: the new company's work stays out of the template.
        Transaction tr(&c);
        addCustomer(c, tr, QStringLiteral("YENİ"));
        tr.commit();
        // Still one row, the template's own customer.
        QCOMPARE(scalar(t, QStringLiteral("SELECT COUNT(*) FROM CARI_KART")).toInt(), 1);
        // The backup went through this program: nothing is left beside the databases.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList { dataYol + QStringLiteral(".FDB") });
        // The template's folder keeps only its own file as well.
        QCOMPARE(QDir(folder + QStringLiteral("/Bos_Data")).entryList(QDir::Files), QStringList { "DATA.FDB" });
    }

    void copyNeverReplacesAnExistingFile_data()
    {
        QTest::addColumn<bool>("database"); // the file in the way is a database, or other bytes
        QTest::newRow("a company database") << true;
        QTest::newRow("a file that is not a database") << false;
    }
    // Puts at the target either a company database with two customers or 500 copies of a text
    // line, then expects the copy to be refused and the target left byte for byte or row for row
    // as it was.
    void copyNeverReplacesAnExistingFile()
    {
        QFETCH(bool, database);
        const QString templ = m_folder->newCompanyDatabase(QStringLiteral("DATA.FDB"));
        const QString target = m_folder->filePath(QStringLiteral("VAR_OLAN.FDB"));
        QByteArray bytes;
        if (database) {
            // This creates the file that target points at.
            m_folder->newCompanyDatabase(QStringLiteral("VAR_OLAN.FDB"));
            Connection c;
            openOnServer(c, target);
            Transaction tr(&c);
            addCustomer(c, tr, QStringLiteral("ESKİ KAYIT"));
            addCustomer(c, tr, QStringLiteral("İKİNCİ ESKİ KAYIT"));
            tr.commit();
        } else {
            bytes = QByteArray("bir not, veri tabanı değil\n").repeated(500);
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }

        try {
            copy(templ, target);
            QFAIL("the copy must be refused");
        } catch (const DbError& e) {
            // The message starts with a fixed sentence, names the target and contains the engine's
            // own text, which must not be empty.
            QVERIFY2(e.message().startsWith(QStringLiteral("Şirket veri tabanı sunucuda oluşturulamadı.")),
                qPrintable(e.message()));
            QVERIFY2(e.message().contains(target), qPrintable(e.message()));
            QVERIFY(!e.engineText().isEmpty());
            QVERIFY2(e.message().contains(e.engineText()), qPrintable(e.message()));
            if (database) {
                // The restore itself refuses: it runs without "replace".
                QVERIFY2(e.engineText().contains(QStringLiteral("already exists")), qPrintable(e.engineText()));
                // For a database in the way, the message also carries a fixed phrase about the
                // existing file.
                QVERIFY2(e.message().contains(QStringLiteral("zaten var; üzerine yazılmadı")), qPrintable(e.message()));
            }
        }

        // The database keeps its two customers in ID order; the other file keeps its exact bytes.
        if (database) {
            Connection c;
            openOnServer(c, target);
            QCOMPARE(names(c, QStringLiteral("SELECT UNVANI FROM CARI_KART ORDER BY ID")),
                (QStringList { QStringLiteral("ESKİ KAYIT"), QStringLiteral("İKİNCİ ESKİ KAYIT") }));
        } else {
            QCOMPARE(fileBytes(target), bytes);
        }
    }

    void failedCopyLeavesNoTarget_data()
    {
        // Each row makes the copy fail a different way; expected is looked for in the engine's
        // text, not the whole message.
        QTest::addColumn<QString>("source"); // file name in the test folder
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("password"); // empty: the right one
        QTest::addColumn<QString>("expected"); // in the engine's text
        QTest::newRow("missing source") << "YOK.FDB"
                                        << "YENI.FDB"
                                        << ""
                                        << "YOK.FDB";
        QTest::newRow("target folder missing") << "DATA.FDB"
                                               << "yok/YENI.FDB"
                                               << ""
                                               << "yok/YENI.FDB";
        // This password replaces the server's in copy, so the server refuses the login.
        QTest::newRow("wrong password") << "DATA.FDB"
                                        << "YENI.FDB"
                                        << "yanlis"
                                        << "user name and password";
    }
    // DATA.FDB is made in every row, so only the row naming YOK.FDB has no source; in each row no
    // file may appear at the target.
    void failedCopyLeavesNoTarget()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        m_folder->newCompanyDatabase(QStringLiteral("DATA.FDB"));
        const QString targetPath = m_folder->filePath(target);
        try {
            copy(m_folder->filePath(source), targetPath, password);
            QFAIL("the copy must fail");
        } catch (const DbError& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Şirket veri tabanı sunucuda oluşturulamadı.")),
                qPrintable(e.message()));
            QVERIFY2(e.engineText().contains(expected), qPrintable(e.engineText()));
            QVERIFY2(e.message().contains(e.engineText()), qPrintable(e.message()));
        }
        // Also checked for the row whose target folder does not exist.
        QVERIFY(!QFileInfo::exists(targetPath));
    }

    void failedRestoreLeavesTheTargetAsItWas_data()
    {
        // cutShort picks a truncated real backup or filler bytes of the same size; existing puts a
        // database with one customer at the target first.
        QTest::addColumn<bool>("cutShort"); // a real backup cut short, or bytes that are no backup
        QTest::addColumn<bool>("existing"); // a database is already at the target
        QTest::newRow("backup cut short") << true << false;
        QTest::newRow("not a backup") << false << false;
        // Fails before the restore gets to the file: what is there must not be taken for its own.
        QTest::newRow("not a backup, database in the way") << false << true;
        QTest::newRow("backup cut short, database in the way") << true << true;
    }
    // Fills a database with 300 customers, backs it up through the server, then restores damaged
    // bytes to HEDEF.FDB and expects a DbError. A database already there must keep its row;
    // otherwise no file may be left, and the full backup must then restore with all 300 rows.
    void failedRestoreLeavesTheTargetAsItWas()
    {
        QFETCH(bool, cutShort);
        QFETCH(bool, existing);
        const QString source = m_folder->newCompanyDatabase(QStringLiteral("DATA.FDB"));
        {
            // Enough rows that the restore has made the file well before the backup runs out.
            Connection c;
            openOnServer(c, source);
            Transaction tr(&c);
            for (int i = 0; i < 300; ++i)
                addCustomer(c, tr, QStringLiteral("MÜŞTERİ %1 ").arg(i).repeated(4));
            tr.commit();
        }
        const QByteArray backup
            = DbServices::backupDatabaseOnServer(m_server->server(), m_server->user(), m_server->password(), source);
        // The backup must be over 4096 bytes so the cut below still holds a real part of it.
        QVERIFY(backup.size() > 4096);
        // Example: a 100000-byte backup is cut to its first 75000 bytes; otherwise the restore
        // gets 100000 'x' bytes, the same size with no backup in them.
        const QByteArray given = cutShort ? backup.left(backup.size() * 3 / 4) : QByteArray(backup.size(), 'x');
        const QString target = m_folder->filePath(QStringLiteral("HEDEF.FDB"));
        if (existing) {
            m_folder->newCompanyDatabase(QStringLiteral("HEDEF.FDB"));
            Connection c;
            openOnServer(c, target);
            Transaction tr(&c);
            addCustomer(c, tr, QStringLiteral("ESKİ KAYIT"));
            tr.commit();
        }
        try {
            DbServices::restoreDatabaseOnServer(
                m_server->server(), m_server->user(), m_server->password(), given, target);
            QFAIL("the restore must fail");
        } catch (const DbError& e) {
            // Only the fixed opening sentence and a non-empty engine text are checked, since the
            // engine's words differ between the two kinds of bad input.
            QVERIFY2(e.message().startsWith(QStringLiteral("Veri tabanı sunucuda yedekten oluşturulamadı.")),
                qPrintable(e.message()));
            QVERIFY(!e.engineText().isEmpty());
        }

        // With a database in the way, it must still open and hold only its one customer; the test
        // ends there.
        if (existing) {
            Connection c;
            openOnServer(c, target);
            QCOMPARE(names(c, QStringLiteral("SELECT UNVANI FROM CARI_KART")), QStringList { "ESKİ KAYIT" });
            return;
        }
        QVERIFY2(!QFileInfo::exists(target), "a failed restore must not leave a half-made database");
        // The whole backup restores, so the failure above came from the bytes given.
        DbServices::restoreDatabaseOnServer(m_server->server(), m_server->user(), m_server->password(), backup, target);
        Connection c;
        openOnServer(c, target);
        // 300 matches the rows written above, so the whole backup came through.
        QCOMPARE(scalar(c, QStringLiteral("SELECT COUNT(*) FROM CARI_KART")).toInt(), 300);
    }

    void wrongPasswordIsRefusedWithTheEnginesText_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("open") << "open";
        QTest::newRow("create") << "create";
        QTest::newRow("backup") << "backup";
    }
    // Tries open, create or backup with a wrong password; each must throw a DbError carrying the
    // engine's refusal inside a message that adds words of its own.
    void wrongPasswordIsRefusedWithTheEnginesText()
    {
        QFETCH(QString, operation);
        const QString existing = m_folder->newCompanyDatabase();
        const QString fresh = m_folder->filePath(QStringLiteral("YENI.FDB"));
        // Appending a letter makes a password that differs from the right one, whatever that is.
        const QString wrong = m_server->password() + QStringLiteral("x");
        try {
            if (operation == QLatin1String("open")) {
                Connection c;
                c.setCredentials(m_server->user(), wrong);
                c.open(m_server->address(existing));
            } else if (operation == QLatin1String("create")) {
                DbAyar a = settings();
                a.sifre = wrong;
                Schema::createCompanyDatabase(m_server->address(fresh), a);
            } else {
                DbServices::backupDatabaseOnServer(m_server->server(), m_server->user(), wrong, existing);
            }
            QFAIL("a wrong password must be refused");
        } catch (const DbError& e) {
            QVERIFY2(e.engineText().contains(QStringLiteral("Your user name and password are not defined")),
                qPrintable(e.engineText()));
            // Our sentence first, then the engine's words.
            QVERIFY2(e.message().contains(e.engineText()), qPrintable(e.message()));
            QVERIFY(e.message() != e.engineText());
        }
        // Only create could have made this file; it must not exist after any of the three.
        QVERIFY(!QFileInfo::exists(fresh));
    }
};

QTEST_GUILESS_MAIN(TestServer)
#include "test_server.moc"

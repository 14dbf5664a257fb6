/*
 * Exercises Connection, Transaction, Statement and Savepoint against a company database that init
 * makes in a new TestFolder before every test function and cleanup removes afterwards, so no test
 * sees another's rows. The data-driven cases pair a _data function, which adds named rows, with
 * the function of the same name, which fetches one row at a time. One case starts the
 * hold_database helper from this binary's folder and reads its "ready" line before opening the
 * same file itself. The Turkish-locale case runs only when the environment asks for tr_TR and is
 * skipped otherwise.
 */
#include "db/connection.h"
#include "db/db_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "tests/support/test_databases.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTest>

#include <clocale>
#include <memory>

// Connections, transactions and what happens when the database is not where it should be.
class TestConnection : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestFolder> m_folder;
    QString m_db;

    // Counts CARI_KART as the given transaction sees it, so two transactions on one connection can
    // be compared with each other.
    static int countCustomers(Connection& c, Transaction& t)
    {
        return Statement::singleValue(&c, &t, QStringLiteral("SELECT COUNT(*) FROM CARI_KART")).toInt();
    }
    // The ID comes from the generator and the row stays pending in t until that transaction
    // commits or rolls back.
    static void addCustomer(Connection& c, Transaction& t, const QString& name)
    {
        Statement s(&c, &t);
        s.setSql(QStringLiteral("INSERT INTO CARI_KART (ID, UNVANI) VALUES (NEXT VALUE FOR GEN_CARI_KART_ID, :U)"));
        s.setParam(QStringLiteral("U"), name);
        s.execute();
    }

private Q_SLOTS:
    void init()
    {
        // Made before every test function, so each one starts from an empty company database whose
        // path is kept in m_db.
        m_folder = std::make_unique<TestFolder>();
        QVERIFY(m_folder->isValid());
        m_db = m_folder->newCompanyDatabase();
    }
    void cleanup() { m_folder.reset(); }

    void remoteNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("remote");
        QTest::newRow("absolute path") << "/srv/korvan/FIRMA.FDB" << false;
        QTest::newRow("relative path") << "./veri/FIRMA.FDB" << false;
        // Going by these rows, a name counts as remote only when a host, with or without a port
        // after a slash, stands before the colon and the path.
        QTest::newRow("host and path") << "sunucu:/srv/korvan/FIRMA.FDB" << true;
        QTest::newRow("host with port") << "127.0.0.1/3051:/srv/korvan/FIRMA.FDB" << true;
        QTest::newRow("no host") << "FIRMA.FDB" << false;
    }
    void remoteNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, remote);
        QCOMPARE(Connection::isRemoteName(name), remote);
    }

    void openFailuresSayWhatHappened_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("contents"); // empty: the file is not made
        QTest::addColumn<QString>("expected");
        // A missing file and a missing folder expect the same text. Only a file filled with bytes
        // that are not a database expects the connect text.
        QTest::newRow("missing file") << "YOK.FDB" << QByteArray() << "Veri tabanı dosyası açılamadı";
        QTest::newRow("missing folder") << "yok/klasor/FIRMA.FDB" << QByteArray() << "Veri tabanı dosyası açılamadı";
        QTest::newRow("not a database") << "BOZUK.FDB" << QByteArray(20000, 'x') << "Veri tabanına bağlanılamadı";
        QTest::newRow("empty name") << "" << QByteArray() << "belirtilmemiş";
    }
    void openFailuresSayWhatHappened()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, contents);
        QFETCH(QString, expected);
        // An empty file column gives an empty path rather than the folder's own path, so the
        // empty-name row reaches open with no name at all.
        const QString path = file.isEmpty() ? QString() : m_folder->filePath(file);
        // Only the bad-database row writes a file. QFile closes it at the end of this block,
        // before open reads it.
        if (!contents.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents);
        }
        Connection c;
        try {
            c.open(path);
            QFAIL("opening should have failed");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
            // With no path there is nothing to name, and no engine text is demanded either.
            if (!path.isEmpty()) {
                QVERIFY2(e.message().contains(path), qPrintable(e.message()));
                // The engine's own words come along for whoever has to look further.
                QVERIFY(!e.engineText().isEmpty());
            }
        }
        // Whatever the reason for the failure, the connection is expected to be left closed.
        QVERIFY(!c.isOpen());
        // For rows without contents nothing existed beforehand, so any file found here could only
        // have been made by open.
        if (contents.isEmpty() && !path.isEmpty())
            QVERIFY2(!QFile::exists(path), "a failed open must not leave a file behind");
    }

    void databaseHeldByAnotherProcess()
    {
        QProcess holder;
        // The helper prints "ready" only after its own open has succeeded. Waiting for that line
        // makes sure the file is already held before our open is tried.
        holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/hold_database"), { m_db });
        QVERIFY(holder.waitForStarted());
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("ready"));

        Connection c;
        try {
            c.open(m_db);
            QFAIL("the file is held by the other process");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("başka bir program")), qPrintable(e.message()));
        }
        // Closing its stdin ends the helper's read loop. The helper then exits with 0 and releases
        // the file.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(30000));
        QCOMPARE(holder.exitCode(), 0);
        // Once the other program lets go, the file opens and nothing was written meanwhile.
        c.open(m_db);
        // The same Connection object that failed above is reused, so a failed open is expected not
        // to spoil a later one.
        Transaction t(&c);
        QCOMPARE(countCustomers(c, t), 0);
    }

    void pendingWorkIsCommittedWhenTheConnectionCloses()
    {
        {
            // Scoped so that the first connection is gone before the second one reads the file.
            Connection c;
            c.open(m_db);
            Transaction t(&c);
            addCustomer(c, t, QStringLiteral("ÖZTÜRK GIDA"));
            // The test expects the insert still pending in t to be committed by close, and not
            // thrown away.
            c.close(); // no commit of our own
        }
        // A separate connection reads the row, so it must have reached the database itself.
        Connection c;
        c.open(m_db);
        Transaction t(&c);
        QCOMPARE(Statement::singleValue(&c, &t, QStringLiteral("SELECT UNVANI FROM CARI_KART")).toString(),
            QStringLiteral("ÖZTÜRK GIDA"));
    }

    void uncommittedRowsAreUnseenByTheOtherTransaction()
    {
        Connection c;
        c.open(m_db);
        Transaction writer(&c);
        // Two transactions on one connection. The reader must not see the writer's pending insert:
        // the count is 1 for the writer and 0 for the reader.
        Transaction reader(&c);
        addCustomer(c, writer, QStringLiteral("A"));
        QCOMPARE(countCustomers(c, writer), 1);
        QCOMPARE(countCustomers(c, reader), 0);
        writer.commitRetaining();
        // Read committed: the next read of the other transaction sees it.
        QCOMPARE(countCustomers(c, reader), 1);
        QVERIFY(writer.isActive());
    }

    void rollbackRetainingUndoesAndKeepsTheTransaction()
    {
        Connection c;
        c.open(m_db);
        Transaction t(&c);
        addCustomer(c, t, QStringLiteral("A"));
        // A is committed here and B stays pending, so rollbackRetaining discards only B and the
        // count is 1.
        t.commitRetaining();
        addCustomer(c, t, QStringLiteral("B"));
        t.rollbackRetaining();
        QVERIFY(t.isActive());
        QCOMPARE(countCustomers(c, t), 1);
    }

    void savepointUndoesOnlyItsOwnWork_data()
    {
        QTest::addColumn<bool>("release");
        QTest::addColumn<int>("expected");
        // Unreleased, the savepoint's end undoes B and C and keeps the earlier row (1). Released,
        // all three rows stay (3).
        QTest::newRow("failed midway") << false << 1;
        QTest::newRow("released") << true << 3;
    }
    void savepointUndoesOnlyItsOwnWork()
    {
        QFETCH(bool, release);
        QFETCH(int, expected);
        Connection c;
        c.open(m_db);
        Transaction t(&c);
        addCustomer(c, t, QStringLiteral("earlier pending work"));
        {
            // Leaving this scope without a release undoes everything written since the savepoint
            // was made.
            Savepoint sp(t);
            addCustomer(c, t, QStringLiteral("B"));
            addCustomer(c, t, QStringLiteral("C"));
            if (release)
                sp.release();
        }
        QCOMPARE(countCustomers(c, t), expected);
    }

    void nestedSavepoints()
    {
        Connection c;
        c.open(m_db);
        Transaction t(&c);
        {
            Savepoint outer(t);
            addCustomer(c, t, QStringLiteral("A"));
            {
                // Releasing the inner savepoint hands B to the outer one, so the outer one's
                // unreleased end removes both A and B, leaving 0.
                Savepoint inner(t);
                addCustomer(c, t, QStringLiteral("B"));
                inner.release();
            }
            // The outer command fails here: all of it goes, the inner part included.
        }
        QCOMPARE(countCustomers(c, t), 0);
    }

    // Our users' desktops run in Turkish. The engine gets what it needs (the C character
    // classes, without which it cannot read its own configuration files) and the user keeps
    // Turkish for everything else: dates, numbers, sorting and case.
    void aTurkishDesktopOpensDatabasesAndStaysTurkish()
    {
        // LC_ALL takes precedence over LANG, the same as for the C library.
        if (!qEnvironmentVariable("LC_ALL", qEnvironmentVariable("LANG")).startsWith(u"tr_TR"))
            QSKIP("this case runs in the Turkish locale");
        // Whatever set the locale last (the application object does when it is made).
        QVERIFY(std::setlocale(LC_ALL, ""));
        // The character classes must be Turkish before any Connection exists, so the C.UTF-8 check
        // further down shows that create or open changed them.
        QVERIFY(QString::fromLatin1(std::setlocale(LC_CTYPE, nullptr)).startsWith(u"tr_TR"));

        Connection c;
        // The file name holds a non-ASCII capital letter, and create is expected to leave the new
        // file open.
        c.create(m_folder->filePath(QStringLiteral("YENİ.FDB")));
        QVERIFY(c.isOpen());
        c.close();
        c.open(m_db);
        Transaction t(&c);
        addCustomer(c, t, QStringLiteral("IĞDIR ışık İzmir"));
        Statement read(&c, &t);
        // STARTING WITH matches the stored bytes exactly, so the dotted and dotless letters have
        // to survive the round trip unchanged.
        read.setSql(QStringLiteral("SELECT UNVANI FROM CARI_KART WHERE UNVANI STARTING WITH 'IĞDIR'"));
        read.execute();
        QVERIFY(read.hasRow());
        QCOMPARE(read.value(0).toString(), QStringLiteral("IĞDIR ışık İzmir"));

        // Only LC_CTYPE is switched. The four categories checked next keep the user's Turkish
        // setting.
        QCOMPARE(QString::fromLatin1(std::setlocale(LC_CTYPE, nullptr)), QStringLiteral("C.UTF-8"));
        for (const int category : { LC_TIME, LC_NUMERIC, LC_COLLATE, LC_MONETARY })
            QVERIFY(QString::fromLatin1(std::setlocale(category, nullptr)).startsWith(u"tr_TR"));
        const QLocale user = QLocale::system();
        QCOMPARE(user.language(), QLocale::Turkish);
        // Turkish casing: i becomes İ and ı becomes I, unlike the C locale.
        QCOMPARE(user.toUpper(QStringLiteral("istanbul ılık")), QStringLiteral("İSTANBUL ILIK"));
        // Turkish number format, with a dot grouping thousands and a comma before the decimals.
        QCOMPARE(user.toString(1234.5, 'f', 2), QStringLiteral("1.234,50"));
    }

    void droppingTheDatabaseRemovesItsFile()
    {
        Connection c;
        c.open(m_db);
        // A successful drop reports true, closes the connection and deletes the file.
        QVERIFY(c.dropDatabase());
        QVERIFY(!c.isOpen());
        QVERIFY(!QFile::exists(m_db));
        QVERIFY(!c.dropDatabase()); // nothing open: nothing to drop
    }

    void lockConflictIsRecognised()
    {
        Connection c;
        c.open(m_db);
        // Both transactions update the same rows. The second one must fail at once with a lock
        // conflict instead of waiting.
        Transaction a(&c);
        Transaction b(&c);
        Statement upA(&c, &a);
        upA.setSql(QStringLiteral("UPDATE TANIMLAR SET IRSALIYE_NO = IRSALIYE_NO + 1"));
        upA.execute();
        Statement upB(&c, &b);
        upB.setSql(QStringLiteral("UPDATE TANIMLAR SET IRSALIYE_NO = IRSALIYE_NO + 1"));
        try {
            upB.execute();
            QFAIL("the second writer must not wait nor pass");
        } catch (const DbError& e) {
            QVERIFY2(e.isLockConflict(), qPrintable(e.message()));
            // Told in Turkish first, the engine's words after.
            QVERIFY2(e.message().startsWith(
                         QStringLiteral("Bu kayıt şu anda başka bir kullanıcı tarafından değiştiriliyor")),
                qPrintable(e.message()));
            // The engine's own text is appended after the Turkish sentence.
            QVERIFY(e.message().endsWith(e.engineText()));
        }
        // After a commits, b drops its failed attempt, runs the same update again and commits.
        // Both increments then count, giving 3.
        a.commitRetaining();
        b.rollbackRetaining();
        upB.execute();
        b.commitRetaining();
        QCOMPARE(Statement::singleValue(&c, &a, QStringLiteral("SELECT IRSALIYE_NO FROM TANIMLAR")).toInt(), 3);
    }
};

// Builds main around a QCoreApplication with no GUI. The Turkish case relies on that application
// object having set the locale already.
QTEST_GUILESS_MAIN(TestConnection)
#include "test_connection.moc"

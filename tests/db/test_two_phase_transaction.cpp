/*
 * Tests a transaction that spans two databases. Each test gets two fresh databases in a temporary
 * folder, each with a table T whose CHECK refuses values of 100 or more. Rows are written through
 * the part the transaction hands out for each connection. What each database has committed is then
 * read back through a separate attachment. The cases cover commit, explicit rollback, destruction
 * without commit, a failing statement, a commit refused during prepare, and misuse of the parts.
 */
#include "db/connection.h"
#include "db/db_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "db/two_phase_transaction.h"
#include "tests/support/test_databases.h"

#include <QTest>

#include <memory>

// One unit of work over two databases: both keep it, or neither does, whichever database fails
// and whenever (a statement, the commit itself).
class TestTwoPhaseTransaction : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<Connection> m_first;
    std::unique_ptr<Connection> m_second;
    QString m_firstPath;
    QString m_secondPath;

    // The statement runs in the unit's part for connection c, so the row belongs to the shared
    // unit. A value of 100 or more makes execute throw DbError through the CHECK.
    static void write(TwoPhaseTransaction& work, Connection& c, int value)
    {
        Statement s(&c, &work.part(c));
        s.setSql(QStringLiteral("INSERT INTO T (X) VALUES (:X)"));
        s.setParam(QStringLiteral("X"), value);
        s.execute();
    }

    // What is committed, seen through an attachment of its own.
    static QStringList committed(const QString& path)
    {
        // The fresh connection and transaction see only committed rows. ORDER BY makes the result
        // independent of insertion order, for example {"1"} or {}.
        Connection c;
        c.open(path);
        Transaction tr(&c);
        Statement s(&c, &tr);
        s.setSql(QStringLiteral("SELECT X FROM T ORDER BY X"));
        s.open();
        QStringList out;
        while (s.fetch())
            out << s.value(0).toString();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        m_firstPath = m_folder->newDirectoryDatabase();
        m_secondPath = m_folder->newCompanyDatabase();
        m_first = std::make_unique<Connection>();
        m_second = std::make_unique<Connection>();
        m_first->open(m_firstPath);
        m_second->open(m_secondPath);
        // Both databases get the same table, so any test can make either one fail by writing 500.
        for (Connection* c : { m_first.get(), m_second.get() })
            c->executeImmediate(QStringLiteral("CREATE TABLE T (X INTEGER CHECK (X < 100))"));
    }
    void cleanup()
    {
        // The connections are released before the folder that holds their database files.
        m_first.reset();
        m_second.reset();
        m_folder.reset();
    }

    void bothDatabasesKeepACommittedUnit()
    {
        TwoPhaseTransaction work(*m_first, *m_second);
        write(work, *m_first, 1);
        write(work, *m_second, 2);
        // Not seen by anyone else before the commit.
        QCOMPARE(committed(m_firstPath), QStringList {});
        work.commit();
        // A successful commit leaves the unit inactive.
        QVERIFY(!work.isActive());
        QCOMPARE(committed(m_firstPath), QStringList { "1" });
        QCOMPARE(committed(m_secondPath), QStringList { "2" });
    }

    void neitherKeepsAnythingUnlessCommitted_data()
    {
        QTest::addColumn<bool>("explicitRollback");
        // Both rows must leave both databases empty: an explicit rollback, and the guard destroyed
        // without commit.
        QTest::newRow("rolled back") << true;
        QTest::newRow("guard left") << false;
    }
    void neitherKeepsAnythingUnlessCommitted()
    {
        QFETCH(bool, explicitRollback);
        {
            // The inner block destroys the transaction before the checks at 97.
            TwoPhaseTransaction work(*m_first, *m_second);
            write(work, *m_first, 1);
            write(work, *m_second, 2);
            if (explicitRollback)
                work.rollback();
        }
        QCOMPARE(committed(m_firstPath), QStringList {});
        QCOMPARE(committed(m_secondPath), QStringList {});
    }

    // The first database's write is undone when the second refuses its part.
    void aStatementFailingInTheSecondUndoesTheFirst()
    {
        try {
            TwoPhaseTransaction work(*m_first, *m_second);
            write(work, *m_first, 1);
            write(work, *m_second, 500); // the CHECK refuses it
            work.commit();
            // This is reached only if neither the write of 500 nor the commit threw.
            QFAIL("the refused write went through");
        } catch (const DbError& e) {
            // The engine's detail is printed only when the check fails.
            QVERIFY2(e.engineText().contains(QStringLiteral("CHECK"), Qt::CaseInsensitive), qPrintable(e.detail()));
        }
        // By now the unit has been destroyed inside the try block, so the first database's row
        // must be gone.
        QCOMPARE(committed(m_firstPath), QStringList {});
        QCOMPARE(committed(m_secondPath), QStringList {});
    }

    // The second database refuses only when asked to commit (a commit trigger): its refusal in
    // the prepare phase comes before the first database has committed anything.
    void aCommitRefusedByTheSecondUndoesTheFirst()
    {
        m_second->executeImmediate(
            QStringLiteral("CREATE TRIGGER REFUSE_COMMIT ON TRANSACTION COMMIT AS DECLARE N INTEGER; BEGIN "
                           "IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'REFUSE') = '1') THEN N = 1 / 0; END"));
        TwoPhaseTransaction work(*m_first, *m_second);
        write(work, *m_first, 1);
        write(work, *m_second, 2);
        Statement refuse(m_second.get(), &work.part(*m_second));
        // USER_TRANSACTION scope ties the flag to the second part's transaction alone.
        refuse.setSql(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'REFUSE', '1') FROM RDB$DATABASE"));
        refuse.execute();
        QVERIFY_THROWS_EXCEPTION(DbError, work.commit());
        // Even a failed commit leaves the unit inactive.
        QVERIFY(!work.isActive());
        QCOMPARE(committed(m_firstPath), QStringList {});
        QCOMPARE(committed(m_secondPath), QStringList {});
    }

    void aPartCannotBeEndedAlone()
    {
        TwoPhaseTransaction work(*m_first, *m_second);
        write(work, *m_first, 1);
        QVERIFY(work.part(*m_first).isActive());
        // A part may not end on its own, neither by commit nor by commitRetaining.
        QVERIFY_THROWS_EXCEPTION(DbError, work.part(*m_first).commit());
        QVERIFY_THROWS_EXCEPTION(DbError, work.part(*m_second).commitRetaining());
        Connection other;
        // A connection outside the unit has no part, so asking for one throws.
        QVERIFY_THROWS_EXCEPTION(DbError, work.part(other));
        // The refused calls above did not spoil the unit; it still commits the first write.
        work.commit();
        QCOMPARE(committed(m_firstPath), QStringList { "1" });
    }

    void aClosedDatabaseCannotTakePart()
    {
        m_second->close();
        // The constructor throws when either connection is closed.
        QVERIFY_THROWS_EXCEPTION(DbError, TwoPhaseTransaction(*m_first, *m_second));
    }
};

QTEST_GUILESS_MAIN(TestTwoPhaseTransaction)
#include "test_two_phase_transaction.moc"

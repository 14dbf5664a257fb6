/*
 * Tests Statement, RowCodec and SqlScript against a fresh company database for each test function:
 * init creates table T with one column of each kind read back here, plus one Transaction that
 * every test runs in, and cleanup destroys them in reverse order. The tests check how named
 * parameters become engine placeholders, that values survive a write and a read, that reading one
 * column matches decoding a packed row, that a cursor walks a filtered set, that engine errors
 * come as DbError with the engine's text, and how scripts are split and run.
 */
#include "db/connection.h"
#include "db/db_error.h"
#include "db/sql_script.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/decimal.h"
#include "tests/support/test_databases.h"

#include <QTest>

#include <memory>

// Statements with named parameters, value conversion both ways, engine errors, scripts.
class TestStatement : public QObject {
    Q_OBJECT

private:
    // Dropped last in cleanup, after the connection that uses its database file.
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<Connection> m_db;
    // The transaction every test uses; it is reset before m_db, on which it was made.
    std::unique_ptr<Transaction> m_tr;

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        m_db = std::make_unique<Connection>();
        m_db->open(m_folder->newCompanyDatabase());
        // T has no key and one column per value kind the round-trip and row tests cover.
        m_db->executeImmediate(QStringLiteral(
            "CREATE TABLE T (ID INTEGER, METIN VARCHAR(40), SABIT CHAR(8), PARA NUMERIC(18,2), FIYAT NUMERIC(18,6), "
            "GUN DATE, SAAT TIME, AN TIMESTAMP, ORAN DOUBLE PRECISION, NOTLAR BLOB SUB_TYPE TEXT, EVET BOOLEAN)"));
        // Made after CREATE TABLE, so T is there for every statement run in it.
        m_tr = std::make_unique<Transaction>(m_db.get());
    }
    void cleanup()
    {
        // The transaction goes before its connection, and the connection before the folder holding
        // its file.
        m_tr.reset();
        m_db.reset();
        m_folder.reset();
    }

    void namedParameters_data()
    {
        // Each row gives SQL, the text sent to the engine with each :name turned into ?, and the
        // names in order of use, upper-cased.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("engineSql");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("plain") << "select * from t where id = :id"
                               << "select * from t where id = ?" << QStringList { "ID" };
        // A name used twice is listed twice, once per ?, and :x folds to X.
        QTest::newRow("repeated") << "where a=:X or b=:x"
                                  << "where a=? or b=?" << QStringList { "X", "X" };
        QTest::newRow("old value") << "update t set a=:A where id=:OLD_ID"
                                   << "update t set a=? where id=?" << QStringList { "A", "OLD_ID" };
        // Quoted text and comments keep their colons; only the real parameter becomes ?.
        QTest::newRow("inside quotes") << "select ':no' from t where x=:yes"
                                       << "select ':no' from t where x=?" << QStringList { "YES" };
        QTest::newRow("inside comment") << "select 1 -- :no\nfrom t /* :no */ where x=:y"
                                        << "select 1 -- :no\nfrom t /* :no */ where x=?" << QStringList { "Y" };
        QTest::newRow("no parameter") << "select 1 from rdb$database"
                                      << "select 1 from rdb$database" << QStringList {};
    }
    void namedParameters()
    {
        QFETCH(QString, sql);
        QFETCH(QString, engineSql);
        QFETCH(QStringList, names);
        QStringList found;
        QCOMPARE(Statement::parseParams(sql, &found), engineSql);
        QCOMPARE(found, names);
    }

    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("column");
        // written is what setParam gets, read what singleValue must return; an invalid read means
        // the column must come back null.
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<QVariant>("read");
        const QVariant dec = QVariant::fromValue(*Decimal::fromString(u"1234.50"));
        QTest::newRow("turkish text") << "METIN" << QVariant(QStringLiteral("ŞİŞLİ ĞÜÇÖ ıi"))
                                      << QVariant(QStringLiteral("ŞİŞLİ ĞÜÇÖ ıi"));
        // An empty QString is stored as null, not as an empty string.
        QTest::newRow("empty text is null") << "METIN" << QVariant(QString()) << QVariant();
        // CHAR(8) pads with spaces; the value read back has them trimmed.
        QTest::newRow("fixed text trimmed")
            << "SABIT" << QVariant(QStringLiteral("AB")) << QVariant(QStringLiteral("AB"));
        QTest::newRow("money") << "PARA" << dec << dec;
        // 7.255 written as text into the two-place PARA column comes back as 7.26.
        QTest::newRow("money from text") << "PARA" << QVariant(QStringLiteral("7.255"))
                                         << QVariant::fromValue(*Decimal::fromString(u"7.26"));
        QTest::newRow("price keeps six") << "FIYAT" << QVariant::fromValue(*Decimal::fromString(u"0.123456"))
                                         << QVariant::fromValue(*Decimal::fromString(u"0.123456"));
        // The integer 12 reads back as the Decimal 12.00, at the column's two places.
        QTest::newRow("integer into money")
            << "PARA" << QVariant(12) << QVariant::fromValue(*Decimal::fromString(u"12.00"));
        QTest::newRow("date") << "GUN" << QVariant(QDate(2016, 12, 31)) << QVariant(QDate(2016, 12, 31));
        QTest::newRow("time") << "SAAT" << QVariant(QTime(22, 15, 3)) << QVariant(QTime(22, 15, 3));
        QTest::newRow("timestamp") << "AN" << QVariant(QDateTime(QDate(2008, 10, 29), QTime(22, 0)))
                                   << QVariant(QDateTime(QDate(2008, 10, 29), QTime(22, 0)));
        QTest::newRow("double") << "ORAN" << QVariant(0.25) << QVariant(0.25);
        // 50000 characters written into the text BLOB column.
        QTest::newRow("long text blob") << "NOTLAR" << QVariant(QString(50000, u'ğ')) << QVariant(QString(50000, u'ğ'));
        QTest::newRow("boolean") << "EVET" << QVariant(true) << QVariant(true);
        QTest::newRow("null") << "ID" << QVariant() << QVariant();
    }
    void valuesRoundTrip()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, written);
        QFETCH(QVariant, read);
        Statement ins(m_db.get(), m_tr.get());
        ins.setSql(QStringLiteral("INSERT INTO T (%1) VALUES (:V)").arg(column));
        // The parameter is set as v while the SQL says :V; names fold to upper case, so they
        // match.
        ins.setParam(QStringLiteral("v"), written);
        ins.execute();
        QCOMPARE(ins.rowsAffected(), 1);
        const QVariant got
            = Statement::singleValue(m_db.get(), m_tr.get(), QStringLiteral("SELECT %1 FROM T").arg(column));
        // Null or not must match first; values are compared only when one is expected.
        QCOMPARE(got.isValid(), read.isValid());
        if (read.isValid())
            QCOMPARE(got, read);
    }

    // One column is read on its own, without packing the row; it must read as the packed row does.
    void aColumnReadsAsTheWholeRow_data()
    {
        // The last row holds edge values: empty text, an all-space CHAR, a negative smallest
        // six-place step, early dates and a negative double.
        QTest::addColumn<QString>("insert");
        QTest::newRow("every kind") << "INSERT INTO T VALUES (7, 'ŞİŞLİ', 'AB', 1234.5, 0.123456, '2016-12-31', "
                                       "'22:15:03', '2008-10-29 22:00:00', 0.25, 'uzun not', TRUE)";
        QTest::newRow("nulls") << "INSERT INTO T (ID) VALUES (NULL)";
        QTest::newRow("blanks and zeros") << "INSERT INTO T VALUES (0, '', '        ', 0, -0.000001, '0001-01-01', "
                                             "'00:00:00', '1858-11-17 00:00:00', -1.5, '', FALSE)";
    }
    // The SELECT adds SMALLINT, FLOAT and binary blob casts so those kinds are compared too.
    // packRow fills row with the fetched row, RowCodec::decode reads column c from it, and
    // value(c) must match that in type and value.
    void aColumnReadsAsTheWholeRow()
    {
        QFETCH(QString, insert);
        m_tr->executeImmediate(insert);
        Statement sel(m_db.get(), m_tr.get());
        sel.setSql(QStringLiteral("SELECT T.*, CAST(ID AS SMALLINT) AS KISA, CAST(ORAN AS FLOAT) AS TEK, "
                                  "CAST(NOTLAR AS BLOB SUB_TYPE BINARY) AS HAM FROM T"));
        sel.open();
        QVERIFY(sel.fetch());
        std::vector<char> row;
        sel.packRow(row);
        for (int c = 0; c < sel.columnCount(); ++c) {
            const QVariant whole = RowCodec::decode(sel.columns(), row.data(), c);
            const QVariant alone = sel.value(c);
            QVERIFY2(alone.metaType() == whole.metaType(), qPrintable(sel.columns()[size_t(c)].name));
            QVERIFY2(alone == whole, qPrintable(sel.columns()[size_t(c)].name));
        }
        // Each insert makes one row, so a second fetch must end the cursor.
        QVERIFY(!sel.fetch());
    }

    // Inserts IDs 1 to 50 with one statement reused with new parameters; ID > 10 must give 11 to
    // 50 in order, 40 rows.
    void cursorWalksEveryRow()
    {
        Statement ins(m_db.get(), m_tr.get());
        ins.setSql(QStringLiteral("INSERT INTO T (ID, METIN) VALUES (:ID, :M)"));
        for (int i = 1; i <= 50; ++i) {
            ins.setParam(QStringLiteral("ID"), i);
            ins.setParam(QStringLiteral("M"), QStringLiteral("satır %1").arg(i));
            ins.execute();
        }
        Statement sel(m_db.get(), m_tr.get());
        sel.setSql(QStringLiteral("SELECT ID, METIN FROM T WHERE ID > :FROM ORDER BY ID"));
        sel.setParam(QStringLiteral("FROM"), 10);
        sel.open();
        int n = 0;
        while (sel.fetch()) {
            ++n;
            QCOMPARE(sel.value(0).toInt(), 10 + n);
            // Columns can also be found by name, written in lower case here.
            QCOMPARE(sel.value(QStringLiteral("metin")).toString(), QStringLiteral("satır %1").arg(10 + n));
        }
        QCOMPARE(n, 40);
    }

    void engineErrorsCarryTheEngineText_data()
    {
        // engineWords is looked for in the message with case ignored.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("engineWords");
        QTest::newRow("letters into a number")
            << "INSERT INTO T (PARA) VALUES (:V)" << QVariant(QStringLiteral("abc")) << "conversion error";
        // Nine characters into CHAR(8).
        QTest::newRow("text too long") << "INSERT INTO T (SABIT) VALUES (:V)" << QVariant(QString(9, u'x'))
                                       << "truncation";
        QTest::newRow("bad statement") << "SELEC * FROM T WHERE ID = :V" << QVariant(1) << "Token unknown";
        QTest::newRow("no such table") << "SELECT * FROM YOK WHERE ID = :V" << QVariant(1) << "YOK";
    }
    void engineErrorsCarryTheEngineText()
    {
        QFETCH(QString, sql);
        QFETCH(QVariant, value);
        QFETCH(QString, engineWords);
        Statement s(m_db.get(), m_tr.get());
        s.setSql(sql);
        s.setParam(QStringLiteral("V"), value);
        try {
            s.execute();
            QFAIL("the engine should have refused it");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(engineWords, Qt::CaseInsensitive), qPrintable(e.message()));
            // A non-zero gdsCode shows the error came from the engine.
            QVERIFY(e.gdsCode() != 0);
        }
        // Nothing was written and the transaction goes on.
        QCOMPARE(Statement::singleValue(m_db.get(), m_tr.get(), QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 0);
    }

    void scriptSplitting_data()
    {
        // Statements come back without their terminator and with comments removed; SET TERM
        // changes the terminator, so the trigger keeps its inner semicolons.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("two statements") << "CREATE TABLE A (X INT);\nCREATE TABLE B (Y INT);"
                                        << QStringList { "CREATE TABLE A (X INT)", "CREATE TABLE B (Y INT)" };
        QTest::newRow("semicolon in a string")
            << "INSERT INTO A VALUES ('a;b');" << QStringList { "INSERT INTO A VALUES ('a;b')" };
        QTest::newRow("comments dropped")
            << "-- note; here\nSELECT 1 FROM X; /* ; */" << QStringList { "SELECT 1 FROM X" };
        QTest::newRow("set term")
            << "SET TERM ^ ;\nCREATE TRIGGER X AS BEGIN A = 1; B = 2; END^\nSET TERM ; ^\nSELECT 2 FROM Y;"
            << QStringList { "CREATE TRIGGER X AS BEGIN A = 1; B = 2; END", "SELECT 2 FROM Y" };
    }
    void scriptSplitting()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        QCOMPARE(SqlScript::split(script), statements);
    }

    // The second CREATE TABLE U fails because the first made U; the error message must quote the
    // statement.
    void failingScriptNamesTheStatement()
    {
        try {
            SqlScript::run(*m_db, QStringLiteral("CREATE TABLE U (X INT);\nCREATE TABLE U (X INT);"));
            QFAIL("the second statement must fail");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("CREATE TABLE U")), qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestStatement)
#include "test_statement.moc"

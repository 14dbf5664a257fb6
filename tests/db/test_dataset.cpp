/*
 * Exercises DataSet, which keeps rows in memory, is moved with first/next/prior and writes each
 * posted change to the database at once inside its transaction, and DataSetModel, the item model
 * over it. Each test gets a new company database and one connection with two transactions: m_tr,
 * which the data sets and helpers use, and m_other, which shows what others can see. makeDataSet
 * wires a DataSet to m_tr with the select, refresh, insert, update and delete SQL from
 * CompanyTables::modifySql and an ID generator. addCustomers seeds CARI_KART and commits with
 * retaining. cleanup releases the objects in the reverse order of their creation.
 */
#include "data/company_tables.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/dataset_model.h"
#include "db/db_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/decimal.h"
#include "tests/support/test_databases.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The data set: rows in memory, writes at once inside its transaction, re-read after post.
class TestDataSet : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<Connection> m_db;
    // m_tr carries every write made by the data sets and helpers. m_other is a second transaction
    // on the same connection, used to check what m_tr has not committed yet.
    std::unique_ptr<Transaction> m_tr;
    std::unique_ptr<Transaction> m_other;

    // With no masterCondition the select is plain and unordered. With "cari_kart_id=:id" it
    // becomes "select * from CARI_STOK_FIYAT where cari_kart_id=:id order by id". tr defaults to
    // m_tr.
    std::unique_ptr<DataSet> makeDataSet(
        const QString& table, const QString& generator, const QString& masterCondition = {}, Transaction* tr = nullptr)
    {
        auto ds = std::make_unique<DataSet>(table);
        ds->setConnection(m_db.get());
        ds->setTransaction(tr ? tr : m_tr.get());
        const QString select = QStringLiteral("select * from ") + table;
        ds->setSelectSql(masterCondition.isEmpty()
                ? select
                : select + QStringLiteral(" where ") + masterCondition + QStringLiteral(" order by id"));
        // modifySql is given the plain select, not the filtered one, together with the master
        // condition.
        const auto m = CompanyTables::modifySql(table, CompanyTables::columns(table), select, masterCondition);
        ds->setRefreshSql(m.refresh);
        ds->setInsertSql(m.insert);
        ds->setUpdateSql(m.update);
        ds->setDeleteSql(m.remove);
        // ID is the key and generator supplies its values. The tests show a value is drawn as soon
        // as a row is appended.
        ds->setAutoUpdate(table, QStringLiteral("ID"), generator);
        return ds;
    }

    // One statement is reused with a new parameter for each name. Every row gets OZEL_KOD 'SABAH',
    // which locate's first-of-equals case relies on.
    void addCustomers(const QStringList& names)
    {
        Statement s(m_db.get(), m_tr.get());
        s.setSql(QStringLiteral("INSERT INTO CARI_KART (ID, UNVANI, OZEL_KOD) "
                                "VALUES (NEXT VALUE FOR GEN_CARI_KART_ID, :U, 'SABAH')"));
        for (const QString& n : names) {
            s.setParam(QStringLiteral("U"), n);
            s.execute();
        }
        // Committed with retaining so that m_other sees the seed rows and m_tr stays usable.
        m_tr->commitRetaining();
    }

    QVariant scalar(const QString& sql, Transaction* tr = nullptr)
    {
        return Statement::singleValue(m_db.get(), tr ? tr : m_tr.get(), sql);
    }

    // Afterwards ds is at eof, with the last row still current.
    static QStringList walk(DataSet& ds, const QString& field)
    {
        QStringList seen;
        for (ds.first(); !ds.eof(); ds.next())
            seen << ds.field(field).asString();
        return seen;
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        m_db = std::make_unique<Connection>();
        m_db->open(m_folder->newCompanyDatabase());
        m_tr = std::make_unique<Transaction>(m_db.get());
        m_other = std::make_unique<Transaction>(m_db.get());
    }
    // The transactions go before the connection they were made on, and the folder goes last
    // because it holds the database file.
    void cleanup()
    {
        m_other.reset();
        m_tr.reset();
        m_db.reset();
        m_folder.reset();
    }

    void openAndWalk()
    {
        addCustomers({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
        auto ds = makeDataSet(QStringLiteral("CARI_KART"), QStringLiteral("GEN_CARI_KART_ID"));
        QVERIFY(!ds->isActive());
        // A closed data set reports both eof and bof.
        QVERIFY(ds->eof() && ds->bof());
        ds->open();
        QCOMPARE(ds->recordCount(), 3);
        QVERIFY(ds->bof());
        QVERIFY(!ds->eof());
        QCOMPARE(walk(*ds, QStringLiteral("UNVANI")), (QStringList { "A", "B", "C" }));
        QVERIFY(ds->eof());
        // recNo counts from zero, so the third row is 2.
        QCOMPARE(ds->recNo(), 2); // the last row stays current at the end
        ds->prior();
        QCOMPARE(ds->field(QStringLiteral("UNVANI")).asString(), QStringLiteral("B"));
        ds->close();
        QCOMPARE(ds->recordCount(), 0);
        QVERIFY(ds->eof());
    }

    void insertDrawsTheGeneratorAndAbandonedRowsLeaveGaps()
    {
        auto ds = makeDataSet(QStringLiteral("CARI_KART"), QStringLiteral("GEN_CARI_KART_ID"));
        ds->open();
        ds->append();
        QCOMPARE(ds->state(), DataSet::State::Insert);
        // Appending takes ID 1 from the generator. cancel does not give it back, so the next row
        // posts with 2, and 2 is the only ID in the table.
        QCOMPARE(ds->field(QStringLiteral("ID")).asInteger(), 1); // taken when the row starts
        ds->cancel();
        QCOMPARE(ds->recordCount(), 0);
        ds->append();
        ds->setValue(QStringLiteral("UNVANI"), QStringLiteral("YENİ"));
        ds->post();
        QCOMPARE(ds->field(QStringLiteral("ID")).asInteger(), 2);
        QCOMPARE(scalar(QStringLiteral("SELECT LIST(ID) FROM CARI_KART")).toString(), QStringLiteral("2"));
    }

    void postReReadsWhatTheDatabaseSupplied()
    {
        auto ds = makeDataSet(QStringLiteral("IRSALIYE_UST"), QStringLiteral("GEN_IRSALIYE_UST_ID"));
        ds->open();
        ds->append();
        // Only the ID is written. The values checked next come from the database side and appear
        // in the data set because post reads the row back.
        ds->post(); // the header with its ID alone
        QCOMPARE(ds->field(QStringLiteral("FATURA_IRSALIYE")).asString(), QStringLiteral("I"));
        QCOMPARE(ds->field(QStringLiteral("SERI")).asString(), QStringLiteral("A"));
        QCOMPARE(ds->field(QStringLiteral("EVRAK_NO")).asInteger(), 1);
        QCOMPARE(ds->field(QStringLiteral("TARIH")).asDate(),
            scalar(QStringLiteral("SELECT CURRENT_DATE FROM RDB$DATABASE")).toDate());
        QVERIFY(!ds->field(QStringLiteral("SAAT")).isNull());
        QCOMPARE(ds->field(QStringLiteral("GENEL_TOPLAM")).asDecimal(), Decimal());
    }

    void newRowStartsWithDeclaredDefaults()
    {
        auto ds = makeDataSet(QStringLiteral("IRSALIYE_ALT"), QStringLiteral("GEN_IRSALIYE_ALT_ID"));
        ds->open();
        ds->append();
        // STOK_KART_ID starts at 0 while MIKTAR starts null: one column declares a default and the
        // other does not.
        QCOMPARE(ds->value(QStringLiteral("STOK_KART_ID")).toInt(), 0);
        QVERIFY(ds->field(QStringLiteral("MIKTAR")).isNull());
        ds->cancel();
    }

    void emptyTextIsWrittenAsNull()
    {
        addCustomers({ QStringLiteral("DOLU") });
        auto ds = makeDataSet(QStringLiteral("CARI_KART"), QStringLiteral("GEN_CARI_KART_ID"));
        ds->open();
        // A null QString and an empty literal are both expected to be written as NULL, so the one
        // row matches the query.
        ds->setValue(QStringLiteral("UNVANI"), QString());
        ds->setValue(QStringLiteral("OZEL_KOD"), QStringLiteral(""));
        ds->post();
        QCOMPARE(
            scalar(QStringLiteral("SELECT COUNT(*) FROM CARI_KART WHERE UNVANI IS NULL AND OZEL_KOD IS NULL")).toInt(),
            1);
    }

    void aNameTwiceInASelectMeansTheFirst()
    {
        auto ds = std::make_unique<DataSet>(QStringLiteral("X"));
        ds->setConnection(m_db.get());
        ds->setTransaction(m_tr.get());
        ds->setSelectSql(QStringLiteral("SELECT 1 AS TARIH, 2 AS TARIH FROM RDB$DATABASE"));
        ds->open();
        // With two columns named TARIH, lookups by name resolve to index 0, whose value is 1.
        QCOMPARE(ds->fieldIndex(QStringLiteral("TARIH")), 0);
        QCOMPARE(ds->value(QStringLiteral("TARIH")).toInt(), 1);
    }

    void fixedTextLosesTrailingBlanks()
    {
        auto ds = std::make_unique<DataSet>(QStringLiteral("X"));
        ds->setConnection(m_db.get());
        ds->setTransaction(m_tr.get());
        ds->setSelectSql(QStringLiteral("SELECT CAST('AB' AS CHAR(10)) AS K FROM RDB$DATABASE"));
        ds->open();
        // The CHAR(10) value comes back padded to ten characters, and the test expects the data
        // set to drop the eight trailing blanks.
        QCOMPARE(ds->value(QStringLiteral("K")).toString(), QStringLiteral("AB"));
    }

    void editCancelAndPost()
    {
        addCustomers({ QStringLiteral("ESKİ") });
        auto ds = makeDataSet(QStringLiteral("CARI_KART"), QStringLiteral("GEN_CARI_KART_ID"));
        ds->open();
        ds->edit();
        ds->setValue(QStringLiteral("UNVANI"), QStringLiteral("YENİ"));
        QVERIFY(ds->isModified());
        ds->cancel();
        QCOMPARE(ds->field(QStringLiteral("UNVANI")).asString(), QStringLiteral("ESKİ"));
        // cancel brought back ESKİ. Calling setValue while browsing starts editing by itself, with
        // no edit call.
        ds->setValue(QStringLiteral("UNVANI"), QStringLiteral("YENİ")); // puts the row into editing
        QCOMPARE(ds->state(), DataSet::State::Edit);
        ds->post();
        QCOMPARE(ds->state(), DataSet::State::Browse);
        // Written at once, but only ours until committed.
        QCOMPARE(scalar(QStringLiteral("SELECT UNVANI FROM CARI_KART")).toString(), QStringLiteral("YENİ"));
        QCOMPARE(
            scalar(QStringLiteral("SELECT UNVANI FROM CARI_KART"), m_other.get()).toString(), QStringLiteral("ESKİ"));
        m_tr->commitRetaining();
        QCOMPARE(
            scalar(QStringLiteral("SELECT UNVANI FROM CARI_KART"), m_other.get()).toString(), QStringLiteral("YENİ"));
    }

    void movingAwayPostsThePendingEdit()
    {
        addCustomers({ QStringLiteral("A"), QStringLiteral("B") });
        auto ds = makeDataSet(QStringLiteral("CARI_KART"), QStringLiteral("GEN_CARI_KART_ID"));
        ds->open();
        ds->setValue(QStringLiteral("UNVANI"), QStringLiteral("A2"));
        // Moving off the row posts the pending edit first, so the state returns to Browse and ID 1
        // holds A2.
        ds->next();
        QCOMPARE(ds->state(), DataSet::State::Browse);
        QCOMPARE(scalar(QStringLiteral("SELECT UNVANI FROM CARI_KART WHERE ID = 1")).toString(), QStringLiteral("A2"));
    }

    void failedPostKeepsTheRowForCorrection()
    {
        auto ds = makeDataSet(QStringLiteral("STOK_KARTI"), QStringLiteral("GEN_STOK_KARTI_ID"));
        ds->open();
        ds->append();
        ds->setValue(QStringLiteral("STOK_ADI"), QStringLiteral("ÇAY"));
        // "abc" cannot be stored in BIRIM_FIYAT, so post throws. The row stays in Insert with the
        // typed values kept so they can be corrected.
        ds->setValue(QStringLiteral("BIRIM_FIYAT"), QStringLiteral("abc"));
        QVERIFY_THROWS_EXCEPTION(DbError, ds->post());
        QCOMPARE(ds->state(), DataSet::State::Insert);
        QCOMPARE(ds->field(QStringLiteral("STOK_ADI")).asString(), QStringLiteral("ÇAY"));
        ds->setValue(QStringLiteral("BIRIM_FIYAT"), QStringLiteral("12.5"));
        ds->post();
        QCOMPARE(ds->field(QStringLiteral("BIRIM_FIYAT")).asDecimal(), *Decimal::fromString(u"12.5"));
    }

    void deleteRemovesTheRowAndMovesOn()
    {
        addCustomers({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
        auto ds = makeDataSet(QStringLiteral("CARI_KART"), QStringLiteral("GEN_CARI_KART_ID"));
        ds->open();
        // Removing B (row 1) makes C, which moved into its place, current. Removing C, now the
        // last row, moves back to A.
        ds->setRecNo(1);
        ds->remove();
        QCOMPARE(ds->recordCount(), 2);
        QCOMPARE(ds->field(QStringLiteral("UNVANI")).asString(), QStringLiteral("C"));
        ds->remove();
        QCOMPARE(ds->field(QStringLiteral("UNVANI")).asString(), QStringLiteral("A"));
        QCOMPARE(scalar(QStringLiteral("SELECT LIST(UNVANI) FROM CARI_KART")).toString(), QStringLiteral("A"));
        // The deletes were only pending in m_tr, so rollbackRetaining brings all three rows back.
        m_tr->rollbackRetaining();
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM CARI_KART")).toInt(), 3);
    }

    void locate_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("row");
        // Rows are AKIN, BARIŞ, ŞİMŞEK with IDs 1 to 3. ID 2 is at row 1, the text "3" finds the
        // integer ID at row 2, and SABAH, shared by all three rows, gives row 0.
        QTest::newRow("exact text") << "UNVANI" << QVariant(QStringLiteral("ŞİMŞEK")) << true << 2;
        QTest::newRow("case matters") << "UNVANI" << QVariant(QStringLiteral("şimşek")) << false << 0;
        QTest::newRow("whole value only") << "UNVANI" << QVariant(QStringLiteral("ŞİM")) << false << 0;
        QTest::newRow("number") << "ID" << QVariant(2) << true << 1;
        QTest::newRow("number as text") << "ID" << QVariant(QStringLiteral("3")) << true << 2;
        QTest::newRow("first of equals") << "OZEL_KOD" << QVariant(QStringLiteral("SABAH")) << true << 0;
    }
    void locate()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(bool, found);
        QFETCH(int, row);
        addCustomers({ QStringLiteral("AKIN"), QStringLiteral("BARIŞ"), QStringLiteral("ŞİMŞEK") });
        auto ds = makeDataSet(QStringLiteral("CARI_KART"), QStringLiteral("GEN_CARI_KART_ID"));
        ds->open();
        ds->setRecNo(1);
        // A failed search keeps the row 1 set above.
        if (!found)
            row = 1; // a failed search leaves the current row alone
        QCOMPARE(ds->locate(field, value), found);
        QCOMPARE(ds->recNo(), row);
    }

    void filterIgnoresCaseTheTurkishWay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("rows");
        const int begins = int(DataSet::FilterMode::BeginsWith);
        const int contains = int(DataSet::FilterMode::Contains);
        // Case is folded the Turkish way: "is" matches İ and i, "ıs" matches I, and "IĞ" matches
        // only ı. Like takes % and _ and must match the whole value, so "stan" alone matches
        // nothing.
        QTest::newRow("dotted i finds İ") << "is" << begins << QStringList { "İSTANBUL ŞUBE", "istasyon" };
        QTest::newRow("dotless ı finds I") << "ıs" << begins << QStringList { "ISPARTA" };
        QTest::newRow("capital I finds ı only") << "IĞ" << begins << QStringList { "ığdır" };
        QTest::newRow("contains") << "şube" << contains << QStringList { "İSTANBUL ŞUBE" };
        QTest::newRow("like with wildcards") << "%ı_d%" << int(DataSet::FilterMode::Like) << QStringList { "ığdır" };
        QTest::newRow("like is anchored") << "stan" << int(DataSet::FilterMode::Like) << QStringList {};
        QTest::newRow("nothing") << "xyz" << contains << QStringList {};
    }
    void filterIgnoresCaseTheTurkishWay()
    {
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(QStringList, rows);
        addCustomers({ QStringLiteral("İSTANBUL ŞUBE"), QStringLiteral("ISPARTA"), QStringLiteral("ığdır"),
            QStringLiteral("istasyon") });
        auto ds = makeDataSet(QStringLiteral("CARI_KART"), QStringLiteral("GEN_CARI_KART_ID"));
        ds->open();
        ds->setFilter({ { QStringLiteral("UNVANI"), text, DataSet::FilterMode(mode) } });
        // recordCount counts only the rows that pass the filter, and clearFilter brings back all
        // 4.
        QCOMPARE(ds->recordCount(), rows.size());
        QCOMPARE(walk(*ds, QStringLiteral("UNVANI")), rows);
        // Locate sees only what the filter lets through.
        QCOMPARE(
            ds->locate(QStringLiteral("UNVANI"), QStringLiteral("ISPARTA")), rows.contains(QStringLiteral("ISPARTA")));
        ds->clearFilter();
        QCOMPARE(ds->recordCount(), 4);
    }

    void sortKeepsTheCurrentRow_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("turkish order") << "UNVANI" << int(Qt::AscendingOrder)
                                       << QStringList { "CAN", "ÇAĞRI", "IŞIK", "İPEK", "OĞUZ", "ÖZGE", "ŞAHİN",
                                              "ZEKİ" };
        QTest::newRow("key descending") << "ID" << int(Qt::DescendingOrder)
                                        << QStringList { "ÇAĞRI", "İPEK", "IŞIK", "ÖZGE", "OĞUZ", "CAN", "ZEKİ",
                                               "ŞAHİN" };
    }
    void sortKeepsTheCurrentRow()
    {
        QFETCH(QString, field);
        QFETCH(int, order);
        QFETCH(QStringList, rows);
        addCustomers({ QStringLiteral("ŞAHİN"), QStringLiteral("ZEKİ"), QStringLiteral("CAN"), QStringLiteral("OĞUZ"),
            QStringLiteral("ÖZGE"), QStringLiteral("IŞIK"), QStringLiteral("İPEK"), QStringLiteral("ÇAĞRI") });
        auto ds = makeDataSet(QStringLiteral("CARI_KART"), QStringLiteral("GEN_CARI_KART_ID"));
        DataSetModel model(ds.get());
        // The tester watches every change the model signals while open and sort run, and fails the
        // test on any inconsistency.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ds->open();
        QVERIFY(ds->locate(QStringLiteral("UNVANI"), QStringLiteral("OĞUZ")));
        // OĞUZ was made current before sorting and is expected to stay current in its new
        // position.
        ds->sortBy(field, Qt::SortOrder(order));
        QCOMPARE(ds->field(QStringLiteral("UNVANI")).asString(), QStringLiteral("OĞUZ"));
        QCOMPARE(walk(*ds, QStringLiteral("UNVANI")), rows);
    }

    void disabledControlsHearNothingUntilTheEnd()
    {
        addCustomers({ QStringLiteral("ALİ"), QStringLiteral("VELİ") });
        auto ds = makeDataSet(QStringLiteral("CARI_KART"), QStringLiteral("GEN_CARI_KART_ID"));
        DataSetModel model(ds.get());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ds->open();
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy moved(ds.get(), &DataSet::currentChanged);
        {
            ControlsDisabled quiet(ds.get());
            // The guard plus this call make two disables. The enableControls below drops only one
            // of them, so controls stay disabled until the guard ends.
            ds->disableControls(); // nests
            QVERIFY(ds->controlsDisabled());
            for (const QString& name : { QStringLiteral("AYŞE"), QStringLiteral("ÖMER"), QStringLiteral("İPEK") }) {
                ds->append();
                ds->setValue(QStringLiteral("UNVANI"), name);
                ds->post();
            }
            ds->enableControls();
            QVERIFY(ds->controlsDisabled());
            QCOMPARE(inserted.count(), 0);
            QCOMPARE(resets.count(), 0);
            QCOMPARE(moved.count(), 0);
        }
        // One reset at the end; the rows were written all the same.
        QVERIFY(!ds->controlsDisabled());
        // At the end come one modelReset and one currentChanged, with no rowsInserted. The model
        // shows all 5 rows and the last appended one is current.
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(ds->field(QStringLiteral("UNVANI")).asString(), QStringLiteral("İPEK"));
        QCOMPARE(
            Statement::singleValue(m_db.get(), m_tr.get(), QStringLiteral("SELECT COUNT(*) FROM CARI_KART")).toInt(),
            5);
        // An unmatched enable does nothing.
        ds->enableControls();
        // The guard already closed the last level, so this extra enable emits no second reset.
        QCOMPARE(resets.count(), 1);
    }

    void filteredRowsCanBeEditedAndDeleted()
    {
        addCustomers({ QStringLiteral("ALİ"), QStringLiteral("VELİ"), QStringLiteral("AYŞE") });
        auto ds = makeDataSet(QStringLiteral("CARI_KART"), QStringLiteral("GEN_CARI_KART_ID"));
        ds->open();
        // Only ALİ and AYŞE pass. last plus remove deletes AYŞE, and first plus the edit renames
        // ALİ. Clearing the filter shows VELİ again, which the filter had hidden.
        ds->setFilter({ { QStringLiteral("UNVANI"), QStringLiteral("a") } });
        QCOMPARE(walk(*ds, QStringLiteral("UNVANI")), (QStringList { "ALİ", "AYŞE" }));
        ds->last();
        ds->remove();
        ds->first();
        ds->setValue(QStringLiteral("UNVANI"), QStringLiteral("ALİ RIZA"));
        ds->post();
        ds->clearFilter();
        QCOMPARE(walk(*ds, QStringLiteral("UNVANI")), (QStringList { "ALİ RIZA", "VELİ" }));
    }

    void detailFollowsItsMaster()
    {
        addCustomers({ QStringLiteral("A"), QStringLiteral("B") });
        Statement s(m_db.get(), m_tr.get());
        s.setSql(QStringLiteral("INSERT INTO CARI_STOK_FIYAT (ID, CARI_KART_ID, STOK_KART_ID, MIKTAR) "
                                "VALUES (NEXT VALUE FOR GEN_CARI_STOK_FIYAT_ID, :C, :S, 1)"));
        // Customer 1 gets stock 10 and 11, and customer 2 gets 12.
        for (auto [c, p] : { std::pair { 1, 10 }, { 1, 11 }, { 2, 12 } }) {
            s.setParam(QStringLiteral("C"), c);
            s.setParam(QStringLiteral("S"), p);
            s.execute();
        }
        auto master = makeDataSet(QStringLiteral("CARI_KART"), QStringLiteral("GEN_CARI_KART_ID"));
        auto detail = makeDataSet(QStringLiteral("CARI_STOK_FIYAT"), QStringLiteral("GEN_CARI_STOK_FIYAT_ID"),
            QStringLiteral("cari_kart_id=:id"));
        detail->setMaster(master.get());
        master->open();
        detail->open();
        QCOMPARE(walk(*detail, QStringLiteral("STOK_KART_ID")), (QStringList { "10", "11" }));
        // Moving the master re-runs the detail select with :id taken from the new master row.
        master->next();
        QCOMPARE(walk(*detail, QStringLiteral("STOK_KART_ID")), (QStringList { "12" }));
        // A new row of the detail keeps its own ID; ":id" of the select is the master's.
        detail->append();
        const int ownId = detail->field(QStringLiteral("ID")).asInteger();
        // The detail does not fill the link column here, so the test sets it to the current
        // master's ID, 2.
        detail->setValue(QStringLiteral("CARI_KART_ID"), 2);
        detail->setValue(QStringLiteral("STOK_KART_ID"), 13);
        detail->post();
        // The ID drawn at append survives the post, even though the select's :id parameter holds
        // the master's ID.
        QCOMPARE(detail->field(QStringLiteral("ID")).asInteger(), ownId);
        QCOMPARE(walk(*detail, QStringLiteral("STOK_KART_ID")), (QStringList { "12", "13" }));
        master->close();
        // Closing the master leaves the detail with no rows.
        QCOMPARE(detail->recordCount(), 0);
    }

    void linesReReadTheirHeaderAfterEveryWrite()
    {
        auto header = makeDataSet(QStringLiteral("IRSALIYE_UST"), QStringLiteral("GEN_IRSALIYE_UST_ID"));
        auto lines = makeDataSet(
            QStringLiteral("IRSALIYE_ALT"), QStringLiteral("GEN_IRSALIYE_ALT_ID"), QStringLiteral("irsaliye_id=:id"));
        // With true, the header is expected to be read again after every line write. That is how
        // rowChanged fires and ARA_TOPLAM moves.
        lines->setMaster(header.get(), true);
        header->open();
        lines->open();
        header->append();
        header->post();
        QSignalSpy headerRows(header.get(), &DataSet::rowChanged);
        lines->append();
        // The line takes the ID that the header got from its own post.
        lines->setValue(QStringLiteral("IRSALIYE_ID"), header->value(QStringLiteral("ID")));
        lines->setValue(QStringLiteral("MIKTAR"), 3);
        lines->setValue(QStringLiteral("BIRIM_FIYAT"), QVariant::fromValue(*Decimal::fromString(u"10")));
        lines->post();
        // At least one signal is required, since the number of re-reads per write is left open.
        QVERIFY(headerRows.count() >= 1);
        // 3 units at 10 give 30. Removing the line returns the total to zero.
        QCOMPARE(header->field(QStringLiteral("ARA_TOPLAM")).asDecimal(), *Decimal::fromString(u"30"));
        lines->remove();
        QCOMPARE(header->field(QStringLiteral("ARA_TOPLAM")).asDecimal(), Decimal());
        QCOMPARE(lines->recordCount(), 0);
    }

    void refreshSeesOtherTransactionsCommittedWork()
    {
        addCustomers({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
        auto ds = makeDataSet(QStringLiteral("CARI_KART"), QStringLiteral("GEN_CARI_KART_ID"));
        ds->open();
        ds->setRecNo(1);
        // m_other changes ID 2, the current row B, without committing yet.
        Statement up(m_db.get(), m_other.get());
        up.setSql(QStringLiteral("UPDATE CARI_KART SET UNVANI = 'B2' WHERE ID = 2"));
        up.execute();
        // refresh re-reads only the current row through m_tr, which sees m_other's change only
        // once it is committed.
        ds->refresh();
        QCOMPARE(ds->field(QStringLiteral("UNVANI")).asString(), QStringLiteral("B")); // not committed yet
        m_other->commitRetaining();
        ds->refresh();
        QCOMPARE(ds->field(QStringLiteral("UNVANI")).asString(), QStringLiteral("B2"));

        Statement add(m_db.get(), m_other.get());
        add.setSql(QStringLiteral("INSERT INTO CARI_KART (ID, UNVANI) VALUES (0, 'ÖNCE')"));
        add.execute();
        m_other->commitRetaining();
        // ID 0 makes a fourth row. fullRefresh re-runs the select and finds the same current row
        // again, so B2 stays current.
        ds->fullRefresh();
        QCOMPARE(ds->recordCount(), 4);
        QCOMPARE(ds->field(QStringLiteral("UNVANI")).asString(), QStringLiteral("B2")); // same row again

        Statement del(m_db.get(), m_other.get());
        del.setSql(QStringLiteral("DELETE FROM CARI_KART WHERE ID = 2"));
        del.execute();
        m_other->commitRetaining();
        // The current row was deleted elsewhere and committed, so refresh removes it from memory
        // and the count drops to 3.
        ds->refresh();
        QCOMPARE(ds->recordCount(), 3);
    }

    // Every row read again where it stands: the current row, the order and a row deleted
    // meanwhile stay; the views hear of each row.
    void refreshRowsRereadsEveryRowInPlace()
    {
        // IDs 1 to 3 are C, A and B. The update makes IDs 1 and 3 C2 and B2 and the delete removes
        // A, all inside m_tr.
        addCustomers({ QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B") });
        auto ds = makeDataSet(QStringLiteral("CARI_KART"), QStringLiteral("GEN_CARI_KART_ID"));
        ds->open();
        ds->setRecNo(1);
        QSignalSpy changed(ds.get(), &DataSet::rowChanged);
        Statement up(m_db.get(), m_tr.get());
        up.setSql(QStringLiteral("UPDATE CARI_KART SET UNVANI = UNVANI || '2' WHERE ID IN (1, 3)"));
        up.execute();
        up.setSql(QStringLiteral("DELETE FROM CARI_KART WHERE ID = 2"));
        up.execute();
        // The deleted A is expected to stay in its place, with recNo and the count of 3 unchanged.
        // The test expects two rowChanged signals.
        ds->refreshRows();
        QCOMPARE(ds->recNo(), 1);
        QCOMPARE(ds->recordCount(), 3);
        QCOMPARE(walk(*ds, QStringLiteral("UNVANI")), (QStringList { "C2", "A", "B2" }));
        QCOMPARE(changed.size(), 2);
    }

    void largeRowsLeaveTheOthersIntact()
    {
        m_db->executeImmediate(QStringLiteral("CREATE TABLE NOTLAR (ID INTEGER, METIN BLOB SUB_TYPE TEXT)"));
        Statement ins(m_db.get(), m_tr.get());
        ins.setSql(QStringLiteral("INSERT INTO NOTLAR (ID, METIN) VALUES (:ID, :M)"));
        // Rows 500, 1500 and 2500 (i % 1000 == 500) get 70000 characters. The walk checks each
        // row's text exactly, so a large value must not spill into its neighbours.
        const QString big(70000, u'ş');
        for (int i = 1; i <= 3000; ++i) {
            ins.setParam(QStringLiteral("ID"), i);
            ins.setParam(QStringLiteral("M"), i % 1000 == 500 ? big : QStringLiteral("küçük %1").arg(i));
            ins.execute();
        }
        auto ds = std::make_unique<DataSet>(QStringLiteral("NOTLAR"));
        ds->setConnection(m_db.get());
        ds->setTransaction(m_tr.get());
        ds->setSelectSql(QStringLiteral("SELECT * FROM NOTLAR ORDER BY ID"));
        ds->open();
        int n = 0;
        for (ds->first(); !ds->eof(); ds->next()) {
            ++n;
            QCOMPARE(ds->field(QStringLiteral("METIN")).asString(),
                n % 1000 == 500 ? big : QStringLiteral("küçük %1").arg(n));
        }
        QCOMPARE(n, 3000);
    }

    void rowsOfOneDatabaseAreNeverWrittenIntoAnother()
    {
        addCustomers({ QStringLiteral("A ŞİRKETİ") });
        // A second database in the same folder whose one row, ID 1, differs from the first
        // database's row.
        const QString other = m_folder->newCompanyDatabase(QStringLiteral("OTHER.FDB"));
        {
            Connection c;
            c.open(other);
            Transaction t(&c);
            t.executeImmediate(QStringLiteral("INSERT INTO CARI_KART (ID, UNVANI) VALUES (1, 'B ŞİRKETİ')"));
            t.commit();
        }
        const QString first = m_db->databaseName();
        auto ds = makeDataSet(QStringLiteral("CARI_KART"), QStringLiteral("GEN_CARI_KART_ID"));
        ds->open();
        ds->setValue(QStringLiteral("UNVANI"), QStringLiteral("A YENİ"));
        // Opening another database on the same connection is expected to close the data set, with
        // its pending edit already handled.
        m_db->open(other); // another company on the same connection
        QVERIFY(!ds->isActive());
        ds->open();
        QCOMPARE(ds->field(QStringLiteral("UNVANI")).asString(), QStringLiteral("B ŞİRKETİ"));
        // The edit pending at the switch went to its own database, not lost.
        Connection c;
        c.open(first);
        Transaction t(&c);
        QCOMPARE(Statement::singleValue(&c, &t, QStringLiteral("SELECT UNVANI FROM CARI_KART")).toString(),
            QStringLiteral("A YENİ"));
    }

    void aDetailEditThatCannotBePostedKeepsTheMasterWhereItIs()
    {
        addCustomers({ QStringLiteral("A"), QStringLiteral("B") });
        auto master = makeDataSet(QStringLiteral("CARI_KART"), QStringLiteral("GEN_CARI_KART_ID"));
        auto detail = makeDataSet(QStringLiteral("CARI_STOK_FIYAT"), QStringLiteral("GEN_CARI_STOK_FIYAT_ID"),
            QStringLiteral("cari_kart_id=:id"));
        detail->setMaster(master.get());
        master->open();
        detail->open();
        detail->append();
        detail->setValue(QStringLiteral("CARI_KART_ID"), 1);
        detail->setValue(QStringLiteral("MIKTAR"), QStringLiteral("abc"));
        // next tries to post the detail's pending row first. The bad MIKTAR makes that throw, so
        // the master does not move and the detail stays in Insert.
        QVERIFY_THROWS_EXCEPTION(DbError, master->next());
        QCOMPARE(master->recNo(), 0);
        QCOMPARE(detail->state(), DataSet::State::Insert);
        detail->setValue(QStringLiteral("MIKTAR"), 4);
        // Once the value is corrected, the move succeeds. Customer 2 has no prices, so the detail
        // is empty, while the row written carries customer 1.
        master->next();
        QCOMPARE(master->recNo(), 1);
        QCOMPARE(detail->recordCount(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT CARI_KART_ID FROM CARI_STOK_FIYAT")).toInt(), 1);
    }

    void abandoningANewHeaderAbandonsItsPendingLine()
    {
        auto header = makeDataSet(QStringLiteral("SATIS_FATURASI_UST"), QStringLiteral("GEN_SATIS_FATURASI_UST_ID"));
        auto lines = makeDataSet(QStringLiteral("SATIS_FATURASI_ALT"), QStringLiteral("GEN_SATIS_FATURASI_ALT_ID"),
            QStringLiteral("fatura_id=:id"));
        lines->setMaster(header.get(), true);
        header->open();
        lines->open();
        header->append();
        lines->append();
        lines->setValue(QStringLiteral("FATURA_ID"), header->value(QStringLiteral("ID")));
        // The line was never posted. Cancelling the new header is expected to discard the line
        // too, so neither table gets a row and lines returns to Browse.
        header->cancel();
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM SATIS_FATURASI_ALT")).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM SATIS_FATURASI_UST")).toInt(), 0);
        QCOMPARE(lines->state(), DataSet::State::Browse);
    }

    void aFailedReReadLeavesNoHalfWrittenRow()
    {
        auto ds = makeDataSet(QStringLiteral("CARI_KART"), QStringLiteral("GEN_CARI_KART_ID"));
        // The division by zero makes this re-read fail whenever it runs.
        ds->setRefreshSql(QStringLiteral("SELECT * FROM CARI_KART WHERE CARI_KART.ID = :OLD_ID AND 1 / 0 = 1"));
        // An insert that does not return its row, so the re-read is what shows it.
        ds->setInsertSql(ds->insertSql().section(QStringLiteral(" RETURNING "), 0, 0));
        ds->open();
        ds->append();
        ds->setValue(QStringLiteral("UNVANI"), QStringLiteral("YAZILDI"));
        QVERIFY_THROWS_EXCEPTION(DbError, ds->post());
        // Written once, shown as typed, and no second insert is attempted.
        QCOMPARE(ds->state(), DataSet::State::Browse);
        QCOMPARE(ds->field(QStringLiteral("UNVANI")).asString(), QStringLiteral("YAZILDI"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM CARI_KART")).toInt(), 1);
    }

    void anInsertReturningItsRowNeedsNoReRead()
    {
        // The header's trigger fills series, number, date and state; the insert hands them back.
        Statement counter(m_db.get(), m_tr.get());
        // Both values are expected to reach the new header. With the refresh SQL failing,
        // RETURNING is the only way they can get back.
        counter.setSql(QStringLiteral("UPDATE TANIMLAR SET IRSALIYE_SERI = 'İR', IRSALIYE_NO = 41"));
        counter.execute();
        auto ds = makeDataSet(QStringLiteral("IRSALIYE_UST"), QStringLiteral("GEN_IRSALIYE_UST_ID"));
        // The insert that modifySql builds for this table hands columns back.
        QVERIFY(ds->insertSql().contains(QStringLiteral(" RETURNING ID, ")));
        ds->setRefreshSql(QStringLiteral("SELECT * FROM IRSALIYE_UST WHERE 1 / 0 = 1")); // would fail if used
        ds->open();
        ds->append();
        ds->post();
        QCOMPARE(ds->field(QStringLiteral("SERI")).asString(), QStringLiteral("İR"));
        QCOMPARE(ds->field(QStringLiteral("EVRAK_NO")).asInteger(), 41);
        QCOMPARE(ds->field(QStringLiteral("FATURA_IRSALIYE")).asString(), QStringLiteral("I"));
        QVERIFY(ds->field(QStringLiteral("TARIH")).asDate().isValid());
    }

    void modelFollowsTheDataSet()
    {
        addCustomers({ QStringLiteral("A"), QStringLiteral("B") });
        auto ds = makeDataSet(QStringLiteral("CARI_KART"), QStringLiteral("GEN_CARI_KART_ID"));
        DataSetModel model(ds.get());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        ds->open();
        QCOMPARE(model.rowCount(), 2);
        const int unvani = ds->fieldIndex(QStringLiteral("UNVANI"));
        QCOMPARE(model.data(model.index(1, unvani)).toString(), QStringLiteral("B"));
        ds->append();
        // An appended row shows in the model before it is posted.
        QCOMPARE(model.rowCount(), 3);
        // setData on the model writes into the data set's current row, which post then stores.
        QVERIFY(model.setData(model.index(2, unvani), QStringLiteral("C")));
        ds->post();
        QCOMPARE(model.data(model.index(2, unvani)).toString(), QStringLiteral("C"));
        ds->setFilter({ { QStringLiteral("UNVANI"), QStringLiteral("b") } });
        QCOMPARE(model.rowCount(), 1);
        ds->clearFilter();
        ds->first();
        ds->remove();
        QCOMPARE(model.rowCount(), 2);
        // Two columns get only one title. The first column is UNVANI, and after A was removed row
        // 0 is B.
        model.setColumns({ QStringLiteral("UNVANI"), QStringLiteral("ID") }, { QStringLiteral("Müşteri Adı/Ünvanı") });
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Müşteri Adı/Ünvanı"));
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("B"));
        ds->close();
        // Closing the data set empties the model.
        QCOMPARE(model.rowCount(), 0);
    }
};

// Builds main around a QCoreApplication with no GUI for these tests.
QTEST_GUILESS_MAIN(TestDataSet)
#include "test_dataset.moc"

/*
 * Exercises RecordNavigator, the six-button bar that moves a DataSet to the first row, back a
 * page, back a row, on a row, on a page and to the last row. init builds a fresh company database
 * and data module for each test. navigator() fills CARI_KART with numbered customers and binds a
 * new navigator to the opened table. cleanup tears these down in reverse, so the navigator never
 * outlives the table it watches. Tests click buttons and read recNo back, or read the six enabled
 * flags as a string of 0s and 1s through enabledButtons().
 */
#include "data/frm_datamodule.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/format_settings.h"
#include "tests/support/test_databases.h"
#include "ui/record_navigator.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using Button = RecordNavigator::Button;

// The record buttons of the customer, product and settings forms.
class TestRecordNavigator : public QObject {
    Q_OBJECT

private:
    // Reset in reverse order by cleanup: the navigator first, then the data module whose table it
    // watches, then the folder with the database.
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<TFrm_DataModule> m_dm;
    std::unique_ptr<RecordNavigator> m_nav;

    // Customers C1..Cn, in that order.
    RecordNavigator& navigator(int customers)
    {
        // One prepared insert is reused for every row; only the two parameters change between
        // executions.
        Statement s(m_dm->Database, m_dm->Transaction);
        s.setSql(QStringLiteral(
            "INSERT INTO CARI_KART (ID, CARI_KODU, UNVANI) VALUES (GEN_ID(GEN_CARI_KART_ID, 1), :KOD, :AD)"));
        for (int i = 1; i <= customers; ++i) {
            // Row r, counted from 0, holds code C(r+1): row 12 is C13. buttonsMoveTheDataSet
            // checks the code to prove the cursor really moved.
            s.setParam(QStringLiteral("KOD"), QStringLiteral("C%1").arg(i));
            s.setParam(QStringLiteral("AD"), QStringLiteral("MÜŞTERİ %1").arg(i));
            s.execute();
        }
        // Commits the inserts before the table is opened, keeping the same transaction usable for
        // the table.
        m_dm->Transaction->commitRetaining();
        m_dm->Tbl_Cari_Kart->open();
        // Built after open(), so the navigator starts on an open set positioned on its first row.
        m_nav = std::make_unique<RecordNavigator>(m_dm->Tbl_Cari_Kart);
        return *m_nav;
    }

    // Flags in bar order, left to right. For example, on the middle row of three every move is
    // possible, giving "111111".
    QString enabledButtons() const
    {
        QString s;
        for (Button b :
            { Button::First, Button::PriorPage, Button::Prior, Button::Next, Button::NextPage, Button::Last })
            s += m_nav->button(b)->isEnabled() ? u'1' : u'0';
        return s;
    }

private Q_SLOTS:
    // Sets the global format settings once, before any test runs.
    void initTestCase() { FormatSettings::global().applyMainWindowFormats(); }

    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        m_dm = std::make_unique<TFrm_DataModule>();
        m_dm->Database->open(m_folder->newCompanyDatabase());
    }

    void cleanup()
    {
        m_nav.reset();
        m_dm.reset();
        m_folder.reset();
    }

    void buttonsAreNamedAndExplainedInTurkish_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tip");
        QTest::newRow("first") << int(Button::First) << "btnFirst"
                               << "İlk kayıt";
        QTest::newRow("prior page") << int(Button::PriorPage) << "btnPriorPage"
                                    << "Önceki sayfa";
        QTest::newRow("prior") << int(Button::Prior) << "btnPrior"
                               << "Önceki kayıt";
        QTest::newRow("next") << int(Button::Next) << "btnNext"
                              << "Sonraki kayıt";
        QTest::newRow("next page") << int(Button::NextPage) << "btnNextPage"
                                   << "Sonraki sayfa";
        QTest::newRow("last") << int(Button::Last) << "btnLast"
                              << "Son kayıt";
    }
    void buttonsAreNamedAndExplainedInTurkish()
    {
        QFETCH(int, button);
        QFETCH(QString, name);
        QFETCH(QString, tip);
        // A navigator with no data set: its buttons exist, found by object name, but are all
        // disabled.
        RecordNavigator nav;
        auto* found = nav.findChild<QToolButton*>(name);
        QVERIFY(found);
        // Lookup by object name and by button() must give the same widget.
        QCOMPARE(found, nav.button(Button(button)));
        QCOMPARE(found->toolTip(), tip);
        QVERIFY(!found->isEnabled()); // no data set yet
    }

    // Twenty-five customers give rows 0..24, and the default page is 10. From row 12, a prior page
    // lands on 2 and a next page on 22. From 6, a page back would reach -4 and stops at 0. From
    // 20, a page on would reach 30 and stops at the last row, 24.
    void buttonsMoveTheDataSet_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("row");
        QTest::newRow("first") << 12 << int(Button::First) << 0;
        QTest::newRow("prior") << 12 << int(Button::Prior) << 11;
        QTest::newRow("next") << 12 << int(Button::Next) << 13;
        QTest::newRow("last") << 12 << int(Button::Last) << 24;
        QTest::newRow("prior page") << 12 << int(Button::PriorPage) << 2;
        QTest::newRow("prior page, short of a page") << 6 << int(Button::PriorPage) << 0;
        QTest::newRow("next page") << 12 << int(Button::NextPage) << 22;
        QTest::newRow("next page, short of a page") << 20 << int(Button::NextPage) << 24;
    }
    void buttonsMoveTheDataSet()
    {
        QFETCH(int, start);
        QFETCH(int, button);
        QFETCH(int, row);
        RecordNavigator& nav = navigator(25);
        DataSet* ds = m_dm->Tbl_Cari_Kart;
        // setRecNo counts from 0, as the expected code C(row+1) below confirms.
        ds->setRecNo(start);
        nav.button(Button(button))->click();
        QCOMPARE(ds->recNo(), row);
        QCOMPARE(ds->value(QStringLiteral("CARI_KODU")).toString(), QStringLiteral("C%1").arg(row + 1));
    }

    // The default page is 10 rows. With a page of 3, next page from row 0 lands on row 3. A page
    // size of 0 is raised to 1, so prior page then steps back a single row, from 3 to 2.
    void pageSizeIsSettable()
    {
        RecordNavigator& nav = navigator(25);
        QCOMPARE(nav.pageSize(), 10);
        nav.setPageSize(3);
        nav.nextPage();
        QCOMPARE(m_dm->Tbl_Cari_Kart->recNo(), 3);
        nav.setPageSize(0); // a page is at least one row
        QCOMPARE(nav.pageSize(), 1);
        nav.priorPage();
        QCOMPARE(m_dm->Tbl_Cari_Kart->recNo(), 2);
    }

    // A backward button is on only if a row lies before the cursor, and a forward button only if
    // one lies after it. Moving past either end changes nothing. One row, no rows, a filter
    // leaving one row, or a closed set turns all six off. An appended row counts as being at the
    // end.
    void buttonsAreEnabledWhereTheyLead_data()
    {
        QTest::addColumn<int>("customers");
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("enabled"); // first, prior page, prior, next, next page, last
        QTest::newRow("opened on the first row") << 5 << ""
                                                 << "000111";
        QTest::newRow("in the middle") << 5 << "row 2"
                                       << "111111";
        QTest::newRow("on the last row") << 5 << "last"
                                         << "111000";
        QTest::newRow("next past the end") << 5 << "last next"
                                           << "111000";
        QTest::newRow("prior past the start") << 5 << "prior"
                                              << "000111";
        QTest::newRow("a single row") << 1 << ""
                                      << "000000";
        QTest::newRow("no rows") << 0 << ""
                                 << "000000";
        QTest::newRow("filtered to one row") << 5 << "filter"
                                             << "000000";
        QTest::newRow("closed") << 5 << "close"
                                << "000000";
        QTest::newRow("a row appended at the end") << 5 << "append"
                                                   << "111000";
        QTest::newRow("the last row deleted") << 5 << "last delete"
                                              << "111000";
    }
    void buttonsAreEnabledWhereTheyLead()
    {
        QFETCH(int, customers);
        QFETCH(QString, setUp);
        QFETCH(QString, enabled);
        navigator(customers);
        DataSet* ds = m_dm->Tbl_Cari_Kart;
        // setUp names one action taken on the data set before the flags are read; an empty string
        // leaves it on its first row.
        if (setUp == QLatin1String("row 2"))
            ds->setRecNo(2);
        else if (setUp == QLatin1String("last"))
            ds->last();
        else if (setUp == QLatin1String("last next")) {
            ds->last();
            ds->next();
        } else if (setUp == QLatin1String("prior"))
            ds->prior();
        else if (setUp == QLatin1String("filter"))
            ds->setFilter({ { QStringLiteral("CARI_KODU"), QStringLiteral("C3") } });
        else if (setUp == QLatin1String("close"))
            ds->close();
        else if (setUp == QLatin1String("append"))
            ds->append();
        else if (setUp == QLatin1String("last delete")) {
            ds->last();
            ds->remove();
            // Deleting row 4 of five leaves the cursor on the new last row, 3, so the forward
            // buttons must go off.
            QCOMPARE(ds->recNo(), 3);
        }
        QCOMPARE(enabledButtons(), enabled);
    }

    void walkingForwardEndsWithTheForwardButtonsOff()
    {
        RecordNavigator& nav = navigator(3);
        QCOMPARE(enabledButtons(), QStringLiteral("000111"));
        // Three rows: one Next reaches the middle row, where all six buttons are on, and a second
        // reaches the end.
        nav.button(Button::Next)->click();
        QCOMPARE(enabledButtons(), QStringLiteral("111111"));
        nav.button(Button::Next)->click();
        QCOMPARE(enabledButtons(), QStringLiteral("111000"));
        nav.button(Button::First)->click();
        QCOMPARE(enabledButtons(), QStringLiteral("000111"));
    }

    void aMoveThatCannotPostIsReported()
    {
        RecordNavigator& nav = navigator(3);
        DataSet* ds = m_dm->Tbl_Cari_Kart;
        // Captures dataError so that a failed move can be counted without a dialog.
        QSignalSpy errors(&nav, &RecordNavigator::dataError);
        ds->setValue(QStringLiteral("VERGI_NO"), QString(40, u'9')); // VERGI_NO holds 20 characters
        // The edit cannot be posted, so Next must report it once through dataError with a
        // non-empty text, instead of moving. The set stays on row 0 and in Edit, so the user can
        // correct the value.
        nav.button(Button::Next)->click();
        QCOMPARE(errors.count(), 1);
        QVERIFY(!errors.first().at(0).toString().isEmpty());
        QCOMPARE(ds->recNo(), 0);
        QCOMPARE(ds->state(), DataSet::State::Edit);
    }

    void followsANewDataSet()
    {
        RecordNavigator& nav = navigator(3);
        m_dm->Tbl_Stok_Kart->open(); // empty
        nav.setDataSet(m_dm->Tbl_Stok_Kart);
        QCOMPARE(nav.dataSet(), m_dm->Tbl_Stok_Kart);
        // The new set is empty, so all six buttons are off.
        QCOMPARE(enabledButtons(), QStringLiteral("000000"));
        // The old one no longer drives the buttons.
        m_dm->Tbl_Cari_Kart->setRecNo(1);
        QCOMPARE(enabledButtons(), QStringLiteral("000000"));
        // Switching back reads the old set's position at once: row 1 of 3 is the middle, so all
        // six buttons are on.
        nav.setDataSet(m_dm->Tbl_Cari_Kart);
        QCOMPARE(enabledButtons(), QStringLiteral("111111"));
    }
};

QTEST_MAIN(TestRecordNavigator)
#include "test_record_navigator.moc"

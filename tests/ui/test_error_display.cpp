/*
 * Checks that ErrorDisplay::run executes a command and, when it throws, returns false and routes
 * exactly one error box through MessageService; when it does not throw, run returns true and
 * nothing is shown. init installs a responder that records each message in m_shown and answers Ok,
 * so no real dialog opens, and cleanup removes it again. Each case then reads the captured text,
 * title and icon. One case also reruns the command and passes the caught exception to show(), to
 * check that both routes produce identical text.
 */
#include "db/connection.h"
#include "db/db_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/app_error.h"
#include "report/report_template.h"
#include "tests/support/test_databases.h"
#include "ui/error_display.h"
#include "ui/message_service.h"

#include <QTest>

#include <functional>
#include <stdexcept>

// The one error display: every kind of the program's error shows by its message, anything
// else by its own words, in an error box under the program's title or the caption given.
class TestErrorDisplay : public QObject {
    Q_OBJECT

private:
    // Every message the responder captured during the current test, in the order shown; cleared by
    // init so counts always start at zero.
    QList<MessageService::Message> m_shown;

    using Command = std::function<void()>;

private Q_SLOTS:
    void init()
    {
        m_shown.clear();
        // The lambda captures this, so cleanup must clear it before the test object goes away;
        // answering Ok stands in for the user closing the box.
        MessageService::setResponder([this](const MessageService::Message& m) {
            m_shown << m;
            return MessageService::Answer::Ok;
        });
    }
    void cleanup() { MessageService::setResponder(nullptr); }

    void everyErrorShowsByItsMessage_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("expected");
        // True where the thrown type must be caught as AppError below. DbError and the report
        // error are marked true, so the test requires them to derive from AppError, or the
        // std::exception branch would catch them and fail its QVERIFY.
        QTest::addColumn<bool>("familyMember");
        // Only the first constructor argument, the message, is expected in the box; the second is
        // the detail.
        QTest::newRow("application error, not its detail")
            << Command([] { throw AppError(QStringLiteral("Fatura bulunamadı: 999"), QStringLiteral("iç ayrıntı")); })
            << "Fatura bulunamadı: 999" << true;
        QTest::newRow("data layer error")
            << Command([] { throw DbError(QStringLiteral("Veri tabanı adı belirtilmemiş."), 0, QStringLiteral("x")); })
            << "Veri tabanı adı belirtilmemiş." << true;
        // Loading from a path that does not exist throws, and the shown text must contain that
        // path.
        QTest::newRow("report error from a missing template")
            << Command([] { report::ReportTemplate::load(QStringLiteral("/yok/klasör/şablon.fr3")); })
            << "/yok/klasör/şablon.fr3" << true;
        QTest::newRow("other exception by its words")
            << Command([] { throw std::runtime_error("ağ bağlantısı koptu"); }) << "ağ bağlantısı koptu" << false;
    }
    void everyErrorShowsByItsMessage()
    {
        QFETCH(Command, command);
        QFETCH(QString, expected);
        QFETCH(bool, familyMember);
        // False because the command threw; no parent widget is given.
        QVERIFY(!ErrorDisplay::run(nullptr, command));
        QCOMPARE(m_shown.size(), 1);
        QVERIFY2(m_shown[0].text.contains(expected), qPrintable(m_shown[0].text));
        QCOMPARE(m_shown[0].title, MessageService::applicationTitle());
        QCOMPARE(m_shown[0].icon, MessageService::Icon::Error);
        // show() says the same as run(); the program's own errors are all of one family.
        try {
            command();
        } catch (const AppError& e) {
            QVERIFY(familyMember);
            ErrorDisplay::show(nullptr, e);
        } catch (const std::exception& e) {
            QVERIFY(!familyMember);
            ErrorDisplay::show(nullptr, e);
        }
        // One message from run(), one from show(); the texts must be identical, not merely
        // similar.
        QCOMPARE(m_shown.size(), 2);
        QCOMPARE(m_shown[1].text, m_shown[0].text);
    }

    // The engine's own message for a missing table is captured first, then run() must show exactly
    // that text, unchanged.
    void theEnginesErrorShowsAsItCame()
    {
        TestFolder folder;
        Connection db;
        db.open(folder.newCompanyDatabase());
        Transaction tr(&db);
        QString engineMessage;
        try {
            Statement::singleValue(&db, &tr, QStringLiteral("SELECT * FROM YOK_BOYLE_TABLO"));
        } catch (const DbError& e) {
            engineMessage = e.message();
        }
        // Guards against a pass with nothing checked: if the first query had not thrown,
        // engineMessage would be empty.
        QVERIFY(engineMessage.contains(QStringLiteral("YOK_BOYLE_TABLO")));
        QVERIFY(!ErrorDisplay::run(
            nullptr, [&] { Statement::singleValue(&db, &tr, QStringLiteral("SELECT * FROM YOK_BOYLE_TABLO")); }));
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown[0].text, engineMessage);
    }

    void aWindowMayNameItsOwnCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::newRow("report preview") << "Önizleme";
        QTest::newRow("report designer") << "Rapor Tasarımı";
        // A null caption: the exact compare below means the title must then be empty too, with no
        // fallback to the application title.
        QTest::newRow("none") << QString();
    }
    void aWindowMayNameItsOwnCaption()
    {
        QFETCH(QString, caption);
        QVERIFY(!ErrorDisplay::run(nullptr, caption, [] { throw report::ReportError(QStringLiteral("yazılamadı")); }));
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown[0].text, QStringLiteral("yazılamadı"));
        QCOMPARE(m_shown[0].title, caption);
        QCOMPARE(m_shown[0].icon, MessageService::Icon::Error);
    }

    // Both overloads return true on success, run the command once each, and show nothing.
    void aCommandThatSucceedsShowsNothing()
    {
        int runs = 0;
        QVERIFY(ErrorDisplay::run(nullptr, [&] { ++runs; }));
        QVERIFY(ErrorDisplay::run(nullptr, QStringLiteral("Önizleme"), [&] { ++runs; }));
        QCOMPARE(runs, 2);
        QVERIFY(m_shown.isEmpty());
    }
};

QTEST_MAIN(TestErrorDisplay)
#include "test_error_display.moc"

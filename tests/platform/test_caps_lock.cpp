/*
 * Tests the CapsLock functions against a RecordingKeyboard, whose `current` field each test sets
 * and whose `changes` list holds the value of each switch made (true for on, false for off), and
 * once against a real X server. A fresh recording keyboard is built before each test and dropped
 * after it. The tests call switchOn, then restore, or open a HeldOff scope, and check the result
 * through CapsLock::state(), the change list and, for X, a separate observing connection.
 */
#include "platform/caps_lock.h"
#include "tests/support/recording_keyboard.h"
#include "tests/support/x_server.h"

#include <QTest>

using CapsLock::State;

// Lets State be used as a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(State)

// Caps Lock: switched on for the run, put back at the end, held off while a file dialog is open.
class TestCapsLock : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<RecordingKeyboard> m_recording;
    // Built only on the first X test and never reset in cleanup, so the server lives as long as
    // the test object.
    std::unique_ptr<XServer> m_x;
    // CapsLock is handed a raw pointer to this keyboard, so it must outlive every CapsLock call
    // that might use it.
    std::unique_ptr<CapsLock::X11Keyboard> m_xKeyboard;

private Q_SLOTS:
    void init() { m_recording = std::make_unique<RecordingKeyboard>(); }
    // restore runs before the keyboards are reset, so any put-back happens while the keyboard
    // handed to CapsLock still exists.
    void cleanup()
    {
        CapsLock::restore();
        m_recording.reset();
        m_xKeyboard.reset();
    }

    void switchedOnForTheRunAndPutBack_data()
    {
        QTest::addColumn<State>("found");
        QTest::addColumn<State>("userMeanwhile"); // Unknown: the user left it alone
        QTest::addColumn<bool>("switched");
        QTest::addColumn<State>("atTheEnd");
        QTest::addColumn<QList<bool>>("changes");
        // Found off: switchOn turns it on (true) and restore turns it back off (false).
        QTest::newRow("found off") << State::Off << State::Unknown << true << State::Off << QList<bool> { true, false };
        QTest::newRow("found on") << State::On << State::Unknown << false << State::On << QList<bool> {};
        QTest::newRow("no keyboard state")
            << State::Unknown << State::Unknown << false << State::Unknown << QList<bool> {};
        // The user's own change during the run is what the end finds: off stays off.
        QTest::newRow("found off, user switched it off")
            << State::Off << State::Off << true << State::Off << QList<bool> { true };
        // restore goes back to what switchOn found, not merely undoing its own switch: nothing was
        // switched here, yet the end turns it on again, giving the single change true.
        QTest::newRow("found on, user switched it off")
            << State::On << State::Off << false << State::On << QList<bool> { true };
    }
    void switchedOnForTheRunAndPutBack()
    {
        QFETCH(State, found);
        QFETCH(State, userMeanwhile);
        QFETCH(bool, switched);
        QFETCH(State, atTheEnd);
        QFETCH(QList<bool>, changes);
        m_recording->current = found;
        QCOMPARE(CapsLock::switchOn(), switched);
        // Once a state is known it reads On after switchOn; an unknown state stays unknown.
        QCOMPARE(CapsLock::state(), found == State::Unknown ? State::Unknown : State::On);
        if (userMeanwhile != State::Unknown)
            m_recording->current = userMeanwhile;
        CapsLock::restore();
        QCOMPARE(CapsLock::state(), atTheEnd);
        QCOMPARE(m_recording->changes, changes);
        // Put back once: a second end changes nothing.
        CapsLock::restore();
        QCOMPARE(m_recording->changes, changes);
    }

    void aSecondSwitchKeepsWhatTheFirstFound()
    {
        m_recording->current = State::Off;
        QVERIFY(CapsLock::switchOn());
        // The second call finds it already on and returns false, but it must not replace the Off
        // the first call recorded, or restore below would leave it on.
        QVERIFY(!CapsLock::switchOn());
        CapsLock::restore();
        QCOMPARE(CapsLock::state(), State::Off);
    }

    void heldOffWhileAFileDialogIsOpen_data()
    {
        QTest::addColumn<State>("before");
        QTest::addColumn<State>("whileHeld");
        QTest::addColumn<QList<bool>>("changes");
        // Held off switches it off (false), and leaving the scope turns it back on (true).
        QTest::newRow("on") << State::On << State::Off << QList<bool> { false, true };
        QTest::newRow("off") << State::Off << State::Off << QList<bool> {};
        QTest::newRow("no keyboard state") << State::Unknown << State::Unknown << QList<bool> {};
    }
    void heldOffWhileAFileDialogIsOpen()
    {
        QFETCH(State, before);
        QFETCH(State, whileHeld);
        QFETCH(QList<bool>, changes);
        m_recording->current = before;
        {
            // HeldOff acts for its lifetime only: the closing brace below ends the hold.
            const CapsLock::HeldOff held;
            QCOMPARE(CapsLock::state(), whileHeld);
        }
        QCOMPARE(CapsLock::state(), before);
        QCOMPARE(m_recording->changes, changes);
    }

    // The same against a real X server's keyboard, read back through a connection of its own.
    void realXKeyboard()
    {
        if (!m_x)
            m_x = std::make_unique<XServer>();
        // Without Xvfb the test is skipped rather than failed.
        if (!m_x->isRunning())
            QSKIP("Xvfb is not installed");
        const QByteArray display = m_x->display().toLatin1();
        m_xKeyboard = std::make_unique<CapsLock::X11Keyboard>(display.constData());
        const CapsLock::X11Keyboard observer(display.constData());
        QVERIFY(m_xKeyboard->isConnected() && observer.isConnected());
        // The X keyboard is put into a known Off state before CapsLock is given it, so switchOn
        // below has something to switch and returns true.
        m_xKeyboard->set(false);
        QCOMPARE(observer.state(), State::Off);
        CapsLock::setKeyboard(m_xKeyboard.get());

        QVERIFY(CapsLock::switchOn());
        QCOMPARE(observer.state(), State::On);
        {
            const CapsLock::HeldOff held;
            QCOMPARE(observer.state(), State::Off);
        }
        QCOMPARE(observer.state(), State::On);
        CapsLock::restore();
        QCOMPARE(observer.state(), State::Off);
    }
};

QTEST_GUILESS_MAIN(TestCapsLock)
#include "test_caps_lock.moc"

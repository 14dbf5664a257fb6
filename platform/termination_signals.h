#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C, a closed terminal) delivered as
// a Qt signal on the thread that installed them, from the event loop, where the program may
// do what a normal close does. The handler itself only writes the signal's number into a
// socket pair, which is all a signal handler may safely do.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers once per process; later calls return the same object.
    static TerminationSignals* install();
    ~TerminationSignals() override;

Q_SIGNALS:
    void received(int signalNumber);

private:
    TerminationSignals();
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};

#pragma once

#include <QApplication>
#include <QList>
#include <QPointer>

class Connection;

// The application object: an error escaping a handler is shown by the one error display
// and ends that command, never the program.
class KorvanApplication : public QApplication {
    Q_OBJECT

public:
    KorvanApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Turkish locale and Qt's own texts in Turkish.
    static void setUp();

    // The end of the program on SIGTERM, SIGINT or SIGHUP, without a question or a message:
    // what a normal close does (the connections close, which commits their pending work;
    // Caps Lock as it was found; the database engine shut down), then the process ends with
    // status 0 even while a modal window is open.
    [[noreturn]] static void endOnSignal(int signalNumber);

    // The connections endOnSignal closes, in this order (the company's before the directory's).
    static void closeOnSignal(const QList<Connection*>& connections);

private:
    static QList<QPointer<Connection>>& connectionsToClose();
};

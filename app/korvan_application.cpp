#include "app/korvan_application.h"

#include "app/pictures.h"
#include "db/connection.h"
#include "db/engine.h"
#include "platform/caps_lock.h"
#include "platform/qt_translation.h"
#include "platform/termination_signals.h"
#include "ui/error_display.h"

#include <QLocale>
#include <QTranslator>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

// Qt 6 asks for the file dialog's type column ("Folder", "File Folder", "Drive") under the
// file icon provider, which its Turkish catalogue does not have yet; the same words are there
// under the file dialog, where Qt 5 asked for them.
class FileTypeWords : public QTranslator {
public:
    FileTypeWords(const QTranslator* qtbase, QObject* parent)
        : QTranslator(parent)
        , m_qtbase(qtbase)
    {
    }

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        Q_UNUSED(disambiguation);
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        return m_qtbase->translate("QFileDialog", sourceText, nullptr, n);
    }

private:
    const QTranslator* m_qtbase;
};

} // namespace

KorvanApplication::KorvanApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setUp();
    // Every window carries the program's icon; the desktop matches the windows to the
    // installed korvan-velunta.desktop.
    setWindowIcon(Pictures::appIcon());
    setDesktopFileName(QStringLiteral("korvan-velunta"));
    try {
        Engine::keepAttachmentsOnSignals();
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
    }
    connect(TerminationSignals::install(), &TerminationSignals::received, this, &KorvanApplication::endOnSignal);
}

void KorvanApplication::setUp()
{
    QCoreApplication::setApplicationName(QStringLiteral("korvan-velunta"));
    // The program's title ("Korvan Velunta" and the version) is not Qt's application display name:
    // the platform would append that to every window title. The error display carries it.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    // Qt's own words in Turkish, with the file dialog's "Klasör", which Qt's file lacks.
    if (QTranslator* qtbase = QtTranslation::installTurkish())
        QCoreApplication::installTranslator(new FileTypeWords(qtbase, qtbase->parent()));
}

bool KorvanApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ErrorDisplay::show(activeWindow(), e);
    }
    return false;
}

QList<QPointer<Connection>>& KorvanApplication::connectionsToClose()
{
    static QList<QPointer<Connection>> connections;
    return connections;
}

void KorvanApplication::closeOnSignal(const QList<Connection*>& connections)
{
    connectionsToClose().clear();
    for (Connection* c : connections)
        connectionsToClose().append(c);
}

void KorvanApplication::endOnSignal(int signalNumber)
{
    Q_UNUSED(signalNumber);
    // Closing a connection posts what its data sets hold and commits its transactions, as at
    // the end of a normal run. Nothing may be shown now: a failure is only written down.
    auto closeQuietly = [](Connection* connection) {
        try {
            if (connection)
                connection->close();
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
    };
    for (const QPointer<Connection>& connection : std::as_const(connectionsToClose()))
        closeQuietly(connection.data());
    CapsLock::restore();
    if (!Engine::shutdown())
        qWarning("the database engine reported a failure while shutting down");
    std::fflush(stdout);
    std::fflush(stderr);
    // Windows and modal loops are left to the operating system: unwinding them would run
    // their handlers against closed connections.
    ::_exit(0);
}

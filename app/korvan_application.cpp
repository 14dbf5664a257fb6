#include "korvan_application.h"

#include "error_display.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

KorvanApplication::KorvanApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setUp();
}

void KorvanApplication::setUp()
{
    QCoreApplication::setApplicationName(QStringLiteral("korvan-velunta"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Korvan Velunta 6.0.3"));
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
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

/*
 * Installs Qt's Turkish qtbase catalogue into the running application at most once, and marks the
 * application object with a property so that later callers get nullptr.
 */
#include "platform/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace QtTranslation {

QTranslator* installTurkish()
{
    auto* app = QCoreApplication::instance();
    if (!app || app->property("korvanTurkishLoaded").toBool())
        return nullptr;
    // Parented to the application, so it is destroyed with it; if the load fails it is deleted and
    // the flag stays unset, so a later call tries again.
    auto* translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qWarning("Qt's Turkish translation (qtbase_tr.qm) was not found in %s",
            qPrintable(QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    app->setProperty("korvanTurkishLoaded", true);
    return translator;
}

} // namespace QtTranslation

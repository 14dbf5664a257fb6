#pragma once

#include "app/frm_anaform.h"
#include "data/company.h"
#include "data/data_folder.h"
#include "data/frm_datamodule.h"
#include "data/frm_datamodule_firma.h"
#include "db/connection.h"
#include "platform/app_paths.h"
#include "ui/message_service.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

// The main window that is open (a login opened it and it has not been closed), else null.
inline TFRMANAFORM* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<TFRMANAFORM*>(w); window && window->isVisible())
            return window;
    return nullptr;
}

// What the program makes before its login and keeps to the end: the company directory and
// the company a login opens. Main windows left over go first, since they work on the company.
struct ProgramModules {
    TFrm_DataModule_Firma directory;
    Company company { &directory };

    ProgramModules() = default;
    ProgramModules(const ProgramModules&) = delete;
    ProgramModules& operator=(const ProgramModules&) = delete;
    ~ProgramModules() { shutDown(); }

    // Main windows gone and both databases closed, before their files are removed.
    void shutDown()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Deleting a window deletes the windows it owns: those are looked at through guards.
        QList<QPointer<TFRMANAFORM>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<TFRMANAFORM*>(w))
                windows << window;
        for (const QPointer<TFRMANAFORM>& window : windows)
            delete window.data();
        company.data().Database->close();
        directory.IBDatabase->close();
    }
};

// A program folder with its Ayarlar/ and a data folder made as korvan-cli makes one; the
// messages the program would show are collected and answered here.
struct AppFixture : ProgramModules {
    QTemporaryDir dir;
    QString dataFolder;
    InitResult data;
    QList<MessageService::Message> messages;
    MessageService::Answer answer = MessageService::Answer::Yes;

    AppFixture()
    {
        QStandardPaths::setTestModeEnabled(true);
        QDir().mkpath(dir.filePath(QStringLiteral("bin/Ayarlar")));
        AppPaths::setProgramFolder(dir.filePath(QStringLiteral("bin")));
        dataFolder = dir.filePath(QStringLiteral("veri"));
        InitOptions o;
        o.folder = dataFolder;
        o.companyCode = QStringLiteral("KV");
        o.user = QStringLiteral("AHMET");
        o.password = QStringLiteral("Gizli1");
        data = initDataFolder(o, DbAyar());
        DbAyar::writeDataFolder(AppPaths::dbSettingsFile(), dataFolder);
        MessageService::setResponder([this](const MessageService::Message& m) {
            messages << m;
            return answer;
        });
    }

    ~AppFixture()
    {
        MessageService::setResponder(nullptr);
        shutDown();
        AppPaths::setProgramFolder(QString());
    }

    QString companyDatabase() const { return VeriKlasoru::companyDatabase(dataFolder, data.dataYol); }
    QString loginSettings() const { return AppPaths::loginSettingsFile(); }
    void writeLoginSettings(const QByteArray& text) const
    {
        QFile f(loginSettings());
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
};

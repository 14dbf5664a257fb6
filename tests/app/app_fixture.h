#pragma once

#include "app/frm_anaform.h"
#include "data/data_folder.h"
#include "data/frm_datamodule.h"
#include "data/frm_datamodule_firma.h"
#include "db/connection.h"
#include "platform/app_paths.h"
#include "printing/frm_datamodule_rapor.h"
#include "ui/message_service.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

// A program folder with its Ayarlar/ and a data folder made as korvan-cli makes one; the
// messages the program would show are collected and answered here.
struct AppFixture {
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
        delete FRMANAFORM;
        // The modules outlive a login in the program; each test starts with none.
        delete Frm_DataModule_Rapor;
        delete Frm_DataModule;
        delete Frm_DataModule_Firma;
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

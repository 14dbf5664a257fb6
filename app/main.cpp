#include "admin/frm_yedekleme.h"
#include "app/frm_anaform.h"
#include "app/frm_giris.h"
#include "app/frm_ilk_acilis.h"
#include "app/korvan_application.h"
#include "backup/backup.h"
#include "data/company.h"
#include "data/first_start.h"
#include "data/frm_datamodule.h"
#include "data/frm_datamodule_firma.h"
#include "db/connection.h"
#include "masterdata/frm_excel.h"
#include "masterdata/frm_stok_karti.h"
#include "platform/app_paths.h"
#include "xls/xls_reader.h"

#include <QDir>
#include <QFileInfo>

int main(int argc, char** argv)
{
    KorvanApplication app(argc, argv);
    TFrm_Stok_Karti::setImportOpener(&TFrm_Excel::open);
    // A damaged workbook is read first by the command-line companion beside the program, so
    // that a reader failure costs that process and not this one.
    const QString checker = QDir(AppPaths::programFolder()).filePath(QStringLiteral("korvan-cli"));
    if (QFileInfo(checker).isExecutable())
        XlsReader::setChecker(checker, { QStringLiteral("check-xls") });
    // The directory and the logged-in company live until the program ends.
    TFrm_DataModule_Firma directory;
    Company company(&directory);
    KorvanApplication::closeOnSignal({ company.data().Database, directory.IBDatabase });
    // With no data folder to open the login would show an engine message and no companies: the
    // first-start window gives Db_Ayar.ini a folder first, or the program ends quietly.
    TFrm_Ilk_Acilis::setRestorer([](const QString& folder, const QString& file, const DbAyar& settings) {
        return Backup::restoreIntoNewFolder(folder, settings, file).code;
    });
    if (const FirstStart::Check check = FirstStart::check(); check.needed()) {
        TFrm_Ilk_Acilis firstStart(check);
        if (firstStart.exec() != QDialog::Accepted)
            return 0;
    }
    // The login is shown modally and freed; the loop runs only when it opened the main window.
    bool loggedIn = false;
    {
        TFrm_Giris login(company);
        login.exec();
        loggedIn = login.mainWindow() != nullptr;
    }
    if (!loggedIn)
        return 0;
    const int status = app.exec();
    // The company closes first, as it would at the end: what it still held is committed and
    // so goes into the automatic backup, when its setting says one is due. A failure is shown
    // before the end.
    company.data().Database->close();
    BackupCommands::atProgramEnd(nullptr, company);
    return status;
}

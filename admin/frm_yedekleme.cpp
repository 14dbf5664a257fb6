/*
 * Runs backups and restores with a progress window, and edits the automatic-backup settings in a
 * dialog. backUp, restore and atProgramEnd each run their Backup call inside ErrorDisplay::run
 * with a ProgressWindow. Its callback updates the window, and its cancel button stops the work by
 * throwing. backupFolder asks for a folder only when the stored settings have none, then stores
 * the answer. TFrm_Yedekleme shows the stored folder, mode and keep count, and writes them back on
 * save. Taking a backup from the dialog saves the settings first, so the backup uses the folder
 * just entered.
 */
#include "admin/frm_yedekleme.h"

#include "backup/backup_file.h"
#include "data/company.h"
#include "data/data_folder.h"
#include "platform/app_error.h"
#include "platform/app_paths.h"
#include "platform/caps_lock.h"
#include "platform/program_name.h"
#include "ui/as_typed_field.h"
#include "ui/error_display.h"
#include "ui/form_commands.h"
#include "ui/message_service.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace BackupCommands {

namespace {

QString sizeText(qint64 bytes)
{
    // Sizes are written in Turkish with SI units and one decimal: 1500000 bytes gives "1,5 MB".
    return QLocale(QLocale::Turkish, QLocale::Turkey).formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

// A progress window over a backup or a restore; its "Vazgeç" stops the work through the
// progress call, which leaves nothing half made.
class ProgressWindow {
public:
    // A range of 0 to 0 shows a busy bar until the first progress call sets a maximum.
    ProgressWindow(QWidget* parent, const QString& title, const QString& stoppedText)
        : m_dialog(title, QStringLiteral("Vazgeç"), 0, 0, parent)
        , m_stoppedText(stoppedText)
    {
        m_dialog.setWindowTitle(title);
        m_dialog.setWindowModality(Qt::ApplicationModal);
        // Zero minimum duration shows the window at once. With auto close and reset off, reaching
        // the maximum in one stage neither hides nor resets it before the next stage.
        m_dialog.setMinimumDuration(0);
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.show();
    }

    Backup::ProgressFn callback()
    {
        return [this](const Backup::Progress& p) {
            // The throw unwinds out of the Backup call to the surrounding ErrorDisplay::run, which
            // shows the stopped text as the error.
            if (m_dialog.wasCanceled())
                throw AppError(m_stoppedText);
            QString stage;
            switch (p.stage) {
            case Backup::Progress::Stage::Backup:
                stage = QStringLiteral("Yedek alınıyor");
                break;
            case Backup::Progress::Stage::Verify:
                stage = QStringLiteral("Yedek okunup doğrulanıyor");
                break;
            case Backup::Progress::Stage::Restore:
                stage = QStringLiteral("Yedek geri yükleniyor");
                break;
            }
            // Kilobytes keep the bar's numbers within an int for any database.
            m_dialog.setMaximum(p.total > 0 ? int(p.total / 1024) + 1 : 0);
            m_dialog.setLabelText(QStringLiteral("%1… %2").arg(stage, sizeText(p.bytes)));
            m_dialog.setValue(p.total > 0 ? int(p.bytes / 1024) : 0);
            // The work runs on this thread, so events are processed here to let the window repaint
            // and its cancel button register clicks.
            QCoreApplication::processEvents();
        };
    }

private:
    QProgressDialog m_dialog;
    QString m_stoppedText;
};

DbAyar dataSettings()
{
    // The database settings are read again for each command.
    return DbAyar::read(AppPaths::dbSettingsFile());
}

QString askBackupFolder(QWidget* parent, const QString& start)
{
    MessageService::FileRequest request;
    request.folder = true;
    request.caption = QStringLiteral("Yedeklerin Yazılacağı Klasör");
    request.directory = start;
    return MessageService::fileName(parent, request);
}

// The folder backups go to, asked for once and kept; empty when the user gave none.
QString backupFolder(QWidget* parent)
{
    AutoBackup::Settings s = AutoBackup::Settings::read(AutoBackup::Settings::file());
    // A stored folder is used without asking. The user is asked only the first time, starting from
    // the home folder.
    if (!s.folder.trimmed().isEmpty())
        return s.folder;
    s.folder = askBackupFolder(parent, QDir::homePath());
    if (s.folder.isEmpty())
        return {};
    QString error;
    // A settings write failure is shown, but the chosen folder is still returned and this backup
    // goes ahead. Since nothing was stored, the question comes again next time.
    if (!s.write(AutoBackup::Settings::file(), &error)) {
        ErrorDisplay::show(
            parent, QStringLiteral("Yedekleme ayarları yazılamadı: %1\n%2").arg(AutoBackup::Settings::file(), error));
    }
    return s.folder;
}

} // namespace

std::optional<Backup::Made> backUp(QWidget* parent, const Company& company)
{
    const QString folder = backupFolder(parent);
    if (folder.isEmpty())
        return std::nullopt;
    std::optional<Backup::Made> made;
    ErrorDisplay::run(parent, [&] {
        // The progress window lives inside the lambda, so it is gone before the result message
        // appears.
        ProgressWindow progress(parent, QStringLiteral("Yedekle"), QStringLiteral("Yedekleme durduruldu."));
        made = Backup::backupCompany(VeriKlasoru::current(), dataSettings(), company.code(), folder,
            QDateTime::currentDateTime(), progress.callback());
    });
    // made is set only when backupCompany returned. A stop or an error leaves it empty and shows
    // no success message.
    if (made) {
        MessageService::show(parent,
            QStringLiteral("Yedek alındı ve okunup doğrulandı.\n%1 (%2)").arg(made->file, sizeText(made->size)),
            QStringLiteral("Yedekle"), MessageService::Icon::Information);
    }
    return made;
}

std::optional<Backup::Restored> restore(QWidget* parent)
{
    MessageService::FileRequest request;
    request.caption = QStringLiteral("Geri Yüklenecek Yedek");
    // The file dialog opens in the stored backup folder.
    request.directory = AutoBackup::Settings::read(AutoBackup::Settings::file()).folder;
    request.filter = BackupFile::dialogFilter();
    const QString file = MessageService::fileName(parent, request);
    if (file.isEmpty())
        return std::nullopt;
    std::optional<Backup::Restored> restored;
    ErrorDisplay::run(parent, [&] {
        ProgressWindow progress(parent, QStringLiteral("Geri Yükle"), QStringLiteral("Geri yükleme durduruldu."));
        restored = Backup::restoreAsNewCompany(
            VeriKlasoru::current(), dataSettings(), file, {}, QDateTime::currentDateTime(), progress.callback());
    });
    if (restored) {
        MessageService::show(parent,
            QStringLiteral("Yedek yeni bir firma olarak geri yüklendi: %1 (%2).\nBu firmaya girişte firma "
                           "listesinden seçerek girebilirsiniz.")
                .arg(restored->code, restored->title),
            QStringLiteral("Geri Yükle"), MessageService::Icon::Information);
    }
    return restored;
}

bool atProgramEnd(QWidget* parent, const Company& company)
{
    // Without a logged-in company there is nothing to back up, and closing goes on.
    if (company.code().isEmpty())
        return true;
    // The result of ErrorDisplay::run is returned, so the caller learns whether the automatic
    // backup ended without an error.
    return ErrorDisplay::run(parent, [&] {
        ProgressWindow progress(parent, QStringLiteral("Otomatik Yedek"), QStringLiteral("Otomatik yedek durduruldu."));
        AutoBackup::runAtEnd(AutoBackup::Settings::file(), VeriKlasoru::current(), dataSettings(), company.code(),
            QDateTime::currentDateTime(), progress.callback());
    });
}

} // namespace BackupCommands

TFrm_Yedekleme::TFrm_Yedekleme(const Company& company, QWidget* parent)
    : QDialog(parent)
    , m_company(company)
{
    setObjectName(QStringLiteral("Frm_Yedekleme"));
    setWindowTitle(ProgramName::windowTitle(QStringLiteral("Yedekleme Ayarları")));
    const AutoBackup::Settings s = AutoBackup::Settings::read(AutoBackup::Settings::file());

    // The fields start from the stored settings.
    m_folder = new QLineEdit(s.folder, this);
    m_folder->setObjectName(QStringLiteral("edtKlasor"));
    // A path: the dialog as a whole holds Caps Lock off while it is open, and the field does so
    // itself too, as every as-typed field of the program does.
    AsTypedField::install(m_folder);
    auto* choose = new QPushButton(QStringLiteral("Seç…"), this);
    connect(choose, &QPushButton::clicked, this, &TFrm_Yedekleme::chooseFolder);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(choose);

    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("cbOtomatik"));
    m_mode->addItem(QStringLiteral("Kapalı"), int(AutoBackup::Mode::Off));
    m_mode->addItem(QStringLiteral("Her program kapanışında"), int(AutoBackup::Mode::EveryEnd));
    m_mode->addItem(QStringLiteral("Günde bir kez (günün ilk kapanışında)"), int(AutoBackup::Mode::Daily));
    // The stored mode is selected by its value. A value matching no item gives index -1 and leaves
    // no item current.
    m_mode->setCurrentIndex(m_mode->findData(int(s.mode)));

    m_keep = new QSpinBox(this);
    m_keep->setObjectName(QStringLiteral("seSaklanacak"));
    // A stored count outside 1 to 999 is clamped to that range by the spin box.
    m_keep->setRange(1, 999);
    m_keep->setValue(s.keep);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Yedek Klasörü"), folderRow);
    form->addRow(QStringLiteral("Otomatik Yedek"), m_mode);
    form->addRow(QStringLiteral("Saklanacak Yedek Sayısı"), m_keep);

    auto* buttons = new QDialogButtonBox(this);
    m_backUpButton = buttons->addButton(QStringLiteral("Şimdi Yedekle"), QDialogButtonBox::ActionRole);
    auto* saveButton = buttons->addButton(QStringLiteral("Kaydet"), QDialogButtonBox::AcceptRole);
    auto* cancelButton = buttons->addButton(QStringLiteral("Vazgeç"), QDialogButtonBox::RejectRole);
    // No button is the default one: Enter in the folder field must not start a backup or
    // close the window half typed; a button that has the focus answers Enter itself.
    for (QPushButton* b : { m_backUpButton, saveButton, cancelButton, choose }) {
        b->setAutoDefault(false);
        b->setDefault(false);
        FormCommands::pressOnEnter(b);
    }
    connect(m_backUpButton, &QPushButton::clicked, this, &TFrm_Yedekleme::backUpNow);
    // The dialog closes only when the settings were written. A refusal keeps it open with the
    // entered values.
    connect(saveButton, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void TFrm_Yedekleme::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The button box makes its "Kaydet" the default one when it is shown: taken back, so Enter
    // in the folder field presses nothing.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setDefault(false);
}

void TFrm_Yedekleme::open(const Company& company, QWidget* parent)
{
    // The folder is a path, and paths here are case-sensitive: no capitals by Caps Lock while
    // it is typed.
    const CapsLock::HeldOff capsLockOff;
    TFrm_Yedekleme form(company, parent);
    form.exec();
}

AutoBackup::Settings TFrm_Yedekleme::settings() const
{
    AutoBackup::Settings s;
    // The folder is trimmed, so a folder of only spaces counts as empty in save.
    s.folder = m_folder->text().trimmed();
    s.mode = AutoBackup::Mode(m_mode->currentData().toInt());
    s.keep = m_keep->value();
    return s;
}

void TFrm_Yedekleme::chooseFolder()
{
    // The folder dialog starts at the typed folder, or at the home folder when the field is empty.
    const QString folder
        = BackupCommands::askBackupFolder(this, m_folder->text().isEmpty() ? QDir::homePath() : m_folder->text());
    if (!folder.isEmpty())
        m_folder->setText(folder);
}

bool TFrm_Yedekleme::save()
{
    const AutoBackup::Settings s = settings();
    // A folder is required only when automatic backup is on. An empty folder with mode Off is
    // saved, and a later backup asks for a folder.
    if (s.mode != AutoBackup::Mode::Off && s.folder.isEmpty()) {
        MessageService::show(this, QStringLiteral("Otomatik yedek için bir yedek klasörü seçin."),
            QStringLiteral("Uyarı"), MessageService::Icon::Warning);
        return false;
    }
    QString error;
    if (!s.write(AutoBackup::Settings::file(), &error)) {
        ErrorDisplay::show(
            this, QStringLiteral("Yedekleme ayarları yazılamadı: %1\n%2").arg(AutoBackup::Settings::file(), error));
        return false;
    }
    return true;
}

void TFrm_Yedekleme::backUpNow()
{
    // Saving first lets backupFolder read the folder typed in this dialog. When the save is
    // refused, no backup starts.
    if (save())
        BackupCommands::backUp(this, m_company);
}

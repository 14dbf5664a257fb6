#pragma once

#include "backup/auto_backup.h"

#include <QDialog>

#include <optional>

class Company;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The desktop's backup commands: "Yedekle", "Geri Yükle" and the automatic backup at the
// program's end. Each shows its progress and tells its outcome; the work is Backup's.
namespace BackupCommands {

// "Yedekle": a verified backup of the logged-in company (and the directory) into the folder of
// the backup settings, asked for once when none is set. Nothing when it failed or was stopped
// (the error has been shown).
std::optional<Backup::Made> backUp(QWidget* parent, const Company& company);
// "Geri Yükle": a backup file chosen by the user restored as a new company of the directory.
std::optional<Backup::Restored> restore(QWidget* parent);
// At the program's end: the automatic backup when its setting says it is due. A failure is
// shown, never passed over; false then.
bool atProgramEnd(QWidget* parent, const Company& company);

} // namespace BackupCommands

// "Yedekleme Ayarları": the backup folder, the automatic backup and how many backups are kept.
class TFrm_Yedekleme : public QDialog {
    Q_OBJECT

public:
    explicit TFrm_Yedekleme(const Company& company, QWidget* parent = nullptr);

    static void open(const Company& company, QWidget* parent);

    AutoBackup::Settings settings() const;
    QLineEdit* folderEdit() const { return m_folder; }
    QComboBox* modeBox() const { return m_mode; }
    QSpinBox* keepBox() const { return m_keep; }
    QPushButton* backUpButton() const { return m_backUpButton; }

    void chooseFolder();
    // Writes the settings; false (after saying why) when they could not be written.
    bool save();
    // "Şimdi Yedekle": saves the settings, then backs up.
    void backUpNow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    const Company& m_company;
    QLineEdit* m_folder = nullptr;
    QComboBox* m_mode = nullptr;
    QSpinBox* m_keep = nullptr;
    QPushButton* m_backUpButton = nullptr;
};

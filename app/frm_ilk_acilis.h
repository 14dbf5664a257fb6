#pragma once

#include "data/first_start.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

// Shown before the login when Db_Ayar.ini names no data folder or one that cannot be opened:
// says what is wrong and offers a new data folder, an existing one or a backup restored into a
// new one. Accepted once Db_Ayar.ini names a folder that opens; the login follows on it.
class TFrm_Ilk_Acilis : public QDialog {
    Q_OBJECT

public:
    enum class Route { NewFolder, ExistingFolder, Restore };

    explicit TFrm_Ilk_Acilis(const FirstStart::Check& check, QWidget* parent = nullptr);
    ~TFrm_Ilk_Acilis() override;

    // The restore of a backup into a new data folder; without one that route is not offered.
    static void setRestorer(FirstStart::Restorer restorer);

    void choose(Route route);
    Route route() const;
    // "Tamam": runs the chosen route; the window closes when it succeeded.
    void proceed();
    // "İptal": nothing is written, the program ends.
    void cancel();

    // The file and folder dialogs of the fields.
    void browseNewFolder();
    void browseExistingFolder();
    void browseBackupFile();

    QLabel* sentenceLabel() const { return m_sentence; }
    QRadioButton* routeButton(Route route) const;
    QLineEdit* backupFileEdit() const { return m_backupFileEdit; }
    QLineEdit* newFolderEdit() const { return m_newFolderEdit; }
    QCheckBox* sampleDataBox() const { return m_sampleDataBox; }
    QLineEdit* userEdit() const { return m_userEdit; }
    QLineEdit* passwordEdit() const { return m_passwordEdit; }
    QLineEdit* repeatEdit() const { return m_repeatEdit; }
    QLineEdit* existingFolderEdit() const { return m_existingFolderEdit; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

private:
    void buildLayout(const FirstStart::Check& check);
    void showRouteFields();
    InitOptions newFolderOptions() const;
    void runRoute(InitResult& result);

    QLabel* m_sentence = nullptr;
    QButtonGroup* m_routes = nullptr;
    QStackedWidget* m_pages = nullptr;
    QFormLayout* m_newForm = nullptr;
    QLineEdit* m_backupFileEdit = nullptr;
    QLabel* m_restoreNote = nullptr;
    QLineEdit* m_newFolderEdit = nullptr;
    QCheckBox* m_sampleDataBox = nullptr;
    QLineEdit* m_userEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QLineEdit* m_repeatEdit = nullptr;
    QLabel* m_passwordNote = nullptr;
    QLineEdit* m_existingFolderEdit = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

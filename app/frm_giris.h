#pragma once

#include "data/data_folder.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class ClickableLabel;
class Company;
class TFRMANAFORM;
class TFrm_DataModule_Firma;

// The login: data folder from Db_Ayar.ini, companies from the directory, the remembered
// login from Acilis.ini; a successful OK opens the company's database and the main window.
// The company (and the directory it names) is made by the caller and outlives the login.
class TFrm_Giris : public QDialog {
    Q_OBJECT

public:
    explicit TFrm_Giris(Company& company, QWidget* parent = nullptr);
    ~TFrm_Giris() override;

    // We keep no connection aliases, so there is never anything to remove.
    void Alias_Sil(const QString& alias);

    // "Tamam": checks the user and password, opens the company and the main window.
    void logIn();
    // "İptal": the login closes and the program ends.
    void cancel();

    // The main window a successful OK opened, else null.
    TFRMANAFORM* mainWindow() const { return m_mainWindow; }

    QComboBox* companyBox() const { return m_companyBox; }
    QLineEdit* userEdit() const { return m_userEdit; }
    QLineEdit* passwordEdit() const { return m_passwordEdit; }
    QCheckBox* rememberBox() const { return m_rememberBox; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    // Reads the data folder, the companies and the remembered login each time the login shows.
    void fillFromSettings();
    void logInSteps();
    void openWebSite();
    void writeMail();
    bool passwordMatches(const QString& stored, const QString& typed);
    // Once a run: Db_Ayar.ini holds the database password and others may read it.
    void warnAboutReadablePassword();

    TFrm_DataModule_Firma& directory() const;

    Company& m_company;
    QComboBox* m_companyBox = nullptr;
    QLineEdit* m_userEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QCheckBox* m_rememberBox = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    ClickableLabel* m_webLink = nullptr;
    ClickableLabel* m_mailLink = nullptr;
    TFRMANAFORM* m_mainWindow = nullptr;
    DbAyar m_settings;
    bool m_passwordWarned = false;
};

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

    void FormShow();
    void btnTamamClick();
    void btnIptalClick();
    void lblWebClick();
    void lblMailClick();

    // The main window a successful OK opened, else null.
    TFRMANAFORM* mainWindow() const { return m_mainWindow; }

    QComboBox* cbFirma;
    QLineEdit* edKullanici;
    QLineEdit* edSifre;
    QCheckBox* chkAnimsa;
    QPushButton* btnTamam;
    QPushButton* btnIptal;
    ClickableLabel* lblWeb;
    ClickableLabel* lblMail;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void okSteps();
    bool passwordMatches(const QString& stored, const QString& typed);
    // Once a run: Db_Ayar.ini holds the database password and others may read it.
    void warnAboutReadablePassword();

    TFrm_DataModule_Firma& directory() const;

    Company& m_company;
    TFRMANAFORM* m_mainWindow = nullptr;
    DbAyar m_settings;
    bool m_passwordWarned = false;
};

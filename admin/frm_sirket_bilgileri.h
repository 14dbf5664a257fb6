#pragma once

#include "data/company_details.h"

#include <QDialog>
#include <QHash>

class Connection;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Şirket Bilgileri": the logged-in company's details and logo, as its documents print them.
// The window only reads and fills its fields; reading and saving (one unit over the directory
// and the company's own database) is CompanyDetails'. "Vazgeç" writes nothing.
class TFrm_Sirket_Bilgileri : public QDialog {
    Q_OBJECT

public:
    // directory: FIRMA.FDB; companyId: the company's FIRMA_TANIM row; company: its own database.
    TFrm_Sirket_Bilgileri(Connection& directory, int companyId, Connection& company, QWidget* parent = nullptr);
    ~TFrm_Sirket_Bilgileri() override;

    // Reads the details, then shows the window modally; a company that cannot be read is
    // told of and no window opens.
    static void open(Connection& directory, int companyId, Connection& company, QWidget* parent);

    bool load(); // false when the details could not be read (the error has been shown)

    // The details as the fields show them now.
    CompanyDetails details() const;
    QLineEdit* field(const QString& column) const { return m_fields.value(column); }
    QPlainTextEdit* notes() const { return m_notes; }
    QLabel* logoBox() const { return m_logoBox; }

    void chooseLogo();
    void removeLogo();
    // After the tax number was edited: a number that fails its check is warned of.
    void checkTaxNumber();
    void save();
    void cancel();

private:
    void buildLayout();
    void showDetails(const CompanyDetails& details);
    void showLogo();

    Connection& m_directory;
    int m_companyId;
    Connection& m_company;
    QByteArray m_logo;
    QString m_checkedTaxNumber;
    QHash<QString, QLineEdit*> m_fields;
    QPlainTextEdit* m_notes = nullptr;
    QLabel* m_logoBox = nullptr;
    QPushButton* m_chooseLogoButton = nullptr;
    QPushButton* m_removeLogoButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

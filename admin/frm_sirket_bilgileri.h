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
// and the company's own database) is CompanyDetails'. "Vazgeç" writes nothing. Enter in a
// field moves to the next one; F2 saves, F3 and Escape leave (asking when something changed).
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
    // The warning beside the tax number; hidden while the number passes its check.
    QLabel* taxNumberWarning() const { return m_taxNumberWarning; }

    void chooseLogo();
    void removeLogo();
    // After the tax number was edited: a number that fails its check is warned of beside it.
    void checkTaxNumber();
    void save();
    // Leaves without writing anything.
    void cancel();
    // "Vazgeç", F3 and Escape: cancel(), after asking when the fields differ from what was read.
    bool requestCancel();
    bool hasUnsavedWork() const;

public Q_SLOTS:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Enter in a one-line field moves on to the next field.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void showDetails(const CompanyDetails& details);
    void showLogo();

    Connection& m_directory;
    int m_companyId;
    Connection& m_company;
    QByteArray m_logo;
    CompanyDetails m_shown; // as read, to tell whether anything changed
    QHash<QString, QLineEdit*> m_fields;
    QPlainTextEdit* m_notes = nullptr;
    QLabel* m_logoBox = nullptr;
    QLabel* m_taxNumberWarning = nullptr;
    QPushButton* m_chooseLogoButton = nullptr;
    QPushButton* m_removeLogoButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

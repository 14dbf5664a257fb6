#pragma once

#include <QObject>
#include <QString>

class TFrm_DataModule;
class TFrm_DataModule_Firma;

// One logged-in company: the company database's data module (its connection, its two
// transactions and its data sets) and which company of the directory it is. The login makes
// it; the main window, every form, the document service and the report module are given it.
// It owns the data module.
class Company : public QObject {
    Q_OBJECT

public:
    // directory: the company directory the company is chosen from; it must outlive the company
    // (a test may leave it out).
    explicit Company(TFrm_DataModule_Firma* directory = nullptr, QObject* parent = nullptr);
    ~Company() override;

    TFrm_DataModule& data() const { return *m_data; }
    TFrm_DataModule_Firma* directory() const { return m_directory; }

    // The company's row in the directory (FIRMA_TANIM.ID and FIRMA_KODU); 0 and empty before open().
    int id() const { return m_id; }
    const QString& code() const { return m_code; }

    // Opens the company's database and brings its schema up to date. On failure the database is
    // left closed and the error thrown.
    void open(int id, const QString& code, const QString& databasePath, const QString& user, const QString& password);

private:
    TFrm_DataModule* m_data;
    TFrm_DataModule_Firma* m_directory;
    int m_id = 0;
    QString m_code;
};

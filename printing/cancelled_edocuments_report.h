#pragma once

#include "data/cancelled_edocuments.h"
#include "report/report_data.h"
#include "report/report_engine.h"

#include <QDate>
#include <QList>
#include <QStringList>

class Company;

// "İptal Edilen e-Belgeler": the e-documents cancelled in a period (by the time of their
// cancellation), printed through the report engine with the template Rapor/EBelge_Iptal.fr3 or
// saved as an Excel workbook. Its report offers the data set "IPTAL" (one row a cancelled
// document, the columns of fieldNames()), "FIRMA" (the seller, as on the documents) and the
// variable "Donem" ("01.12.2026 - 31.12.2026"). No widgets: the form only asks for the period
// and shows the outcome. It works on the company it is given, which must outlive it.
class CancelledEDocumentsReport {
public:
    explicit CancelledEDocumentsReport(Company& company);

    // Reads the period's cancelled documents and the seller again. Throws AppError.
    void load(QDate from, QDate to);
    // The rows as given, for a period already read.
    void setRows(const QList<CancelledEDocument>& rows, QDate from, QDate to);
    const QList<CancelledEDocument>& rows() const { return m_rows; }
    QString periodText() const;

    static QStringList fieldNames();
    static QVariantList values(const CancelledEDocument& row);

    // The template as the documents' are kept: the one read, and the one a change is saved to.
    static QString templateFile();
    static QString savedTemplateFile();
    // Loads the template into report(); false when there is none (the report is then empty).
    // Throws report::ReportError for a file that cannot be read.
    bool loadTemplate();
    report::Report& report() { return m_report; }

    // The loaded rows through the template into a file of the format its extension names (PDF,
    // PNG, ...). Throws report::ReportError (a missing template is one).
    QStringList printToFile(const QString& path);

    // The loaded rows as an Excel 97-2003 workbook: one row a document under the column
    // captions, dates and amounts as typed values. On failure *error says why and nothing is
    // left under the name.
    bool writeWorkbook(const QString& path, QString* error = nullptr) const;

private:
    Company& m_company;
    report::Report m_report;
    report::TableSource m_iptal;
    report::TableSource m_firma;
    QList<CancelledEDocument> m_rows;
    QDate m_from;
    QDate m_to;
};

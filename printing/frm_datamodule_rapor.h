#pragma once

#include "report/report_data.h"
#include "report/report_engine.h"

#include <QObject>

class Company;
class QWidget;

// The report module: the report, its data sets "FRU" (the document headers, read at their
// current row), "FRA" (the current document's lines), "FR" (the waybills an invoice was made
// from), "KDV" (the current document's VAT rate by rate) and "FIRMA" (the seller: the
// company's details and logo, one row), the one variable the program supplies, and the print
// and design commands of the document forms. It works on the company it is given, which must
// outlive it.
class TFrm_DataModule_Rapor : public QObject {
    Q_OBJECT

public:
    enum class Document { Invoice, Waybill };

    explicit TFrm_DataModule_Rapor(Company& company, QObject* parent = nullptr);
    ~TFrm_DataModule_Rapor() override;

    report::Report frxReport1;
    report::DataSetSource FR;
    report::DataSetSource FRU;
    report::DataSetSource FRA;

    // "Fatura_Yazi" (any letter case): the current invoice's GENEL_TOPLAM in words;
    // "Irsaliye_Yerine_Gecer" and "Sevk_Bilgisi": the despatch texts of the document "FRU"
    // is on; the e-document variables below of that document. Any other name is left
    // untouched.
    void frxReport1GetValue(const QString& VarName, QVariant& Value) const;

    // What an invoice of the type "İrsaliyeli Fatura" (FATURA_DURUM "IF") prints as the
    // waybill it stands for: the note and its despatch date and waybill number (SEVK_TARIHI
    // and SEVK_NO, else the invoice's own date and series and number, since it is the
    // waybill). Both empty for any other document; the head is the source's current row.
    struct DespatchTexts {
        QString note; // "İrsaliye yerine geçer."
        QString details; // "Sevk Tarihi: 08.03.2024    İrsaliye No: A 1234"
    };
    static DespatchTexts despatchTexts(const report::DataSource& head);
    // The two variables above by name; false for any other name.
    static bool despatchVariable(const report::DataSource& head, const QString& name, QVariant& value);

    // What the printed copy of an exported document says of its e-document, from the head's
    // EBELGE_NO, EBELGE_ETTN and EBELGE_PROFIL at the source's current row. Every text is
    // empty for a document never exported (no EBELGE_NO), so a template's line prints nothing
    // then, not even its label.
    struct EDocumentTexts {
        QString kind; // "e-Arşiv Fatura", "e-Fatura", "e-İrsaliye"
        QString number; // "KRV2026000000001"
        QString ettn; // the UUID
        QString numberLine; // "e-Arşiv Fatura No: KRV2026000000001"
        QString ettnLine; // "ETTN: 3f2504e0-4f89-11d3-9a0c-0305e82c3301"
        QString line; // both lines on one: "e-Arşiv Fatura No: KRV2026000000001  ETTN: 3f25..."
    };
    static EDocumentTexts eDocumentTexts(const report::DataSource& head);
    // Those texts as the variables "EBelge_Turu", "EBelge_No", "EBelge_ETTN",
    // "EBelge_No_Satiri", "EBelge_ETTN_Satiri" and "EBelge_Bilgisi" (any letter case); false
    // for any other name.
    static bool eDocumentVariable(const report::DataSource& head, const QString& name, QVariant& value);

    // The templates: a portable program's own Rapor/; an installed program's the user's
    // changed copy in its data folder, else the one the installation ships. templateFile is
    // the one read, savedTemplateFile where the designer saves a change (the same file for a
    // portable program), templateFolder the folder of the saved ones.
    static QString templateFolder();
    static QString templateFile(Document document);
    static QString savedTemplateFile(Document document);

    // Binds "FR", "FRU" and "FRA" to the document's sources and loads its template (a missing
    // file leaves the report empty, without a message). False when the template file exists
    // but cannot be read; the reason has then been shown.
    bool prepare(Document document, QWidget* parent);

    // "Fatura Yazdır" / "İrsaliye Yazdır": the modal preview; returns when it closes.
    void preview(Document document, QWidget* parent);
    // "Fatura Tasarla" / "İrsaliye Tasarla": the modal designer; returns when it closes.
    void design(Document document, QWidget* parent);

    // Reads the company's details into "FIRMA" again. Throws AppError when they cannot be read.
    void readSeller();
    // The columns of "FIRMA" (the company's details and LOGO) and its one row read from the
    // company as the login opened it (empty values while it is not open), for any report
    // that prints the seller. Throws AppError when they cannot be read.
    static QStringList sellerFields();
    static QVariantList sellerRow(Company& company);
    const report::TableSource& firma() const { return m_firma; }

    // Printing without a desktop: the data sets of the company data module are opened at one
    // document as its form leaves them (false when there is no such document), then the
    // document's template is prepared and written to a file in the format its extension names
    // (PDF, PNG, ...). Throws report::ReportError (a missing template is one) or DbError.
    bool locateDocument(Document document, int id);
    QStringList printToFile(Document document, const QString& path);

private:
    void bind(Document document);

    Company& m_company;

    // A waybill has no waybill list: "FR" then offers the columns and no rows, so an invoice's
    // waybills shown earlier never appear on a waybill.
    report::TableSource m_bosIrsaliyeler;
    // KDV_ORANI, MATRAH, KDV_TUTARI: one row per rate of the lines "FRA" is bound to, made
    // when the report is bound.
    report::TableSource m_kdv;
    // The company's FIRMA_TANIM details by their column names, and LOGO (PNG bytes).
    report::TableSource m_firma;
};

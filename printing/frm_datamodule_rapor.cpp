/*
 * Holds the report that prints an invoice or a waybill and answers the variables its templates ask
 * for. bind() points "FR", "FRU" and "FRA" at the chosen document's data sets and rebuilds "KDV"
 * from the lines. readSeller() refills "FIRMA". prepare() and printToFile() both bind and read the
 * seller first, and only then load the template. The variable handler works out the despatch and
 * e-document texts from "FRU" at its current row each time they are asked for, and it takes the
 * amount in words from the company's invoice header.
 */
#include "printing/frm_datamodule_rapor.h"

#include "data/company.h"
#include "data/company_details.h"
#include "data/edocument_kind.h"
#include "data/frm_datamodule.h"
#include "data/frm_datamodule_firma.h"
#include "data/vat_summary.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "platform/app_paths.h"
#include "platform/tutar_yazi.h"
#include "report/report_designer.h"
#include "report/report_export.h"
#include "report/report_preview.h"
#include "ui/error_display.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace {

bool sameName(const QString& a, const QString& b)
{
    // Both folds, so "FATURA_YAZI", "fatura_yazi" and "FATURA_YAZİ" all match.
    static const QLocale turkish(QLocale::Turkish);
    // The plain comparison is tried first; the Turkish upper-casing is the second chance.
    return a.compare(b, Qt::CaseInsensitive) == 0 || turkish.toUpper(a) == turkish.toUpper(b);
}

// The designer saves a shipped template's first change into the user's template folder,
// which is made only then.
void makeSaveFolder(const report::Report& r)
{
    // A report with no file name, as after a missing template, makes no folder.
    if (!r.fileName().isEmpty())
        QDir().mkpath(QFileInfo(r.fileName()).absolutePath());
}

} // namespace

TFrm_DataModule_Rapor::TFrm_DataModule_Rapor(Company& company, QObject* parent)
    : QObject(parent)
    , m_company(company)
    , m_bosIrsaliyeler({ QStringLiteral("EVRAK_NO"), QStringLiteral("TARIH") })
    , m_kdv({ QStringLiteral("KDV_ORANI"), QStringLiteral("MATRAH"), QStringLiteral("KDV_TUTARI") })
{
    setObjectName(QStringLiteral("Frm_DataModule_Rapor"));

    // The lambda captures this; the report is a member, so it never outlives the module.
    frxReport1.setVariableHandler([this](const QString& name, QVariant& value) { frxReport1GetValue(name, value); });
    // What the designer offers a user redesigning a document's template.
    frxReport1.setVariableList({ { QStringLiteral("Fatura_Yazi"), QStringLiteral("Tutar yazıyla") },
        { QStringLiteral("Irsaliye_Yerine_Gecer"), QStringLiteral("İrsaliye yerine geçer notu") },
        { QStringLiteral("Sevk_Bilgisi"), QStringLiteral("Sevk tarihi ve irsaliye no") },
        { QStringLiteral("EBelge_Bilgisi"), QStringLiteral("e-Belge türü, no ve ETTN (tek satır)") },
        { QStringLiteral("EBelge_No_Satiri"), QStringLiteral("e-Belge türü ve no") },
        { QStringLiteral("EBelge_ETTN_Satiri"), QStringLiteral("ETTN satırı") },
        { QStringLiteral("EBelge_Turu"), QStringLiteral("e-Belge türü") },
        { QStringLiteral("EBelge_No"), QStringLiteral("e-Belge no") },
        { QStringLiteral("EBelge_ETTN"), QStringLiteral("ETTN") } });
    // Before any command the designer sees the invoice's sources.
    FRU.setDataSet(company.data().Tbl_Fatura_Ust);
    FRA.setDataSet(company.data().Tbl_Fatura_Alt);
    frxReport1.bindDataSet(QStringLiteral("FRU"), &FRU);
    frxReport1.bindDataSet(QStringLiteral("FRA"), &FRA);
    frxReport1.bindDataSet(QStringLiteral("KDV"), &m_kdv);
    const QStringList firmaFields = sellerFields();
    m_firma.setFields(firmaFields);
    // No company is open yet at the start: one empty row until a print reads it.
    m_firma.addRow(QVariantList(firmaFields.size()));
    frxReport1.bindDataSet(QStringLiteral("FIRMA"), &m_firma);
    // The preview's "Tasarla" opens the designer on the same report.
    report::ReportPreview::setDesignerOpener([](report::Report* r, QWidget* parent) {
        makeSaveFolder(*r);
        report::ReportDesigner::design(r, parent);
    });
}

TFrm_DataModule_Rapor::~TFrm_DataModule_Rapor() = default;

TFrm_DataModule_Rapor::DespatchTexts TFrm_DataModule_Rapor::despatchTexts(const report::DataSource& head)
{
    const int row = head.currentRow();
    const int state = head.fieldIndex(QStringLiteral("FATURA_DURUM"));
    // The texts stay empty when there is no current row, no FATURA_DURUM column, or a trimmed
    // value other than "IF".
    if (row < 0 || row >= head.rowCount() || state < 0
        || head.value(row, state).toString().trimmed() != QStringLiteral("IF"))
        return {};
    auto text = [&](const QString& field) {
        const int column = head.fieldIndex(field);
        return column >= 0 ? head.value(row, column).toString().trimmed() : QString();
    };
    auto date = [&](const QString& field) {
        const int column = head.fieldIndex(field);
        const QVariant v = column >= 0 ? head.value(row, column) : QVariant();
        // A null value or one that is not a date gives an empty date text.
        return v.toDate().isValid() ? v.toDate().toString(QStringLiteral("dd.MM.yyyy")) : QString();
    };
    QString despatchDate = date(QStringLiteral("SEVK_TARIHI"));
    // Without a despatch date the invoice's own TARIH is printed; if both are missing, the label
    // still prints with an empty date.
    if (despatchDate.isEmpty())
        despatchDate = date(QStringLiteral("TARIH"));
    QString number = text(QStringLiteral("SEVK_NO"));
    if (number.isEmpty())
        number = QStringList { text(QStringLiteral("SERI")), text(QStringLiteral("EVRAK_NO")) }
                     .filter(QRegularExpression(QStringLiteral("\\S")))
                     .join(u' ');
    DespatchTexts out;
    out.note = QStringLiteral("İrsaliye yerine geçer.");
    out.details = QStringLiteral("Sevk Tarihi: %1    İrsaliye No: %2").arg(despatchDate, number);
    return out;
}

bool TFrm_DataModule_Rapor::despatchVariable(const report::DataSource& head, const QString& name, QVariant& value)
{
    const bool note = sameName(name, QStringLiteral("Irsaliye_Yerine_Gecer"));
    if (!note && !sameName(name, QStringLiteral("Sevk_Bilgisi")))
        return false;
    // The texts are worked out only for one of the two names, and the same result serves either
    // one.
    const DespatchTexts texts = despatchTexts(head);
    value = note ? texts.note : texts.details;
    return true;
}

TFrm_DataModule_Rapor::EDocumentTexts TFrm_DataModule_Rapor::eDocumentTexts(const report::DataSource& head)
{
    const int row = head.currentRow();
    // No current row gives all-empty texts.
    if (row < 0 || row >= head.rowCount())
        return {};
    // A user's template may still be bound to a head without these columns: nothing to print.
    auto text = [&](const QString& field) {
        const int column = head.fieldIndex(field);
        return column >= 0 ? head.value(row, column).toString().trimmed() : QString();
    };
    EDocumentTexts out;
    out.number = text(QStringLiteral("EBELGE_NO"));
    // Without EBELGE_NO every text stays empty, even when a profile or an ETTN is stored.
    if (out.number.isEmpty())
        return {};
    out.kind = EDocumentKind::text(text(QStringLiteral("EBELGE_PROFIL")));
    out.ettn = text(QStringLiteral("EBELGE_ETTN"));
    // A number of a profile this program does not make still says what it is.
    out.numberLine
        = QStringLiteral("%1 No: %2").arg(out.kind.isEmpty() ? QStringLiteral("e-Belge") : out.kind, out.number);
    if (!out.ettn.isEmpty())
        out.ettnLine = QStringLiteral("ETTN: %1").arg(out.ettn);
    // With kind K, number N and no ETTN, line is "K No: N"; with ETTN E it is "K No: N  ETTN: E".
    out.line = out.ettnLine.isEmpty() ? out.numberLine : out.numberLine + QStringLiteral("  ") + out.ettnLine;
    return out;
}

bool TFrm_DataModule_Rapor::eDocumentVariable(const report::DataSource& head, const QString& name, QVariant& value)
{
    // Parallel to kNames: entry i of each array belongs together. A new variable needs an entry in
    // both arrays at the same index, and an entry in the constructor's variable list to show in
    // the designer.
    static const QString EDocumentTexts::*const kMembers[] = { &EDocumentTexts::kind, &EDocumentTexts::number,
        &EDocumentTexts::ettn, &EDocumentTexts::numberLine, &EDocumentTexts::ettnLine, &EDocumentTexts::line };
    static const QString kNames[] = { QStringLiteral("EBelge_Turu"), QStringLiteral("EBelge_No"),
        QStringLiteral("EBelge_ETTN"), QStringLiteral("EBelge_No_Satiri"), QStringLiteral("EBelge_ETTN_Satiri"),
        QStringLiteral("EBelge_Bilgisi") };
    for (int i = 0; i < int(std::size(kNames)); ++i) {
        if (sameName(name, kNames[i])) {
            // The texts are rebuilt from the head on every match, so they follow its current row.
            value = eDocumentTexts(head).*kMembers[i];
            return true;
        }
    }
    return false;
}

void TFrm_DataModule_Rapor::frxReport1GetValue(const QString& VarName, QVariant& Value) const
{
    // These names are read from "FRU", whichever document bind() chose; only Fatura_Yazi goes to
    // the invoice header directly.
    if (despatchVariable(FRU, VarName, Value) || eDocumentVariable(FRU, VarName, Value))
        return;
    if (!sameName(VarName, QStringLiteral("Fatura_Yazi")))
        return;
    DataSet* invoice = m_company.data().Tbl_Fatura_Ust;
    // Outside the invoice form the invoices are closed: the words are then empty.
    if (!invoice->isActive() || invoice->recNo() < 0) {
        Value = QString();
        return;
    }
    const QVariant total = invoice->value(QStringLiteral("GENEL_TOPLAM"));
    // A Decimal total is spelled exactly; any other type goes through double.
    if (total.metaType() == QMetaType::fromType<Decimal>())
        Value = Tutar_Yazi(total.value<Decimal>());
    else
        Value = Tutar_Yazi(total.toDouble());
}

QString TFrm_DataModule_Rapor::templateFolder()
{
    // The folder the designer saves to, with a trailing slash.
    return AppPaths::editableFile(QStringLiteral("Rapor")).write + QLatin1Char('/');
}

namespace {
AppPaths::EditableFile templateOf(TFrm_DataModule_Rapor::Document document)
{
    // Any document that is not an invoice uses the waybill template.
    return AppPaths::editableFile(document == TFrm_DataModule_Rapor::Document::Invoice
            ? QStringLiteral("Rapor/Fatura_Text.fr3")
            : QStringLiteral("Rapor/Irsaliye_Text.fr3"));
}
} // namespace

QString TFrm_DataModule_Rapor::templateFile(Document document)
{
    return templateOf(document).read;
}

QString TFrm_DataModule_Rapor::savedTemplateFile(Document document)
{
    return templateOf(document).write;
}

void TFrm_DataModule_Rapor::bind(Document document)
{
    TFrm_DataModule* dm = &m_company.data();
    if (document == Document::Invoice) {
        FR.setDataSet(dm->Tbl_Irsaliyeler);
        frxReport1.bindDataSet(QStringLiteral("FR"), &FR);
    } else {
        frxReport1.bindDataSet(QStringLiteral("FR"), &m_bosIrsaliyeler);
    }
    FRU.setDataSet(document == Document::Invoice ? dm->Tbl_Fatura_Ust : dm->Tbl_Irsaliye_Ust);
    frxReport1.bindDataSet(QStringLiteral("FRU"), &FRU);
    FRA.setDataSet(document == Document::Invoice ? dm->Tbl_Fatura_Alt : dm->Tbl_Irsaliye_Alt);
    frxReport1.bindDataSet(QStringLiteral("FRA"), &FRA);

    // The VAT rows are rebuilt on every bind from the lines "FRA" now points at. The current row
    // is reset, so no position from the previous document remains.
    m_kdv.clearRows();
    m_kdv.setCurrentRow(-1);
    // A null data set leaves "KDV" with no rows.
    if (FRA.dataSet())
        for (const VatRate& r : vatByRate(*FRA.dataSet()))
            m_kdv.addRow({ QVariant::fromValue(r.rate), QVariant::fromValue(r.base), QVariant::fromValue(r.vat) });
    frxReport1.bindDataSet(QStringLiteral("KDV"), &m_kdv);
}

QStringList TFrm_DataModule_Rapor::sellerFields()
{
    QStringList fields;
    for (const CompanyDetails::Field& f : CompanyDetails::fields())
        fields << f.columnName();
    // LOGO comes last, one past the details; sellerRow() puts the logo at that same index.
    return fields << QStringLiteral("LOGO");
}

QVariantList TFrm_DataModule_Rapor::sellerRow(Company& company)
{
    // The company as the login opened it: its row in the directory and its own database.
    Connection* directory = company.directory() ? company.directory()->IBDatabase : nullptr;
    Connection* database = company.data().Database;
    const int id = company.id();
    const QList<CompanyDetails::Field>& fields = CompanyDetails::fields();
    // Sized to the columns of sellerFields() and all null. The caller gets this as it is while the
    // company has no id or either connection is not open.
    QVariantList row(fields.size() + 1);
    if (id > 0 && directory && directory->isOpen() && database->isOpen()) {
        const CompanyDetails d = CompanyDetails::read(*directory, id, *database);
        for (int i = 0; i < fields.size(); ++i)
            row[i] = d.*fields[i].member;
        // An empty logo becomes null, not empty bytes.
        row[fields.size()] = d.logo.isEmpty() ? QVariant() : QVariant(d.logo);
    }
    return row;
}

void TFrm_DataModule_Rapor::readSeller()
{
    // Read before "FIRMA" is cleared, so a read that throws leaves the previous seller row in
    // place.
    const QVariantList row = sellerRow(m_company);
    m_firma.clearRows();
    m_firma.addRow(row);
    frxReport1.bindDataSet(QStringLiteral("FIRMA"), &m_firma);
}

bool TFrm_DataModule_Rapor::prepare(Document document, QWidget* parent)
{
    // Binding happens outside ErrorDisplay::run, so only the seller read and the template load
    // report their errors through it.
    bind(document);
    // This message has always come without a caption.
    return ErrorDisplay::run(parent, QString(), [&] {
        readSeller();
        // The designer saves a changed template where the user's copies are kept, never over
        // the installation's.
        if (frxReport1.loadFromFile(templateFile(document)))
            frxReport1.setFileName(savedTemplateFile(document));
    });
}

void TFrm_DataModule_Rapor::preview(Document document, QWidget* parent)
{
    // A failed prepare shows no preview; its reason has already been shown.
    if (prepare(document, parent))
        report::ReportPreview::show(&frxReport1, parent);
}

void TFrm_DataModule_Rapor::design(Document document, QWidget* parent)
{
    if (!prepare(document, parent))
        return;
    // A missing template opens an empty designer; saving then asks for the name.
    makeSaveFolder(frxReport1);
    report::ReportDesigner::design(&frxReport1, parent);
}

bool TFrm_DataModule_Rapor::locateDocument(Document document, int id)
{
    TFrm_DataModule* dm = &m_company.data();
    DataSet* ust = document == Document::Invoice ? dm->Tbl_Fatura_Ust : dm->Tbl_Irsaliye_Ust;
    DataSet* alt = document == Document::Invoice ? dm->Tbl_Fatura_Alt : dm->Tbl_Irsaliye_Alt;
    // The header is opened only when it is closed. When no row has that ID, false returns before
    // the lines are touched.
    if (!ust->isActive())
        ust->open();
    if (!ust->locate(QStringLiteral("ID"), id))
        return false;
    if (!alt->isActive())
        alt->open();
    // Only an invoice calls Irsaliyeler_Ac with its id; a waybill has no list for "FR".
    if (document == Document::Invoice)
        dm->Irsaliyeler_Ac(id);
    return true;
}

QStringList TFrm_DataModule_Rapor::printToFile(Document document, const QString& path)
{
    const auto format = report::formatForFile(path);
    if (!format)
        throw report::ReportError(QStringLiteral("Bu dosya türüne yazılamaz: %1").arg(path));
    bind(document);
    readSeller();
    const QString sablon = templateFile(document);
    // Unlike prepare(), a missing template here is an error, since there is nothing to print.
    if (!frxReport1.loadFromFile(sablon))
        throw report::ReportError(QStringLiteral("Rapor şablonu yok: %1").arg(sablon));
    return report::exportReport(frxReport1.prepare(), *format, path);
}

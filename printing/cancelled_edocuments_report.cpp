/*
 * Feeds the cancelled e-documents of a period to a report and to a workbook. load() or setRows()
 * keeps the rows twice: as the list writeWorkbook() walks and as the "IPTAL" table the template
 * reads. "FIRMA" holds one seller row, and the "Donem" variable is answered from the stored dates.
 * printToFile() and loadTemplate() then run the report over whatever rows were set last.
 */
#include "printing/cancelled_edocuments_report.h"

#include "data/company.h"
#include "data/frm_datamodule.h"
#include "platform/app_paths.h"
#include "printing/frm_datamodule_rapor.h"
#include "report/report_export.h"
#include "xls/xls_writer.h"

namespace {

const QString kTemplate = QStringLiteral("Rapor/EBelge_Iptal.fr3");

// The workbook's columns: caption, width in characters.
struct XlsColumn {
    const char* caption;
    double width;
};
// Thirteen columns, fewer than fieldNames(): there is no profile and no joined series-number. The
// order must match the cells writeWorkbook() writes in each row.
constexpr XlsColumn kXlsColumns[] = {
    { "İptal Zamanı", 18 },
    { "Belge", 9 },
    { "e-Belge Türü", 15 },
    { "e-Belge No", 18 },
    { "ETTN", 38 },
    { "Seri", 6 },
    { "Evrak No", 10 },
    { "Belge Tarihi", 12 },
    { "Müşteri Kodu", 14 },
    { "Müşteri Adı/Ünvanı", 40 },
    { "Genel Toplam", 14 },
    { "Kullanıcı", 14 },
    { "İptal Nedeni", 50 },
};

} // namespace

CancelledEDocumentsReport::CancelledEDocumentsReport(Company& company)
    : m_company(company)
    , m_iptal(fieldNames())
    , m_firma(TFrm_DataModule_Rapor::sellerFields())
{
    // Gives "FIRMA" one all-null row, so the report has a seller row before load() reads the real
    // one.
    m_firma.addRow(QVariantList(m_firma.fieldNames().size()));
    m_report.bindDataSet(QStringLiteral("IPTAL"), &m_iptal);
    m_report.bindDataSet(QStringLiteral("FIRMA"), &m_firma);
    m_report.setVariableList({ { QStringLiteral("Donem"), QStringLiteral("İptal tarihi aralığı") } });
    m_report.setVariableHandler([this](const QString& name, QVariant& value) {
        // Any letter case of the name gets the period; other names are left as they came.
        if (name.compare(QStringLiteral("Donem"), Qt::CaseInsensitive) == 0)
            value = periodText();
    });
}

void CancelledEDocumentsReport::load(QDate from, QDate to)
{
    // The rows are replaced first. The seller is read before "FIRMA" is cleared, so if that read
    // throws, the old seller row stays beside the new rows.
    setRows(CancelledEDocuments::read(*m_company.data().Database, from, to), from, to);
    const QVariantList seller = TFrm_DataModule_Rapor::sellerRow(m_company);
    m_firma.clearRows();
    m_firma.addRow(seller);
}

void CancelledEDocumentsReport::setRows(const QList<CancelledEDocument>& rows, QDate from, QDate to)
{
    // m_rows feeds the workbook and m_iptal feeds the report; both are rebuilt here together, so
    // they hold the same documents.
    m_rows = rows;
    m_from = from;
    m_to = to;
    m_iptal.clearRows();
    for (const CancelledEDocument& row : rows)
        m_iptal.addRow(values(row));
}

QString CancelledEDocumentsReport::periodText() const
{
    const QString format = QStringLiteral("dd.MM.yyyy");
    // An unset date gives an empty text on its side of the dash.
    return QStringLiteral("%1 - %2").arg(m_from.toString(format), m_to.toString(format));
}

QStringList CancelledEDocumentsReport::fieldNames()
{
    return { QStringLiteral("IPTAL_ZAMANI"), QStringLiteral("BELGE_TURU"), QStringLiteral("EBELGE_TURU"),
        QStringLiteral("EBELGE_NO"), QStringLiteral("EBELGE_ETTN"), QStringLiteral("EBELGE_PROFIL"),
        QStringLiteral("SERI"), QStringLiteral("EVRAK_NO"), QStringLiteral("SERI_NO"), QStringLiteral("BELGE_TARIHI"),
        QStringLiteral("CARI_KODU"), QStringLiteral("UNVANI"), QStringLiteral("GENEL_TOPLAM"),
        QStringLiteral("KULLANICI"), QStringLiteral("NEDEN") };
}

QVariantList CancelledEDocumentsReport::values(const CancelledEDocument& row)
{
    // Same order as fieldNames(); a missing number or total becomes a null value rather than zero.
    return { row.cancelledAt, row.documentText(), row.kindText(), row.eDocumentNumber, row.ettn, row.profile,
        row.series, row.number ? QVariant(*row.number) : QVariant(), row.seriesAndNumber(), row.documentDate,
        row.customerCode, row.customerTitle, row.total ? QVariant::fromValue(*row.total) : QVariant(), row.user,
        row.reason };
}

QString CancelledEDocumentsReport::templateFile()
{
    return AppPaths::editableFile(kTemplate).read;
}

QString CancelledEDocumentsReport::savedTemplateFile()
{
    return AppPaths::editableFile(kTemplate).write;
}

bool CancelledEDocumentsReport::loadTemplate()
{
    // A change made in the designer is saved where the user's copies are kept.
    if (!m_report.loadFromFile(templateFile()))
        return false;
    // Set only after a successful load, so a later save from the designer writes to the user's
    // copy.
    m_report.setFileName(savedTemplateFile());
    return true;
}

QStringList CancelledEDocumentsReport::printToFile(const QString& path)
{
    const auto format = report::formatForFile(path);
    // The format is checked first, so an unsupported extension fails before the template is
    // loaded.
    if (!format)
        throw report::ReportError(QStringLiteral("Bu dosya türüne yazılamaz: %1").arg(path));
    if (!loadTemplate())
        throw report::ReportError(QStringLiteral("Rapor şablonu yok: %1").arg(templateFile()));
    return report::exportReport(m_report.prepare(), *format, path);
}

bool CancelledEDocumentsReport::writeWorkbook(const QString& path, QString* error) const
{
    XlsWriter xls;
    xls.setSheetName(QStringLiteral("İptal Edilen e-Belgeler"));
    xls.setRepeatedRows(1);
    for (int c = 0; c < int(std::size(kXlsColumns)); ++c) {
        xls.writeHeader(0, c, QString::fromUtf8(kXlsColumns[c].caption));
        xls.setColumnWidth(c, kXlsColumns[c].width);
    }
    int r = 1;
    for (const CancelledEDocument& d : m_rows) {
        int c = 0;
        xls.writeDateTime(r, c++, d.cancelledAt);
        xls.writeString(r, c++, d.documentText());
        xls.writeString(r, c++, d.kindText());
        xls.writeString(r, c++, d.eDocumentNumber);
        xls.writeString(r, c++, d.ettn);
        xls.writeString(r, c++, d.series);
        // An empty number, an invalid date or a missing total leaves its cell blank. The column
        // index still advances, so the later cells stay under their captions.
        if (d.number)
            xls.writeNumber(r, c, *d.number);
        ++c;
        if (d.documentDate.isValid())
            xls.writeDate(r, c, d.documentDate);
        ++c;
        xls.writeString(r, c++, d.customerCode);
        xls.writeString(r, c++, d.customerTitle);
        if (d.total)
            xls.writeDecimal(r, c, *d.total, 2);
        ++c;
        xls.writeString(r, c++, d.user);
        xls.writeString(r, c++, d.reason);
        ++r;
    }
    return xls.save(path, error);
}

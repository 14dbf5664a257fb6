/*
 * Tests the cancelled e-documents list of a company: reading EBELGE_IPTAL rows for a period of
 * cancellation dates, saving them as a workbook and printing them through the shipped report
 * template. Each test starts from a fresh CompanyFixture filled with the six kRows and a fresh
 * temporary program folder that AppPaths points at, so the report's template file lives there and
 * is absent until a test copies it in. Helpers turn the inserted rows, the workbook read back, the
 * PDF's text and template XML into strings that the tests compare. Cleanup drops the fixture,
 * clears the program folder setting and only then deletes the folder.
 */
#include "data/cancelled_edocuments.h"
#include "platform/app_paths.h"
#include "platform/format_settings.h"
#include "printing/cancelled_edocuments_report.h"
#include "report/report_engine.h"
#include "report/report_template.h"
#include "tests/support/company_fixture.h"
#include "xls/xls_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <memory>

// The cancelled e-documents of a period: read from EBELGE_IPTAL by the time of cancellation,
// printed through the shipped template and saved as a workbook that reads back.
namespace {

// One EBELGE_IPTAL row as plain literals, so the rows can be a constexpr table; empty strings and
// 0 stand for NULL as the field comments say.
struct Cancelled {
    int id;
    const char* belge;
    const char* number;
    const char* profile;
    const char* cancelledAt; // ISO
    const char* documentDate; // ISO, "" for NULL
    const char* total; // "" for NULL
    int evrakNo; // 0 for NULL
};

// Around December 2026: the last moment before it, its first and last moments, the first moment
// after it, and a document dated in November but cancelled in December.
constexpr Cancelled kRows[] = {
    { 1, "F", "KRA2026000000001", "EARSIVFATURA", "2026-11-30T23:59:59", "2026-11-29", "100.00", 11 },
    { 2, "F", "KRV2026000000002", "TEMELFATURA", "2026-12-01T00:00:00", "2026-11-28", "1234.56", 1234 },
    { 3, "I", "KRI2026000000003", "TEMELIRSALIYE", "2026-12-15T10:30:00", "2026-12-14", "", 0 },
    { 4, "F", "KRV2026000000004", "TICARIFATURA", "2026-12-31T23:59:59", "2026-12-31", "99999.99", 4 },
    { 5, "F", "KRA2027000000005", "EARSIVFATURA", "2027-01-01T00:00:00", "2027-01-01", "5.00", 5 },
    { 6, "F", "KRA2026000000006", "EARSIVFATURA", "2026-12-10T16:45:10", "2026-12-10", "0.01", 6 },
};

// A fixed prefix with the id padded to 12 digits, so ettnOf(2) ends in "000000000002" and each row
// has its own well-formed ETTN.
QString ettnOf(int id)
{
    return QStringLiteral("7c1e9a2b-0d4f-4e6a-8b3c-%1").arg(id, 12, 10, QLatin1Char('0'));
}

// Inserts each row with every column bound by name and commits once at the end. BELGE_ID is 100 +
// id, so row 2 gets 102, and a zero evrakNo leaves both SERI and EVRAK_NO NULL so a document
// without a number has no series either.
void insertRows(CompanyFixture& f, const QList<Cancelled>& rows)
{
    for (const Cancelled& r : rows) {
        f.exec(QStringLiteral("INSERT INTO EBELGE_IPTAL (ID, BELGE, BELGE_ID, SERI, EVRAK_NO, EBELGE_NO, EBELGE_ETTN, "
                              "EBELGE_PROFIL, BELGE_TARIHI, CARI_KODU, UNVANI, GENEL_TOPLAM, IPTAL_ZAMANI, KULLANICI, "
                              "NEDEN) VALUES (:ID, :B, :BID, :S, :E, :N, :U, :P, :T, :K, :UN, :G, :Z, :KUL, :NE)"),
            { { QStringLiteral("ID"), r.id }, { QStringLiteral("B"), QString::fromLatin1(r.belge) },
                { QStringLiteral("BID"), 100 + r.id },
                { QStringLiteral("S"), r.evrakNo ? QVariant(QStringLiteral("A")) : QVariant() },
                { QStringLiteral("E"), r.evrakNo ? QVariant(r.evrakNo) : QVariant() },
                { QStringLiteral("N"), QString::fromLatin1(r.number) }, { QStringLiteral("U"), ettnOf(r.id) },
                { QStringLiteral("P"), QString::fromLatin1(r.profile) },
                { QStringLiteral("T"),
                    *r.documentDate ? QVariant(QDate::fromString(QString::fromLatin1(r.documentDate), Qt::ISODate))
                                    : QVariant() },
                { QStringLiteral("K"), QStringLiteral("120.01.%1").arg(r.id) },
                { QStringLiteral("UN"), QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA %1").arg(r.id) },
                { QStringLiteral("G"),
                    *r.total ? QVariant::fromValue(*Decimal::fromString(QString::fromLatin1(r.total))) : QVariant() },
                { QStringLiteral("Z"), QDateTime::fromString(QString::fromLatin1(r.cancelledAt), Qt::ISODate) },
                { QStringLiteral("KUL"), QStringLiteral("AYŞE") },
                { QStringLiteral("NE"), QStringLiteral("Alıcı ünvanı yanlış yazıldı (%1).").arg(r.id) } });
    }
    // The reads go through the same database, so the rows must be committed before any test runs.
    f.commit();
}

// Only the e-document numbers, which are unique per row and make a readable comparison of which
// rows a period returned, and in what order.
QStringList numbersOf(const QList<CancelledEDocument>& rows)
{
    QStringList out;
    for (const CancelledEDocument& r : rows)
        out << r.eDocumentNumber;
    return out;
}

// Every cell of the workbook's first sheet as "type:value", a row a line.
QStringList readBack(const QString& path, QString* sheet = nullptr)
{
    XlsReader reader;
    QString error;
    if (!reader.open(path, &error))
        return { QStringLiteral("<") + error + QLatin1Char('>') };
    // Each cell becomes "type:value" and cells are joined with '|', so an empty cell leaves two
    // bars side by side.
    if (sheet)
        *sheet = reader.sheetName(0);
    QStringList rows;
    for (int r = 0; r < reader.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < reader.columnCount(); ++c) {
            const XlsReader::Cell cell = reader.cell(r, c);
            switch (cell.type) {
            case XlsReader::Cell::Empty:
                cells << QString();
                break;
            case XlsReader::Cell::Text:
                cells << QStringLiteral("T:") + cell.value.toString();
                break;
            case XlsReader::Cell::Integer:
            case XlsReader::Cell::Double:
                // Integers and doubles share the "N:" prefix and print with 15 significant digits,
                // so 1234 reads "N:1234" and 1234.56 reads "N:1234.56".
                cells << QStringLiteral("N:") + QString::number(cell.value.toDouble(), 'g', 15);
                break;
            case XlsReader::Cell::Date:
                cells << QStringLiteral("D:") + cell.value.toDate().toString(Qt::ISODate);
                break;
            case XlsReader::Cell::DateTime:
                cells << QStringLiteral("DT:") + cell.value.toDateTime().toString(Qt::ISODate);
                break;
            case XlsReader::Cell::Time:
                cells << QStringLiteral("TM:") + cell.value.toTime().toString(Qt::ISODate);
                break;
            }
        }
        rows << cells.join(u'|');
    }
    return rows;
}

// Runs pdftotext on the file and collapses every run of white space to one space. On failure it
// returns a message instead, so each later contains() check fails with that message in view.
QString pdfText(const QString& pdf)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        return QStringLiteral("pdftotext (poppler-utils) is not installed: scripts/install-deps.sh installs it");
    QProcess p;
    p.start(pdftotext, { QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-") });
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("pdftotext failed");
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// The XML as elements with their sorted attributes and texts, blind to indentation and quoting.
QStringList xmlTokens(const QByteArray& xml)
{
    QStringList tokens;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            QStringList attrs;
            for (const QXmlStreamAttribute& a : r.attributes())
                attrs << a.name().toString() + QLatin1Char('=') + a.value().toString();
            attrs.sort();
            tokens << QLatin1Char('<') + r.name().toString() + QLatin1Char(' ') + attrs.join(u' ');
        } else if (r.isCharacters() && !r.isWhitespace()) {
            tokens << r.text().toString();
        }
    }
    if (r.hasError())
        tokens << QStringLiteral("error: ") + r.errorString();
    return tokens;
}

// The December 2026 period most tests read; kRows has rows on and just outside both of its ends.
const QDate kDecemberFirst(2026, 12, 1);
const QDate kDecemberLast(2026, 12, 31);

} // namespace

class TestCancelledEDocuments : public QObject {
    Q_OBJECT

    std::unique_ptr<CompanyFixture> f;
    // The program folder for this test; AppPaths is pointed at it, so
    // CancelledEDocumentsReport::templateFile() resolves inside it.
    std::unique_ptr<QTemporaryDir> m_program;

private Q_SLOTS:
    // The formats are applied first, because the report prints dates and amounts through the
    // global FormatSettings.
    void init()
    {
        FormatSettings::global().applyMainWindowFormats();
        f = std::make_unique<CompanyFixture>();
        m_program = std::make_unique<QTemporaryDir>();
        AppPaths::setProgramFolder(m_program->path());
        // The Rapor subfolder is made up front, because QFile::copy does not create missing
        // folders.
        QDir(m_program->path()).mkpath(QStringLiteral("Rapor"));
        insertRows(*f, QList<Cancelled>(std::begin(kRows), std::end(kRows)));
    }

    // Dropping the fixture first closes the company before the folder setting is cleared, and the
    // setting is cleared before the temporary folder is deleted.
    void cleanup()
    {
        f.reset();
        AppPaths::setProgramFolder(QString());
        m_program.reset();
    }

    // A period is whole days of cancellations, its last day up to midnight; a document's own
    // date does not count.
    void readsThePeriodByCancellationTime_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("expected");
        // Rows come out in order of cancellation time, not id: 12-01, 12-10, 12-15 and 12-31 give
        // ids 2, 6, 3 and 4.
        QTest::newRow("a month, oldest first")
            << kDecemberFirst << kDecemberLast
            << QStringList { "KRV2026000000002", "KRA2026000000006", "KRI2026000000003", "KRV2026000000004" };
        QTest::newRow("one day") << QDate(2026, 12, 15) << QDate(2026, 12, 15) << QStringList { "KRI2026000000003" };
        // Row 4 was cancelled at 23:59:59 on the 31st and must still fall inside a period ending
        // that day.
        QTest::newRow("the last day to its end")
            << kDecemberLast << kDecemberLast << QStringList { "KRV2026000000004" };
        // Row 1, cancelled one second before December, belongs to 30 November only.
        QTest::newRow("the day before up to its last second")
            << QDate(2026, 11, 30) << QDate(2026, 11, 30) << QStringList { "KRA2026000000001" };
        // Row 5, cancelled at the first moment of 2027, is outside December and inside January.
        QTest::newRow("the next year's first moment")
            << QDate(2027, 1, 1) << QDate(2027, 1, 31) << QStringList { "KRA2027000000005" };
        QTest::newRow("nothing cancelled") << QDate(2026, 10, 1) << QDate(2026, 10, 31) << QStringList {};
        // A reversed range is not swapped; it simply matches nothing.
        QTest::newRow("the end before the start") << kDecemberLast << kDecemberFirst << QStringList {};
    }
    void readsThePeriodByCancellationTime()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, expected);
        QCOMPARE(numbersOf(CancelledEDocuments::read(*f->dm().Database, from, to)), expected);
    }

    void aRowIsWhatWasRecorded()
    {
        const QList<CancelledEDocument> rows
            = CancelledEDocuments::read(*f->dm().Database, kDecemberFirst, kDecemberLast);
        QCOMPARE(rows.size(), 4);
        // rows[0] is id 2 because it is the earliest cancellation in December.
        const CancelledEDocument& invoice = rows[0];
        QCOMPARE(invoice.id, 2);
        QVERIFY(invoice.invoice);
        // BELGE_ID was inserted as 100 + id.
        QCOMPARE(invoice.documentId, 102);
        QCOMPARE(invoice.documentText(), QStringLiteral("Fatura"));
        QCOMPARE(invoice.kindText(), QStringLiteral("e-Fatura"));
        // The series and the evrak number are joined with a space: "A" and 1234 give "A 1234".
        QCOMPARE(invoice.seriesAndNumber(), QStringLiteral("A 1234"));
        QCOMPARE(invoice.ettn, ettnOf(2));
        QCOMPARE(invoice.documentDate, QDate(2026, 11, 28));
        QCOMPARE(invoice.cancelledAt, QDateTime(kDecemberFirst, QTime(0, 0)));
        QCOMPARE(invoice.customerCode, QStringLiteral("120.01.2"));
        QCOMPARE(invoice.customerTitle, QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA 2"));
        QVERIFY(invoice.total.has_value());
        QCOMPARE(invoice.total->toString(), QStringLiteral("1234.56"));
        QCOMPARE(invoice.user, QStringLiteral("AYŞE"));
        QCOMPARE(invoice.reason, QStringLiteral("Alıcı ünvanı yanlış yazıldı (2)."));
        // rows[1] is id 6, an EARSIVFATURA profile.
        QCOMPARE(rows[1].kindText(), QStringLiteral("e-Arşiv Fatura"));
        // A waybill without a number or a total.
        const CancelledEDocument& waybill = rows[2];
        QVERIFY(!waybill.invoice);
        QCOMPARE(waybill.documentText(), QStringLiteral("İrsaliye"));
        QCOMPARE(waybill.kindText(), QStringLiteral("e-İrsaliye"));
        // Row 3 was inserted with evrakNo 0 and an empty total, so both read back as no value.
        QVERIFY(!waybill.number.has_value());
        QVERIFY(!waybill.total.has_value());
        QCOMPARE(waybill.seriesAndNumber(), QString());
        // rows[3] is id 4 with a TICARIFATURA profile, which reads as "e-Fatura" just like
        // TEMELFATURA.
        QCOMPARE(rows[3].kindText(), QStringLiteral("e-Fatura"));
    }

    // The workbook reads back as the list was: one row a document under the captions, the
    // times, dates and amounts typed so that they sort and sum in a spreadsheet.
    void savedAsAWorkbook()
    {
        CancelledEDocumentsReport report(f->company());
        report.load(kDecemberFirst, kDecemberLast);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("iptal.xls"));
        QString error;
        QVERIFY2(report.writeWorkbook(path, &error), qPrintable(error));
        QString sheet;
        const QStringList rows = readBack(path, &sheet);
        QCOMPARE(sheet, QStringLiteral("İptal Edilen e-Belgeler"));
        // One caption row plus the four December documents.
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[0],
            QStringLiteral("T:İptal Zamanı|T:Belge|T:e-Belge Türü|T:e-Belge No|T:ETTN|T:Seri|T:Evrak No|T:Belge "
                           "Tarihi|T:Müşteri Kodu|T:Müşteri Adı/Ünvanı|T:Genel Toplam|T:Kullanıcı|T:İptal Nedeni"));
        // The cancellation time is a date-time cell, the evrak number and the total are numbers,
        // and the document date is a date cell; the other columns are text.
        QCOMPARE(rows[1],
            QStringLiteral("DT:2026-12-01T00:00:00|T:Fatura|T:e-Fatura|T:KRV2026000000002|T:%1|T:A|N:1234|D:2026-11-"
                           "28|T:120.01.2|T:ÇAĞRI ŞİŞLİOĞLU GIDA 2|N:1234.56|T:AYŞE|T:Alıcı ünvanı yanlış yazıldı (2).")
                .arg(ettnOf(2)));
        // Only the first five cells, the cancellation time up to the ETTN, are compared for row 6.
        QCOMPARE(rows[2].section(u'|', 0, 4),
            QStringLiteral("DT:2026-12-10T16:45:10|T:Fatura|T:e-Arşiv Fatura|T:KRA2026000000006|T:%1").arg(ettnOf(6)));
        // The waybill's NULL series, evrak number and total come out as empty cells, not as zero
        // or empty text.
        QCOMPARE(rows[3],
            QStringLiteral("DT:2026-12-15T10:30:00|T:İrsaliye|T:e-İrsaliye|T:KRI2026000000003|T:%1|||D:2026-12-"
                           "14|T:120.01.3|T:ÇAĞRI ŞİŞLİOĞLU GIDA 3||T:AYŞE|T:Alıcı ünvanı yanlış yazıldı (3).")
                .arg(ettnOf(3)));
        // Cell 10 is Genel Toplam, here row 4's total written as a number.
        QCOMPARE(rows[4].section(u'|', 10, 10), QStringLiteral("N:99999.99"));

        // A period with nothing cancelled is the captions alone.
        report.load(QDate(2026, 10, 1), QDate(2026, 10, 31));
        // The same path is written again, so the earlier workbook is replaced.
        QVERIFY2(report.writeWorkbook(path, &error), qPrintable(error));
        QCOMPARE(readBack(path).size(), 1);

        // A folder that is not there: an error, and no file.
        const QString nowhere = dir.filePath(QStringLiteral("yok/iptal.xls"));
        // The "yok" subfolder was never made, so the write must fail, report why and leave no file
        // behind.
        QVERIFY(!report.writeWorkbook(nowhere, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(nowhere));
    }

    // The shipped template, read back as written and within its page, prints the period's rows
    // with the period and the company on every page.
    void printedThroughTheShippedTemplate()
    {
        // KORVAN_TEMPLATE_DIR is a path given at build time, pointing at the templates installed
        // with the program.
        const QString shipped = QStringLiteral(KORVAN_TEMPLATE_DIR "/EBelge_Iptal.fr3");
        const report::ReportTemplate t = report::ReportTemplate::load(shipped);
        // Every element and attribute of the hand-written file is one the engine reads back.
        QFile file(shipped);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(xmlTokens(t.toXml()), xmlTokens(file.readAll()));
        QCOMPARE(t.page.widthMm, 297.0); // landscape: the columns need the width
        for (const report::Band& b : t.bands) {
            for (int i = 0; i < b.objects.size(); ++i) {
                const report::ReportObject& o = b.objects[i];
                // The 1e-6 mm tolerance absorbs floating-point rounding at the very edge of the
                // printable width and of the band.
                QVERIFY2(
                    o.geometry.left() >= 0 && o.geometry.right() <= t.page.printableWidth() + 1e-6, qPrintable(o.text));
                QVERIFY2(o.geometry.top() >= 0 && o.geometry.bottom() <= b.heightMm + 1e-6, qPrintable(o.text));
                // No two texts of a band cover each other.
                for (int j = i + 1; j < b.objects.size() && o.type == report::ObjectType::Text; ++j) {
                    const QRectF common = o.geometry.intersected(b.objects[j].geometry);
                    QVERIFY2(b.objects[j].type != report::ObjectType::Text || common.width() < 1e-6
                            || common.height() < 1e-6,
                        qPrintable(o.text + QStringLiteral(" covers ") + b.objects[j].text));
                }
            }
        }
        // The copy can only succeed because init gave this test an empty program folder;
        // QFile::copy does not overwrite an existing file.
        QVERIFY(QFile::copy(shipped, CancelledEDocumentsReport::templateFile()));

        CancelledEDocumentsReport report(f->company());
        report.load(kDecemberFirst, kDecemberLast);
        // The designer offers the period, and it is answered.
        QCOMPARE(report.report().variableList().size(), 1);
        QCOMPARE(report.report().variableList()[0].name, QStringLiteral("Donem"));
        const QString pdf = m_program->filePath(QStringLiteral("iptal.pdf"));
        // printToFile reports failures by throwing ReportError, so its message is turned into a
        // test failure.
        try {
            report.printToFile(pdf);
        } catch (const report::ReportError& e) {
            QFAIL(qPrintable(e.message()));
        }
        const QString text = pdfText(pdf);
        // Dates print as dd.MM.yyyy, times as HH:mm, and amounts with a dot for thousands and a
        // comma for decimals, so 1234.56 reads "1.234,56".
        QStringList expected { QStringLiteral("İPTAL EDİLEN e-BELGELER"),
            QStringLiteral("İptal Tarihi: 01.12.2026 - 31.12.2026"), QStringLiteral("Sayfa 1 / 1"),
            QStringLiteral("01.12.2026 00:00"), QStringLiteral("15.12.2026 10:30"), QStringLiteral("e-Arşiv Fatura"),
            QStringLiteral("e-İrsaliye"), QStringLiteral("İrsaliye"), QStringLiteral("A 1234"),
            QStringLiteral("28.11.2026"), QStringLiteral("1.234,56"), QStringLiteral("99.999,99"),
            QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA 2"), QStringLiteral("Alıcı ünvanı yanlış yazıldı (3)."),
            QStringLiteral("AYŞE"), QStringLiteral("Toplam 4 e-belge iptal edildi.") };
        // ids start at 1 and kRows is in id order, so kRows[id - 1] is that id's row.
        for (int id : { 2, 3, 4, 6 })
            expected << QString::fromLatin1(kRows[id - 1].number) << ettnOf(id);
        for (const QString& e : std::as_const(expected))
            QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" not in:\n") + text));
        // Rows 1 and 5 fall outside December and must not be printed.
        for (int id : { 1, 5 })
            QVERIFY2(!text.contains(QString::fromLatin1(kRows[id - 1].number)), qPrintable(text));
    }

    // A long period goes on over pages, each with the title, the period and the column captions.
    void aLongListGoesOnOverPages()
    {
        QList<Cancelled> many;
        // Cancelled holds bare const char* pointers, so the formatted numbers are kept here for as
        // long as the rows that point into them.
        QList<QByteArray> numbers;
        for (int i = 0; i < 60; ++i)
            numbers << QStringLiteral("KRA20260000010%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
        // ids 100 to 159 stay clear of kRows' ids 1 to 6, and every cancellation time falls inside
        // December.
        for (int i = 0; i < 60; ++i)
            many.append({ 100 + i, "F", numbers[i].constData(), "EARSIVFATURA", "2026-12-20T09:00:00", "2026-12-19",
                "10.00", 100 + i });
        insertRows(*f, many);
        QVERIFY(QFile::copy(
            QStringLiteral(KORVAN_TEMPLATE_DIR "/EBelge_Iptal.fr3"), CancelledEDocumentsReport::templateFile()));
        CancelledEDocumentsReport report(f->company());
        report.load(kDecemberFirst, kDecemberLast);
        // The report is prepared directly here rather than through printToFile, so its template
        // has to be loaded first.
        QVERIFY(report.loadTemplate());
        const report::PreparedReport prepared = report.report().prepare();
        QVERIFY(prepared.pages.size() >= 2);
        int rowsPrinted = 0;
        for (int p = 0; p < prepared.pages.size(); ++p) {
            QStringList texts;
            for (const report::PreparedItem& item : prepared.pages[p].items)
                texts << item.text;
            QVERIFY(texts.contains(QStringLiteral("İPTAL EDİLEN e-BELGELER")));
            QVERIFY(texts.contains(QStringLiteral("İptal Tarihi: 01.12.2026 - 31.12.2026")));
            QVERIFY(texts.contains(QStringLiteral("e-Belge No / ETTN")));
            QVERIFY(texts.contains(QStringLiteral("Sayfa %1 / %2").arg(p + 1).arg(prepared.pages.size())));
            // Only texts that are whole e-document numbers are counted, once each, wherever they
            // sit on the page.
            rowsPrinted += int(texts.filter(QRegularExpression(QStringLiteral("^KR[AVI]\\d{13}$"))).size());
        }
        // 60 added rows plus the 4 December kRows; any row lost or repeated across a page break
        // changes the count.
        QCOMPARE(rowsPrinted, 64);
    }

    void aMissingTemplateIsAnError()
    {
        CancelledEDocumentsReport report(f->company());
        report.load(kDecemberFirst, kDecemberLast);
        // The fresh program folder has no template, so printing must fail.
        QVERIFY(!QFileInfo::exists(CancelledEDocumentsReport::templateFile()));
        try {
            report.printToFile(m_program->filePath(QStringLiteral("iptal.pdf")));
            // Reached only if printToFile returned normally.
            QFAIL("printed without a template");
        } catch (const report::ReportError& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Rapor şablonu yok")), qPrintable(e.message()));
        }
        // A failed print leaves no partial PDF behind.
        QVERIFY(!QFileInfo::exists(m_program->filePath(QStringLiteral("iptal.pdf"))));
    }
};

QTEST_MAIN(TestCancelledEDocuments)
#include "test_cancelled_edocuments.moc"

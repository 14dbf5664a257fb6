// A 500-line invoice through the report engine (the installed Fatura_Text.fr3, prepared and
// written as PDF), against the same page content drawn straight with QPainter on a QPdfWriter.
// Both write their PDF through a buffer into the same temporary file, as the export does.

#include "platform/decimal.h"
#include "report/report_data.h"
#include "report/report_engine.h"
#include "report/report_export.h"
#include "report/report_template.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <unistd.h>

using namespace report;

namespace {

// Every loop below makes one invoice row per index, so this count sets the size of the lines table
// and, through the template's layout, the number of pages the prepared report has.
constexpr int kLines = 500;
// The resolution the PDF export draws at.
constexpr int kPdfResolution = 1200;

// Cells carry the exact Decimal inside the QVariant rather than a double, so the report sees the
// same scaled values the loop computed.
QVariant money(const Decimal& d)
{
    return QVariant::fromValue(d);
}

// Owns the three data sources, the loaded report that points at them and one prepared copy; the
// sources are declared before the report, so they are destroyed after it and outlive the pointers
// the report holds.
struct Fixture {
    QTemporaryDir dir;
    QString pdfPath;
    TableSource head;
    TableSource lines;
    TableSource waybills;
    Report report;
    PreparedReport prepared; // once, for the cases that only draw

    Fixture()
    {
        // All four benchmarks write to this one path, so each iteration overwrites the previous
        // PDF.
        pdfPath = dir.filePath(QStringLiteral("fatura.pdf"));
        // The values in each addRow below must follow this field order exactly.
        lines.setFields({ QStringLiteral("ID"), QStringLiteral("TARIH"), QStringLiteral("FATURA_ID"),
            QStringLiteral("STOK_KART_ID"), QStringLiteral("STOK_KODU"), QStringLiteral("STOK_ADI"),
            QStringLiteral("MIKTAR"), QStringLiteral("BIRIM"), QStringLiteral("BIRIM_FIYAT"),
            QStringLiteral("ISKONTO_ORANI"), QStringLiteral("KDV_ORANI"), QStringLiteral("TUTAR"),
            QStringLiteral("INDIRIM_TUTARI"), QStringLiteral("MATRAH"), QStringLiteral("KDV_TUTARI"),
            QStringLiteral("KDVLI_MATRAH") });
        const char* names[] = { "Ayçiçek Yağı 5 L Teneke", "Toz Şeker 50 Kg Çuval", "Kırmızı Mercimek",
            "Domates Salçası 4300 g", "Rize Çayı Siyah 1 Kg", "Sızma Zeytinyağı 1 L Cam Şişe" };
        const char* units[] = { "ADET", "ÇUVAL", "KG", "ADET", "PAKET", "ADET" };
        // Running sums over all lines, written into the single head row as the invoice totals.
        Decimal ara, indirimToplam, kdvToplam, genel;
        for (int i = 0; i < kLines; ++i) {
            // Every third line has a four-place fractional quantity, the others a whole one: i = 0
            // gives 2.5000, i = 3 gives 2.8750, i = 1 gives 1 + 7 mod 40 = 8.
            const Decimal quantity = i % 3 == 0 ? Decimal(25000 + i * 1250, 4) : Decimal::fromInt(1 + (i * 7) % 40);
            // Six-place prices: i = 0 gives 289.900000, i = 1 gives 289.912345.
            const Decimal price(289900000 + i * 12345, 6);
            // Lines with i mod 4 = 3 get a 5.00 per cent discount, all others none.
            const Decimal rate = Decimal(i % 4 == 3 ? 500 : 0, 2);
            const Decimal vat(i % 5 == 0 ? 2000 : 100, 2);
            const Decimal tutar = (quantity * price).rescaled(2);
            // Multiplying by Decimal(1, 2), that is 0.01, turns the percentage into a fraction;
            // the product is rounded back to two places like the amount.
            const Decimal indirim = (tutar * rate * Decimal(1, 2)).rescaled(2);
            const Decimal matrah = tutar - indirim;
            // Worked for i = 0: 2.5000 × 289.900000 = 724.75, no discount, so base 724.75; VAT 20
            // per cent gives 144.95 and the line total 869.70.
            const Decimal kdv = (matrah * vat * Decimal(1, 2)).rescaled(2);
            // FATURA_ID is 77 on every line, the ID of the single head row; codes are zero-padded
            // to four digits, STK-0001 to STK-0500.
            lines.addRow({ 1000 + i, QDate(2024, 3, 7), 77, 1 + i % 6,
                QStringLiteral("STK-%1").arg(i + 1, 4, 10, QLatin1Char('0')), QString::fromUtf8(names[i % 6]),
                money(quantity), QString::fromUtf8(units[i % 6]), money(price), money(rate), money(vat), money(tutar),
                money(indirim), money(matrah), money(kdv), money(matrah + kdv) });
            ara += tutar;
            indirimToplam += indirim;
            kdvToplam += kdv;
            genel += matrah + kdv;
        }
        head.setFields({ QStringLiteral("ID"), QStringLiteral("CARI_KART_ID"), QStringLiteral("TARIH"),
            QStringLiteral("EVRAK_NO"), QStringLiteral("VADE_TARIHI"), QStringLiteral("VADE"),
            QStringLiteral("SEVK_TARIHI"), QStringLiteral("SEVK_NO"), QStringLiteral("OZEL_ALAN"),
            QStringLiteral("CARI_KODU"), QStringLiteral("UNVANI"), QStringLiteral("ADRES_1"), QStringLiteral("ADRES_2"),
            QStringLiteral("VERGI_DAIRESI"), QStringLiteral("VERGI_NO"), QStringLiteral("ARA_TOPLAM"),
            QStringLiteral("ISKONTO_TOPLAM"), QStringLiteral("KDV_TOPLAM"), QStringLiteral("GENEL_TOPLAM"),
            QStringLiteral("OZEL_KOD"), QStringLiteral("SERI"), QStringLiteral("TESLIM_EDEN"),
            QStringLiteral("TESLIM_ALAN"), QStringLiteral("SAAT"), QStringLiteral("FATURA_DURUM") });
        // The only head row; its totals come from the sums gathered above.
        head.addRow({ 77, 45, QDate(2024, 3, 7), 1234, QDate(2024, 4, 6), 30, QDate(2024, 3, 8), QString(),
            QStringLiteral("34 ÇŞ 1907"), QStringLiteral("120.01.045"),
            QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA SAN. VE TİC. LTD. ŞTİ."),
            QStringLiteral("Altunizade Mah. Kısıklı Cad. No: 17/3"), QStringLiteral("Üsküdar / İSTANBUL"),
            QStringLiteral("Üsküdar"), QStringLiteral("2345678901"), money(ara), money(indirimToplam), money(kdvToplam),
            money(genel), QString(), QStringLiteral("A"), QStringLiteral("Mehmet Öztürk"), QStringLiteral("Ayşe Çelik"),
            QTime(14, 35), QStringLiteral("K") });
        // Two waybill rows for the data set the template names FR.
        waybills.setFields({ QStringLiteral("ID"), QStringLiteral("TARIH"), QStringLiteral("EVRAK_NO") });
        waybills.addRow({ 501, QDate(2024, 3, 4), 881 });
        waybills.addRow({ 502, QDate(2024, 3, 6), 884 });

        // The template folder is a compile-time string; a missing or unreadable file stops the
        // process, since no benchmark can run without it.
        if (!report.loadFromFile(QStringLiteral(KORVAN_TEMPLATE_DIR "/Fatura_Text.fr3")))
            qFatal("Fatura_Text.fr3 not found in " KORVAN_TEMPLATE_DIR);
        // The names must match the data set names used inside the template, or its bands find no
        // rows.
        report.bindDataSet(QStringLiteral("FRU"), &head);
        report.bindDataSet(QStringLiteral("FRA"), &lines);
        report.bindDataSet(QStringLiteral("FR"), &waybills);
        // Only the variable Fatura_Yazi is given a value here; every other name leaves the value
        // untouched.
        report.setVariableHandler([](const QString& name, QVariant& value) {
            if (name == u"Fatura_Yazi")
                value = QStringLiteral("BİRMİLYONYÜZONYEDİBİNYÜZELLİSEKİZ.TL / ALTMIŞYEDİ.Kr ");
        });
        // Prepared once so the painting-only cases measure drawing alone and the counters have
        // pages to count.
        prepared = report.prepare();
    }
};

// A function-local static, built on the first call, which happens inside a benchmark after main
// has created the QGuiApplication that fonts and PDF writing need.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// One PDF written from a buffer into the file, the way the export writes it.
template <typename Draw> void writePdf(const PreparedReport& prepared, const QString& path, Draw draw)
{
    // The whole PDF is built in memory and then written to the file in one call.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // Writer and painter live in this inner scope; leaving it ends painting and finishes the
        // PDF, so buffer.data() below holds the complete document.
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfResolution);
        writer.setPageSize(QPageSize(QSizeF(prepared.page.widthMm, prepared.page.heightMm), QPageSize::Millimeter));
        // Zero margins put device coordinates at the paper's corner, matching item positions
        // measured from the page edge.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        QPainter painter(&writer);
        for (int i = 0; i < prepared.pages.size(); ++i) {
            // The writer starts with one page, so a new page is added before every page but the
            // first.
            if (i > 0)
                writer.newPage();
            draw(painter, i);
        }
    }
    QFile file(path);
    // Failing to open the output file stops the process.
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(buffer.data());
}

// The prepared items turned into what hand-written QPainter code would hold: device rectangles,
// one font object per style, the flags to draw with.
struct DirectItem {
    ObjectType type;
    QRectF rect;
    QRectF textRect;
    int font = -1;
    int flags = 0;
    QString text;
    QColor color;
    QColor fill;
    QPen pen;
    FrameSpec frame;
};

struct DirectPage {
    QList<DirectItem> items;
};

struct DirectDocument {
    QList<QFont> fonts;
    QList<DirectPage> pages;
};

// At 1200 dpi one millimetre is 1200 / 25.4 ≈ 47.24 device units, so a 10 mm wide item becomes
// about 472.4 units; text is inset by the padding on left and right only.
DirectDocument directDocument(const PreparedReport& prepared, const QPaintDevice* device)
{
    const double px = kPdfResolution / 25.4;
    DirectDocument doc;
    // Styles are keyed by family, size, bold, italic and underline, so each distinct style calls
    // deviceFont only once however many items use it.
    std::map<std::tuple<QString, double, bool, bool, bool>, int> fontIndex;
    for (const PreparedPage& page : prepared.pages) {
        DirectPage out;
        for (const PreparedItem& item : page.items) {
            DirectItem d;
            d.type = item.type;
            const QRectF& m = item.rectMm;
            d.rect = QRectF(m.x() * px, m.y() * px, m.width() * px, m.height() * px);
            d.textRect = d.rect.adjusted(kTextPaddingMm * px, 0, -kTextPaddingMm * px, 0);
            d.text = item.text;
            d.color = item.color;
            d.fill = item.fill;
            d.frame = item.frame;
            // The item's alignment bits are combined with TextWordWrap when the item wraps.
            d.flags = int(item.alignment) | (item.wordWrap ? int(Qt::TextWordWrap) : 0);
            // Text frames use the frame width; lines and rectangles use their own line width.
            const double penMm = item.type == ObjectType::Text ? item.frame.widthMm : item.lineWidthMm;
            d.pen = QPen(item.color, penMm * px, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            if (item.type == ObjectType::Text) {
                const auto key = std::make_tuple(
                    item.font.family, item.font.pointSize, item.font.bold, item.font.italic, item.font.underline);
                auto it = fontIndex.find(key);
                if (it == fontIndex.end()) {
                    // The stored index is the font list's size before the append, so it equals the
                    // new font's position.
                    it = fontIndex.emplace(key, int(doc.fonts.size())).first;
                    doc.fonts.append(deviceFont(item.font, px, device));
                }
                d.font = it->second;
            }
            out.items.append(d);
        }
        doc.pages.append(out);
    }
    return doc;
}

// Text items are drawn as fill, then text, then frame, so frame lines lie over the text; the hints
// are set on each call because the painter is shared across pages.
void drawDirect(QPainter& painter, const DirectDocument& doc, const DirectPage& page)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const DirectItem& d : page.items) {
        switch (d.type) {
        case ObjectType::Text:
            if (d.fill.isValid())
                painter.fillRect(d.rect, d.fill);
            if (!d.text.isEmpty()) {
                painter.setFont(doc.fonts[d.font]);
                painter.setPen(d.color);
                painter.drawText(d.textRect, d.flags, d.text);
            }
            if (d.frame.any()) {
                painter.setPen(d.pen);
                if (d.frame.top)
                    painter.drawLine(d.rect.topLeft(), d.rect.topRight());
                if (d.frame.bottom)
                    painter.drawLine(d.rect.bottomLeft(), d.rect.bottomRight());
                if (d.frame.left)
                    painter.drawLine(d.rect.topLeft(), d.rect.bottomLeft());
                if (d.frame.right)
                    painter.drawLine(d.rect.topRight(), d.rect.bottomRight());
            }
            break;
        case ObjectType::Line:
            painter.setPen(d.pen);
            // A line runs from the rectangle's top-left to its bottom-right corner, so a
            // zero-height or zero-width rectangle gives a horizontal or vertical line.
            painter.drawLine(d.rect.topLeft(), d.rect.bottomRight());
            break;
        case ObjectType::Rect:
            painter.setPen(d.pen);
            painter.setBrush(d.fill.isValid() ? QBrush(d.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(d.rect);
            // Resetting the brush keeps the next rectangle without fill from inheriting this
            // one's.
            painter.setBrush(Qt::NoBrush);
            break;
        // Pictures are not drawn on this path.
        case ObjectType::Picture:
            break;
        }
    }
}

// Reports the page count and the total number of items over all pages as counters.
void setCounters(benchmark::State& state, const PreparedReport& prepared)
{
    qint64 items = 0;
    for (const PreparedPage& p : prepared.pages)
        items += p.items.size();
    state.counters[QByteArrayLiteral("pages").constData()] = double(prepared.pages.size());
    state.counters[QByteArrayLiteral("items").constData()] = double(items);
}

// Layout and expression evaluation only.
void BM_Prepare(benchmark::State& state)
{
    Fixture& f = fixture();
    // Kept outside the loop so the last prepared report is still there for the counters.
    PreparedReport prepared;
    for (auto _ : state) {
        prepared = f.report.prepare();
        benchmark::DoNotOptimize(prepared.pages.size());
    }
    setCounters(state, prepared);
}

// What the program does on "PDF'e aktar": prepare, then the export.
void BM_EnginePdf(benchmark::State& state)
{
    // Prepares afresh on every iteration; the counters are taken from the fixture's prepared copy.
    Fixture& f = fixture();
    for (auto _ : state)
        exportReport(f.report.prepare(), ExportFormat::Pdf, f.pdfPath);
    setCounters(state, f.prepared);
}

// The engine's painting of pages already prepared.
void BM_EnginePaintPdf(benchmark::State& state)
{
    Fixture& f = fixture();
    const double px = kPdfResolution / 25.4;
    for (auto _ : state)
        writePdf(f.prepared, f.pdfPath, [&](QPainter& p, int page) { paintPage(p, f.prepared.pages[page], px); });
    setCounters(state, f.prepared);
}

// The same content drawn by hand: positions and fonts known beforehand, no engine in the loop.
void BM_DirectPdf(benchmark::State& state)
{
    Fixture& f = fixture();
    // This writer is only the device whose resolution the font metrics are taken from; it is never
    // painted on.
    QBuffer probe;
    probe.open(QIODevice::WriteOnly);
    QPdfWriter device(&probe);
    device.setResolution(kPdfResolution);
    // Built before the loop, so unit conversion and font lookup are kept out of the measured time.
    const DirectDocument doc = directDocument(f.prepared, &device);
    for (auto _ : state)
        writePdf(f.prepared, f.pdfPath, [&](QPainter& p, int page) { drawDirect(p, doc, doc.pages[page]); });
    setCounters(state, f.prepared);
}

BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnginePdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnginePaintPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectPdf)->Unit(benchmark::kMillisecond);

// The console output plus the ratios the engine is held to (engine/direct at most 2).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours the table only when standard output is a terminal.
    RatioReporter()
        : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular)
    {
    }

    // Records one time in milliseconds per benchmark function: time ÷ its unit multiplier gives
    // seconds, × 1000 gives milliseconds, so 12.5 in kMillisecond stays 12.5.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // One figure per benchmark: the median when it was repeated, else the single run.
        for (const Run& r : runs) {
            // Failed runs give no figure, so no ratio is printed for them.
            if (r.error_occurred)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            // With repetitions the single runs are skipped and only the median aggregate is kept;
            // mean and other aggregates are ignored.
            if (r.run_type == Run::RT_Iteration && r.repetitions > 1)
                continue;
            if (r.run_type == Run::RT_Iteration || median)
                m_ms[r.run_name.function_name] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit)
                    * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // A benchmark counts only if it was recorded with a positive time, which also keeps the
        // divisions below away from zero.
        const auto has = [this](const char* n) { return m_ms.count(n) > 0 && m_ms.at(n) > 0; };
        if (has("BM_DirectPdf")) {
            if (has("BM_EnginePdf"))
                std::printf(
                    "engine (prepare + PDF) / direct: %.2f\n", m_ms.at("BM_EnginePdf") / m_ms.at("BM_DirectPdf"));
            if (has("BM_EnginePaintPdf"))
                std::printf(
                    "engine painting only / direct:   %.2f\n", m_ms.at("BM_EnginePaintPdf") / m_ms.at("BM_DirectPdf"));
        }
    }

private:
    // Keyed by function name; a later run of the same function replaces the earlier figure.
    std::map<std::string, double> m_ms;
};

} // namespace

// Forces the offscreen platform so fonts and PDF writing work without a display, and creates the
// QGuiApplication they need before any benchmark runs.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Any flag the library does not recognise ends the program with status 1 before anything is
    // measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    // The custom reporter prints the usual table and, at the end, the ratios.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// Report templates come from files users copy between machines: the reader, the engine's layout
// and the painting routine must take any bytes without crashing, hanging or growing without bound.
// A ReportError is the expected answer to a bad file.

#include "platform/decimal.h"
#include "report/report_data.h"
#include "report/report_engine.h"
#include "report/report_template.h"

#include <QDate>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTime>

#include <cstdio>
#include <cstdlib>

using namespace report;

namespace {

// Rows like the ones the invoice and waybill commands bind; a few per set keeps the page
// count bounded while still breaking pages on small paper.
constexpr int kMaxRows = 3;

Decimal dec(const char* text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

struct Sources {
    TableSource fru;
    TableSource fra;
    TableSource fr;

    Sources()
    {
        fru.setFields({ QStringLiteral("SERI"), QStringLiteral("EVRAK_NO"), QStringLiteral("TARIH"),
            QStringLiteral("SAAT"), QStringLiteral("UNVANI"), QStringLiteral("ADRES_1"), QStringLiteral("ADRES_2"),
            QStringLiteral("CARI_KODU"), QStringLiteral("VERGI_DAIRESI"), QStringLiteral("VERGI_NO"),
            QStringLiteral("ARA_TOPLAM"), QStringLiteral("ISKONTO_TOPLAM"), QStringLiteral("KDV_TOPLAM"),
            QStringLiteral("GENEL_TOPLAM"), QStringLiteral("OZEL_ALAN"), QStringLiteral("SEVK_TARIHI"),
            QStringLiteral("VADE_TARIHI"), QStringLiteral("TESLIM_ALAN"), QStringLiteral("TESLIM_EDEN"),
            QStringLiteral("KAYIT_ZAMANI"), QStringLiteral("ORAN") });
        fru.addRow({ QStringLiteral("A"), 1234, QDate(2024, 2, 29), QTime(23, 59, 58),
            QStringLiteral("ÇAĞLAR ŞİMŞEK ÖZGÜR İNŞAAT LTD. ŞTİ."), QStringLiteral("Atatürk Cad. No: 1"), QVariant(),
            QStringLiteral("120.01.001"), QStringLiteral("Kadıköy"), QStringLiteral("1234567890"),
            QVariant::fromValue(dec("1000.50")), QVariant::fromValue(dec("-12.345")),
            QVariant::fromValue(dec("180.09")), QVariant::fromValue(dec("999999999999.99")), QString(), QDate(),
            QDate(1899, 12, 30), QStringLiteral("x"), QStringLiteral("y"), QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
            0.125 });

        fra.setFields({ QStringLiteral("STOK_KODU"), QStringLiteral("STOK_ADI"), QStringLiteral("BIRIM"),
            QStringLiteral("MIKTAR"), QStringLiteral("BIRIM_FIYAT"), QStringLiteral("ISKONTO_ORANI"),
            QStringLiteral("KDV_ORANI"), QStringLiteral("TUTAR"), QStringLiteral("MATRAH"), QStringLiteral("ADET") });
        fra.addRow({ QStringLiteral("S1"), QStringLiteral("Vida"), QStringLiteral("AD"), QVariant::fromValue(dec("3")),
            QVariant::fromValue(dec("1.005")), 0, 20, QVariant::fromValue(dec("3.02")),
            QVariant::fromValue(dec("3.02")), 3 });
        // Large values: a column's sum may leave what an exact decimal holds and go on in
        // floating point.
        fra.addRow({ QStringLiteral("S2"), QString(), QVariant(), QVariant::fromValue(dec("-1.5")), 1e300, QVariant(),
            qint64(-3000000000000000000LL), QVariant::fromValue(dec("-0.01")),
            QVariant::fromValue(dec("9000000000000.001")), qint64(2000000000000000000LL) });
        fra.addRow({ QStringLiteral("S3"), QStringLiteral("Çok uzun bir malzeme adı ki satıra sığmaz"),
            QStringLiteral("KG"), QVariant::fromValue(dec("0.000000000000000001")), -0.0, 100, 1,
            QVariant::fromValue(dec("0")), QVariant::fromValue(dec("1")), 0 });

        fr.setFields({ QStringLiteral("EVRAK_NO"), QStringLiteral("TARIH") });
        fr.addRow({ QStringLiteral("İ-1"), QDate(2023, 12, 31) });
        fr.addRow({ QStringLiteral("İ-2"), QDateTime(QDate(2023, 1, 1), QTime(12, 0)) });
    }
};

Sources* g_sources = nullptr;
// KORVAN_FUZZ_VERBOSE=1 tells why an input stopped: for checking that the seeds go all the way.
bool g_verbose = false;

void rejected(const char* where, const ReportError& e)
{
    if (g_verbose)
        std::fprintf(stderr, "%s: %s\n", where, e.message().toUtf8().constData());
}

[[noreturn]] void fault(const char* what, const QByteArray& detail = {})
{
    std::fprintf(stderr, "fuzz_report_template: %s\n%s\n", what, detail.constData());
    std::abort();
}

// The first line where two saved templates differ, for the report of a failed round trip.
QByteArray firstDifference(const QByteArray& a, const QByteArray& b)
{
    const QList<QByteArray> la = a.split('\n');
    const QList<QByteArray> lb = b.split('\n');
    for (qsizetype i = 0; i < qMax(la.size(), lb.size()); ++i) {
        const QByteArray x = la.value(i);
        const QByteArray y = lb.value(i);
        if (x != y)
            return "line " + QByteArray::number(i + 1) + ":\n- " + x + "\n+ " + y;
    }
    return {};
}

} // namespace

// fontconfig keeps a pattern cache for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Painting needs fonts; the offscreen platform gives them without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own warnings about odd font sizes and the like would flood the fuzzer's output.
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
    static int qtArgc = 1;
    static char* qtArgv[] = { (*argv)[0], nullptr };
    (void)argc;
    new QGuiApplication(qtArgc, qtArgv);
    g_sources = new Sources;
    g_verbose = qEnvironmentVariableIsSet("KORVAN_FUZZ_VERBOSE");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray xml = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    ReportTemplate t;
    try {
        t = ReportTemplate::fromXml(xml);
    } catch (const ReportError& e) {
        rejected("fromXml", e);
        return 0;
    }

    // What the designer saves must load back and save again the same.
    const QByteArray saved = t.toXml();
    try {
        const QByteArray again = ReportTemplate::fromXml(saved).toXml();
        if (again != saved)
            fault("a saved template reads back different", firstDifference(saved, again));
    } catch (const ReportError& e) {
        fault("a saved template cannot be read back", e.message().toUtf8() + "\n" + saved);
    }

    Report report;
    report.setDefinition(t);
    report.bindDataSet(QStringLiteral("FRU"), &g_sources->fru);
    report.bindDataSet(QStringLiteral("FRA"), &g_sources->fra);
    report.bindDataSet(QStringLiteral("FR"), &g_sources->fr);
    report.setVariableHandler([](const QString& name, QVariant& value) {
        if (name.compare(QStringLiteral("Fatura_Yazi"), Qt::CaseInsensitive) == 0)
            value = QStringLiteral("Yalnız bin TL sıfır kuruş");
    });
    PreparedReport prepared;
    try {
        prepared = report.prepare();
    } catch (const ReportError& e) {
        rejected("prepare", e);
        return 0;
    }
    if (g_verbose)
        std::fprintf(stderr, "prepared: %lld page(s)\n", static_cast<long long>(prepared.pages.size()));

    // Every page break comes from a band or row that did not fit: the header, the column titles,
    // the rows of both lists and the summary, on top of the first page.
    const int maxPages = 4 + 2 * kMaxRows;
    if (prepared.pages.size() > maxPages)
        fault("more pages than bands and rows can make", QByteArray::number(prepared.pages.size()));

    // The preview and the exports paint every page; a coarse scale keeps it quick.
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    for (const PreparedPage& page : std::as_const(prepared.pages)) {
        image.fill(Qt::white);
        QPainter painter(&image);
        paintPage(painter, page, 0.25);
    }
    return 0;
}

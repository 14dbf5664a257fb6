/*
 * Checks that the report engine turns a template of bands and objects into prepared pages of
 * placed items, and that those pages paint correctly. Each test builds a ReportTemplate from the
 * band and textObject helpers, hands it to the shared Report with setDefinition, and calls
 * prepare. The Report reads from the two TableSource fields, which init binds under FRU and FRA
 * before every test. Results are checked on PreparedReport pages, often by picking out printed
 * texts with a prefix. Expected amounts come from lineAmount and money, so they track whatever the
 * engine sums and formats.
 */
#include "platform/decimal.h"
#include "platform/format_settings.h"
#include "report/report_data.h"
#include "report/report_engine.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace report;

namespace {

// Builds a positioned text object whose geometry is in millimetres relative to its band. It has no
// number formatting unless kind and format are given.
ReportObject textObject(
    const QString& name, const QString& text, QRectF mm, FormatKind kind = FormatKind::None, const QString& format = {})
{
    ReportObject o;
    o.name = name;
    o.text = text;
    o.geometry = mm;
    o.formatKind = kind;
    o.format = format;
    return o;
}

// The objects list is moved into the band, so callers can pass a braced list without a second
// copy.
Band band(BandType type, double height, const QString& dataSet = {}, QList<ReportObject> objects = {})
{
    Band b;
    b.type = type;
    b.heightMm = height;
    b.dataSet = dataSet;
    b.objects = std::move(objects);
    return b;
}

// Grouped thousands with two decimals; under the default FormatSettings this prints as 1.234,50,
// as the number format expectation below shows.
const QString kMoney = QStringLiteral("#,##0.00");

// A small page so page breaks come quickly: content from 10 to 90 mm, the footer's 10 mm above
// the bottom margin leave 80 mm for the flow. Page 1 has room for 9 lines of 5 mm after the
// header and titles, later pages for 11 after the carried-total header and titles.
ReportTemplate pagedTemplate()
{
    // Worked example for 7 rows: 20 mm of header, 5 mm of titles and 7 × 5 mm of lines reach 60
    // mm, and the 10 mm summary then ends exactly at the footer.
    ReportTemplate t;
    // Page size first, then margins, all in millimetres: a 100 × 100 page with 10 mm on each side.
    t.page = PageSetup { 100, 100, 10, 10, 10, 10 };
    Band pageHeader = band(BandType::PageHeader, 10, {},
        { textObject(QStringLiteral("Nakli"), QStringLiteral("Nakli Yekün [SUM(FRA.\"TUTAR\")]"), QRectF(0, 0, 80, 5),
            FormatKind::Number, kMoney) });
    // The carried-total header is kept off page 1, where nothing has been carried yet. pageBreaks
    // relies on this.
    pageHeader.onFirstPage = false;
    // Bands are listed in print order here. PageHeader and PageFooter repeat per page, and Header
    // and Summary print once.
    t.bands = {
        pageHeader,
        band(BandType::Header, 20, QStringLiteral("FRU"),
            { textObject(QStringLiteral("Unvan"), QStringLiteral("[FRU.\"UNVANI\"]"), QRectF(0, 0, 80, 5)) }),
        band(BandType::DetailHeader, 5, {},
            { textObject(QStringLiteral("Baslik"), QStringLiteral("Malzeme Adı"), QRectF(0, 0, 40, 5)) }),
        band(BandType::Detail, 5, QStringLiteral("FRA"),
            { textObject(QStringLiteral("Ad"), QStringLiteral("[FRA.\"STOK_ADI\"]"), QRectF(0, 0, 40, 5)),
                textObject(QStringLiteral("Tutar"), QStringLiteral("[FRA.\"TUTAR\"]"), QRectF(40, 0, 40, 5),
                    FormatKind::Number, kMoney) }),
        band(BandType::Summary, 10, {},
            { textObject(QStringLiteral("Toplam"), QStringLiteral("Toplam [SUM(FRA.\"TUTAR\")] ([COUNT(FRA)] satır)"),
                QRectF(0, 0, 80, 5), FormatKind::Number, kMoney) }),
        band(BandType::PageFooter, 10, {},
            { textObject(QStringLiteral("Sayfa"), QStringLiteral("Sayfa [PAGE] / [PAGES]"), QRectF(0, 0, 40, 5)),
                textObject(QStringLiteral("Ara"), QStringLiteral("Ara Toplam [SUM(FRA.\"TUTAR\")]"),
                    QRectF(40, 0, 40, 5), FormatKind::Number, kMoney) }),
    };
    return t;
}

// Decimal takes a raw integer and a scale, so row 0 gives 125 with scale 2, which is 1,25. The
// lines of a page therefore sum to 1,25 × (1 + 2 + … + n).
Decimal lineAmount(int row)
{
    return Decimal(qint64(row + 1) * 125, 2);
} // 1,25 2,50 ...

// Collects, in item order, the texts of one page that start with the prefix. Pictures and
// rectangles are skipped even when they carry text.
QStringList texts(const PreparedPage& page, const QString& prefix)
{
    QStringList out;
    for (const PreparedItem& i : page.items)
        if (i.type == ObjectType::Text && i.text.startsWith(prefix))
            out.append(i.text);
    return out;
}

// Formats through the same global FormatSettings the engine uses, so the expected strings follow
// any change in separators.
QString money(const Decimal& d)
{
    return FormatSettings::global().formatDecimal(d.toString(), kMoney);
}

} // namespace

// QtTest runs each private slot as a test and calls init before each one, so every test starts
// from a fresh Report and freshly filled sources.
class TestReportEngine : public QObject {
    Q_OBJECT

    TableSource m_head { { QStringLiteral("ID"), QStringLiteral("UNVANI"), QStringLiteral("TARIH"),
        QStringLiteral("GENEL_TOPLAM") } };
    // Its columns match the FRA expressions in the templates. TUTAR holds Decimal values, so SUM
    // stays exact until it overflows.
    TableSource m_lines { { QStringLiteral("ID"), QStringLiteral("STOK_ADI"), QStringLiteral("TUTAR"),
        QStringLiteral("MIKTAR") } };
    // Holds raw pointers to the table sources bound to it. init replaces it so that sources bound
    // from one test's locals are gone by the next test.
    Report m_report;

    // Rows are numbered from 1 with names "Ürün 1", "Ürün 2", …. The amount comes from lineAmount
    // and MIKTAR is always 1,5000 at scale 4.
    void fillLines(int count)
    {
        m_lines.clearRows();
        for (int i = 0; i < count; ++i)
            m_lines.addRow({ i + 1, QStringLiteral("Ürün %1").arg(i + 1), QVariant::fromValue(lineAmount(i)),
                QVariant::fromValue(Decimal(15000, 4)) });
    }

private Q_SLOTS:
    void init()
    {
        // Resets the global formatting, so a setting changed by one test cannot leak into the next
        // one's expected strings.
        FormatSettings::global() = FormatSettings();
        m_head.clearRows();
        m_head.addRow({ 1, QStringLiteral("Birinci Cari"), QDate(2026, 1, 2), QVariant::fromValue(Decimal(100, 2)) });
        m_head.addRow({ 2, QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA"), QDate(2026, 12, 13),
            QVariant::fromValue(Decimal(123450, 2)) });
        // Row 1 is the second header row, so any [FRU…] field prints the second company unless a
        // test moves the row.
        m_head.setCurrentRow(1);
        fillLines(0);
        // Gives a Report with no definition, so emptyReportHasNoPages sees nothing to print.
        m_report = Report();
        m_report.bindDataSet(QStringLiteral("FRU"), &m_head);
        m_report.bindDataSet(QStringLiteral("FRA"), &m_lines);
    }

    void expressions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // The kind is carried as int so it can be a test column. expressions turns it back into
        // FormatKind.
        const int none = int(FormatKind::None), number = int(FormatKind::Number), date = int(FormatKind::Date);
        QTest::newRow("literal only") << QStringLiteral("Sevk İrsaliyesi") << none << QString()
                                      << QStringLiteral("Sevk İrsaliyesi");
        QTest::newRow("current row of header") << QStringLiteral("Sayın [FRU.\"UNVANI\"]") << none << QString()
                                               << QStringLiteral("Sayın ÇAĞRI ŞİŞLİOĞLU GIDA");
        QTest::newRow("unquoted field, any case")
            << QStringLiteral("[fru.unvani]") << none << QString() << QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA");
        // Decimal(123450, 2) prints as 1234,50: the scale decides the two decimals, and no
        // grouping appears without a format.
        QTest::newRow("decimal keeps its scale, Turkish comma")
            << QStringLiteral("[FRU.\"GENEL_TOPLAM\"]") << none << QString() << QStringLiteral("1234,50");
        QTest::newRow("number format") << QStringLiteral("[FRU.\"GENEL_TOPLAM\"] TL") << number << kMoney
                                       << QStringLiteral("1.234,50 TL");
        QTest::newRow("default date") << QStringLiteral("[FRU.\"TARIH\"]") << none << QString()
                                      << QStringLiteral("13.12.2026");
        QTest::newRow("date format") << QStringLiteral("[FRU.\"TARIH\"]") << date << QStringLiteral("d mmmm yyyy")
                                     << QStringLiteral("13 Aralık 2026");
        QTest::newRow("variable from handler") << QStringLiteral("Yalnız [Fatura_Yazi]") << none << QString()
                                               << QStringLiteral("Yalnız BİNİKİYÜZOTUZDÖRT.TL / ELLİ.Kr ");
        QTest::newRow("variable, other case") << QStringLiteral("[FATURA_YAZI]") << none << QString()
                                              << QStringLiteral("BİNİKİYÜZOTUZDÖRT.TL / ELLİ.Kr ");
        // The Summary band prints no Detail rows, yet SUM still covers the whole data set: 1,25 +
        // 2,50 + 3,75 = 7,50.
        QTest::newRow("sum over unwalked rows")
            << QStringLiteral("[SUM(FRA.\"TUTAR\")]") << number << kMoney << QStringLiteral("7,50");
        QTest::newRow("count over unwalked rows")
            << QStringLiteral("[COUNT(FRA)] kalem") << none << QString() << QStringLiteral("3 kalem");
        // With a single Summary band the report fits on one page, so both page numbers are 1.
        QTest::newRow("page") << QStringLiteral("[PAGE]/[PAGES]") << none << QString() << QStringLiteral("1/1");
        // The ID is the integer 2 from the current row, and the zero-padded format gives 002.
        QTest::newRow("integer with format")
            << QStringLiteral("[FRU.\"ID\"]") << number << QStringLiteral("000") << QStringLiteral("002");
    }

    void expressions()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        fillLines(3); // 1,25 + 2,50 + 3,75
        QStringList asked;
        // The handler fills value only for the name it knows, matching it case-insensitively. That
        // is why [FATURA_YAZI] resolves as well.
        m_report.setVariableHandler([&asked](const QString& name, QVariant& value) {
            asked.append(name);
            if (name.compare(QStringLiteral("Fatura_Yazi"), Qt::CaseInsensitive) == 0)
                value = QStringLiteral("BİNİKİYÜZOTUZDÖRT.TL / ELLİ.Kr ");
        });
        ReportTemplate t;
        t.bands = { band(BandType::Summary, 10, {},
            { textObject(QStringLiteral("M"), text, QRectF(5, 2, 50, 5), FormatKind(kind), format) }) };
        m_report.setDefinition(t);
        // Every row puts its expression in a lone Summary band, so exactly one item on one page is
        // expected.
        const PreparedReport r = m_report.prepare();
        QCOMPARE(r.pages.size(), 1);
        QCOMPARE(r.pages[0].items.size(), 1);
        QCOMPARE(r.pages[0].items[0].text, expected);
        // Placed at the left margin and the top margin plus the object's own offset.
        QCOMPARE(r.pages[0].items[0].rectMm, QRectF(15, 12, 50, 5));
    }

    // Each row pairs a faulty expression with a fragment that the ReportError message must
    // contain.
    void unknownNamesAreErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("data set") << QStringLiteral("[FRX.\"UNVANI\"]")
                                  << QStringLiteral("Bilinmeyen veri kümesi: FRX");
        QTest::newRow("column") << QStringLiteral("[FRU.\"YOK_ALAN\"]")
                                << QStringLiteral("FRU veri kümesinde \"YOK_ALAN\" alanı yok");
        QTest::newRow("sum column") << QStringLiteral("[SUM(FRA.\"YOK\")]") << QStringLiteral("\"YOK\" alanı yok");
        QTest::newRow("variable") << QStringLiteral("[Irsaliye_Yazi]")
                                  << QStringLiteral("Bilinmeyen değişken: Irsaliye_Yazi");
        QTest::newRow("function") << QStringLiteral("[AVG(FRA.\"TUTAR\")]") << QStringLiteral("Bilinmeyen işlev: AVG");
        QTest::newRow("garbage") << QStringLiteral("[1 + 2]") << QStringLiteral("Anlaşılmayan ifade");
        QTest::newRow("unclosed") << QStringLiteral("Toplam [FRU.\"UNVANI\"") << QStringLiteral("Kapanmayan");
    }

    void unknownNamesAreErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, fragment);
        // A handler that leaves the value untouched, so every variable counts as unknown.
        m_report.setVariableHandler([](const QString&, QVariant&) {}); // knows nothing
        ReportTemplate t;
        // In a band that is never printed, the error still comes: names are checked up front.
        t.bands = { band(BandType::Detail2, 5, QStringLiteral("FRA"),
            { textObject(QStringLiteral("Metin7"), text, QRectF(0, 0, 10, 5)) }) };
        m_report.setDefinition(t);
        // prepare must throw. Reaching QFAIL means the faulty text resolved to something.
        try {
            m_report.prepare();
            QFAIL("an unknown name was printed");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().contains(fragment), qPrintable(e.message()));
            // Messages for all but the variable case must also name the object, Metin7, so the
            // user can find it in the template.
            if (!text.contains(QStringLiteral("Irsaliye_Yazi")))
                QVERIFY2(e.message().contains(QStringLiteral("Metin7")), qPrintable(e.message()));
        }
    }

    // Unlike the up-front case, FRA has a row here, so the Detail band really prints. An unknown
    // variable must still throw rather than print blank.
    void unknownVariableWithRowsNamesTheVariable()
    {
        fillLines(1);
        ReportTemplate t;
        t.bands = { band(BandType::Detail, 5, QStringLiteral("FRA"),
            { textObject(QStringLiteral("V"), QStringLiteral("[Tanimsiz]"), QRectF(0, 0, 10, 5)) }) };
        m_report.setDefinition(t);
        QVERIFY_THROWS_EXCEPTION(ReportError, m_report.prepare());
    }

    // FR is unbound at first, so prepare throws. After binding an empty table it prints the single
    // page of an empty list.
    void detailBandNeedsABoundDataSet()
    {
        ReportTemplate t;
        t.bands = { band(BandType::Detail, 5, QStringLiteral("FR")) };
        m_report.setDefinition(t);
        QVERIFY_THROWS_EXCEPTION(ReportError, m_report.prepare());
        TableSource waybills({ QStringLiteral("EVRAK_NO"), QStringLiteral("TARIH") });
        m_report.bindDataSet(QStringLiteral("FR"), &waybills);
        QCOMPARE(m_report.prepare().pages.size(), 1);
        // Unbinding by "fr" removes the source bound as "FR", so names are matched without regard
        // to case.
        m_report.bindDataSet(QStringLiteral("fr"), nullptr);
        QVERIFY(!m_report.dataSetNames().contains(QStringLiteral("FR")));
    }

    void emptyReportHasNoPages() { QVERIFY(m_report.prepare().isEmpty()); }

    // Counts follow the capacities in pagedTemplate. With 8 rows, 65 mm of flow leaves no room for
    // the 10 mm summary. With 20 rows, 9 + 11 lines fill two pages and the summary opens a third.
    // With 100 rows, 9 + 8 × 11 = 97 lines fill nine pages, and the last 3 lines plus the summary
    // fit on page ten.
    void pageBreaks_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        QTest::newRow("no lines") << 0 << 1;
        QTest::newRow("lines and total fill the page") << 7 << 1;
        QTest::newRow("total spills over") << 8 << 2;
        QTest::newRow("lines fill the page") << 9 << 2;
        QTest::newRow("a page plus one line") << 10 << 2;
        QTest::newRow("two full pages") << 20 << 3;
        QTest::newRow("many pages") << 100 << 10;
    }

    // Walks every page and cross-checks the running totals in the headers and footers against the
    // line names actually printed.
    void pageBreaks()
    {
        QFETCH(int, rows);
        QFETCH(int, pages);
        fillLines(rows);
        m_report.setDefinition(pagedTemplate());
        const PreparedReport r = m_report.prepare();
        QCOMPARE(r.pages.size(), pages);

        // The footer starts at 100 − 10 mm bottom margin − 10 mm footer height.
        const double footerTop = 80.0;
        // Sum of the lines printed so far. When a page's header is checked, it holds only the
        // earlier pages' lines.
        Decimal carried;
        int seen = 0;
        for (int p = 0; p < r.pages.size(); ++p) {
            const PreparedPage& page = r.pages[p];
            QCOMPARE(page.sizeMm, QSizeF(100, 100));
            QCOMPARE(texts(page, QStringLiteral("Sayfa ")),
                QStringList { QStringLiteral("Sayfa %1 / %2").arg(p + 1).arg(pages) });
            // The carried total opens every page after the first.
            QCOMPARE(texts(page, QStringLiteral("Nakli Yekün")),
                p == 0 ? QStringList() : QStringList { QStringLiteral("Nakli Yekün ") + money(carried) });
            const QStringList names = texts(page, QStringLiteral("Ürün "));
            for (const PreparedItem& i : page.items) {
                const bool inFooter
                    = i.text.startsWith(QStringLiteral("Sayfa ")) || i.text.startsWith(QStringLiteral("Ara Toplam"));
                // The 1e-9 tolerance absorbs floating-point rounding when heights in millimetres
                // are added up.
                if (inFooter)
                    QVERIFY(i.rectMm.top() >= footerTop - 1e-9);
                else
                    QVERIFY2(i.rectMm.bottom() <= footerTop + 1e-9, qPrintable(i.text));
            }
            // Lines in order, none lost or repeated, titles on every page that has lines.
            for (const QString& n : names) {
                // Lines must appear in row order across pages. A skipped or repeated line breaks
                // this comparison, not just the final count.
                QCOMPARE(n, QStringLiteral("Ürün %1").arg(seen + 1));
                carried += lineAmount(seen);
                ++seen;
            }
            if (!names.isEmpty())
                QCOMPARE(texts(page, QStringLiteral("Malzeme Adı")).size(), 1);
            // The footer subtotal includes this page's lines. With 10 rows, page 1 shows 56,25
            // (1,25 × 45), and page 2 carries 56,25 and ends at 68,75.
            QCOMPARE(texts(page, QStringLiteral("Ara Toplam")),
                QStringList { QStringLiteral("Ara Toplam ") + money(carried) });
        }
        QCOMPARE(seen, rows);
        const QStringList total = texts(r.pages.last(), QStringLiteral("Toplam "));
        QCOMPARE(total, QStringList { QStringLiteral("Toplam %1 (%2 satır)").arg(money(carried)).arg(rows) });
        // The Header band prints once, so the company name appears only on page 1.
        QCOMPARE(texts(r.pages.first(), QStringLiteral("ÇAĞRI")).size(), 1);
    }

    // Each letter stands for one page of the three that 20 lines produce. The page-number text
    // shows whether the footer was printed.
    void pageFooterSkipsFirstAndLastPages_data()
    {
        QTest::addColumn<bool>("onFirst");
        QTest::addColumn<bool>("onLast");
        QTest::addColumn<QString>("expected"); // one letter a page: F footer printed, - not
        QTest::newRow("every page") << true << true << QStringLiteral("FFF");
        QTest::newRow("not on the first") << false << true << QStringLiteral("-FF");
        QTest::newRow("not on the last") << true << false << QStringLiteral("FF-");
        QTest::newRow("between only") << false << false << QStringLiteral("-F-");
    }

    void pageFooterSkipsFirstAndLastPages()
    {
        QFETCH(bool, onFirst);
        QFETCH(bool, onLast);
        QFETCH(QString, expected);
        // Twenty lines give exactly three pages, enough to tell the first, middle and last pages
        // apart.
        fillLines(20);
        ReportTemplate t = pagedTemplate();
        t.band(BandType::PageFooter)->onFirstPage = onFirst;
        t.band(BandType::PageFooter)->onLastPage = onLast;
        m_report.setDefinition(t);
        const PreparedReport r = m_report.prepare();
        QString got;
        for (const PreparedPage& p : r.pages)
            got += texts(p, QStringLiteral("Sayfa ")).isEmpty() ? QLatin1Char('-') : QLatin1Char('F');
        QCOMPARE(got, expected);
    }

    void bandTallerThanThePageIsCutAtTheFooter()
    {
        ReportTemplate t = pagedTemplate();
        // Removes the PageHeader, so the flow on page 2 starts at the 10 mm top margin.
        t.bands.removeAt(0); // no page header
        Band& summary = *t.band(BandType::Summary);
        // Taller than the whole 70 mm flow, so the summary could never fit. The engine must place
        // it on one fresh page instead of breaking pages forever.
        summary.heightMm = 200;
        // At 150 mm into the band it would start far below the footer at 80 mm, so it must not
        // appear at all.
        summary.objects.append(textObject(QStringLiteral("Dip"), QStringLiteral("görünmez"), QRectF(0, 150, 10, 5)));
        // On page 2 this object runs from 10 + 40 = 50 mm to 80 mm, so its bottom sits on the
        // footer top.
        summary.objects.append(textObject(QStringLiteral("Yarım"), QStringLiteral("kesik"), QRectF(0, 40, 10, 30)));
        m_report.setDefinition(t);
        const PreparedReport r = m_report.prepare();
        QCOMPARE(r.pages.size(), 2); // the summary moves to a fresh page once, not forever
        QVERIFY(texts(r.pages[1], QStringLiteral("görünmez")).isEmpty());
        // The loop checks the object only if it was printed. The test requires only that a printed
        // one not cross the footer.
        for (const PreparedItem& i : r.pages[1].items)
            if (i.text == u"kesik")
                QCOMPARE(i.rectMm.bottom(), 80.0);
    }

    void sumsPastTheExactRangeGoOnInFloatingPoint()
    {
        // Two amounts near the largest exact decimal: their sum has no exact form.
        m_lines.clearRows();
        // Raw 9 × 10^18 at scale 2 is 9 × 10^16. Two of them would need a raw 1.8 × 10^19, which
        // is past the largest qint64 of about 9.22 × 10^18.
        const Decimal big(Q_INT64_C(9000000000000000000), 2); // 90.000.000.000.000.000,00
        m_lines.addRow({ 1, QStringLiteral("A"), QVariant::fromValue(big), QVariant() });
        m_lines.addRow({ 2, QStringLiteral("B"), QVariant::fromValue(big), QVariant() });
        ReportTemplate t;
        t.bands = { band(BandType::Detail, 5, QStringLiteral("FRA")),
            band(BandType::Summary, 5, {},
                { textObject(QStringLiteral("T"), QStringLiteral("[SUM(FRA.\"TUTAR\")]"), QRectF(0, 0, 80, 5)) }) };
        m_report.setDefinition(t);
        const PreparedReport r = m_report.prepare();
        // The fallback sum prints in exponent form with the locale's decimal comma.
        QCOMPARE(texts(r.pages.last(), QStringLiteral("1,8")), QStringList { QStringLiteral("1,8e+17") });
    }

    // Thirty rows each print the same template image. All items must share one decoded QImage, and
    // equal cacheKey values prove that.
    void aPictureIsDecodedOnceForEveryRow()
    {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
        ReportObject picture;
        picture.type = ObjectType::Picture;
        picture.geometry = QRectF(0, 0, 10, 5);
        picture.picture = png;
        fillLines(30);
        ReportTemplate t;
        t.bands = { band(BandType::Detail, 5, QStringLiteral("FRA"), { picture }) };
        m_report.setDefinition(t);
        const PreparedReport r = m_report.prepare();
        QSet<qint64> images;
        int count = 0;
        for (const PreparedPage& p : r.pages)
            for (const PreparedItem& i : p.items) {
                // The PNG is decoded back to its 40 × 20 pixels, whatever the 10 × 5 mm box it is
                // drawn in.
                QCOMPARE(i.picture.size(), QSize(40, 20));
                images.insert(i.picture.cacheKey());
                ++count;
            }
        QCOMPARE(count, 30);
        QCOMPARE(images.size(), 1); // one image shared, not thirty copies
    }

    // A picture that names a column shows the image of the row printed: PNG or JPEG bytes or
    // an image; a row without one shows the picture's own image (or nothing).
    void aPictureFromAColumnShowsTheRowsImage()
    {
        // Encodes a solid-colour image in the given format, so each row carries real PNG or JPEG
        // bytes.
        auto encoded = [](QSize size, QColor colour, const char* format) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(colour);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format);
            return bytes;
        };
        QImage blue(30, 10, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        TableSource logos({ QStringLiteral("AD"), QStringLiteral("LOGO") });
        // Row by row the expected sizes come out as: PNG 40 × 20, JPEG 20 × 40, a stored QImage 30
        // × 10, then empty for the null value and for bytes that decode to nothing.
        logos.addRow({ QStringLiteral("png"), encoded(QSize(40, 20), Qt::red, "PNG") });
        logos.addRow({ QStringLiteral("jpeg"), encoded(QSize(20, 40), Qt::green, "JPEG") });
        logos.addRow({ QStringLiteral("image"), blue });
        logos.addRow({ QStringLiteral("none"), QVariant() });
        logos.addRow({ QStringLiteral("not a picture"), QByteArray("metin") });
        // Byte-for-byte the same as the first row. Its result must reuse the first decoded image,
        // not decode again.
        logos.addRow({ QStringLiteral("png again"), encoded(QSize(40, 20), Qt::red, "PNG") });
        m_report.bindDataSet(QStringLiteral("LOGOLAR"), &logos);

        ReportObject picture;
        picture.type = ObjectType::Picture;
        picture.geometry = QRectF(0, 0, 10, 5);
        picture.text = QStringLiteral("[LOGOLAR.\"LOGO\"]");
        ReportTemplate t;
        t.bands = { band(BandType::Detail, 5, QStringLiteral("LOGOLAR"), { picture }) };
        m_report.setDefinition(t);
        QList<QSize> sizes;
        QList<qint64> keys;
        const PreparedReport prepared = m_report.prepare();
        for (const PreparedItem& i : prepared.pages[0].items) {
            sizes << i.picture.size();
            keys << i.picture.cacheKey();
        }
        QCOMPARE(sizes,
            (QList<QSize> { QSize(40, 20), QSize(20, 40), QSize(30, 10), QSize(0, 0), QSize(0, 0), QSize(40, 20) }));
        QCOMPARE(keys[5], keys[0]); // the same bytes decoded once

        // With an image of its own, the picture shows it where the column has none.
        picture.picture = encoded(QSize(8, 8), Qt::black, "PNG");
        t.bands = { band(BandType::Detail, 5, QStringLiteral("LOGOLAR"), { picture }) };
        m_report.setDefinition(t);
        // Row 3 is the one with no value, so the picture's own 8 × 8 image shows there.
        QCOMPARE(m_report.prepare().pages[0].items[3].picture.size(), QSize(8, 8));
        // The column is kept in the template file.
        QCOMPARE(ReportTemplate::fromXml(t.toXml()), t);

        // Anything but one column is refused, as an unknown column is.
        for (const QString& text : { QStringLiteral("Logo: [LOGOLAR.\"LOGO\"]"), QStringLiteral("[PAGE]"),
                 QStringLiteral("[LOGOLAR.\"YOK\"]") }) {
            picture.text = text;
            t.bands = { band(BandType::Detail, 5, QStringLiteral("LOGOLAR"), { picture }) };
            m_report.setDefinition(t);
            // Each text is refused when prepared: surrounding text, a non-column name, or an
            // unknown column.
            QVERIFY_THROWS_EXCEPTION(ReportError, m_report.prepare());
        }
    }

    // The third list follows the second, each walking its own data set.
    void threeListsPrintOneAfterAnother()
    {
        // Two FRA lines, one waybill row and three rates give seven items, each in its own 5 mm
        // band.
        fillLines(2);
        TableSource waybills({ QStringLiteral("EVRAK_NO") });
        waybills.addRow({ QStringLiteral("IRS-1") });
        TableSource rates({ QStringLiteral("KDV_ORANI") });
        for (int rate : { 1, 10, 20 })
            rates.addRow({ rate });
        // These bindings point at locals. The next test's init replaces m_report, so they do not
        // outlive this test.
        m_report.bindDataSet(QStringLiteral("FR"), &waybills);
        m_report.bindDataSet(QStringLiteral("KDV"), &rates);
        ReportTemplate t;
        // Kept in the order they print whatever order the file has them in.
        t.bands = {
            band(BandType::Detail3, 5, QStringLiteral("KDV"),
                { textObject(QStringLiteral("K"), QStringLiteral("KDV %[KDV.\"KDV_ORANI\"]"), QRectF(0, 0, 40, 5)) }),
            band(BandType::Detail, 5, QStringLiteral("FRA"),
                { textObject(QStringLiteral("A"), QStringLiteral("[FRA.\"STOK_ADI\"]"), QRectF(0, 0, 40, 5)) }),
            band(BandType::Detail2, 5, QStringLiteral("FR"),
                { textObject(QStringLiteral("I"), QStringLiteral("İrsaliye [FR.\"EVRAK_NO\"]"), QRectF(0, 0, 40, 5)) }),
            band(BandType::Summary, 5, {},
                { textObject(QStringLiteral("S"), QStringLiteral("[COUNT(KDV)] oran"), QRectF(0, 0, 40, 5)) })
        };
        m_report.setDefinition(t);
        QStringList printed;
        QList<double> tops;
        const PreparedReport prepared = m_report.prepare();
        for (const PreparedItem& i : prepared.pages[0].items) {
            printed << i.text;
            tops << i.rectMm.top();
        }
        QCOMPARE(
            printed, (QStringList { "Ürün 1", "Ürün 2", "İrsaliye IRS-1", "KDV %1", "KDV %10", "KDV %20", "3 oran" }));
        // The bands stack from the 10 mm top margin in steps of 5 mm. The Summary comes last at
        // 40.
        QCOMPARE(tops, (QList<double> { 10, 15, 20, 25, 30, 35, 40 }));
        QCOMPARE(ReportTemplate::fromXml(t.toXml()), t);
        // A third list needs its data set like the others.
        m_report.bindDataSet(QStringLiteral("KDV"), nullptr);
        // Unbinding KDV makes the Detail3 band's data set unknown, so prepare throws just as it
        // would for the first list.
        QVERIFY_THROWS_EXCEPTION(ReportError, m_report.prepare());
    }

    // A template written before the third list and the pictures from a column loads and prints
    // as it always did.
    void anOldTemplatePrintsAsBefore()
    {
        QImage image(12, 6, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // A version 1 file: the picture has only embedded PNG bytes and no content, and two lists
        // both walk FRA.
        const QByteArray xml = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                 "<report version=\"1\" units=\"mm\">\n"
                                                 " <page width=\"100\" height=\"100\" left=\"10\" top=\"10\" "
                                                 "right=\"10\" bottom=\"10\"/>\n"
                                                 " <band type=\"header\" height=\"10\" dataSet=\"FRU\">\n"
                                                 "  <picture name=\"Logo\" x=\"0\" y=\"0\" w=\"12\" h=\"6\">\n"
                                                 "   <png>")
            + png.toBase64()
            + QByteArrayLiteral(
                "</png>\n  </picture>\n"
                "  <text x=\"20\" y=\"0\" w=\"50\" h=\"5\"><content>[FRU.\"UNVANI\"]</content></text>\n"
                " </band>\n"
                " <band type=\"detail\" height=\"5\" dataSet=\"FRA\">\n"
                "  <text x=\"0\" y=\"0\" w=\"40\" h=\"5\"><content>[FRA.\"STOK_ADI\"]</content></text>\n"
                " </band>\n"
                " <band type=\"detail2\" height=\"5\" dataSet=\"FRA\">\n"
                "  <text x=\"0\" y=\"0\" w=\"40\" h=\"5\"><content>- [FRA.\"ID\"]</content></text>\n"
                " </band>\n"
                "</report>\n");
        const ReportTemplate t = ReportTemplate::fromXml(xml);
        QCOMPARE(t.bands.size(), 3);
        // A picture loaded without content gets empty text, so it shows its own image and reads no
        // column.
        QVERIFY(t.bands[0].objects[0].text.isEmpty());
        fillLines(2);
        m_report.setDefinition(t);
        const PreparedReport r = m_report.prepare();
        QCOMPARE(r.pages.size(), 1);
        QStringList printed;
        for (const PreparedItem& i : r.pages[0].items)
            printed << (i.type == ObjectType::Picture ? QStringLiteral("picture %1x%2 at %3,%4")
                                                            .arg(i.picture.width())
                                                            .arg(i.picture.height())
                                                            .arg(i.rectMm.left())
                                                            .arg(i.rectMm.top())
                                                      : QStringLiteral("%1 at %2").arg(i.text).arg(i.rectMm.top()));
        // The 10 mm header puts the first line at 20. The detail2 band walks FRA again and prints
        // IDs 1 and 2 after the list.
        QCOMPARE(printed,
            (QStringList { "picture 12x6 at 10,10", "ÇAĞRI ŞİŞLİOĞLU GIDA at 10", "Ürün 1 at 20", "Ürün 2 at 25",
                "- 1 at 30", "- 2 at 35" }));
        // Saved again, it has nothing of the new kinds.
        QVERIFY(!t.toXml().contains("detail3"));
        // An empty picture text is written without a content element, so the saved file keeps the
        // old shape.
        QVERIFY(!t.toXml().contains("<content></content>"));
    }

    // prepare reads each source's current row at the time of the call, so moving the row between
    // calls changes the output.
    void printsWhatTheSourceHoldsNow()
    {
        fillLines(2);
        ReportTemplate t;
        t.bands = { band(BandType::Header, 5, QStringLiteral("FRU"),
            { textObject(QStringLiteral("U"), QStringLiteral("[FRU.\"UNVANI\"]"), QRectF(0, 0, 50, 5)) }) };
        m_report.setDefinition(t);
        QCOMPARE(m_report.prepare().pages[0].items[0].text, QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA"));
        m_head.setCurrentRow(0);
        QCOMPARE(m_report.prepare().pages[0].items[0].text, QStringLiteral("Birinci Cari"));
        // A header with no rows prints blanks, not an error.
        m_head.clearRows();
        // With no rows and no current row, fields resolve to empty text instead of throwing.
        m_head.setCurrentRow(-1);
        QCOMPARE(m_report.prepare().pages[0].items[0].text, QString());
    }

    // A failed load must not leave the previous template or file name in place.
    void loadingAMissingFileEmptiesTheReport()
    {
        m_report.setDefinition(pagedTemplate());
        m_report.setFileName(QStringLiteral("/eski.fr3"));
        QVERIFY(!m_report.loadFromFile(QStringLiteral("/yok/boyle/bir/dosya.fr3")));
        QVERIFY(m_report.definition().isEmpty());
        QVERIFY(m_report.fileName().isEmpty());
        QVERIFY(m_report.prepare().isEmpty());
    }

    // Paints one black box at two resolutions and samples pixels in millimetres, so placement must
    // scale with the pixels-per-millimetre factor.
    void paintingPlacesObjectsByMillimetre()
    {
        ReportTemplate t;
        t.page = PageSetup { 100, 50, 10, 10, 10, 10 };
        ReportObject box;
        box.type = ObjectType::Rect;
        box.geometry = QRectF(20, 5, 10, 10);
        box.fill = Qt::black;
        box.lineWidthMm = 0;
        t.bands = { band(BandType::Summary, 30, {}, { box }) };
        m_report.setDefinition(t);
        const PreparedReport r = m_report.prepare();
        for (const int dpi : { 96, 300 }) {
            // Pixels per millimetre. At 96 dpi this is about 3.78, which makes the 100 × 50 mm
            // page 378 × 189 pixels.
            const double px = dpi / 25.4;
            QImage image(qRound(100 * px), qRound(50 * px), QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            // The offset is in millimetres and is added on top of the page margins to every item.
            paintPage(p, r.pages[0], px, QPointF(1, 2)); // a printer's offset moves everything
            p.end();
            auto at = [&](double xMm, double yMm) { return image.pixelColor(qRound(xMm * px), qRound(yMm * px)); };
            // The box spans 31..41 mm across and 17..27 mm down (margin + offset + position).
            QCOMPARE(at(36, 22), QColor(Qt::black));
            // Samples 1.5 mm outside each edge, so anti-aliased edge pixels cannot decide the
            // result.
            QCOMPARE(at(29.5, 22), QColor(Qt::white));
            QCOMPARE(at(42.5, 22), QColor(Qt::white));
            QCOMPARE(at(36, 15.5), QColor(Qt::white));
            QCOMPARE(at(36, 28.5), QColor(Qt::white));
        }
    }
};

// Supplies main with a QGuiApplication. The moc include provides the meta-object that Q_OBJECT
// needs for a class defined in a .cpp file.
QTEST_MAIN(TestReportEngine)
#include "test_report_engine.moc"

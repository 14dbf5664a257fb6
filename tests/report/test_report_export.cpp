/*
 * Checks each export format against one prepared two-page waybill, reading the written files back
 * with external PDF tools, image readers, an XLS reader or plain byte and text comparison. A
 * shared report, data source and temporary directory are rebuilt before every test function by
 * init, so each check starts from the same 60-row, two-page layout and fresh default format
 * settings. Data-driven rows cover image formats, the Windows-1254 conversion and format detection
 * by file extension. The last check expects every listed filter to throw ReportError on an
 * unwritable folder and leave no file behind.
 */
#include "platform/format_settings.h"
#include "report/report_data.h"
#include "report/report_export.h"
#include "xls/xls_reader.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace report;

namespace {

// Builds a text object at the given millimetre geometry with a fixed 10 pt font, so positions
// measured in the exported files depend only on geometry and alignment.
ReportObject text(const QString& value, QRectF mm, Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop)
{
    ReportObject o;
    o.text = value;
    o.geometry = mm;
    o.alignment = align;
    o.font.pointSize = 10;
    return o;
}

// Two pages of a small waybill: a header with a Turkish title, lines, a line object.
ReportTemplate waybill()
{
    // Header objects sit in band coordinates, so the title at (40, 15) lands at 50 mm across and
    // 25 mm down on the page once the 10 mm margins are added.
    ReportTemplate t; // A4, margins 10 mm
    Band head;
    head.type = BandType::Header;
    head.heightMm = 20;
    head.objects = { text(QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA İğdır"), QRectF(40, 15, 120, 6)),
        text(QStringLiteral("Fiyat; \"özel\""), QRectF(0, 0, 30, 6)) };
    ReportObject rule;
    rule.type = ObjectType::Line;
    // A zero-height rule 19 mm into the header, i.e. 29 mm from the page top, which the image
    // check samples.
    rule.geometry = QRectF(0, 19, 190, 0);
    head.objects.append(rule);
    Band lines;
    lines.type = BandType::Detail;
    // The data set name must match the one init binds, or the detail band has no rows to repeat.
    lines.dataSet = QStringLiteral("FRA");
    lines.heightMm = 5;
    lines.objects = { text(QStringLiteral("[FRA.\"STOK_ADI\"]"), QRectF(0, 0, 60, 5)),
        text(QStringLiteral("[FRA.\"MIKTAR\"]"), QRectF(100, 0, 30, 5), Qt::AlignRight | Qt::AlignVCenter) };
    t.bands = { head, lines };
    return t;
}

// On a timeout after 30 s, a failed start or a non-zero exit, the returned text names the program
// and its error output instead, so later contains() checks fail with the reason printed rather
// than hanging.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Shared fields live for the whole run; the temporary directory is created once, so files from
// earlier test functions stay beside later ones until the object is destroyed.
class TestReportExport : public QObject {
    Q_OBJECT

    TableSource m_lines { { QStringLiteral("STOK_ADI"), QStringLiteral("MIKTAR") } };
    // Reassigned in init before every test function, so changes one test makes to the report
    // cannot leak into the next.
    Report m_report;
    PreparedReport m_prepared;
    // Exports use distinct file names per test function so they do not overwrite each other within
    // this one directory.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void init()
    {
        // Resets the process-wide format settings, since CSV separators and number text in the
        // exports may depend on them.
        FormatSettings::global() = FormatSettings();
        // Rows are cleared first because init runs before every test function and would otherwise
        // keep appending to the same source.
        m_lines.clearRows();
        // 60 lines of 5 mm after a 20 mm header: two pages.
        for (int i = 1; i <= 60; ++i)
            m_lines.addRow({ QStringLiteral("Şekerli Ürün %1").arg(i), i * 10 });
        // A fresh Report drops any binding or definition from the previous test before the source
        // is bound again under the detail band's name.
        m_report = Report();
        m_report.bindDataSet(QStringLiteral("FRA"), &m_lines);
        m_report.setDefinition(waybill());
        m_prepared = m_report.prepare();
        // Every test below relies on exactly two pages (file counts, form feeds, page counts), so
        // a change in the engine's paging shows up here first.
        QCOMPARE(m_prepared.pages.size(), 2);
    }

    void pdfPlacesTurkishTextAtItsMillimetres()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("irsaliye.pdf"));
        QCOMPARE(exportReport(m_prepared, ExportFormat::Pdf, pdf), QStringList { pdf });
        const QString info = run(QStringLiteral("pdfinfo"), { pdf });
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2"))), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
        const QString fonts = run(QStringLiteral("pdffonts"), { pdf });
        // Every font embedded (the "emb" column, fifth from the end).
        const QStringList fontLines = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QVERIFY2(!fontLines.isEmpty() && fontLines[0].startsWith(QStringLiteral("DejaVuSans")), qPrintable(fonts));
        for (const QString& line : fontLines) {
            const QStringList cols = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // The emb column is counted from the end because font names may contain spaces; the
            // size check keeps the index in range on short or malformed lines.
            QVERIFY2(cols.size() >= 6 && cols[cols.size() - 5] == u"yes", qPrintable(line));
        }

        // The title sits at 10 + 40 mm (+ the text's inner padding) across, 10 + 15 mm down.
        const QString xml = run(QStringLiteral("pdftotext"),
            { QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                QStringLiteral("1"), pdf, QStringLiteral("-") });
        // pdftotext -bbox reports word boxes in points from the top-left of the page, which is why
        // the captures are divided by points per millimetre below.
        const QRegularExpression word(
            QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">ÇAĞRI</word>)re"));
        const auto m = word.match(xml);
        QVERIFY2(m.hasMatch(), qPrintable(xml.left(2000)));
        const double ptPerMm = 72.0 / 25.4;
        // 72 / 25.4 is about 2.835 pt per mm; the title at 40 mm plus the 10 mm margin gives 50
        // mm, and the exported text is further offset by the object's inner padding.
        QVERIFY(qAbs(m.captured(1).toDouble() / ptPerMm - (50 + kTextPaddingMm)) < 0.5);
        // The vertical tolerance is a full millimetre, wider than the horizontal half millimetre.
        QVERIFY(qAbs(m.captured(2).toDouble() / ptPerMm - 25) < 1.0);
        const QString plain = run(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") });
        QVERIFY(plain.contains(QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA İğdır")));
        // The last row only exists on page two, so this also shows the second page's text was
        // written.
        QVERIFY(plain.contains(QStringLiteral("Şekerli Ürün 60")));
    }

    // The format is carried as an int and cast back in the test; readAs is the name QImageReader
    // reports for the detected file format.
    void imagesOneFilePerPage_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("readAs");
        QTest::newRow("png") << int(ExportFormat::Png) << QStringLiteral("sayfa.png") << QByteArray("png");
        QTest::newRow("jpeg") << int(ExportFormat::Jpeg) << QStringLiteral("sayfa.jpg") << QByteArray("jpeg");
        QTest::newRow("bmp") << int(ExportFormat::Bmp) << QStringLiteral("sayfa.bmp") << QByteArray("bmp");
        QTest::newRow("tiff") << int(ExportFormat::Tiff) << QStringLiteral("sayfa.tif") << QByteArray("tiff");
    }

    void imagesOneFilePerPage()
    {
        QFETCH(int, format);
        QFETCH(QString, name);
        QFETCH(QByteArray, readAs);
        const QString path = m_dir.filePath(name);
        // Image exports write one file per page: the given path for page one, then a name with
        // "_2" before the extension for page two.
        const QStringList files = exportReport(m_prepared, ExportFormat(format), path);
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0], path);
        // QFETCH gives a local copy, so replace() rewrites only this row's name, e.g. "sayfa.png"
        // into "sayfa_2.png".
        QCOMPARE(files[1], m_dir.filePath(name.replace(QStringLiteral("sayfa."), QStringLiteral("sayfa_2."))));
        for (const QString& f : files) {
            QImageReader reader(f);
            QCOMPARE(reader.format(), readAs);
            const QImage image = reader.read();
            // Pages are rendered at 150 dpi: 210 mm × 150 / 25.4 ≈ 1240.2 px and 297 mm ≈ 1753.9
            // px, rounding to 1240 × 1754.
            QCOMPARE(image.size(), QSize(qRound(210 * 150 / 25.4), qRound(297 * 150 / 25.4)));
        }
        // The line object under the header: dark across the page at 10 + 19 mm.
        const QImage first(files[0]);
        // About 5.906 px per mm at 150 dpi, so the rule at 29 mm is near pixel row 171, sampled at
        // 100 mm across (about column 591).
        const double px = 150 / 25.4;
        QVERIFY(qGray(first.pixel(qRound(100 * px), qRound(29 * px))) < 128);
        // Two millimetres lower (row 183) must be near white; the thresholds (dark below 128,
        // light above 200) leave room for smoothing and lossy JPEG.
        QVERIFY(qGray(first.pixel(qRound(100 * px), qRound(31 * px))) > 200);
    }

    void csvRowsInTurkishCodePage()
    {
        const QString path = m_dir.filePath(QStringLiteral("liste.csv"));
        exportReport(m_prepared, ExportFormat::Csv, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Rows end in CRLF, so splitting on '\n' leaves a '\r' on each row and an empty final
        // element after the last line break.
        const QList<QByteArray> rows = bytes.split('\n');
        // The header rows appear once and pages are not separated, so the count is the two header
        // texts, the 60 lines and the empty tail.
        QCOMPARE(rows.size(), 1 + 1 + 60 + 1); // quoted cell row, title row, lines, trailing end
        // A cell holding a semicolon or a quote is wrapped in quotes with inner quotes doubled;
        // bytes are Windows-1254, not UTF-8.
        QCOMPARE(rows[0], QByteArray("\"Fiyat; \"\"\xF6zel\"\"\"\r"));
        // Rows follow vertical position: the quoted cell at 0 mm precedes the title at 15 mm. The
        // title has no separator or quote, so it is written without quotes.
        QCOMPARE(rows[1],
            QByteArray("\xC7"
                       "A\xD0"
                       "RI \xDE"
                       "\xDD\xDE"
                       "L\xDD"
                       "O\xD0"
                       "LU GIDA \xDD\xF0"
                       "d\xFD"
                       "r\r"));
        // A detail row puts the name and the quantity into two semicolon-separated fields.
        QCOMPARE(rows[2],
            QByteArray("\xDE"
                       "ekerli \xDC"
                       "r\xFC"
                       "n 1;10\r"));
        QVERIFY(rows.last().isEmpty());
    }

    void workbookKeepsColumnsAndTypesNumbers()
    {
        const QString path = m_dir.filePath(QStringLiteral("liste.xls"));
        QCOMPARE(exportReport(m_prepared, ExportFormat::Xls, path), QStringList { path });
        XlsReader reader;
        QString error;
        // open() fills the error text on failure, which the message then shows.
        QVERIFY2(reader.open(path, &error), qPrintable(error));
        // Page 1: the quoted cell and the title (two rows), then its lines; an empty row; page 2.
        // Columns by left edge: 10 mm (names, "Fiyat"), 50 mm (title), 110 mm (quantities).
        QCOMPARE(reader.cell(0, 0).value.toString(), QStringLiteral("Fiyat; \"özel\""));
        // Row 1, column 1: the title is on the second row and in the 50 mm column.
        QCOMPARE(reader.cell(1, 1).value.toString(), QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA İğdır"));
        QCOMPARE(reader.cell(2, 0).value.toString(), QStringLiteral("Şekerli Ürün 1"));
        // Quantities must come back as numbers, either integer or floating-point cell type, not as
        // text.
        QVERIFY(
            reader.cell(2, 2).type == XlsReader::Cell::Integer || reader.cell(2, 2).type == XlsReader::Cell::Double);
        QCOMPARE(reader.cell(2, 2).value.toDouble(), 10.0);
        int lines = 0;
        // Counting by column 0 over all rows checks that both pages' lines were written, with none
        // lost or doubled at the page break.
        for (int r = 0; r < reader.rowCount(); ++r)
            if (reader.cell(r, 0).value.toString().startsWith(QStringLiteral("Şekerli Ürün")))
                ++lines;
        QCOMPARE(lines, 60);
        // The only empty row is the one between the two pages.
        QCOMPARE(reader.rowCount(), 2 + 60 + 1); // two header rows, the lines, an empty row between pages
    }

    void windows1254_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // ASCII text, including ';' and ',', passes through unchanged.
        QTest::newRow("ascii") << QStringLiteral("Abc;1,5") << QByteArray("Abc;1,5");
        QTest::newRow("turkish lower") << QStringLiteral("ğışçöü") << QByteArray("\xF0\xFD\xFE\xE7\xF6\xFC");
        QTest::newRow("turkish upper") << QStringLiteral("ĞİŞÇÖÜ") << QByteArray("\xD0\xDD\xDE\xC7\xD6\xDC");
        QTest::newRow("euro and dash") << QStringLiteral("€–") << QByteArray("\x80\x96");
        // Characters with no Windows-1254 code become '?', one byte per character.
        QTest::newRow("letters the page lacks") << QStringLiteral("ðЖ") << QByteArray("??");
    }

    void windows1254()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(toWindows1254(text), bytes);
    }

    void plainTextKeepsColumnsWithoutFrames()
    {
        const QString path = m_dir.filePath(QStringLiteral("liste.txt"));
        exportReport(m_prepared, ExportFormat::Text, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The text export is read back as UTF-8, unlike the CSV export.
        const QString all = QString::fromUtf8(f.readAll());
        // Pages are separated by a form feed, with none after the last, so two pages split into
        // exactly two parts.
        const QStringList pages = all.split(QLatin1Char('\f'));
        QCOMPARE(pages.size(), 2);
        const QStringList lines = pages[0].split(QLatin1Char('\n'));
        // Either of the first two lines may hold the quoted cell, so the check accepts both.
        QVERIFY(lines[1].startsWith(QStringLiteral("Fiyat; \"özel\"")) || lines[0].startsWith(QStringLiteral("Fiyat")));
        // Quantities right-aligned in one column; runs of empty columns shrunk to one blank.
        const int end1 = lines.indexOf(QRegularExpression(QStringLiteral("^Şekerli Ürün 1 .*")));
        QVERIFY(end1 >= 0);
        QVERIFY(lines[end1].endsWith(QStringLiteral(" 10")));
        // Row nine is eight lines below row one; equal lengths mean both quantities end in the
        // same right-aligned column.
        QCOMPARE(lines[end1 + 8].size(), lines[end1].size()); // "Ürün 9 ... 90" ends in the same column
        // Columns 0-4 (the margin) are blank on every line and go; 20-24 shrink to one blank, so
        // the title that stood at column 25 (50 mm) now starts at column 16.
        QVERIFY(lines.contains(QString(16, QLatin1Char(' ')) + QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA İğdır")));
        // Neither frames nor the header rule may appear as characters.
        QVERIFY(!all.contains(QLatin1Char('|')) && !all.contains(QStringLiteral("--")));
    }

    void htmlHasEveryPageAndEscapes()
    {
        const QString path = m_dir.filePath(QStringLiteral("rapor.html"));
        exportReport(m_prepared, ExportFormat::Html, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        // Each prepared page becomes one element with class "page".
        QCOMPARE(html.count(QStringLiteral("class=\"page\"")), 2);
        QVERIFY(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
        QVERIFY(html.contains(QStringLiteral("Fiyat; &quot;özel&quot;")));
        // HTML positions objects in page millimetres with two decimals (10 + 40 and 10 + 15),
        // without the inner padding added in the PDF.
        QVERIFY(html.contains(QStringLiteral("left:50.00mm;top:25.00mm;width:120.00mm;height:6.00mm;")));
    }

    void formatsByExtension_data()
    {
        QTest::addColumn<QString>("file");
        // formatForFile returns an empty optional for unknown extensions, which the test maps to
        // -1.
        QTest::addColumn<int>("format"); // -1: none
        // Upper-case extensions and alternate spellings (jpeg, tiff, htm) must be recognised as
        // well.
        QTest::newRow("pdf") << QStringLiteral("a.PDF") << int(ExportFormat::Pdf);
        QTest::newRow("jpeg") << QStringLiteral("a.jpeg") << int(ExportFormat::Jpeg);
        QTest::newRow("tiff") << QStringLiteral("a.tiff") << int(ExportFormat::Tiff);
        QTest::newRow("htm") << QStringLiteral("a.htm") << int(ExportFormat::Html);
        QTest::newRow("txt") << QStringLiteral("a.txt") << int(ExportFormat::Text);
        QTest::newRow("xls") << QStringLiteral("a.xls") << int(ExportFormat::Xls);
        QTest::newRow("unknown") << QStringLiteral("a.doc") << -1;
    }

    void formatsByExtension()
    {
        QFETCH(QString, file);
        QFETCH(int, format);
        const auto f = formatForFile(file);
        QCOMPARE(f ? int(*f) : -1, format);
    }

    void unwritableTargetIsAnErrorAndLeavesNothing()
    {
        for (const ExportFilter& filter : exportFilters()) {
            // The "yok" subfolder is never created, so opening any target inside it fails.
            const QString path = m_dir.filePath(QStringLiteral("yok/a.") + filter.extension);
            QVERIFY_THROWS_EXCEPTION(ReportError, exportReport(m_prepared, filter.format, path));
            // For multi-file image formats only the first page's path is checked here.
            QVERIFY(!QFile::exists(path));
        }
    }
};

QTEST_MAIN(TestReportExport)
#include "test_report_export.moc"

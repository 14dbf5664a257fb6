/*
 * Turns a prepared report into files. PDF and the image formats paint each page through paintPage,
 * while HTML, CSV, plain text and XLS rebuild the layout from the items' millimetre rectangles.
 * exportReport picks the writer by format and returns the paths it wrote: one per page for images,
 * one for everything else. The CSV, text and worksheet exports share textRows, so their cells come
 * out in the same reading order. A failure to open, encode or commit a file throws ReportError.
 */
#include "report/report_export.h"

#include "platform/decimal.h"
#include "platform/format_settings.h"
#include "xls/xls_writer.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <map>

namespace report {

namespace {

constexpr int kPdfResolution = 1200;
// Dots per inch of page images: an A4 page of 210 by 297 mm becomes 1240 by 1754 pixels.
constexpr int kImageResolution = 150;

// The message always names the path and adds the reason on a second line only when one is given; a
// painter that cannot begin on the PDF writer gives none.
[[noreturn]] void cannotWrite(const QString& path, const QString& why = {})
{
    throw ReportError(why.isEmpty() ? QStringLiteral("Dosya yazılamadı: %1").arg(path)
                                    : QStringLiteral("Dosya yazılamadı: %1\n%2").arg(path, why));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // here leaves any existing file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        cannotWrite(path, f.errorString());
    // A failed or short write is reported by commit, which then returns false and throws below.
    f.write(bytes);
    if (!f.commit())
        cannotWrite(path, f.errorString());
}

void exportPdf(const PreparedReport& report, const QString& path)
{
    // Written to a buffer first so a failed export never leaves half a file behind.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // Scoped so the painter is ended and the writer destroyed before the buffer's bytes are
        // taken below.
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Korvan Velunta"));
        writer.setTitle(QFileInfo(path).completeBaseName());
        writer.setResolution(kPdfResolution);
        // The size is set once from the report's page setup, so every PDF page has that size
        // whatever each prepared page's sizeMm says.
        writer.setPageSize(QPageSize(QSizeF(report.page.widthMm, report.page.heightMm), QPageSize::Millimeter));
        // Zero margins put the painter's origin at the paper's corner, where PreparedItem
        // rectangles, which include the margins, already measure from.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        QPainter painter;
        if (!painter.begin(&writer))
            cannotWrite(path);
        const double px = kPdfResolution / 25.4;
        for (int i = 0; i < report.pages.size(); ++i) {
            // The writer already has a first page, so a new one is asked for only before the
            // second and later pages; a report without pages still yields one blank page.
            if (i > 0)
                writer.newPage();
            paintPage(painter, report.pages[i], px);
        }
        painter.end();
    }
    writeFile(path, buffer.data());
}

// The first page keeps the path as given; later pages get _N before the suffix, N being the
// one-based page number: report.png, report_2.png, report_3.png. The suffix is what follows the
// last dot, so report.tar.gz's second page is report.tar_2.gz.
QString pageFileName(const QString& path, int index)
{
    if (index == 0)
        return path;
    const QFileInfo fi(path);
    const QString suffix = fi.suffix();
    const QString base
        = suffix.isEmpty() ? fi.fileName() : fi.fileName().left(fi.fileName().size() - suffix.size() - 1);
    const QString name
        = QStringLiteral("%1_%2").arg(base).arg(index + 1) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    return fi.dir().filePath(name);
}

QImage renderImage(const PreparedPage& page, int dpi)
{
    const double px = dpi / 25.4;
    // Rounded and at least one pixel each way; RGB32 has no alpha, so the white fill is the page's
    // background.
    QImage image(
        qMax(1, qRound(page.sizeMm.width() * px)), qMax(1, qRound(page.sizeMm.height() * px)), QImage::Format_RGB32);
    // Records the resolution so viewers can show the image at paper size: 150 dpi is 5906 dots per
    // metre after rounding.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, page, px);
    painter.end();
    return image;
}

// Each page is encoded into memory before its file is written, so an encoding failure throws
// before that page's file is touched; files of earlier pages stay on disk.
QStringList exportImages(const PreparedReport& report, const QString& path, const char* format)
{
    QStringList written;
    for (int i = 0; i < report.pages.size(); ++i) {
        const QString file = pageFileName(path, i);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        // Quality is used only by formats that support it, such as JPEG.
        writer.setQuality(95);
        if (!writer.write(renderImage(report.pages[i], kImageResolution)))
            cannotWrite(file, writer.errorString());
        writeFile(file, buffer.data());
        written.append(file);
    }
    return written;
}

// Millimetres with two decimals for CSS: 0.5 gives "0.50mm". QString::number ignores the locale,
// so the decimal point is always a dot.
QString css(double v)
{
    return QString::number(v, 'f', 2) + QStringLiteral("mm");
}

// Centre is tested before right, so a value with both bits centres; anything else, AlignJustify
// included, starts at the left.
QString htmlAlign(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("flex-end");
    return QStringLiteral("flex-start");
}

// With neither top nor bottom set, as in the default AlignVCenter, the text is centred vertically.
QString htmlVAlign(Qt::Alignment a)
{
    if (a & Qt::AlignTop)
        return QStringLiteral("flex-start");
    if (a & Qt::AlignBottom)
        return QStringLiteral("flex-end");
    return QStringLiteral("center");
}

// Each page becomes a relatively positioned div of its millimetre size and each item an absolutely
// positioned child, so the rectangles paintPage uses place the HTML too.
QByteArray exportHtml(const PreparedReport& report, const QString& title)
{
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"tr\"><head><meta charset=\"utf-8\"><title>%1</title>\n")
             .arg(title.toHtmlEscaped());
    // white-space:pre prints spaces and line breaks as they are and never wraps; .w turns wrapping
    // on for wordWrap items. The side padding is the same kTextPaddingMm used when painting.
    h += QStringLiteral("<style>body{background:#888;margin:0;padding:8mm}"
                        ".page{position:relative;background:#fff;margin:0 auto 8mm auto;overflow:hidden}"
                        ".page>*{position:absolute;box-sizing:border-box}"
                        ".t{display:flex;white-space:pre;overflow:hidden;padding:0 %1}"
                        ".w{white-space:pre-wrap}</style></head><body>\n")
             .arg(css(kTextPaddingMm));
    for (const PreparedPage& page : report.pages) {
        h += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2\">\n")
                 .arg(css(page.sizeMm.width()), css(page.sizeMm.height()));
        for (const PreparedItem& it : page.items) {
            const QRectF& r = it.rectMm;
            const QString box = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                                    .arg(css(r.x()), css(r.y()), css(r.width()), css(r.height()));
            switch (it.type) {
            case ObjectType::Text: {
                QString style = box;
                // Flex alignment places the span inside the item's box; the size is in points, as
                // in FontSpec.
                style += QStringLiteral("font-family:'%1';font-size:%2pt;color:%3;justify-content:%4;align-items:%5;")
                             .arg(it.font.family, QString::number(it.font.pointSize), it.color.name(),
                                 htmlAlign(it.alignment), htmlVAlign(it.alignment));
                // Flex alignment only places a wrapped block as a whole, so text-align is needed
                // to align its lines.
                if (it.wordWrap)
                    style += QStringLiteral("text-align:%1;")
                                 .arg(it.alignment & Qt::AlignHCenter    ? QStringLiteral("center")
                                         : it.alignment & Qt::AlignRight ? QStringLiteral("right")
                                                                         : QStringLiteral("left"));
                if (it.font.bold)
                    style += QStringLiteral("font-weight:bold;");
                if (it.font.italic)
                    style += QStringLiteral("font-style:italic;");
                if (it.font.underline)
                    style += QStringLiteral("text-decoration:underline;");
                if (it.fill.isValid())
                    style += QStringLiteral("background:%1;").arg(it.fill.name());
                // Borders take the text colour and the frame's width; box-sizing:border-box keeps
                // them inside the item's rectangle.
                const QString border = QStringLiteral("%1 solid %2;").arg(css(it.frame.widthMm), it.color.name());
                if (it.frame.left)
                    style += QStringLiteral("border-left:") + border;
                if (it.frame.top)
                    style += QStringLiteral("border-top:") + border;
                if (it.frame.right)
                    style += QStringLiteral("border-right:") + border;
                if (it.frame.bottom)
                    style += QStringLiteral("border-bottom:") + border;
                h += QStringLiteral("<div class=\"t%1\" style=\"%2\"><span>%3</span></div>\n")
                         .arg(it.wordWrap ? QStringLiteral(" w") : QString(), style, it.text.toHtmlEscaped());
                break;
            }
            case ObjectType::Line: {
                // A line as a thin box: horizontal or vertical lines are what templates draw.
                const double w = it.lineWidthMm;
                const bool horizontal = std::abs(r.height()) < std::abs(r.width());
                // A line drawn right-to-left or bottom-up has a negative width or height;
                // normalized() makes both positive before the bar is placed.
                const QRectF n = r.normalized();
                const QString style = horizontal
                    ? QStringLiteral("left:%1;top:%2;width:%3;height:%4;background:%5")
                          .arg(css(n.x()), css(n.y() - w / 2), css(n.width()), css(w), it.color.name())
                    : QStringLiteral("left:%1;top:%2;width:%3;height:%4;background:%5")
                          .arg(css(n.x() - w / 2), css(n.y()), css(w), css(n.height()), it.color.name());
                h += QStringLiteral("<div style=\"%1\"></div>\n").arg(style);
                break;
            }
            case ObjectType::Rect: {
                QString style = box;
                // A zero line width gives no border, leaving only the fill if there is one.
                if (it.lineWidthMm > 0)
                    style += QStringLiteral("border:%1 solid %2;").arg(css(it.lineWidthMm), it.color.name());
                if (it.fill.isValid())
                    style += QStringLiteral("background:%1;").arg(it.fill.name());
                h += QStringLiteral("<div style=\"%1\"></div>\n").arg(style);
                break;
            }
            case ObjectType::Picture: {
                // A picture without an image writes nothing.
                if (it.picture.isNull())
                    break;
                QBuffer png;
                png.open(QIODevice::WriteOnly);
                // Embedded as a base64 PNG data URI so the page needs no other files;
                // object-fit:contain keeps the image's aspect ratio inside its box.
                it.picture.save(&png, "PNG");
                h += QStringLiteral("<img style=\"%1object-fit:contain\" src=\"data:image/png;base64,%2\" alt=\"\">\n")
                         .arg(box, QString::fromLatin1(png.data().toBase64()));
                break;
            }
            }
        }
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body></html>\n");
    // UTF-8, matching the charset declared in the head.
    return h.toUtf8();
}

// The text objects of a page in reading order: rows by their top edge, cells left to right.
std::map<long, std::vector<const PreparedItem*>> textRows(const PreparedPage& page)
{
    std::map<long, std::vector<const PreparedItem*>> rows;
    // Only non-blank text items count. Rows are keyed by the top edge in half millimetres,
    // rounded: tops at 10.3 and 10.4 mm both give 21 and share a row, while 10.2 and 10.3 give 20
    // and 21 and do not. The map orders rows top to bottom.
    for (const PreparedItem& it : page.items)
        if (it.type == ObjectType::Text && !it.text.trimmed().isEmpty())
            rows[std::lround(it.rectMm.top() * 2)].push_back(&it); // same row within half a millimetre
    // stable_sort keeps items with the same left edge in their page order.
    for (auto& [y, cells] : rows)
        std::stable_sort(cells.begin(), cells.end(),
            [](const PreparedItem* a, const PreparedItem* b) { return a->rectMm.left() < b->rectMm.left(); });
    return rows;
}

QString oneLine(QString s)
{
    // CRLF is replaced first so it becomes one space, not two.
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// Each text row of each page becomes one line ending in CRLF, its cells separated by semicolons,
// with nothing between pages. A field holding a semicolon or quote is quoted with inner quotes
// doubled; line breaks were already turned into spaces, so no field spans lines.
QByteArray exportCsv(const PreparedReport& report)
{
    QString out;
    for (const PreparedPage& page : report.pages) {
        for (const auto& [y, cells] : textRows(page)) {
            QStringList fields;
            for (const PreparedItem* c : cells) {
                QString f = oneLine(c->text.trimmed());
                if (f.contains(QLatin1Char(';')) || f.contains(QLatin1Char('"'))) {
                    f.replace(QLatin1Char('"'), QLatin1String("\"\""));
                    f = QLatin1Char('"') + f + QLatin1Char('"');
                }
                fields.append(f);
            }
            out += fields.join(QLatin1Char(';')) + QLatin1String("\r\n");
        }
    }
    // Unlike the text export, CSV is written as single-byte Windows-1254.
    return toWindows1254(out);
}

QByteArray exportText(const PreparedReport& report)
{
    constexpr double charMm = 2.0; // about a 10-pitch character at the widths templates use
    QString out;
    for (int p = 0; p < report.pages.size(); ++p) {
        const PreparedPage& page = report.pages[p];
        QList<QString> lines;
        int width = 0;
        for (const auto& [y, cells] : textRows(page)) {
            QString line;
            for (const PreparedItem* c : cells) {
                const QString t = oneLine(c->text.trimmed());
                // A cell's column is its left edge divided by charMm: a cell at 41 mm starts at
                // column 21, as 20.5 rounds away from zero. Right-aligned text ends at its right
                // edge's column and centred text centres on its middle, but neither starts left of
                // its left edge's column.
                int col = int(std::lround(c->rectMm.left() / charMm));
                if (c->alignment & Qt::AlignRight)
                    col = qMax(col, int(std::lround(c->rectMm.right() / charMm)) - int(t.size()));
                else if (c->alignment & Qt::AlignHCenter)
                    col = qMax(col, int(std::lround(c->rectMm.center().x() / charMm)) - int(t.size()) / 2);
                // A cell never writes over its left neighbour.
                if (!line.isEmpty() && col <= line.size())
                    col = line.size() + 1;
                // Pads with spaces up to the cell's column; a column already passed was moved
                // right above.
                if (line.size() < col)
                    line += QString(col - line.size(), QLatin1Char(' '));
                line += t;
            }
            // The page's widest line bounds the blank-column scan below.
            width = qMax(width, int(line.size()));
            lines.append(line);
        }
        // Columns blank on every line shrink to one blank.
        QList<bool> keep(width, true);
        bool previousBlank = false;
        for (int c = 0; c < width; ++c) {
            bool blank = true;
            for (const QString& l : lines)
                if (c < l.size() && l[c] != QLatin1Char(' ')) {
                    blank = false;
                    break;
                }
            // A blank column survives only when the column before it was not blank, and column 0
            // never does: a run of three blank columns keeps its first, and leading blank columns
            // all go.
            keep[c] = !blank || (!previousBlank && c > 0);
            previousBlank = blank;
        }
        for (const QString& l : lines) {
            QString kept;
            for (int c = 0; c < l.size(); ++c)
                if (keep[c])
                    kept += l[c];
            // Dropped columns can leave trailing spaces, which are trimmed.
            while (kept.endsWith(QLatin1Char(' ')))
                kept.chop(1);
            out += kept + QLatin1Char('\n');
        }
        // A form feed separates pages; none follows the last one.
        if (p + 1 < report.pages.size())
            out += QLatin1Char('\f');
    }
    return out.toUtf8();
}

// The pages' texts as a worksheet: a row for each line of text, the pages one under the other
// with an empty row between them, and a column for each left edge used anywhere, so the
// document's columns stay columns. Numbers as shown ("1.234,50") become numbers.
void exportXls(const PreparedReport& report, const QString& path)
{
    // Left edges in half millimetres from every page, so one set of columns serves the whole
    // sheet.
    std::vector<long> edges;
    for (const PreparedPage& page : report.pages)
        for (const auto& [y, cells] : textRows(page))
            for (const PreparedItem* c : cells)
                edges.push_back(std::lround(c->rectMm.left() * 2));
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    // Past MaxColumns distinct edges the rightmost are dropped; their texts land in the last
    // column or the next free one.
    if (edges.size() > size_t(XlsWriter::MaxColumns))
        edges.resize(XlsWriter::MaxColumns);

    const FormatSettings& fs = FormatSettings::global();
    XlsWriter xls;
    int row = 0;
    for (const PreparedPage& page : report.pages) {
        for (const auto& [y, cells] : textRows(page)) {
            int lastColumn = -1;
            for (const PreparedItem* c : cells) {
                // lower_bound finds the edge's own index, because every left edge was collected
                // above, except those cut off at the limit, which give the end.
                const auto at = std::lower_bound(edges.begin(), edges.end(), std::lround(c->rectMm.left() * 2));
                // Two texts on one edge (or past the last column) share the next free cell.
                int column = int(std::min<ptrdiff_t>(at - edges.begin(), XlsWriter::MaxColumns - 1));
                // Cells are ordered by left edge, so moving past lastColumn keeps them in order;
                // once the sheet has no columns left the rest of the row is dropped.
                if (column <= lastColumn)
                    column = lastColumn + 1;
                if (column >= XlsWriter::MaxColumns)
                    break;
                lastColumn = column;
                const QString text = oneLine(c->text.trimmed());
                QString plain;
                // parseDecimal reads the text by the global format settings into plain form; text
                // it rejects, or that Decimal cannot read, is written as a string.
                if (fs.parseDecimal(text, &plain)) {
                    if (const auto d = Decimal::fromString(plain)) {
                        xls.writeDecimal(row, column, *d);
                        continue;
                    }
                }
                xls.writeString(row, column, text);
            }
            ++row;
        }
        ++row;
    }
    QString error;
    if (!xls.save(path, &error))
        cannotWrite(path, error);
}

} // namespace

const QList<ExportFilter>& exportFilters()
{
    // Built once on the first call and shared; each entry pairs a format with its caption and the
    // extension formatForFile matches.
    static const QList<ExportFilter> filters = {
        { ExportFormat::Pdf, QStringLiteral("PDF Dosyası"), QStringLiteral("pdf") },
        { ExportFormat::Png, QStringLiteral("PNG Resmi"), QStringLiteral("png") },
        { ExportFormat::Jpeg, QStringLiteral("JPEG Resmi"), QStringLiteral("jpg") },
        { ExportFormat::Bmp, QStringLiteral("BMP Resmi"), QStringLiteral("bmp") },
        { ExportFormat::Tiff, QStringLiteral("TIFF Resmi"), QStringLiteral("tif") },
        { ExportFormat::Html, QStringLiteral("HTML Sayfası"), QStringLiteral("html") },
        { ExportFormat::Csv, QStringLiteral("CSV Dosyası"), QStringLiteral("csv") },
        { ExportFormat::Text, QStringLiteral("Düz Metin"), QStringLiteral("txt") },
        { ExportFormat::Xls, QStringLiteral("Excel Çalışma Kitabı"), QStringLiteral("xls") },
    };
    return filters;
}

std::optional<ExportFormat> formatForFile(const QString& path)
{
    // Compared in lower case, so REPORT.PDF is a PDF; jpeg, tiff and htm are accepted besides the
    // listed jpg, tif and html, and an unknown or missing suffix gives nullopt.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"jpeg")
        return ExportFormat::Jpeg;
    if (ext == u"tiff")
        return ExportFormat::Tiff;
    if (ext == u"htm")
        return ExportFormat::Html;
    for (const ExportFilter& f : exportFilters())
        if (f.extension == ext)
            return f.format;
    return std::nullopt;
}

QStringList exportReport(const PreparedReport& report, ExportFormat format, const QString& path)
{
    // Image formats return one path per page, so a report without pages gives an empty list for
    // them; the final empty return is reached only by a value outside the enumeration.
    switch (format) {
    case ExportFormat::Pdf:
        exportPdf(report, path);
        return { path };
    case ExportFormat::Png:
        return exportImages(report, path, "png");
    case ExportFormat::Jpeg:
        return exportImages(report, path, "jpeg");
    case ExportFormat::Bmp:
        return exportImages(report, path, "bmp");
    case ExportFormat::Tiff:
        return exportImages(report, path, "tiff");
    case ExportFormat::Html:
        writeFile(path, exportHtml(report, QFileInfo(path).completeBaseName()));
        return { path };
    case ExportFormat::Csv:
        writeFile(path, exportCsv(report));
        return { path };
    case ExportFormat::Text:
        writeFile(path, exportText(report));
        return { path };
    case ExportFormat::Xls:
        exportXls(report, path);
        return { path };
    }
    return {};
}

QByteArray toWindows1254(const QString& text)
{
    // Windows-1254 is Latin-1 with the Turkish letters in place of six Icelandic ones and the
    // typographic marks in 0x80-0x9F.
    static const std::pair<char16_t, unsigned char> kSpecial[] = {
        { u'Ğ', 0xD0 },
        { u'ğ', 0xF0 },
        { u'İ', 0xDD },
        { u'ı', 0xFD },
        { u'Ş', 0xDE },
        { u'ş', 0xFE },
        { u'€', 0x80 },
        { u'‚', 0x82 },
        { u'ƒ', 0x83 },
        { u'„', 0x84 },
        { u'…', 0x85 },
        { u'†', 0x86 },
        { u'‡', 0x87 },
        { u'ˆ', 0x88 },
        { u'‰', 0x89 },
        { u'Š', 0x8A },
        { u'‹', 0x8B },
        { u'Œ', 0x8C },
        { u'‘', 0x91 },
        { u'’', 0x92 },
        { u'“', 0x93 },
        { u'”', 0x94 },
        { u'•', 0x95 },
        { u'–', 0x96 },
        { u'—', 0x97 },
        { u'˜', 0x98 },
        { u'™', 0x99 },
        { u'š', 0x9A },
        { u'›', 0x9B },
        { u'œ', 0x9C },
        { u'Ÿ', 0x9F },
    };
    QByteArray out;
    out.reserve(text.size());
    // Works per UTF-16 unit, so a character outside the Basic Multilingual Plane becomes two '?'
    // bytes.
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        // Any character the table and the Latin-1 ranges below do not cover becomes '?'.
        unsigned char b = '?';
        bool found = false;
        for (const auto& [c, code] : kSpecial)
            if (c == u) {
                b = code;
                found = true;
                break;
            }
        if (!found) {
            // Latin-1 positions that Windows-1254 gives to Turkish letters have no place here.
            const bool taken = u == 0xD0 || u == 0xF0 || u == 0xDD || u == 0xFD || u == 0xDE || u == 0xFE;
            // ASCII and the Latin-1 range from 0xA0 keep their own byte; the six taken codes would
            // read back as the table's letters, so they stay '?'.
            if (u < 0x80 || (u >= 0xA0 && u <= 0xFF && !taken))
                b = static_cast<unsigned char>(u);
        }
        out.append(char(b));
    }
    return out;
}

} // namespace report

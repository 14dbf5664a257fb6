/*
 * Reads and writes report templates as XML. toXml writes the page setup, then each band with its
 * objects in order. fromXml hands the bytes to Reader, which builds a ReportTemplate and throws
 * ReportError with the reader's line number on the first bad value. The two name tables give band
 * and object types their XML names, so the writer and the reader use the same spelling. Numbers
 * are written in their shortest exact form, and many attributes are written only when they differ
 * from the defaults the reader falls back to when they are absent.
 */
#include "report/report_template.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace report {

ReportError::ReportError(const QString& message)
    : AppError(message)
{
}

namespace {

// Gives each band type its XML name and the Turkish caption bandTypeCaption returns. The reader,
// the writer and bandTypeName all search this one table.
struct BandName {
    BandType type;
    const char* xml;
    const char* caption;
};

constexpr BandName kBandNames[] = {
    { BandType::PageHeader, "pageHeader", "Sayfa Başlığı" },
    { BandType::Header, "header", "Belge Başı" },
    { BandType::DetailHeader, "detailHeader", "Liste Başlığı" },
    { BandType::Detail, "detail", "Liste" },
    { BandType::Detail2, "detail2", "İkinci Liste" },
    { BandType::Detail3, "detail3", "Üçüncü Liste" },
    { BandType::Summary, "summary", "Toplamlar" },
    { BandType::PageFooter, "pageFooter", "Sayfa Altı" },
};

struct ObjectName {
    ObjectType type;
    const char* xml;
};

// Gives each object type its XML element name; when a band is read, an element whose name is not
// here is skipped.
constexpr ObjectName kObjectNames[] = {
    { ObjectType::Text, "text" },
    { ObjectType::Line, "line" },
    { ObjectType::Rect, "rect" },
    { ObjectType::Picture, "picture" },
};

QString mm(double value)
{
    // The shortest text that reads back as the same number, so save/load/save is stable.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Writes the horizontal word, then the vertical one. For example, AlignRight | AlignTop gives
// "right top". No horizontal flag gives "left" and no vertical flag gives "middle"; HCenter is
// tested first, so it wins over any other horizontal bit.
QString alignmentText(Qt::Alignment a)
{
    QString h = QStringLiteral("left");
    if (a & Qt::AlignHCenter)
        h = QStringLiteral("center");
    else if (a & Qt::AlignRight)
        h = QStringLiteral("right");
    else if (a & Qt::AlignJustify)
        h = QStringLiteral("justify");
    QString v = QStringLiteral("middle");
    if (a & Qt::AlignTop)
        v = QStringLiteral("top");
    else if (a & Qt::AlignBottom)
        v = QStringLiteral("bottom");
    return h + QLatin1Char(' ') + v;
}

// Reads alignmentText's words in any order and ignores unknown words. A later word of the same
// axis replaces an earlier one, so "right center" gives centred text, vertically in the middle.
Qt::Alignment alignmentFrom(const QString& text)
{
    Qt::Alignment h = Qt::AlignLeft;
    Qt::Alignment v = Qt::AlignVCenter;
    const auto parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& p : parts) {
        if (p == u"center")
            h = Qt::AlignHCenter;
        else if (p == u"right")
            h = Qt::AlignRight;
        else if (p == u"justify")
            h = Qt::AlignJustify;
        else if (p == u"top")
            v = Qt::AlignTop;
        else if (p == u"bottom")
            v = Qt::AlignBottom;
    }
    return h | v;
}

QString formatKindText(FormatKind k)
{
    switch (k) {
    case FormatKind::Number:
        return QStringLiteral("number");
    case FormatKind::Date:
        return QStringLiteral("date");
    case FormatKind::Time:
        return QStringLiteral("time");
    case FormatKind::None:
        break;
    }
    return QStringLiteral("none");
}

// Missing or unknown text reads as None.
FormatKind formatKindFrom(QStringView text)
{
    if (text == u"number")
        return FormatKind::Number;
    if (text == u"date")
        return FormatKind::Date;
    if (text == u"time")
        return FormatKind::Time;
    return FormatKind::None;
}

// A missing attribute reads as an empty view, which is why has() is checked wherever absence must
// differ from an empty value.
QStringView attr(const QXmlStreamAttributes& a, const char* name)
{
    return a.value(QLatin1String(name));
}

bool has(const QXmlStreamAttributes& a, const char* name)
{
    return a.hasAttribute(QLatin1String(name));
}

// Makes one pass of a QXmlStreamReader over the bytes. Each read* method starts at its element's
// start tag and consumes up to its end tag, so the caller's readNextStartElement loop goes on with
// the next sibling.
class Reader {
public:
    explicit Reader(const QByteArray& xml)
        : m_xml(xml)
    {
    }

    ReportTemplate read()
    {
        ReportTemplate t;
        // The root must be a report element with an integer version no higher than currentVersion;
        // lower versions are read by the same rules.
        if (!m_xml.readNextStartElement() || m_xml.name() != u"report")
            fail(QStringLiteral("Rapor dosyası değil (\"report\" kökü yok)."));
        const auto attrs = m_xml.attributes();
        bool ok = false;
        const int version = attr(attrs, "version").toInt(&ok);
        if (!ok)
            fail(QStringLiteral("Rapor dosyasının sürümü yok."));
        if (version > ReportTemplate::currentVersion)
            fail(QStringLiteral("Rapor dosyası bu programdan yeni bir sürümle yazılmış (sürüm %1).").arg(version));
        // Children other than page and band are skipped whole. A second page element overwrites
        // the values of the first.
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"page")
                readPage(t.page);
            else if (m_xml.name() == u"band")
                t.bands.append(readBand());
            else
                m_xml.skipCurrentElement();
        }
        // readNextStartElement also stops on malformed XML, so the reader's error is checked here;
        // otherwise a broken file would come back as a partial template.
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return t;
    }

private:
    // Every failure of the read comes through here and adds the reader's current line to the text.
    [[noreturn]] void fail(const QString& why)
    {
        throw ReportError(QStringLiteral("Rapor dosyası okunamadı (satır %1): %2").arg(m_xml.lineNumber()).arg(why));
    }

    // A missing attribute gives the fallback. A present one must parse as a finite double, so
    // "abc", "inf" and "nan" fail the read instead of becoming a number.
    double number(const QXmlStreamAttributes& a, const char* name, double fallback)
    {
        if (!has(a, name))
            return fallback;
        bool ok = false;
        const double v = attr(a, name).toDouble(&ok);
        if (!ok || !qIsFinite(v))
            fail(QStringLiteral("\"%1\" sayı değil: %2").arg(QLatin1String(name), attr(a, name).toString()));
        return v;
    }

    // Only "1" and "true" count as true. Any other present value, even "TRUE", is false, and only
    // a missing attribute gives the fallback.
    bool flag(const QXmlStreamAttributes& a, const char* name, bool fallback)
    {
        if (!has(a, name))
            return fallback;
        return attr(a, name) == u"1" || attr(a, name) == u"true";
    }

    // Each measure falls back to the value already in p, so a page element without attributes
    // keeps the defaults. Example: width 210 with left and right 10 leaves 190 printable, while
    // left 110 and right 100 leave 0 and fail.
    void readPage(PageSetup& p)
    {
        const auto a = m_xml.attributes();
        p.widthMm = number(a, "width", p.widthMm);
        p.heightMm = number(a, "height", p.heightMm);
        p.leftMm = number(a, "left", p.leftMm);
        p.topMm = number(a, "top", p.topMm);
        p.rightMm = number(a, "right", p.rightMm);
        p.bottomMm = number(a, "bottom", p.bottomMm);
        if (p.widthMm <= 0 || p.heightMm <= 0 || p.printableWidth() <= 0 || p.printableHeight() <= 0)
            fail(QStringLiteral("Sayfa ölçüleri geçersiz."));
        m_xml.skipCurrentElement();
    }

    // The type must match a table entry, or the read fails. Name and dataSet are empty when
    // absent. Height defaults to the Band default of 5 mm and may be 0 but not negative. The first
    // and last page flags default to true.
    Band readBand()
    {
        Band b;
        const auto a = m_xml.attributes();
        const QStringView type = attr(a, "type");
        bool known = false;
        for (const auto& n : kBandNames) {
            if (type == QLatin1String(n.xml)) {
                b.type = n.type;
                known = true;
            }
        }
        if (!known)
            fail(QStringLiteral("Bilinmeyen bant türü: %1").arg(type.toString()));
        b.name = attr(a, "name").toString();
        b.heightMm = number(a, "height", b.heightMm);
        if (b.heightMm < 0)
            fail(QStringLiteral("Bant yüksekliği eksi olamaz."));
        b.dataSet = attr(a, "dataSet").toString();
        b.onFirstPage = flag(a, "firstPage", true);
        b.onLastPage = flag(a, "lastPage", true);
        // Children with a known object name become objects in file order; anything else is
        // skipped.
        while (m_xml.readNextStartElement()) {
            bool isObject = false;
            for (const auto& n : kObjectNames) {
                if (m_xml.name() == QLatin1String(n.xml)) {
                    b.objects.append(readObject(n.type));
                    isObject = true;
                    break;
                }
            }
            if (!isObject)
                m_xml.skipCurrentElement();
        }
        return b;
    }

    ReportObject readObject(ObjectType type)
    {
        ReportObject o;
        o.type = type;
        const auto a = m_xml.attributes();
        o.name = attr(a, "name").toString();
        // Missing coordinates and sizes read as 0.
        o.geometry = QRectF(number(a, "x", 0), number(a, "y", 0), number(a, "w", 0), number(a, "h", 0));
        // Without align, the object keeps its default alignment of left, middle.
        if (has(a, "align"))
            o.alignment = alignmentFrom(attr(a, "align").toString());
        o.wordWrap = flag(a, "wrap", false);
        // A colour name that means nothing keeps the default (black text, no fill).
        if (has(a, "color")) {
            const QColor c(attr(a, "color").toString());
            if (c.isValid())
                o.color = c;
        }
        // Unlike color, a fill that is not a valid colour name stays invalid, which means no fill.
        if (has(a, "fill"))
            o.fill = QColor(attr(a, "fill").toString());
        o.lineWidthMm = number(a, "lineWidth", o.lineWidthMm);
        o.formatKind = formatKindFrom(attr(a, "formatKind"));
        o.format = attr(a, "format").toString();
        while (m_xml.readNextStartElement()) {
            const auto ea = m_xml.attributes();
            if (m_xml.name() == u"font") {
                // A font element without family leaves an empty family, not the FontSpec default.
                // Only the size falls back to the value already held.
                o.font.family = attr(ea, "family").toString();
                o.font.pointSize = number(ea, "size", o.font.pointSize);
                o.font.bold = flag(ea, "bold", false);
                o.font.italic = flag(ea, "italic", false);
                o.font.underline = flag(ea, "underline", false);
                m_xml.skipCurrentElement();
            } else if (m_xml.name() == u"frame") {
                // Sides are the letters l, t, r and b in any order; a missing sides attribute
                // turns all four off.
                const QString sides = attr(ea, "sides").toString();
                o.frame.left = sides.contains(QLatin1Char('l'));
                o.frame.top = sides.contains(QLatin1Char('t'));
                o.frame.right = sides.contains(QLatin1Char('r'));
                o.frame.bottom = sides.contains(QLatin1Char('b'));
                o.frame.widthMm = number(ea, "width", o.frame.widthMm);
                m_xml.skipCurrentElement();
            } else if (m_xml.name() == u"content") {
                // readElementText consumes the end tag itself, so no skipCurrentElement follows
                // here or for png.
                o.text = m_xml.readElementText();
            } else if (m_xml.name() == u"png") {
                o.picture = QByteArray::fromBase64(m_xml.readElementText().toLatin1());
            } else {
                m_xml.skipCurrentElement();
            }
        }
        return o;
    }

    QXmlStreamReader m_xml;
};

} // namespace

Band* ReportTemplate::band(BandType type)
{
    for (Band& b : bands)
        if (b.type == type)
            return &b;
    return nullptr;
}

const Band* ReportTemplate::band(BandType type) const
{
    for (const Band& b : bands)
        if (b.type == type)
            return &b;
    return nullptr;
}

// Collects each band's dataSet and, from every object's text, each identifier followed by a dot
// and a double quote; for example, [FIRMA."LOGO"] gives FIRMA. Names compare case-insensitively,
// so "Firma" after "FIRMA" is not added again, and the first spelling is kept.
QStringList ReportTemplate::dataSetNames() const
{
    static const QRegularExpression field(QStringLiteral(R"(([A-Za-z_][A-Za-z0-9_]*)\s*\.\s*")"));
    QStringList names;
    auto add = [&names](const QString& n) {
        if (!n.isEmpty() && !names.contains(n, Qt::CaseInsensitive))
            names.append(n);
    };
    // A band's own data set is added before the names found in its objects' texts.
    for (const Band& b : bands) {
        add(b.dataSet);
        for (const ReportObject& o : b.objects) {
            auto it = field.globalMatch(o.text);
            while (it.hasNext())
                add(it.next().captured(1));
        }
    }
    return names;
}

QByteArray ReportTemplate::toXml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    w.writeAttribute(QStringLiteral("version"), QString::number(currentVersion));
    w.writeAttribute(QStringLiteral("units"), QStringLiteral("mm"));

    // writeEmptyElement leaves the element open for attributes, so the writeAttribute calls that
    // follow belong to page; the next element written closes it.
    w.writeEmptyElement(QStringLiteral("page"));
    w.writeAttribute(QStringLiteral("width"), mm(page.widthMm));
    w.writeAttribute(QStringLiteral("height"), mm(page.heightMm));
    w.writeAttribute(QStringLiteral("left"), mm(page.leftMm));
    w.writeAttribute(QStringLiteral("top"), mm(page.topMm));
    w.writeAttribute(QStringLiteral("right"), mm(page.rightMm));
    w.writeAttribute(QStringLiteral("bottom"), mm(page.bottomMm));

    for (const Band& b : bands) {
        w.writeStartElement(QStringLiteral("band"));
        w.writeAttribute(QStringLiteral("type"), bandTypeName(b.type));
        // Name, dataSet and the page flags are written only when they differ from what the reader
        // assumes when they are absent.
        if (!b.name.isEmpty())
            w.writeAttribute(QStringLiteral("name"), b.name);
        w.writeAttribute(QStringLiteral("height"), mm(b.heightMm));
        if (!b.dataSet.isEmpty())
            w.writeAttribute(QStringLiteral("dataSet"), b.dataSet);
        if (!b.onFirstPage)
            w.writeAttribute(QStringLiteral("firstPage"), boolText(false));
        if (!b.onLastPage)
            w.writeAttribute(QStringLiteral("lastPage"), boolText(false));
        // The object's start element is named from kObjectNames and closed by the writeEndElement
        // at the end of this loop.
        for (const ReportObject& o : b.objects) {
            for (const auto& n : kObjectNames)
                if (n.type == o.type)
                    w.writeStartElement(QLatin1String(n.xml));
            if (!o.name.isEmpty())
                w.writeAttribute(QStringLiteral("name"), o.name);
            w.writeAttribute(QStringLiteral("x"), mm(o.geometry.x()));
            w.writeAttribute(QStringLiteral("y"), mm(o.geometry.y()));
            w.writeAttribute(QStringLiteral("w"), mm(o.geometry.width()));
            w.writeAttribute(QStringLiteral("h"), mm(o.geometry.height()));
            // Alignment, wrap and format are written only for text objects, and formatKind and
            // format only when a kind is set.
            if (o.type == ObjectType::Text) {
                w.writeAttribute(QStringLiteral("align"), alignmentText(o.alignment));
                if (o.wordWrap)
                    w.writeAttribute(QStringLiteral("wrap"), boolText(true));
                if (o.formatKind != FormatKind::None) {
                    w.writeAttribute(QStringLiteral("formatKind"), formatKindText(o.formatKind));
                    w.writeAttribute(QStringLiteral("format"), o.format);
                }
            }
            // Black is the reader's default and is left out. Other colours and a valid fill are
            // written with their alpha, as #AARRGGBB.
            if (o.color != QColor(Qt::black))
                w.writeAttribute(QStringLiteral("color"), o.color.name(QColor::HexArgb));
            if (o.fill.isValid())
                w.writeAttribute(QStringLiteral("fill"), o.fill.name(QColor::HexArgb));
            // The line width is kept only for lines and rectangles; other objects read back the
            // 0.2 mm default.
            if (o.type == ObjectType::Line || o.type == ObjectType::Rect)
                w.writeAttribute(QStringLiteral("lineWidth"), mm(o.lineWidthMm));
            // Text objects always get a font element and a content element, even when the text is
            // empty. The font attributes go onto the empty font element, which the next element
            // closes.
            if (o.type == ObjectType::Text) {
                w.writeEmptyElement(QStringLiteral("font"));
                w.writeAttribute(QStringLiteral("family"), o.font.family);
                w.writeAttribute(QStringLiteral("size"), mm(o.font.pointSize));
                if (o.font.bold)
                    w.writeAttribute(QStringLiteral("bold"), boolText(true));
                if (o.font.italic)
                    w.writeAttribute(QStringLiteral("italic"), boolText(true));
                if (o.font.underline)
                    w.writeAttribute(QStringLiteral("underline"), boolText(true));
                // A frame element is written only when a side is on or the width differs from
                // FrameSpec's default. An unframed object with the default width therefore writes
                // none and reads back the defaults.
                if (o.frame.any() || o.frame.widthMm != FrameSpec().widthMm) {
                    w.writeEmptyElement(QStringLiteral("frame"));
                    QString sides;
                    if (o.frame.left)
                        sides += QLatin1Char('l');
                    if (o.frame.top)
                        sides += QLatin1Char('t');
                    if (o.frame.right)
                        sides += QLatin1Char('r');
                    if (o.frame.bottom)
                        sides += QLatin1Char('b');
                    w.writeAttribute(QStringLiteral("sides"), sides);
                    w.writeAttribute(QStringLiteral("width"), mm(o.frame.widthMm));
                }
                w.writeTextElement(QStringLiteral("content"), o.text);
            }
            // A picture's text, which may name a column, and its PNG bytes as base64 are each
            // written only when not empty.
            if (o.type == ObjectType::Picture && !o.text.isEmpty())
                w.writeTextElement(QStringLiteral("content"), o.text);
            if (o.type == ObjectType::Picture && !o.picture.isEmpty())
                w.writeTextElement(QStringLiteral("png"), QString::fromLatin1(o.picture.toBase64()));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

ReportTemplate ReportTemplate::fromXml(const QByteArray& xml)
{
    return Reader(xml).read();
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed save
// leaves any existing template in place. A failure to open or to commit throws with the path and
// the file error.
void ReportTemplate::save(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("Rapor dosyası yazılamadı: %1\n%2").arg(path, file.errorString()));
    file.write(toXml());
    if (!file.commit())
        throw ReportError(QStringLiteral("Rapor dosyası yazılamadı: %1\n%2").arg(path, file.errorString()));
}

// A file that cannot be opened throws before any parsing; otherwise the whole content goes to
// fromXml.
ReportTemplate ReportTemplate::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Rapor dosyası açılamadı: %1\n%2").arg(path, file.errorString()));
    return fromXml(file.readAll());
}

// Returns the XML name of a band type; a value not in kBandNames gives an empty string.
QString bandTypeName(BandType type)
{
    for (const auto& n : kBandNames)
        if (n.type == type)
            return QLatin1String(n.xml);
    return {};
}

QString bandTypeCaption(BandType type)
{
    for (const auto& n : kBandNames)
        if (n.type == type)
            return QString::fromUtf8(n.caption);
    return {};
}

} // namespace report

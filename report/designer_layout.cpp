/*
 * Computes where the designer draws a template, in scene millimetres, and holds the small helpers
 * for decimal text, micrometre rounding, field expressions, moving objects and default object
 * sizes. The constructor walks the bands once, stacking each caption strip and band body down from
 * the top margin. bandAt, captionAt and objectRect only read the rectangles it stored, so a layout
 * reflects the document as it was when built and has to be rebuilt after bands or heights change.
 */
#include "report/designer_layout.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace report {

DesignerLayout::DesignerLayout(const ReportTemplate& doc)
{
    const PageSetup& p = doc.page;
    // y runs down the page. With a 10 mm top margin and bands of 20 and 30 mm: caption 10–15, band
    // 15–35, caption 35–40, band 40–70.
    double y = p.topMm;
    for (const Band& b : doc.bands) {
        m_captions.append(QRectF(p.leftMm, y, p.printableWidth(), captionMm));
        y += captionMm;
        // A negative height is drawn as zero, so no rectangle is inverted and y never moves back
        // up.
        const double h = std::max(0.0, b.heightMm);
        m_bands.append(QRectF(p.leftMm, y, p.printableWidth(), h));
        y += h;
    }
    // The drawn page is the larger of the paper height and the stacked bands plus the bottom
    // margin. For example, A4 (297) with a 10 mm bottom margin and bands ending at y = 320 gives
    // 330.
    const double height = std::max(p.heightMm, y + p.bottomMm);
    m_page = QRectF(0, 0, p.widthMm, height);
    m_printable = QRectF(p.leftMm, p.topMm, p.printableWidth(), height - p.topMm - p.bottomMm);
}

int DesignerLayout::bandAt(QPointF sceneMm) const
{
    // Only the page's own left and right edges are tested, so both side margins count as part of
    // the band.
    if (sceneMm.x() < m_page.left() || sceneMm.x() > m_page.right())
        return -1;
    for (int i = 0; i < m_bands.size(); ++i) {
        const QRectF& r = m_bands[i];
        // The test is half-open, so a point exactly on a band's bottom edge belongs below it. A
        // point inside a caption strip matches no band and gives -1.
        if (sceneMm.y() >= r.top() && sceneMm.y() < r.bottom())
            return i;
    }
    return -1;
}

int DesignerLayout::captionAt(QPointF sceneMm) const
{
    for (int i = 0; i < m_captions.size(); ++i)
        if (m_captions[i].contains(sceneMm))
            return i;
    return -1;
}

QRectF DesignerLayout::objectRect(const ReportTemplate& doc, int band, int object) const
{
    // An out-of-range band or object gives a null rectangle.
    if (band < 0 || band >= doc.bands.size() || object < 0 || object >= doc.bands[band].objects.size())
        return {};
    return doc.bands[band].objects[object].geometry.translated(bandOrigin(band)).normalized();
}

QString decimalText(double value, int decimals)
{
    // For example, 12.5 at 3 decimals goes "12.500" → "12.5" → "12,5", and -0.0001 goes "-0.000" →
    // "-0" → "0". Zeros are trimmed only after a point, so "120" at 0 decimals keeps its zero.
    QString s = QString::number(value, 'f', decimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == u"-0")
        s = QStringLiteral("0");
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

std::optional<double> parseDecimalText(const QString& text)
{
    QString s = text.trimmed();
    // A comma and a point are both taken as the decimal separator. More than one separator is
    // rejected.
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    if (s.isEmpty() || s.count(QLatin1Char('.')) > 1)
        return std::nullopt;
    // Only digits, the separator and minus are allowed, so spaces, exponents and thousands
    // separators fail. Parsing with the C locale makes the result independent of the system
    // locale.
    for (const QChar c : s)
        if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char('-'))
            return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(s, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

double roundMm(double value)
{
    // For example, 0.1 + 0.2 gives 0.3 exactly at three decimals. A value like -0.0004 rounds to
    // -0, which compares equal to 0.0 and is returned as +0.
    const double r = std::round(value * 1000.0) / 1000.0;
    return r == 0.0 ? 0.0 : r; // no negative zero in the saved file
}

QString fieldExpression(const QString& dataSet, const QString& field)
{
    // For example, data set FRU and field UNVANI give [FRU."UNVANI"].
    return QStringLiteral("[%1.\"%2\"]").arg(dataSet, field);
}

void moveObjects(ReportTemplate& doc, const QList<ObjectRef>& objects, QPointF deltaMm)
{
    for (const ObjectRef& r : objects) {
        // Refs outside the document are skipped silently. Only the position moves and is rounded;
        // width and height are kept as they are.
        if (r.band < 0 || r.band >= doc.bands.size() || r.object < 0 || r.object >= doc.bands[r.band].objects.size())
            continue;
        QRectF& g = doc.bands[r.band].objects[r.object].geometry;
        g = QRectF(roundMm(g.x() + deltaMm.x()), roundMm(g.y() + deltaMm.y()), g.width(), g.height());
    }
}

ReportObject defaultObject(ObjectType type)
{
    ReportObject o;
    o.type = type;
    // Every field other than type and geometry keeps ReportObject's defaults. A line gets zero
    // height, so it starts as a 40 mm horizontal stroke.
    switch (type) {
    case ObjectType::Text:
        o.geometry = QRectF(0, 0, 30, 5);
        break;
    case ObjectType::Line:
        o.geometry = QRectF(0, 0, 40, 0);
        break;
    case ObjectType::Rect:
        o.geometry = QRectF(0, 0, 30, 10);
        break;
    case ObjectType::Picture:
        o.geometry = QRectF(0, 0, 30, 15);
        break;
    }
    return o;
}

} // namespace report

#include "report/report_engine.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

namespace report {

QFont deviceFont(const FontSpec& font, double pixelsPerMm, const QPaintDevice* device)
{
    QFont f(font.family);
    // Points are 1/72 inch; the device turns point sizes into pixels with its own DPI, so the
    // size is scaled to land on pixelsPerMm whatever the device says.
    const double dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96.0;
    f.setPointSizeF(qMax(0.1, font.pointSize * pixelsPerMm * 25.4 / dpi));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    // Unhinted outlines measure the same on screen, paper and PDF.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

QImage decodePicture(const QByteArray& png)
{
    QImage image;
    if (!png.isEmpty())
        image.loadFromData(png, "PNG");
    return image;
}

QImage pictureFromValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QImage)
        return value.value<QImage>();
    if (value.typeId() != QMetaType::QByteArray)
        return {};
    QImage image;
    const QByteArray bytes = value.toByteArray();
    if (!bytes.isEmpty() && !image.loadFromData(bytes, "PNG"))
        image.loadFromData(bytes, "JPEG");
    return image;
}

PreparedItem itemFromObject(const ReportObject& object, QPointF bandOriginMm, bool withPicture)
{
    PreparedItem item;
    item.type = object.type;
    item.rectMm = object.geometry.translated(bandOriginMm);
    item.text = object.text;
    item.font = object.font;
    item.alignment = object.alignment;
    item.wordWrap = object.wordWrap;
    item.frame = object.frame;
    item.color = object.color;
    item.fill = object.fill;
    item.lineWidthMm = object.lineWidthMm;
    if (withPicture && object.type == ObjectType::Picture)
        item.picture = decodePicture(object.picture);
    return item;
}

namespace {

// The height of text laid out in lines of the given width.
double wrappedHeight(
    const QString& text, const QFont& font, const QTextOption& option, double width, QPaintDevice* device)
{
    QString laidOut = text;
    laidOut.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laidOut, font, device);
    layout.setTextOption(option);
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return height;
}

// A box that wraps keeps its size: text needing more lines than the box holds is written
// smaller until it fits (down to a third of its size), never cut off at the box's edge.
QFont fittingFont(QFont font, const QString& text, const QTextOption& option, const QRectF& box, QPaintDevice* device)
{
    const double designed = font.pointSizeF();
    for (double size = designed; size > designed / 3; size *= 0.93) {
        font.setPointSizeF(size);
        if (wrappedHeight(text, font, option, box.width(), device) <= box.height() + 0.5)
            break;
    }
    return font;
}

QPen penFor(const QColor& color, double widthMm, double pixelsPerMm)
{
    QPen pen(color);
    pen.setWidthF(qMax(0.0, widthMm) * pixelsPerMm);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

} // namespace

void paintItem(QPainter& painter, const PreparedItem& item, double px, QPointF originMm)
{
    const QRectF mmRect = item.rectMm.translated(originMm);
    const QRectF r(mmRect.x() * px, mmRect.y() * px, mmRect.width() * px, mmRect.height() * px);
    switch (item.type) {
    case ObjectType::Text: {
        if (item.fill.isValid())
            painter.fillRect(r, item.fill);
        if (!item.text.isEmpty()) {
            const QFont font = deviceFont(item.font, px, painter.device());
            painter.setPen(item.color);
            const QRectF inner = r.adjusted(kTextPaddingMm * px, 0, -kTextPaddingMm * px, 0);
            if (item.wordWrap) {
                // Words stay whole where they can; a word longer than the line (an IBAN
                // without spaces, a web address) is broken where the line ends.
                QTextOption option(item.alignment);
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                painter.setFont(fittingFont(font, item.text, option, inner, painter.device()));
                painter.drawText(inner, item.text, option);
            } else {
                painter.setFont(font);
                painter.drawText(inner, int(item.alignment), item.text);
            }
        }
        if (item.frame.any() && item.frame.widthMm > 0) {
            painter.setPen(penFor(item.color, item.frame.widthMm, px));
            if (item.frame.top)
                painter.drawLine(r.topLeft(), r.topRight());
            if (item.frame.bottom)
                painter.drawLine(r.bottomLeft(), r.bottomRight());
            if (item.frame.left)
                painter.drawLine(r.topLeft(), r.bottomLeft());
            if (item.frame.right)
                painter.drawLine(r.topRight(), r.bottomRight());
        }
        break;
    }
    case ObjectType::Line:
        painter.setPen(penFor(item.color, item.lineWidthMm, px));
        painter.drawLine(r.topLeft(), r.bottomRight());
        break;
    case ObjectType::Rect:
        painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
        if (item.lineWidthMm > 0)
            painter.setPen(penFor(item.color, item.lineWidthMm, px));
        else
            painter.setPen(Qt::NoPen);
        painter.drawRect(r);
        painter.setBrush(Qt::NoBrush);
        break;
    case ObjectType::Picture:
        if (!item.picture.isNull()) {
            // Kept in proportion and centred in its box.
            QSizeF s = item.picture.size();
            s.scale(r.size(), Qt::KeepAspectRatio);
            const QRectF target(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(), s.height());
            painter.drawImage(target, item.picture);
        }
        break;
    }
}

void paintPage(QPainter& painter, const PreparedPage& page, double pixelsPerMm, QPointF offsetMm)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const PreparedItem& item : page.items)
        paintItem(painter, item, pixelsPerMm, offsetMm);
    painter.restore();
}

} // namespace report

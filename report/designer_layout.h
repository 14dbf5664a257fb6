#pragma once

#include "report/report_template.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

namespace report {

struct ObjectRef {
    int band = -1;
    int object = -1;

    bool operator==(const ObjectRef&) const = default;
};

// Where the designer draws a template, in scene millimetres with the paper's top-left corner at
// (0, 0). The bands are stacked from the top margin, each under a caption strip of its own, so
// the drawn page grows when the bands need more room than the paper has.
class DesignerLayout {
public:
    static constexpr double captionMm = 5.0;

    explicit DesignerLayout(const ReportTemplate& doc);

    QRectF pageRect() const { return m_page; }
    QRectF printableRect() const { return m_printable; }
    int bandCount() const { return int(m_bands.size()); }
    QRectF bandRect(int band) const { return m_bands.value(band); }
    QRectF captionRect(int band) const { return m_captions.value(band); }
    QPointF bandOrigin(int band) const { return m_bands.value(band).topLeft(); }

    // The band whose area (caption strip excluded) holds a scene point; the page's side margins
    // count as the band's, so a drop just left of the printable area still lands in it.
    int bandAt(QPointF sceneMm) const;
    int captionAt(QPointF sceneMm) const;

    // An object's drawn rectangle in scene millimetres, normalised (a line may run upwards).
    QRectF objectRect(const ReportTemplate& doc, int band, int object) const;

private:
    QRectF m_page;
    QRectF m_printable;
    QList<QRectF> m_bands;
    QList<QRectF> m_captions;
};

// Decimal millimetres as the designer shows and reads them: a Turkish comma or a point.
QString decimalText(double value, int decimals = 3);
std::optional<double> parseDecimalText(const QString& text);
// Positions are kept to the micrometre so repeated 0.1 mm steps do not pile up binary noise.
double roundMm(double value);

// The text of a field expression as the engine reads it.
QString fieldExpression(const QString& dataSet, const QString& field);

// Moves objects by the same distance, each kept in its own band.
void moveObjects(ReportTemplate& doc, const QList<ObjectRef>& objects, QPointF deltaMm);

// A placed object of a type with the designer's defaults for it.
ReportObject defaultObject(ObjectType type);

} // namespace report

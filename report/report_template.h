#pragma once

#include "platform/app_error.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <Qt>

namespace report {

// The report engine's kind of the program's error: every failure of the engine (a file that
// cannot be read, an unknown name in an expression) carries one readable text.
class ReportError : public AppError {
public:
    explicit ReportError(const QString& message);
};

enum class BandType {
    PageHeader, // top of every page
    Header, // once, the header data set's current row (the document's head)
    DetailHeader, // column titles: before the first row of the first detail band, again on each new page
    Detail, // once for every row of its data set
    Detail2, // a second list after the first one
    Detail3, // a third list after the second one
    Summary, // once, after the lists
    PageFooter, // bottom of every page, never overlapped
};

enum class ObjectType { Text, Line, Rect, Picture };

struct FontSpec {
    QString family = QStringLiteral("DejaVu Sans");
    double pointSize = 9.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const FontSpec&) const = default;
};

struct FrameSpec {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    double widthMm = 0.2;

    bool any() const { return left || top || right || bottom; }
    bool operator==(const FrameSpec&) const = default;
};

enum class FormatKind { None, Number, Date, Time };

// One object of a band. The geometry is in millimetres from the band's top-left corner (which
// itself starts at the page's left margin). A line runs from the geometry's top-left to its
// bottom-right corner, so a horizontal line has no height.
struct ReportObject {
    ObjectType type = ObjectType::Text;
    QString name;
    QRectF geometry;
    QString text; // literal text with [expressions]
    FontSpec font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Lines broken at words (a word longer than the box anywhere); text that needs more lines
    // than the box holds is written smaller until it fits, the box keeping its size.
    bool wordWrap = false;
    FrameSpec frame;
    FormatKind formatKind = FormatKind::None;
    QString format; // "#,##0.00" for numbers, "dd.MM.yyyy" for dates
    QColor color = Qt::black;
    QColor fill; // invalid = no fill
    double lineWidthMm = 0.2; // lines and rectangle borders
    QByteArray picture; // PNG bytes of a picture
    // A picture's text may name a data set's column instead ([FIRMA."LOGO"]): the picture is
    // then that column's image (PNG or JPEG bytes, or an image) of the row printed.

    bool operator==(const ReportObject&) const = default;
};

struct Band {
    BandType type = BandType::Detail;
    QString name;
    double heightMm = 5.0;
    QString dataSet; // the data set a Header reads or a Detail band walks
    bool onFirstPage = true; // page header and footer only
    bool onLastPage = true; // page header and footer only
    QList<ReportObject> objects;

    bool operator==(const Band&) const = default;
};

struct PageSetup {
    double widthMm = 210.0;
    double heightMm = 297.0;
    double leftMm = 10.0;
    double topMm = 10.0;
    double rightMm = 10.0;
    double bottomMm = 10.0;

    double printableWidth() const { return widthMm - leftMm - rightMm; }
    double printableHeight() const { return heightMm - topMm - bottomMm; }
    bool operator==(const PageSetup&) const = default;
};

// A report definition, kept as UTF-8 XML with positions in decimal millimetres.
class ReportTemplate {
public:
    static constexpr int currentVersion = 1;

    PageSetup page;
    QList<Band> bands;

    bool isEmpty() const { return bands.isEmpty(); }
    void clear() { *this = ReportTemplate(); }

    Band* band(BandType type);
    const Band* band(BandType type) const;

    // The data sets the expressions of the template name, in first-use order.
    QStringList dataSetNames() const;

    QByteArray toXml() const;
    static ReportTemplate fromXml(const QByteArray& xml); // throws ReportError

    void save(const QString& path) const; // throws ReportError
    static ReportTemplate load(const QString& path); // throws ReportError

    bool operator==(const ReportTemplate&) const = default;
};

QString bandTypeName(BandType type);
QString bandTypeCaption(BandType type); // Turkish, for the designer

} // namespace report

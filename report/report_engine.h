#pragma once

#include "report/report_template.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QVariant>

#include <functional>

class QPainter;
class QPaintDevice;

namespace report {

class DataSource;

// One thing to draw on a prepared page; the rectangle is in millimetres from the page's
// top-left corner (margins included), the text final.
struct PreparedItem {
    ObjectType type = ObjectType::Text;
    QRectF rectMm;
    QString text;
    FontSpec font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false;
    FrameSpec frame;
    QColor color = Qt::black;
    QColor fill;
    double lineWidthMm = 0.2;
    QImage picture;
};

struct PreparedPage {
    QSizeF sizeMm;
    QList<PreparedItem> items;
};

struct PreparedReport {
    PageSetup page;
    QList<PreparedPage> pages;

    bool isEmpty() const { return pages.isEmpty(); }
};

// Asked for a variable the engine does not know itself; a handler that leaves the value
// invalid means the name is unknown.
using VariableHandler = std::function<void(const QString& name, QVariant& value)>;

// A variable the handler answers, as the designer offers it: its name and what it prints.
struct VariableInfo {
    QString name;
    QString caption;
};

// A report: a template, the named data sets it reads and the handler of its variables.
//
// Expressions in a text object are written in square brackets:
//   [FRU."UNVANI"]        a column of the data set's row (the walked row inside its own detail
//                         band, otherwise the data set's current row)
//   [SUM(FRA."TUTAR")]    the sum of a column over the rows printed so far (the running total
//                         in a page footer, the carried total in the next page header, the
//                         whole total in the summary)
//   [COUNT(FRA)]          the rows printed so far, counted the same way
//   [PAGE], [PAGES]       this page's number and the number of pages
//   [DATE], [TIME]        when the report was prepared
//   [Fatura_Yazi]         any other name is asked from the variable handler
// A picture object whose text is one column, [FIRMA."LOGO"], shows that column's image.
// An unknown data set, column or variable stops the preparation with a ReportError naming it.
class Report {
public:
    Report() = default;

    void bindDataSet(const QString& name, DataSource* source); // nullptr removes the binding
    DataSource* dataSet(const QString& name) const; // case-insensitive
    QStringList dataSetNames() const;

    void setVariableHandler(VariableHandler handler) { m_variables = std::move(handler); }
    // The variables the handler answers, listed in the designer; a report that names none
    // offers [Fatura_Yazi], the one every document report has.
    void setVariableList(QList<VariableInfo> variables) { m_variableList = std::move(variables); }
    const QList<VariableInfo>& variableList() const { return m_variableList; }

    // Loading first empties the report. A missing file leaves it empty and returns false
    // without an error; a file that cannot be read throws.
    bool loadFromFile(const QString& path);
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& path) { m_fileName = path; }

    ReportTemplate& definition() { return m_template; }
    const ReportTemplate& definition() const { return m_template; }
    void setDefinition(const ReportTemplate& t) { m_template = t; }

    PreparedReport prepare() const; // throws ReportError

private:
    ReportTemplate m_template;
    QString m_fileName;
    QList<QPair<QString, DataSource*>> m_sources;
    VariableHandler m_variables;
    QList<VariableInfo> m_variableList;
};

// The value of an expression written as text: numbers and dates through the program's format
// settings (Turkish separators unless changed), with the object's format when it has one.
QString formatValue(const QVariant& value, FormatKind kind, const QString& format);

// Text keeps this much room from the left and right edges of its object (inside a frame).
inline constexpr double kTextPaddingMm = 0.5;

// The one painting routine for the preview, the printer, PDF and images. pixelsPerMm is the
// scale of the painter's coordinates; offsetMm moves everything (a printer's fitting offset).
void paintPage(QPainter& painter, const PreparedPage& page, double pixelsPerMm, QPointF offsetMm = {});
void paintItem(QPainter& painter, const PreparedItem& item, double pixelsPerMm, QPointF originMm = {});
// A font whose size on the painter's device matches the given scale.
QFont deviceFont(const FontSpec& font, double pixelsPerMm, const QPaintDevice* device);

// A template object as it is drawn before any data is known (the designer shows its text raw);
// withPicture false leaves a picture's image to the caller.
PreparedItem itemFromObject(const ReportObject& object, QPointF bandOriginMm, bool withPicture = true);
// A picture object's PNG bytes as an image (a null image for bytes that are not a PNG).
QImage decodePicture(const QByteArray& png);
// A column's value as an image: an image itself, or PNG or JPEG bytes; a null image otherwise.
QImage pictureFromValue(const QVariant& value);

} // namespace report

#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include <memory>

class Decimal;

// Writes a list into an Excel 97-2003 workbook (.xls: BIFF8 records in a compound file).
//
// Rows and columns count from 0. Cells may be written in any order; a cell written twice keeps
// the last value. A sheet holds at most 65,536 rows: a longer list goes on in further sheets
// ("Sayfa2", "Sayfa3", ... or "<name> (2)", ...), each starting with the rows given to
// setRepeatedRows() (the caption row), so every sheet can be read on its own. More than 256
// columns cannot be written: save() then fails.
//
// Cell styles are small integer handles (the workbook's XF indices) made by style() and its
// shorthands; they stay valid for the writer's life.
class XlsWriter {
public:
    static constexpr int MaxSheetRows = 65536;
    static constexpr int MaxSheets = 1000; // a list needing more cannot be saved
    static constexpr int MaxColumns = 256;
    static constexpr int MaxTextLength = 32767; // longer text is cut
    static constexpr int DefaultStyle = 15; // "General", regular font

    XlsWriter();
    ~XlsWriter();
    XlsWriter(const XlsWriter&) = delete;
    XlsWriter& operator=(const XlsWriter&) = delete;

    // Name of the first sheet; "Sayfa1" unless set. Characters a sheet name cannot hold
    // ([]:*?/\) become '_', and it is cut to 31 characters.
    void setSheetName(const QString& name);
    // The name the sheet with the given index (0 = first) gets.
    QString sheetName(int index) const;
    // The first count rows are repeated at the top of every further sheet.
    void setRepeatedRows(int count);
    // Width of a column in characters of the default font.
    void setColumnWidth(int column, double characters);

    // A style with an Excel number format ("" = General) and optionally a bold font.
    int style(const QString& numberFormat, bool bold = false);
    int headerStyle(); // bold, General
    int numberStyle(int decimals); // "#,##0", "#,##0.00", "#,##0.000", ...
    int dateStyle(); // "dd.mm.yyyy"
    int dateTimeStyle(); // "dd.mm.yyyy hh:mm:ss"
    int timeStyle(); // "hh:mm:ss"

    // Empty text leaves a blank cell.
    void writeString(int row, int column, const QString& text, int style = DefaultStyle);
    void writeHeader(int row, int column, const QString& text);
    void writeNumber(int row, int column, double value, int style = DefaultStyle);
    // The exact decimal becomes the nearest double; shown with the given count of decimals
    // (-1: the value's own scale). The value itself is not rounded to that count.
    void writeDecimal(int row, int column, const Decimal& value, int decimals = -1);
    // Dates and times become serial numbers (days since 30.12.1899) with a date format.
    // A date before 01.03.1900 has no serial number Excel shows right: it is written as text.
    void writeDate(int row, int column, QDate date);
    void writeDateTime(int row, int column, const QDateTime& dateTime);
    void writeTime(int row, int column, QTime time);
    void writeBlank(int row, int column, int style = DefaultStyle);
    // Picks the call above by the value's type (text, numbers, Decimal, dates, times);
    // a null value writes nothing.
    void writeValue(int row, int column, const QVariant& value);

    // One past the highest row written, counted over the whole list.
    int rowCount() const;
    int sheetCount() const;

    // The Workbook stream that save() puts into the file.
    QByteArray workbookStream();

    // Writes the file through a temporary file in the same folder that replaces path only when
    // complete; an existing file is replaced. On failure *error gets a Turkish message and
    // nothing is left under path.
    bool save(const QString& path, QString* error = nullptr);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

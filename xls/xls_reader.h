#pragma once

#include <QString>
#include <QVariant>

// Reads the cells of an Excel 97-2003 workbook (.xls) through FreeXL. One sheet is the
// current one at a time; rows and columns count from 0.
class XlsReader {
public:
    struct Cell {
        enum Type { Empty, Integer, Double, Text, Date, DateTime, Time };
        Type type = Empty;
        // Integer: qint64; Double: double; Text: QString; Date: QDate; DateTime: QDateTime;
        // Time: QTime; Empty: an invalid QVariant.
        QVariant value;
    };

    XlsReader() = default;
    ~XlsReader();
    XlsReader(const XlsReader&) = delete;
    XlsReader& operator=(const XlsReader&) = delete;

    // FreeXL can crash or never return on some damaged files. With a checker set, a file is
    // first read whole by that program in a process of its own, within the time limit; only a
    // file it read without trouble is opened here. An empty program turns the check off.
    static void setChecker(const QString& program, const QStringList& arguments, int timeoutMs = 10000);

    // Opens the workbook and makes its first sheet the current one. A file FreeXL does not take
    // gives "Bu dosya bir Excel çalışma kitabı değil: <file>".
    bool open(const QString& path, QString* error = nullptr);
    void close();
    bool isOpen() const { return m_handle != nullptr; }

    int sheetCount() const;
    QString sheetName(int index) const;
    bool selectSheet(int index);
    int currentSheet() const { return m_sheet; }

    // Size of the current sheet: one past the last row and column that hold cells.
    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }

    // An empty cell for a position outside the sheet.
    Cell cell(int row, int column) const;

private:
    const void* m_handle = nullptr;
    int m_sheet = -1;
    int m_rows = 0;
    int m_columns = 0;
};

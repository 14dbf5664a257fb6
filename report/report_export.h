#pragma once

#include "report/report_engine.h"

#include <QStringList>

#include <optional>

namespace report {

enum class ExportFormat { Pdf, Png, Jpeg, Bmp, Tiff, Html, Csv, Text, Xls };

struct ExportFilter {
    ExportFormat format;
    QString caption; // Turkish, for the preview's menu
    QString extension; // without the dot
};

const QList<ExportFilter>& exportFilters();
std::optional<ExportFormat> formatForFile(const QString& path); // by the file's extension

// Writes the prepared pages to a file, replacing one that exists. Images get one file per page:
// the first page keeps the name, later pages are named "<name>_<n>.<ext>". Returns the files
// written; throws ReportError when a file cannot be written.
QStringList exportReport(const PreparedReport& report, ExportFormat format, const QString& path);

// Text in the Turkish Windows code page, as the CSV export writes it.
QByteArray toWindows1254(const QString& text);

} // namespace report

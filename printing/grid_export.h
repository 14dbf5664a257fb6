#pragma once

#include <QString>

#include <functional>

class DataGrid;
class QWidget;

// Saving a list as the user sees it into an Excel 97-2003 workbook: the visible columns in
// their order under their captions, the rows after the filter row in their order, numbers and
// dates as typed values (they sum and sort in a spreadsheet), text as text. A grouped list is
// written with every group open, each group's row before its records.
namespace GridExport {

// The chosen name with its extension replaced by ".xls", whatever was typed.
QString xlsFileName(const QString& chosen);

// Called every so many rows with the rows written and the total; false stops the writing
// (nothing is left under the name then).
using Progress = std::function<bool(int done, int total)>;

// Writes the workbook; on failure *error says why and no file (or the file that was there
// before) is left under the name.
bool write(const DataGrid& grid, const QString& path, QString* error = nullptr, const Progress& progress = {});

// "Excel'e Aktar": asks the file name, writes the list; a long list shows its progress; a
// failure goes to the program's error display; a grouped list is left with every group open.
// Returns the file written, empty when nothing was.
QString exportToWorkbook(DataGrid* grid, QWidget* parent);

} // namespace GridExport

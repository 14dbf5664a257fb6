/*
 * Saves a DataGrid, as it is shown, to an .xls workbook through XlsWriter. xlsFileName fixes the
 * extension of the name the user picked. write walks the grid's view rows in order: row 0 holds
 * the column captions, and each later line holds a group row or a record. exportToWorkbook asks
 * for the file name, shows a cancelable progress dialog for long lists, sends any failure to
 * ErrorDisplay and, on success, opens every group in the grid.
 */
#include "printing/grid_export.h"

#include "platform/decimal.h"
#include "ui/data_grid.h"
#include "ui/error_display.h"
#include "ui/message_service.h"
#include "xls/xls_writer.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>

namespace GridExport {

namespace {

constexpr int kProgressStep = 1000;
constexpr int kRowsShowingProgress = 5000;

} // namespace

// Drops the text after the last dot and appends ".xls". "C:/out/list.csv" gives "C:/out/list.xls",
// "a.b.c" keeps "a.b", and a bare "report" gives "report.xls". QFileInfo reports "." as the path
// of a bare name, so the directory is put back only when the user actually typed "./".
QString xlsFileName(const QString& chosen)
{
    const QFileInfo fi(chosen);
    const QString suffix = fi.suffix();
    const QString name = fi.fileName();
    const QString base = suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1);
    const QString dir = fi.path();
    const QString file = base + QStringLiteral(".xls");
    return dir == u"." && !chosen.startsWith(QLatin1String("./")) ? file : dir + QLatin1Char('/') + file;
}

bool write(const DataGrid& grid, const QString& path, QString* error, const Progress& progress)
{
    XlsWriter xls;
    xls.setRepeatedRows(1);
    const QList<int> columns = grid.visibleColumnsInOrder();
    for (int c = 0; c < columns.size(); ++c) {
        xls.writeHeader(0, c, grid.columnCaption(columns[c]));
        const int width = grid.column(columns[c]).width;
        // The grid width is divided by 7 and kept between 4 and 80, so 140 gives 20. A column
        // whose width is zero or unset gets 12.
        xls.setColumnWidth(c, width > 0 ? qBound(4.0, width / 7.0, 80.0) : 12.0);
    }
    QList<int> decimals;
    for (int column : columns)
        decimals << grid.columnDecimals(column);

    // Grouped, every group is written open: its row (the text the grid shows, bold, in the
    // first column) and then all of its records.
    const int groupStyle = xls.style(QString(), true);
    const int rows = grid.rowCount();
    const int viewRows = grid.viewRowCount();
    int done = 0;
    // "line" starts at 1 because row 0 holds the captions. It advances for group rows as well, so
    // the sheet keeps the view's row order.
    for (int shown = 0, line = 1; shown < viewRows; ++shown, ++line) {
        const int r = grid.recordOfViewRow(shown);
        // A negative record index marks a group row. Its text goes in the first column only, and
        // is skipped when no column is visible.
        if (r < 0) {
            if (!columns.isEmpty())
                xls.writeString(line, 0, grid.groupText(shown), groupStyle);
            continue;
        }
        for (int c = 0; c < columns.size(); ++c) {
            const QVariant v = grid.cellValue(r, columns[c]);
            if (!v.isValid() || v.isNull())
                continue;
            // Decimals and integers are written as numbers with the column's decimal places.
            // Integers get that only when the column has a decimal count of zero or more; anything
            // else goes to writeValue.
            if (v.metaType() == QMetaType::fromType<Decimal>())
                xls.writeDecimal(line, c, v.value<Decimal>(), decimals[c]);
            else if ((v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) && decimals[c] >= 0)
                xls.writeNumber(line, c, v.toDouble(), xls.numberStyle(decimals[c]));
            else
                xls.writeValue(line, c, v);
        }
        // Only records are counted. Every 1000th record reports progress, and a false answer stops
        // the export before anything is saved.
        ++done;
        if (progress && done % kProgressStep == 0 && !progress(done, rows)) {
            if (error)
                *error = QStringLiteral("Aktarım durduruldu.");
            return false;
        }
    }
    // Reports completion with the record total before the possibly slow save.
    if (progress)
        progress(rows, rows);
    return xls.save(path, error);
}

QString exportToWorkbook(DataGrid* grid, QWidget* parent)
{
    MessageService::FileRequest request;
    request.save = true;
    request.filter = QStringLiteral("Microsoft Excel Belgesi (*.xls)");
    request.defaultSuffix = QStringLiteral("xls");
    request.confirmOverwrite = false; // an existing file is replaced without a question
    const QString chosen = MessageService::fileName(parent, request);
    if (chosen.isEmpty())
        return {};
    const QString path = xlsFileName(chosen);

    std::unique_ptr<QProgressDialog> dialog;
    Progress progress;
    // Lists of 5000 rows or fewer get no progress callback at all.
    if (grid->rowCount() > kRowsShowingProgress) {
        dialog = std::make_unique<QProgressDialog>(
            QStringLiteral("Liste kaydediliyor..."), QStringLiteral("Durdur"), 0, grid->rowCount(), parent);
        dialog->setObjectName(QStringLiteral("ExportProgress"));
        dialog->setWindowModality(Qt::WindowModal);
        // The dialog appears only if the export runs longer than 300 ms.
        dialog->setMinimumDuration(300);
        progress = [&dialog](int done, int) {
            dialog->setValue(done);
            // Processing events lets the Cancel button be clicked while the export loop runs.
            QApplication::processEvents();
            return !dialog->wasCanceled();
        };
    }
    QString error;
    const bool ok = write(*grid, path, &error, progress);
    // Closes the progress dialog before any error box appears over the parent.
    dialog.reset();
    if (!ok) {
        ErrorDisplay::show(parent, error);
        return {};
    }
    // The list shows what was written: every group open.
    grid->expandAllGroups();
    return path;
}

} // namespace GridExport

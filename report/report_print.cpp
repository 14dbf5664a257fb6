/*
 * Sends a prepared report to a QPrinter. applyPageSetup turns the template's page size into the
 * printer's page layout, and printPages paints a 1-based page range with one QPainter. printReport
 * runs the two in that order. The layout has zero margins in full-page mode, so template
 * millimetres are measured from the paper's edge, and the offset PrinterOffsets gives for the
 * printer's name is passed to every page's painting.
 */
#include "report/report_print.h"

#include "report/printer_offsets.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace report {

void applyPageSetup(QPrinter& printer, const PageSetup& page)
{
    // Orientation follows the shape. A 297 x 210 page is landscape with upright size 210 x 297,
    // which fuzzy matching finds as a standard size; a size with no match becomes a custom page
    // named "Özel".
    const bool landscape = page.widthMm > page.heightMm;
    // QPageSize describes the paper upright; the orientation turns it.
    const QSizeF upright(std::min(page.widthMm, page.heightMm), std::max(page.widthMm, page.heightMm));
    const QPageSize::PageSizeId id = QPageSize::id(upright, QPageSize::Millimeter, QPageSize::FuzzyMatch);
    const QPageSize size = id != QPageSize::Custom
        ? QPageSize(id)
        : QPageSize(upright, QPageSize::Millimeter, QStringLiteral("Özel"), QPageSize::ExactMatch);

    QPageLayout layout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
        QPageLayout::Millimeter);
    // The layout's full-page mode and setFullPage are both set, so the printer adds no margin of
    // its own.
    layout.setMode(QPageLayout::FullPageMode);
    printer.setPageLayout(layout);
    printer.setFullPage(true);
}

void printPages(const PreparedReport& report, QPrinter& printer, int fromPage, int toPage)
{
    const int count = int(report.pages.size());
    // Example with 3 pages: fromPage 0, toPage 0 gives 1..3, and fromPage 2, toPage 9 gives 2..3.
    // An empty report gives first 1, last 0 and returns before the painter is opened.
    const int first = std::max(fromPage, 1);
    const int last = toPage <= 0 ? count : std::min(toPage, count);
    if (first > last)
        return;

    printer.setFullPage(true);
    const QPointF offset = PrinterOffsets::offset(printer.printerName());
    QPainter painter;
    if (!painter.begin(&printer)) {
        const QString target
            = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : printer.printerName();
        throw ReportError(QStringLiteral("Yazıcıya yazdırılamadı: %1").arg(target));
    }
    // Device pixels per millimetre from the printer's dpi: 600 dpi gives about 23.6.
    const double pixelsPerMm = printer.resolution() / 25.4;
    for (int i = first; i <= last; ++i) {
        if (i > first && !printer.newPage()) {
            painter.end();
            throw ReportError(QStringLiteral("Yazıcıya yeni sayfa gönderilemedi: %1").arg(printer.printerName()));
        }
        paintPage(painter, report.pages.at(i - 1), pixelsPerMm, offset);
    }
    painter.end();
}

void printReport(const PreparedReport& report, QPrinter& printer, int fromPage, int toPage)
{
    applyPageSetup(printer, report.page);
    printPages(report, printer, fromPage, toPage);
}

} // namespace report

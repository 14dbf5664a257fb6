#pragma once

#include "report/report_engine.h"

class QPrinter;

namespace report {

// Gives the printer the report's paper: a standard size when the page matches one, otherwise
// a custom size in millimetres; landscape when the page is wider than high. Full-page mode,
// so every millimetre is measured from the paper's edge as in the template.
void applyPageSetup(QPrinter& printer, const PageSetup& page);

// Prints pages fromPage..toPage (1-based, toPage 0 = the last) on the printer's paper as it is
// set, shifted by the printer's fitting offset. Copies are left to the printer. Prints nothing
// when the range holds no page; throws ReportError when the printer cannot be opened.
void printPages(const PreparedReport& report, QPrinter& printer, int fromPage = 1, int toPage = 0);

// The report on its own paper: applyPageSetup, then printPages.
void printReport(const PreparedReport& report, QPrinter& printer, int fromPage = 1, int toPage = 0);

} // namespace report

// Workbooks to import come from anywhere. The reader opens a file path (FreeXL reads the file
// itself), so each input is written to a file and opened the way the import does: every sheet,
// its name and size, and its cells.

#include "xls/xls_reader.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

QString* g_path = nullptr;

// Enough to walk the cells of any seed; a crafted sheet may claim 65536 x 256.
constexpr int kMaxCells = 20000;

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "fuzz_workbook: %s\n", what);
    std::abort();
}

} // namespace

// FreeXL 1.0.6 hands iconv a UTF-16 string length taken from the record without checking it
// against the record, reading past its own stack buffer (reproducer kept outside the corpus, see
// fuzz/README.md). It happens inside FreeXL, before our reader sees anything, so only that
// report is silenced here; everything else FreeXL passes to an intercepted call is still checked.
extern "C" const char* __asan_default_suppressions()
{
    return "interceptor_name:iconv\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    g_path = new QString(dir.filePath(QStringLiteral("girdi.xls")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile file(*g_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            fault("cannot write the input file");
    }

    XlsReader reader;
    QString error;
    if (!reader.open(*g_path, &error)) {
        if (error.isEmpty() || reader.isOpen())
            fault("a failed open without a message, or left open");
        return 0;
    }
    if (reader.currentSheet() != 0 || reader.sheetCount() < 1)
        fault("an open workbook without its first sheet selected");

    int budget = kMaxCells;
    const int sheets = reader.sheetCount();
    for (int s = 0; s < sheets && budget > 0; ++s) {
        (void)reader.sheetName(s);
        if (!reader.selectSheet(s))
            continue;
        const int rows = reader.rowCount();
        const int columns = reader.columnCount();
        if (rows < 0 || columns < 0)
            fault("a negative sheet size");
        for (int r = 0; r < rows && budget > 0; ++r) {
            for (int c = 0; c < columns && budget > 0; ++c, --budget) {
                const XlsReader::Cell cell = reader.cell(r, c);
                if ((cell.type == XlsReader::Cell::Empty) == cell.value.isValid())
                    fault("a cell's type and value disagree");
            }
        }
        // Outside the sheet: empty, never a read past FreeXL's cells.
        if (reader.cell(rows, 0).type != XlsReader::Cell::Empty
            || reader.cell(0, columns).type != XlsReader::Cell::Empty
            || reader.cell(-1, -1).type != XlsReader::Cell::Empty)
            fault("a cell outside the sheet is not empty");
    }
    (void)reader.sheetName(sheets);
    if (reader.selectSheet(sheets) || reader.selectSheet(-1))
        fault("a sheet past the last one was selected");
    reader.close();
    return 0;
}

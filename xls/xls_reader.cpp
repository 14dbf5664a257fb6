#include "xls/xls_reader.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTime>

#include <freexl.h>

namespace {

struct Checker {
    QString program;
    QStringList arguments;
    int timeoutMs = 10000;
};

// A function-local static, built on first use and shared by every reader; setChecker replaces it
// as a whole.
Checker& checker()
{
    static Checker c;
    return c;
}

// Reads the file in the checker's process; empty when it went well, else what to tell.
QString checkedElsewhere(const QString& path, const QString& shown)
{
    const Checker& c = checker();
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    // The path goes after the configured arguments. Starting and finishing each get the full
    // timeout, so with the default 10000 ms a slow start followed by a long run can take close to
    // 20 s.
    p.start(c.program, c.arguments + QStringList { path });
    if (!p.waitForStarted(c.timeoutMs))
        return QStringLiteral("Çalışma kitabı denetlenemedi (%1 çalıştırılamadı): %2").arg(c.program, shown);
    if (!p.waitForFinished(c.timeoutMs)) {
        // A checker that overruns is killed and the file counted as damaged; the extra second lets
        // the killed process end.
        p.kill();
        p.waitForFinished(1000);
        return QStringLiteral("Çalışma kitabı okunamadı; dosya bozuk görünüyor: %1").arg(shown);
    }
    if (p.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("Çalışma kitabı okunamadı; dosya bozuk görünüyor: %1").arg(shown);
    if (p.exitCode() != 0) {
        // Only the first line of the checker's error output is shown; a non-zero exit with no
        // output gets the not-a-workbook message.
        const QString told = QString::fromUtf8(p.readAllStandardError()).trimmed().section(QLatin1Char('\n'), 0, 0);
        return told.isEmpty() ? QStringLiteral("Bu dosya bir Excel çalışma kitabı değil: %1").arg(shown) : told;
    }
    return {};
}

} // namespace

void XlsReader::setChecker(const QString& program, const QStringList& arguments, int timeoutMs)
{
    checker() = Checker { program, arguments, timeoutMs };
}

XlsReader::~XlsReader()
{
    close();
}

bool XlsReader::open(const QString& path, QString* error)
{
    close();
    const QString shown = QDir::toNativeSeparators(path);
    const auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("Dosya bulunamadı: %1").arg(shown));
    if (!checker().program.isEmpty()) {
        const QString problem = checkedElsewhere(path, shown);
        if (!problem.isEmpty())
            return fail(problem);
    }

    const void* handle = nullptr;
    // encodeName gives the path in the 8-bit file name encoding that FreeXL's char* path takes.
    const int rc = freexl_open(QFile::encodeName(path).constData(), &handle);
    if (rc != FREEXL_OK) {
        // FreeXL wants a close even after a failed open.
        if (handle)
            freexl_close(handle);
        // Only a missing file gets its own message; every other FreeXL error reads as not a
        // workbook.
        if (rc == FREEXL_FILE_NOT_FOUND)
            return fail(QStringLiteral("Dosya açılamadı: %1").arg(shown));
        return fail(QStringLiteral("Bu dosya bir Excel çalışma kitabı değil: %1").arg(shown));
    }
    unsigned int password = FREEXL_UNKNOWN;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
        freexl_close(handle);
        return fail(QStringLiteral("Bu çalışma kitabı parolayla korunuyor: %1").arg(shown));
    }
    // Stored before sheetCount and selectSheet because both fail without a handle; if they do,
    // close() releases it.
    m_handle = handle;
    if (sheetCount() == 0 || !selectSheet(0)) {
        close();
        return fail(QStringLiteral("Bu dosya bir Excel çalışma kitabı değil: %1").arg(shown));
    }
    return true;
}

void XlsReader::close()
{
    if (m_handle)
        freexl_close(m_handle);
    m_handle = nullptr;
    m_sheet = -1;
    m_rows = 0;
    m_columns = 0;
}

int XlsReader::sheetCount() const
{
    unsigned int count = 0;
    if (!m_handle || freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return 0;
    return int(count);
}

QString XlsReader::sheetName(int index) const
{
    const char* name = nullptr;
    if (!m_handle || index < 0 || index >= sheetCount()
        || freexl_get_worksheet_name(m_handle, quint16(index), &name) != FREEXL_OK || !name)
        return QString();
    return QString::fromUtf8(name);
}

bool XlsReader::selectSheet(int index)
{
    if (!m_handle || index < 0 || index >= sheetCount()
        || freexl_select_active_worksheet(m_handle, quint16(index)) != FREEXL_OK)
        return false;
    unsigned int rows = 0;
    unsigned short columns = 0;
    // m_sheet, m_rows and m_columns change only when both FreeXL calls succeed.
    if (freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK)
        return false;
    m_sheet = index;
    m_rows = int(rows);
    m_columns = columns;
    return true;
}

XlsReader::Cell XlsReader::cell(int row, int column) const
{
    Cell c;
    if (!m_handle || row < 0 || column < 0 || row >= m_rows || column >= m_columns)
        return c;
    FreeXL_CellValue v;
    if (freexl_get_cell_value(m_handle, unsigned(row), quint16(column), &v) != FREEXL_OK)
        return c;
    // Inline and shared-string text both become Text. Dates and times arrive as text and are
    // parsed here; text that does not parse leaves an invalid value under the Date, DateTime or
    // Time type. Any other cell type stays Empty.
    switch (v.type) {
    case FREEXL_CELL_INT:
        c.type = Cell::Integer;
        c.value = qint64(v.value.int_value);
        break;
    case FREEXL_CELL_DOUBLE:
        c.type = Cell::Double;
        c.value = v.value.double_value;
        break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        c.type = Cell::Text;
        c.value = QString::fromUtf8(v.value.text_value);
        break;
    case FREEXL_CELL_DATE:
        c.type = Cell::Date;
        c.value = QDate::fromString(QString::fromLatin1(v.value.text_value), Qt::ISODate);
        break;
    case FREEXL_CELL_DATETIME:
        c.type = Cell::DateTime;
        c.value = QDateTime::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        break;
    case FREEXL_CELL_TIME:
        c.type = Cell::Time;
        c.value = QTime::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("HH:mm:ss"));
        break;
    default:
        break;
    }
    return c;
}

/*
 * Keeps an INI file in memory line by line, so that saving reproduces it with only changed or
 * added entries differing. load() comes first: it resets all state and files the lines into a
 * preamble of blank and comment lines before the first header, then into per-section lists of Line
 * records. Entry lines carry a key and a trimmed value; other lines keep only their text. value()
 * and setValue() find sections and keys case-insensitively through findSection and sameName.
 * save() writes the preamble, each header and each line's stored text, using the line ending and
 * byte-order mark that load() recorded.
 */
#include "platform/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

// Windows-1254 above 0x7F: as Latin-1, but for the typographic signs in 0x80-0x9F and the six
// Turkish letters Ğ İ Ş ğ ı ş in place of Ð Ý Þ ð ý þ.
QChar fromWindows1254(unsigned char c)
{
    static const char16_t high[32] = { 0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
        0x0160, 0x2039, 0x0152, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0xFFFD, 0x0178 };
    // The six letters are checked before the range test below; every other byte outside 0x80-0x9F
    // keeps its own value as the code point.
    switch (c) {
    case 0xD0:
        return QChar(0x011E);
    case 0xDD:
        return QChar(0x0130);
    case 0xDE:
        return QChar(0x015E);
    case 0xF0:
        return QChar(0x011F);
    case 0xFD:
        return QChar(0x0131);
    case 0xFE:
        return QChar(0x015F);
    default:
        break;
    }
    if (c >= 0x80 && c < 0xA0)
        return QChar(high[c - 0x80]);
    return QChar(c);
}

QString decodedLine(const QByteArray& raw)
{
    // Each line is decoded separately, so a single file may mix UTF-8 lines and legacy lines.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(raw);
    if (!utf8.hasError())
        return text;
    QString legacy;
    legacy.reserve(raw.size());
    // Each byte maps to exactly one character, so this path cannot fail.
    for (char c : raw)
        legacy.append(fromWindows1254(static_cast<unsigned char>(c)));
    return legacy;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString oneLine(QString text)
{
    // Line breaks in a name or value become blanks, so one setValue call never writes more than
    // one line.
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text.trimmed();
}

bool isComment(const QString& trimmed)
{
    return trimmed.startsWith(u';') || trimmed.startsWith(u'#');
}

} // namespace

IniFile::IniFile(const QString& path)
    : m_path(path)
{
}

bool IniFile::load()
{
    // State is cleared before the file is opened, so a failed load leaves an empty model, and a
    // later save writes only what setValue has added since.
    m_preamble.clear();
    m_sections.clear();
    m_crlf = false;
    m_bom = false;

    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;

    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_bom = true;
        bytes.remove(0, 3);
    }
    // Each line as UTF-8, or, where it is not valid UTF-8, as Windows-1254: older Turkish
    // tools wrote the settings so. Saving writes UTF-8. Junk matches nothing either way.
    QList<QString> lines;
    for (const QByteArray& raw : bytes.split('\n'))
        lines.append(decodedLine(raw));
    // A final newline leaves one empty piece after the split; dropping it stops every load and
    // save round trip from adding a blank line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    for (QString line : std::as_const(lines)) {
        if (line.endsWith(u'\r')) {
            // A single CR anywhere makes the whole file save with CRLF line endings.
            m_crlf = true;
            line.chop(1);
        }
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || isComment(trimmed)) {
            // Blank and comment lines keep their original text and an empty key, which is how
            // value() and setValue() skip them.
            if (m_sections.isEmpty())
                m_preamble.append(line);
            else
                m_sections.last().lines.append(Line { line, {}, {} });
            continue;
        }
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            if (close < 0)
                continue; // damaged header
            // Text after ']' is dropped, so "[ Main ] x" becomes section "Main". Duplicate headers
            // each create a section, but only the first is ever found.
            m_sections.append(Section { trimmed.mid(1, close - 1).trimmed(), {} });
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Lines without '=' and entries before any header are not kept, so save leaves them out.
        if (eq < 0 || m_sections.isEmpty())
            continue;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty())
            continue;
        // The value keeps everything after the first '=', so "a=b=c" gives key "a" and value
        // "b=c".
        m_sections.last().lines.append(Line { line, key, line.mid(eq + 1).trimmed() });
    }
    return true;
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    for (Section& section : m_sections) {
        if (sameName(section.name, name))
            return &section;
    }
    return nullptr;
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    for (const Section& section : m_sections) {
        if (sameName(section.name, name))
            return &section;
    }
    return nullptr;
}

QString IniFile::value(const QString& section, const QString& key, const QString& def) const
{
    // The first section and the first key of a name win, as with Windows.
    const Section* found = findSection(section.trimmed());
    if (!found)
        return def;
    const QString wanted = key.trimmed();
    for (const Line& line : found->lines) {
        if (!line.key.isEmpty() && sameName(line.key, wanted))
            return line.value;
    }
    return def;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString sectionName = oneLine(section);
    const QString keyName = oneLine(key);
    // Each refused name would read back differently: ']' ends a header, '=' splits the key, a
    // leading '[' reads as a header, and ';' or '#' reads as a comment.
    if (sectionName.isEmpty() || sectionName.contains(u']') || keyName.isEmpty() || keyName.contains(u'=')
        || keyName.startsWith(u'[') || isComment(keyName)) {
        qWarning(
            "IniFile: unwritable section or key name ignored: [%s] %s", qUtf8Printable(section), qUtf8Printable(key));
        return;
    }
    const QString newValue = oneLine(value);

    Section* target = findSection(sectionName);
    if (!target) {
        // A blank line between sections, as people write them by hand.
        if (!m_sections.isEmpty()) {
            QList<Line>& previous = m_sections.last().lines;
            if (!previous.isEmpty() && !previous.last().text.trimmed().isEmpty())
                previous.append(Line {});
        }
        m_sections.append(Section { sectionName, {} });
        target = &m_sections.last();
    }

    // lastEntry stays -1 for a section without keys, so its first key is inserted at the top,
    // ahead of its comments.
    qsizetype lastEntry = -1;
    for (qsizetype i = 0; i < target->lines.size(); ++i) {
        Line& line = target->lines[i];
        if (line.key.isEmpty())
            continue;
        if (sameName(line.key, keyName)) {
            // An unchanged value leaves the line's text as loaded. A changed one is rewritten as
            // key=value with the stored key spelling, which drops any spacing around '='.
            if (line.value != newValue) {
                line.value = newValue;
                line.text = line.key + u'=' + newValue;
            }
            return;
        }
        lastEntry = i;
    }
    // New keys go after the last key, ahead of trailing blank lines and comments.
    target->lines.insert(lastEntry + 1, Line { keyName + u'=' + newValue, keyName, newValue });
}

bool IniFile::save(QString* error, bool privateFile)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };

    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        return fail(u"Klasör oluşturulamadı: %1"_s.arg(QDir::toNativeSeparators(info.absolutePath())));

    // Uses the line ending and byte-order mark that load() recorded; both are off if nothing was
    // loaded.
    const QString eol = m_crlf ? u"\r\n"_s : u"\n"_s;
    QString text;
    for (const QString& line : std::as_const(m_preamble))
        text += line + eol;
    for (const Section& section : std::as_const(m_sections)) {
        // Headers are written from the stored name, so "[ Main ]" is saved as "[Main]".
        text += u'[' + section.name + u']' + eol;
        for (const Line& line : section.lines)
            text += line.text + eol;
    }
    QByteArray bytes = text.toUtf8();
    if (m_bom)
        bytes.prepend("\xEF\xBB\xBF");

    // QSaveFile writes to a temporary file and replaces the target only on commit(), so any return
    // before commit() leaves the old file as it was.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(u"Ayar dosyası yazılamadı: %1 (%2)"_s.arg(QDir::toNativeSeparators(m_path), file.errorString()));
    // Narrow the permissions before any content reaches the disk.
    if (privateFile && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return fail(u"Ayar dosyasının izinleri ayarlanamadı: %1"_s.arg(QDir::toNativeSeparators(m_path)));
    }
    if (file.write(bytes) != bytes.size() || !file.commit())
        return fail(u"Ayar dosyası yazılamadı: %1 (%2)"_s.arg(QDir::toNativeSeparators(m_path), file.errorString()));
    // On success, any earlier error text is cleared.
    if (error)
        error->clear();
    return true;
}

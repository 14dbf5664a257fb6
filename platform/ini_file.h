#pragma once

#include <QList>
#include <QString>

// Windows-style INI file stored as UTF-8 text (a line that is not valid UTF-8 is read as
// Windows-1254, as older Turkish tools wrote it; saving writes UTF-8).
//
// Section and key names match case-insensitively, as Windows does, but are
// written exactly as they were first given: the settings files use keys with
// blanks and Turkish letters ("Veri Tabanı Yol") that QSettings would escape.
// Values are taken verbatim after the first '=' with surrounding blanks trimmed.
//
// Saving keeps the order of sections, keys, comments and blank lines; lines
// that are neither a section header, a "key=value" pair nor a comment (and
// pairs that stand before the first section, which Windows ignores too) are
// not kept. The line ending and a UTF-8 byte-order mark found on load are kept.
class IniFile {
public:
    explicit IniFile(const QString& path);

    QString path() const { return m_path; }

    // Replaces the contents with the file's. False if the file is missing or
    // unreadable; the object is then empty and can still be filled and saved.
    bool load();

    QString value(const QString& section, const QString& key, const QString& def = {}) const;

    // Line breaks inside the arguments become blanks. A key that is empty or
    // holds '=' and a section name that is empty or holds ']' cannot be
    // written back readably, so such a call is ignored with a warning.
    void setValue(const QString& section, const QString& key, const QString& value);

    // Writes atomically, creating the parent folder. A file that already
    // existed keeps its permissions; privateFile forces mode 0600.
    bool save(QString* error = nullptr, bool privateFile = false);

private:
    struct Line {
        QString text; // as read, or as rebuilt after setValue
        QString key; // empty for comments and blank lines
        QString value;
    };
    struct Section {
        QString name;
        QList<Line> lines;
    };

    Section* findSection(const QString& name);
    const Section* findSection(const QString& name) const;

    QString m_path;
    QList<QString> m_preamble; // comments and blank lines before the first section
    QList<Section> m_sections;
    bool m_crlf = false;
    bool m_bom = false;
};

#pragma once

#include <QSet>
#include <QString>

#include <optional>

class QIODevice;

// The unit codes an e-document may carry: the UnitCodeList of the e-document rules' code list
// (UBL-TR_Codelist.xml), shipped unchanged as a resource and read at run time, so that a newer
// rules file is dropped in as published. Both the "Birim Kodları" list and the export hold
// codes to it.
class OfficialUnitCodes {
public:
    // The list of the shipped rules file, read once.
    static const OfficialUnitCodes& shipped();

    // The UnitCodeList out of a rules' code list file; nothing when the file has none.
    static std::optional<OfficialUnitCodes> read(QIODevice& file);

    // The code as the list writes it: the list's codes are Latin capitals, so small letters
    // are taken by their ASCII capitals ("kgm" is KGM) and nothing else is changed (a Turkish
    // "ı" or a blank stays and is refused). Nothing for a code that is not on the list.
    std::optional<QString> officialForm(const QString& code) const;
    bool contains(const QString& code) const { return officialForm(code).has_value(); }
    const QSet<QString>& codes() const { return m_codes; }

    // The words for a code that is not on the list, naming it and saying what to type.
    static QString notListedMessage(const QString& code);

private:
    QSet<QString> m_codes;
};

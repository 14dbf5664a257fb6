#pragma once

#include <QHash>
#include <QString>

#include <optional>

class Connection;
class Transaction;

// The products' free-text units and their UN/ECE Recommendation 20 codes (table BIRIM_KODU),
// matched as a Turkish reader matches them: "kg", "Kg" and "KG" are one unit, and so are
// "koli" and "KOLİ" (i/İ and ı/I are pairs of their own).
class UnitCodes {
public:
    // Every row of BIRIM_KODU; a unit written twice keeps its first row's code.
    static UnitCodes read(Connection& connection, Transaction& transaction);

    void add(const QString& unit, const QString& code);
    // The code of a unit; nothing for a unit that has none.
    std::optional<QString> code(const QString& unit) const;

    // The form units are compared in: blanks trimmed and folded, Turkish capitals.
    static QString folded(const QString& unit);

    // Whether a code is on the official list of the shipped e-document rules, small Latin
    // letters taken as capitals ("kgm" is KGM); no widgets, the export and the forms share it.
    static bool isOfficial(const QString& code);
    // The code as the list writes it, nothing when it is not on the list.
    static std::optional<QString> officialForm(const QString& code);

private:
    QHash<QString, QString> m_codes;
};

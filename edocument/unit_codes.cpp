/*
 * Loads unit-to-code pairs from the database into a hash keyed by each unit's folded form, and
 * answers lookups by folding the asked unit the same way. The official-list checks pass straight
 * through to the shipped list.
 */
#include "edocument/unit_codes.h"

#include "data/official_unit_codes.h"
#include "db/statement.h"

UnitCodes UnitCodes::read(Connection& connection, Transaction& transaction)
{
    UnitCodes codes;
    Statement q(&connection, &transaction);
    // ORDER BY ID puts the earliest row first. When two units fold to one key, add skips the later
    // one, so the earliest row's code is kept.
    q.setSql(QStringLiteral("SELECT BIRIM, KOD FROM BIRIM_KODU ORDER BY ID"));
    q.open();
    while (q.fetch())
        codes.add(q.value(0).toString(), q.value(1).toString());
    q.close();
    return codes;
}

void UnitCodes::add(const QString& unit, const QString& code)
{
    const QString key = folded(unit);
    const QString value = code.trimmed();
    if (key.isEmpty() || value.isEmpty() || m_codes.contains(key))
        return;
    m_codes.insert(key, value);
}

std::optional<QString> UnitCodes::code(const QString& unit) const
{
    const auto it = m_codes.constFind(folded(unit));
    if (it == m_codes.cend())
        return std::nullopt;
    return *it;
}

QString UnitCodes::folded(const QString& unit)
{
    // The dotted and dotless i are paired first, so the general upper-casing that follows
    // cannot turn "i" into a dotless "I".
    QString text = unit.simplified();
    // Example: "koli" becomes "kolİ", then "KOLİ"; "kılo" becomes "kIlo", then "KILO".
    text.replace(QChar(u'i'), QChar(u'İ')).replace(QChar(u'ı'), QChar(u'I'));
    return text.toUpper();
}

bool UnitCodes::isOfficial(const QString& code)
{
    return OfficialUnitCodes::shipped().contains(code);
}

std::optional<QString> UnitCodes::officialForm(const QString& code)
{
    return OfficialUnitCodes::shipped().officialForm(code);
}

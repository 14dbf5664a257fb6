/*
 * Maps an export profile to the document name that is shown for it, and checks the three
 * e-document number prefixes; both functions are free of shared state.
 */
#include "data/edocument_kind.h"

#include <QRegularExpression>

namespace EDocumentKind {

QString text(const QString& profile)
{
    // The column may come padded or in another letter case from an older export.
    const QString p = profile.trimmed().toUpper();
    // Example: " earsivfatura " becomes "EARSIVFATURA" and yields "e-Arşiv Fatura"; any unknown
    // value yields an empty string.
    if (p == u"TEMELFATURA" || p == u"TICARIFATURA")
        return QStringLiteral("e-Fatura");
    if (p == u"EARSIVFATURA")
        return QStringLiteral("e-Arşiv Fatura");
    if (p == u"TEMELIRSALIYE")
        return QStringLiteral("e-İrsaliye");
    return {};
}

// Only the first problem is returned. The format of each prefix is checked in order first, then
// duplicates are checked pair by pair.
QString prefixProblem(const QString& eInvoice, const QString& eArchive, const QString& eWaybill)
{
    // Only ASCII A–Z and digits match. Prefixes are trimmed first, so " KRV " passes, while "krv"
    // or a prefix holding "Ş" fails.
    static const QRegularExpression form(QStringLiteral("^[A-Z0-9]{3}$"));
    const QString prefixes[] = { eInvoice.trimmed(), eArchive.trimmed(), eWaybill.trimmed() };
    const QString names[] = { QStringLiteral("e-Fatura Öneki"), QStringLiteral("e-Arşiv Fatura Öneki"),
        QStringLiteral("e-İrsaliye Öneki") };
    for (int i = 0; i < 3; ++i)
        if (!form.match(prefixes[i]).hasMatch())
            return QStringLiteral("%1 \"%2\" geçersiz: üç büyük harf ya da rakam olmalı (örneğin KRV).")
                .arg(names[i], prefixes[i]);
    // Example: "KRV", "KRV", "IRS" all pass the format check, and the e-Fatura and e-Arşiv Fatura
    // prefixes are then reported as equal.
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (prefixes[i] == prefixes[j])
                return QStringLiteral("%1 ile %2 aynı (%3); her e-belge türünün kendi öneki olmalı, yoksa "
                                      "dosyaları aynı adı alır.")
                    .arg(names[i], names[j], prefixes[i]);
    return {};
}

} // namespace EDocumentKind

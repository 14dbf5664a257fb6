#include "data/edocument_kind.h"

namespace EDocumentKind {

QString text(const QString& profile)
{
    // The column may come padded or in another letter case from an older export.
    const QString p = profile.trimmed().toUpper();
    if (p == u"TEMELFATURA" || p == u"TICARIFATURA")
        return QStringLiteral("e-Fatura");
    if (p == u"EARSIVFATURA")
        return QStringLiteral("e-Arşiv Fatura");
    if (p == u"TEMELIRSALIYE")
        return QStringLiteral("e-İrsaliye");
    return {};
}

} // namespace EDocumentKind

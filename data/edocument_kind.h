#pragma once

#include <QString>

// What an exported document is, in the words printed on it and in the lists, from the profile
// it was made as (EBELGE_PROFIL): "e-Fatura" for TEMELFATURA and TICARIFATURA, "e-Arşiv Fatura"
// for EARSIVFATURA, "e-İrsaliye" for TEMELIRSALIYE. Empty for a document never exported (no
// profile) and for a profile the program does not make.
namespace EDocumentKind {

QString text(const QString& profile);

} // namespace EDocumentKind

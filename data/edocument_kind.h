#pragma once

#include <QString>

// What an exported document is, in the words printed on it and in the lists, from the profile
// it was made as (EBELGE_PROFIL): "e-Fatura" for TEMELFATURA and TICARIFATURA, "e-Arşiv Fatura"
// for EARSIVFATURA, "e-İrsaliye" for TEMELIRSALIYE. Empty for a document never exported (no
// profile) and for a profile the program does not make.
namespace EDocumentKind {

QString text(const QString& profile);

// What is wrong with the settings' three number prefixes (e-Fatura, e-Arşiv Fatura,
// e-İrsaliye): each is three capital Latin letters or digits, and no two are the same, since
// the prefix names the file of each document. Empty when they are right.
QString prefixProblem(const QString& eInvoice, const QString& eArchive, const QString& eWaybill);

} // namespace EDocumentKind

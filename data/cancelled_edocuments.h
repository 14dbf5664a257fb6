#pragma once

#include "platform/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class Connection;

// One cancelled e-document as EBELGE_IPTAL keeps it: what the document was when it was
// cancelled, when, by whom and why.
struct CancelledEDocument {
    int id = 0;
    bool invoice = true; // BELGE 'F'; 'I' is a waybill
    int documentId = 0; // BELGE_ID
    QString series; // SERI
    std::optional<int> number; // EVRAK_NO
    QString eDocumentNumber; // EBELGE_NO
    QString ettn; // EBELGE_ETTN
    QString profile; // EBELGE_PROFIL
    QDate documentDate; // BELGE_TARIHI
    QString customerCode; // CARI_KODU
    QString customerTitle; // UNVANI
    std::optional<Decimal> total; // GENEL_TOPLAM
    QDateTime cancelledAt; // IPTAL_ZAMANI
    QString user; // KULLANICI
    QString reason; // NEDEN

    QString documentText() const; // "Fatura", "İrsaliye"
    QString kindText() const; // "e-Fatura", "e-Arşiv Fatura", "e-İrsaliye"
    QString seriesAndNumber() const; // "A 1234"
};

namespace CancelledEDocuments {

// The e-documents cancelled from the first day to the last, both whole days included, by the
// time of their cancellation (IPTAL_ZAMANI): the period an accountant closes is the one the
// cancellation happened in, whatever the document's own date. Oldest first. Read in a
// transaction of its own; throws DbError.
QList<CancelledEDocument> read(Connection& company, QDate from, QDate to);

} // namespace CancelledEDocuments

#pragma once

#include "documents/service/document_service.h"
#include "platform/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

class TFrm_DataModule;

// Cancels the e-document of an invoice or waybill: the number, UUID, profile and what the
// document showed are recorded in EBELGE_IPTAL with the time, the user and the reason, and the
// document loses its e-document identity, which unseals it (the database refuses any other way
// to take the identity away). The cancelled number stays used: the counter is never lowered,
// and the next export gives the document a new number and UUID.
//
// One short transaction of its own, so that the record and the unsealing go together or not at
// all. The document's row is locked first; a document another desktop holds in an unsaved
// change is refused in words after a few seconds rather than waiting on it.
class EDocumentCancel {
public:
    using Kind = DocumentService::Kind;

    // NEDEN is VARCHAR(500) in a UTF8 database: characters, not bytes.
    static constexpr int kReasonLength = 500;
    // KULLANICI is VARCHAR(50): a longer login name is cut, the record is not refused for it.
    static constexpr int kUserLength = 50;
    // How long the header row is waited for when another transaction holds it.
    static constexpr int kLockSeconds = 3;

    explicit EDocumentCancel(TFrm_DataModule& dataModule);

    struct Cancelled {
        QString document; // "Fatura A/12"
        QString number; // the cancelled e-document number
        QString uuid;
    };
    // Refused (AppError in Turkish) when the reason is empty or longer than the column, when
    // there is no such document, when it has no e-document number, and when another desktop
    // holds it. The reason is kept trimmed.
    Cancelled cancel(Kind kind, int id, const QString& reason, const QString& user);

    // One row of EBELGE_IPTAL.
    struct Record {
        int id = 0;
        QString number;
        QString uuid;
        QString profile;
        QString series;
        int documentNumber = 0;
        QDate date;
        QString customerCode;
        QString customerTitle;
        Decimal total;
        QDateTime cancelledAt;
        QString user;
        QString reason;
    };
    // The cancellations of a document, oldest first, as the main transaction sees them.
    QList<Record> cancellations(Kind kind, int id) const;

    // What the database says of a sealed document when it is changed or deleted; the forms
    // show the same words before anything is tried.
    static QString sealedText(const QString& number);
    static QString sealedDeleteText(const QString& number);
    // "Fatura A/12 başka bir masaüstünde açık; ..." (the refusal when the row is held).
    static QString heldText(const QString& document);
    // The refusal of a reason that is empty or too long, or an empty string when it will do.
    static QString reasonProblem(const QString& reason);

private:
    TFrm_DataModule& m_dm;
};

/*
 * Cancels the e-document identity of an invoice or waybill header and lists the cancellations
 * already recorded. cancel() checks the reason, opens a transaction of its own with a short lock
 * wait, reads the printed name without a lock, then locks and reads the header. Inside a savepoint
 * it inserts an EBELGE_IPTAL row and clears EBELGE_NO, then commits. Any failure rolls that
 * transaction back, and a held row becomes a message naming the document. cancellations() reads
 * EBELGE_IPTAL in the data module's main transaction; the static helpers supply the texts the
 * forms show for sealed or held documents.
 */
#include "edocument/edocument_cancel.h"

#include "data/frm_datamodule.h"
#include "db/db_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "edocument/edocument_export.h"

#include <ibase.h>

namespace {

// EBELGE_IPTAL.BELGE and the trigger's {BELGE}: F invoice, I waybill.
QString belgeOf(DocumentService::Kind kind)
{
    // The same letter is written by cancel() and used by cancellations() to find its rows again,
    // so both must agree.
    return kind == DocumentService::Kind::Invoice ? QStringLiteral("F") : QStringLiteral("I");
}

QString kindWord(DocumentService::Kind kind)
{
    return kind == DocumentService::Kind::Invoice ? QStringLiteral("Fatura") : QStringLiteral("İrsaliye");
}

QString textOf(const QVariant& value)
{
    // NULL becomes an empty string, so an absent column and a blank one look alike to callers.
    return value.isNull() ? QString() : value.toString().trimmed();
}

// A row held by another transaction, whether refused at once or after the wait.
bool isHeld(const DbError& e)
{
    // Either code counts as held: refused at once, or refused when the kLockSeconds wait set on
    // the transaction runs out.
    return e.isLockConflict() || e.gdsCode() == isc_lock_timeout;
}

void rollbackQuietly(Transaction& tr)
{
    try {
        // Errors of the rollback are dropped, so the error that caused it is the one that
        // propagates.
        tr.rollback();
    } catch (const DbError&) {
    }
}

} // namespace

EDocumentCancel::EDocumentCancel(TFrm_DataModule& dataModule)
    : m_dm(dataModule)
{
}

QString EDocumentCancel::sealedText(const QString& number)
{
    return QStringLiteral("Bu belge e-Belge olarak oluşturuldu (%1); değiştirilemez.").arg(number);
}

QString EDocumentCancel::sealedDeleteText(const QString& number)
{
    return QStringLiteral("Bu belge e-Belge olarak oluşturuldu (%1); silinemez.").arg(number);
}

QString EDocumentCancel::heldText(const QString& document)
{
    return QStringLiteral("%1 başka bir masaüstünde açık; e-Belgesi iptal edilemedi. Orada kaydedilince ya da "
                          "vazgeçilince yeniden deneyiniz.")
        .arg(document);
}

QString EDocumentCancel::reasonProblem(const QString& reason)
{
    // Checked after trimming, so a reason of spaces only is refused and surrounding spaces do not
    // count toward the limit.
    const QString t = reason.trimmed();
    if (t.isEmpty())
        return QStringLiteral("e-Belge iptalinin nedeni yazılmalı.");
    // Counted in UCS-4 code points: a character outside the Basic Multilingual Plane is two units
    // in QString::size() but one here, so 500 such characters pass where size() would give 1000.
    const qsizetype length = t.toUcs4().size();
    if (length > kReasonLength)
        return QStringLiteral("İptal nedeni en çok %1 karakter olabilir; yazılan %2 karakter.")
            .arg(kReasonLength)
            .arg(length);
    return {};
}

EDocumentCancel::Cancelled EDocumentCancel::cancel(Kind kind, int id, const QString& reason, const QString& user)
{
    // Checked before any transaction is opened, so a bad reason touches nothing.
    if (const QString problem = reasonProblem(reason); !problem.isEmpty())
        throw AppError(problem);
    const QString headerTable = DocumentService::kindInfo(kind).headerTable;
    // Used in messages when a failure comes before the unlocked read has named the document, for
    // example "Fatura (kayıt 12)".
    const QString fallbackName = QStringLiteral("%1 (kayıt %2)").arg(kindWord(kind)).arg(id);

    Transaction tr(m_dm.Database);
    // Bounds how long the locking read below waits for another desktop's transaction.
    tr.setLockTimeout(kLockSeconds);
    QString name = fallbackName;
    try {
        // Named first without a lock, so that a held document is told by its printed number.
        {
            // Scoped so this statement is gone before the locking read starts.
            Statement look(m_dm.Database, &tr);
            look.setSql(QStringLiteral("SELECT SERI, EVRAK_NO FROM %1 WHERE ID = :ID").arg(headerTable));
            look.setParam(QStringLiteral("ID"), id);
            look.execute();
            // No such row: the AppError reaches the catch-all handler below, which rolls back and
            // rethrows it.
            if (!look.hasRow())
                throw AppError(QStringLiteral("%1 bulunamadı: %2").arg(kindWord(kind)).arg(id));
            DocumentRecord named;
            named.invoice = kind == Kind::Invoice;
            named.series = textOf(look.value(0));
            // A NULL document number is named as 0.
            named.number = look.value(1).isNull() ? 0 : look.value(1).toInt();
            name = EDocumentExport::documentName(named);
        }

        Statement q(m_dm.Database, &tr);
        q.setSql(
            QStringLiteral("SELECT SERI, EVRAK_NO, TARIH, CARI_KODU, UNVANI, GENEL_TOPLAM, EBELGE_NO, EBELGE_ETTN, "
                           "EBELGE_PROFIL FROM %1 WHERE ID = :ID WITH LOCK")
                .arg(headerTable));
        q.setParam(QStringLiteral("ID"), id);
        // WITH LOCK takes the row for this transaction; a row held by another desktop waits up to
        // kLockSeconds and then ends in the DbError handler below.
        q.open();
        // The row can be gone between the unlocked read and this one.
        if (!q.fetch())
            throw AppError(QStringLiteral("%1 bulunamadı: %2").arg(kindWord(kind)).arg(id));
        const QVariant series = q.value(0);
        const QVariant number = q.value(1);
        const QVariant date = q.value(2);
        const QVariant customerCode = q.value(3);
        const QVariant customerTitle = q.value(4);
        const QVariant total = q.value(5);
        const QString edocumentNumber = textOf(q.value(6));
        const QString uuid = textOf(q.value(7));
        const QVariant profile = q.value(8);
        q.close();
        // A blank number after trimming counts as no e-document; nothing has been written yet.
        if (edocumentNumber.isEmpty())
            throw AppError(QStringLiteral("%1 e-Belge olarak oluşturulmamış; iptal edilecek e-Belge yok.").arg(name));

        // The record and the unsealing go together or not at all.
        Savepoint guard(tr);
        Statement record(m_dm.Database, &tr);
        record.setSql(QStringLiteral(
            "INSERT INTO EBELGE_IPTAL (ID, BELGE, BELGE_ID, SERI, EVRAK_NO, EBELGE_NO, EBELGE_ETTN, EBELGE_PROFIL, "
            "BELGE_TARIHI, CARI_KODU, UNVANI, GENEL_TOPLAM, IPTAL_ZAMANI, KULLANICI, NEDEN) VALUES (NEXT VALUE FOR "
            "GEN_EBELGE_IPTAL_ID, :BELGE, :BELGE_ID, :SERI, :EVRAK_NO, :EBELGE_NO, :ETTN, :PROFIL, :TARIH, :CARI_KODU, "
            ":UNVANI, :GENEL_TOPLAM, LOCALTIMESTAMP, :KULLANICI, :NEDEN)"));
        record.setParam(QStringLiteral("BELGE"), belgeOf(kind));
        record.setParam(QStringLiteral("BELGE_ID"), id);
        record.setParam(QStringLiteral("SERI"), series);
        record.setParam(QStringLiteral("EVRAK_NO"), number);
        record.setParam(QStringLiteral("EBELGE_NO"), edocumentNumber);
        record.setParam(QStringLiteral("ETTN"), uuid);
        record.setParam(QStringLiteral("PROFIL"), profile);
        record.setParam(QStringLiteral("TARIH"), date);
        record.setParam(QStringLiteral("CARI_KODU"), customerCode);
        record.setParam(QStringLiteral("UNVANI"), customerTitle);
        record.setParam(QStringLiteral("GENEL_TOPLAM"), total);
        // A longer login name is cut to kUserLength; a blank one is stored as NULL.
        const QString who = user.trimmed().left(kUserLength);
        record.setParam(QStringLiteral("KULLANICI"), who.isEmpty() ? QVariant() : QVariant(who));
        // Stored trimmed, the same text reasonProblem() accepted.
        record.setParam(QStringLiteral("NEDEN"), reason.trimmed());
        record.execute();

        // With the number recorded as cancelled, the header's trigger lets the identity go.
        Statement unseal(m_dm.Database, &tr);
        unseal.setSql(QStringLiteral("UPDATE %1 SET EBELGE_NO = NULL WHERE ID = :ID").arg(headerTable));
        unseal.setParam(QStringLiteral("ID"), id);
        unseal.execute();
        // The savepoint is released and the transaction committed together; the returned values
        // are those of the locked read.
        guard.release();
        tr.commit();
        return { name, edocumentNumber, uuid };
    } catch (const DbError& e) {
        rollbackQuietly(tr);
        // A held row becomes a message with the document's name; any other DbError is rethrown
        // unchanged after the rollback.
        if (isHeld(e))
            throw AppError(heldText(name), e.engineText());
        throw;
    } catch (...) {
        rollbackQuietly(tr);
        throw;
    }
}

QList<EDocumentCancel::Record> EDocumentCancel::cancellations(Kind kind, int id) const
{
    Statement q(m_dm.Database, m_dm.Transaction);
    q.setSql(
        QStringLiteral("SELECT ID, EBELGE_NO, EBELGE_ETTN, EBELGE_PROFIL, SERI, EVRAK_NO, BELGE_TARIHI, CARI_KODU, "
                       "UNVANI, GENEL_TOPLAM, IPTAL_ZAMANI, KULLANICI, NEDEN FROM EBELGE_IPTAL WHERE BELGE = "
                       ":BELGE AND BELGE_ID = :ID ORDER BY ID"));
    // Rows are found by the same letter cancel() wrote and ordered by their generated ID.
    q.setParam(QStringLiteral("BELGE"), belgeOf(kind));
    q.setParam(QStringLiteral("ID"), id);
    q.open();
    QList<Record> out;
    while (q.fetch()) {
        Record r;
        r.id = q.value(0).toInt();
        r.number = textOf(q.value(1));
        r.uuid = textOf(q.value(2));
        r.profile = textOf(q.value(3));
        r.series = textOf(q.value(4));
        // NULL document number gives 0 and a NULL total the default Decimal; the reason is taken
        // as stored.
        r.documentNumber = q.value(5).isNull() ? 0 : q.value(5).toInt();
        r.date = q.value(6).toDate();
        r.customerCode = textOf(q.value(7));
        r.customerTitle = textOf(q.value(8));
        r.total = q.value(9).isNull() ? Decimal() : q.value(9).value<Decimal>();
        r.cancelledAt = q.value(10).toDateTime();
        r.user = textOf(q.value(11));
        r.reason = q.value(12).toString();
        out.append(r);
    }
    q.close();
    return out;
}

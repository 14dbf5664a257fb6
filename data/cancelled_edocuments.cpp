/*
 * Reads the cancellation records kept in EBELGE_IPTAL for a range of days and turns each row into
 * a CancelledEDocument, whose three text methods build the labels shown for it. read checks the
 * dates, opens its own transaction and statement, binds a half-open time range, fetches the rows
 * in cancellation order, then closes the statement and commits. The text methods use only the
 * fields that read fills, so they need no database.
 */
#include "data/cancelled_edocuments.h"

#include "data/edocument_kind.h"
#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"

#include <QRegularExpression>
#include <QStringList>

QString CancelledEDocument::documentText() const
{
    // invoice is false only for a row whose BELGE reads "I".
    return invoice ? QStringLiteral("Fatura") : QStringLiteral("İrsaliye");
}

QString CancelledEDocument::kindText() const
{
    return EDocumentKind::text(profile);
}

QString CancelledEDocument::seriesAndNumber() const
{
    // A blank series and a missing number both become empty strings, and the next line drops them:
    // "A" with 1234 gives "A 1234", a blank series with 1234 gives "1234", and neither gives "".
    QStringList parts { series.trimmed(), number ? QString::number(*number) : QString() };
    parts.removeAll(QString());
    return parts.join(u' ');
}

namespace CancelledEDocuments {

QList<CancelledEDocument> read(Connection& company, QDate from, QDate to)
{
    QList<CancelledEDocument> out;
    // An invalid date or a reversed range returns an empty list without opening a transaction.
    if (!from.isValid() || !to.isValid() || to < from)
        return out;
    Transaction tr(&company);
    Statement s(&company, &tr);
    // The last day up to its end: everything before the next day's midnight.
    s.setSql(QStringLiteral("SELECT ID, BELGE, BELGE_ID, SERI, EVRAK_NO, EBELGE_NO, EBELGE_ETTN, EBELGE_PROFIL, "
                            "BELGE_TARIHI, CARI_KODU, UNVANI, GENEL_TOPLAM, IPTAL_ZAMANI, KULLANICI, NEDEN "
                            "FROM EBELGE_IPTAL WHERE IPTAL_ZAMANI >= :ILK AND IPTAL_ZAMANI < :SONRAKI "
                            "ORDER BY IPTAL_ZAMANI, ID"));
    s.setParam(QStringLiteral("ILK"), QDateTime(from, QTime(0, 0)));
    // The upper bound is the midnight after the last day, and the query compares with "<". For to
    // = 31 March, SONRAKI is 1 April 00:00, so a cancellation at 31 March 23:59:59 is read and one
    // at 1 April 00:00 is not.
    s.setParam(QStringLiteral("SONRAKI"), QDateTime(to.addDays(1), QTime(0, 0)));
    s.open();
    while (s.fetch()) {
        CancelledEDocument d;
        d.id = s.value(QStringLiteral("ID")).toInt();
        // Any BELGE other than "I" after trimming counts as an invoice, including a NULL or empty
        // value.
        d.invoice = s.value(QStringLiteral("BELGE")).toString().trimmed() != u"I";
        d.documentId = s.value(QStringLiteral("BELGE_ID")).toInt();
        d.series = s.value(QStringLiteral("SERI")).toString().trimmed();
        const QVariant number = s.value(QStringLiteral("EVRAK_NO"));
        // A NULL EVRAK_NO leaves number unset, so seriesAndNumber shows the series alone.
        if (!number.isNull())
            d.number = number.toInt();
        d.eDocumentNumber = s.value(QStringLiteral("EBELGE_NO")).toString().trimmed();
        d.ettn = s.value(QStringLiteral("EBELGE_ETTN")).toString().trimmed();
        d.profile = s.value(QStringLiteral("EBELGE_PROFIL")).toString().trimmed();
        d.documentDate = s.value(QStringLiteral("BELGE_TARIHI")).toDate();
        d.customerCode = s.value(QStringLiteral("CARI_KODU")).toString().trimmed();
        d.customerTitle = s.value(QStringLiteral("UNVANI")).toString().trimmed();
        const QVariant total = s.value(QStringLiteral("GENEL_TOPLAM"));
        // total is set only when the driver hands back a Decimal; a NULL or any other type leaves
        // it unset.
        if (total.metaType() == QMetaType::fromType<Decimal>())
            d.total = total.value<Decimal>();
        d.cancelledAt = s.value(QStringLiteral("IPTAL_ZAMANI")).toDateTime();
        d.user = s.value(QStringLiteral("KULLANICI")).toString().trimmed();
        d.reason = s.value(QStringLiteral("NEDEN")).toString().trimmed();
        out.append(d);
    }
    s.close();
    tr.commit();
    return out;
}

} // namespace CancelledEDocuments

#pragma once

#include "document_fixture.h"

// A waybill line as the tests store it: product (0: none), quantity, unit price, VAT rate,
// unit and discount rate (empty: none).
struct WaybillLine {
    int product;
    QString quantity;
    QString price;
    QString vat;
    QString unit = QStringLiteral("ADET");
    QString discount = {};
};
Q_DECLARE_METATYPE(QList<WaybillLine>)

// An open waybill of the customer, committed, dated `daysAgo` days before the server's date;
// `id` 0 draws its ID from the generator.
inline int addOpenWaybill(
    DocumentFixture& f, int customer, const QList<WaybillLine>& lines, int daysAgo = 0, int id = 0)
{
    if (id == 0)
        id = f.nextId(QStringLiteral("GEN_IRSALIYE_UST_ID"));
    f.exec(QStringLiteral("INSERT INTO IRSALIYE_UST (ID, CARI_KART_ID) VALUES (:ID, :C)"),
        { { QStringLiteral("ID"), id }, { QStringLiteral("C"), customer } });
    f.exec(QStringLiteral("UPDATE IRSALIYE_UST SET FATURA_IRSALIYE = 'I', TARIH = CURRENT_DATE - %1 WHERE ID = :ID")
               .arg(daysAgo),
        { { QStringLiteral("ID"), id } });
    for (const WaybillLine& l : lines) {
        const int line = f.nextId(QStringLiteral("GEN_IRSALIYE_ALT_ID"));
        f.exec(QStringLiteral("INSERT INTO IRSALIYE_ALT (ID, IRSALIYE_ID, STOK_KART_ID) VALUES (:ID, :H, :S)"),
            { { QStringLiteral("ID"), line }, { QStringLiteral("H"), id },
                { QStringLiteral("S"), l.product == 0 ? QVariant() : QVariant(l.product) } });
        f.exec(QStringLiteral("UPDATE IRSALIYE_ALT SET MIKTAR = :M, BIRIM_FIYAT = :F, KDV_ORANI = :K, BIRIM = :B, "
                              "ISKONTO_ORANI = :I WHERE ID = :ID"),
            { { QStringLiteral("ID"), line },
                { QStringLiteral("M"), QVariant::fromValue(*Decimal::fromString(l.quantity)) },
                { QStringLiteral("F"), QVariant::fromValue(*Decimal::fromString(l.price)) },
                { QStringLiteral("K"), QVariant::fromValue(*Decimal::fromString(l.vat)) },
                { QStringLiteral("B"), l.unit },
                { QStringLiteral("I"),
                    l.discount.isEmpty() ? QVariant() : QVariant::fromValue(*Decimal::fromString(l.discount)) } });
    }
    f.commit();
    return id;
}

// Another desktop invoices the waybills the condition names (as invoice 999) and commits.
inline void invoiceElsewhere(const DocumentFixture& f, const QString& condition)
{
    Connection c;
    c.open(f.path);
    Transaction t(&c);
    t.executeImmediate(
        QStringLiteral("UPDATE IRSALIYE_UST SET FATURA_IRSALIYE = 'F', FATURA_ID = 999 WHERE %1").arg(condition));
    t.commit();
}

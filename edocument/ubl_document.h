#pragma once

#include "platform/decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

// A UBL-TR document as it is written: every value already chosen, checked and rounded. The
// export fills it from a stored document; the writer only lays it out.
struct UblParty {
    QString taxNumber; // VKN (10 digits) or TCKN (11): which one follows from the length
    QString title; // a company's name
    QString firstName; // a person's (TCKN): the name split at its last word
    QString familyName;
    QString street; // the address lines, joined
    QString district; // ILCE
    QString province; // IL
    QString postCode;
    QString country;
    QString taxOffice;
    QString phone;
    QString email;
    QString website;

    bool isPerson() const { return taxNumber.size() == 11; }
};

struct UblLine {
    QString name;
    QString code;
    QString unitCode; // UN/ECE Recommendation 20
    Decimal quantity;
    Decimal price;
    Decimal amount; // quantity x price
    Decimal discountRate; // in percent
    Decimal discount;
    Decimal base; // amount - discount
    Decimal vatRate;
    Decimal vat;
};

struct UblTaxSubtotal {
    Decimal rate;
    Decimal base;
    Decimal vat;
};

struct UblReference {
    QString id;
    QDate date;
};

struct UblDocument {
    QString profile; // TEMELFATURA, TICARIFATURA, EARSIVFATURA, TEMELIRSALIYE
    QString typeCode; // SATIS, ISTISNA, SEVK
    QString number; // prefix + year + 9 digits
    QString uuid;
    QDate issueDate;
    QTime issueTime;
    QStringList notes;
    UblParty seller;
    UblParty buyer;
    QList<UblLine> lines;

    // An invoice's taxes and totals.
    QList<UblTaxSubtotal> taxes; // one per VAT rate, in rising order of rate
    QString exemptionCode; // for the 0 % rate
    QString exemptionReason;
    Decimal lineTotal; // the lines' amounts before discount
    Decimal discountTotal;
    Decimal taxExclusive;
    Decimal vatTotal;
    Decimal payable;
    QList<UblReference> despatches; // the waybills an invoice was made from

    // A waybill's shipment.
    QDate despatchDate;
    QTime despatchTime;
    QString plate;
    QString driverFirstName;
    QString driverFamilyName;
    QString driverId;
    QString carrierTitle;
    QString carrierTaxNumber;
    QString carrierProvince;
    QString carrierDistrict;
};

namespace UblWriter {

QByteArray invoice(const UblDocument& document);
QByteArray despatchAdvice(const UblDocument& document);

// Money as UBL wants it: two decimals, a point.
QString money(const Decimal& value);

} // namespace UblWriter

/*
 * Lays out a prepared UblDocument as UBL-TR XML: invoice() for an Invoice and despatchAdvice() for
 * a DespatchAdvice. Each builds a Writer over its own byte array and then calls, in order, start
 * (namespaces, root and the signature's extension), heading, signature, the two parties, the
 * totals or the shipment, and one element per line, before ending the document. The order of the
 * calls is the order of the elements in the file, so moving a call moves its element. Values go
 * out as given; the writer only formats decimals (money, price, plain) and trims optional texts.
 */
#include "edocument/ubl_document.h"

#include <QXmlStreamWriter>

namespace UblWriter {

namespace {

// The namespaces every element is written in; start binds them to the prefixes cac, cbc, ext and
// xsi on the root.
const QString kCac = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2");
const QString kCbc = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2");
const QString kExt = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2");
const QString kXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
// The element that holds the place of the signature: the extension must carry exactly one
// element, and whoever signs the document puts the signature there instead.
const QString kPlaceholderNs = QStringLiteral("urn:korvan-velunta:e-belge");
// The currencyID of every amount and price, and the invoice's DocumentCurrencyCode.
const QString kCurrency = QStringLiteral("TRY");

// Quantities, prices and rates with the decimals they need, at least none.
QString plain(const Decimal& value)
{
    // Normalizing drops trailing zeros, so a quantity of 12.000 is written "12" and a rate of
    // 18.50 "18.5".
    return value.normalized().toString();
}

// A price keeps its decimals (up to six), but never fewer than two.
QString price(const Decimal& value)
{
    // Normalize first, then pad to two places only when fewer remain: 5 gives "5.00", 1.234500
    // gives "1.2345".
    Decimal d = value.normalized();
    if (d.scale() < 2)
        d = d.rescaled(2);
    return d.toString();
}

// Wraps a QXmlStreamWriter over the caller's QByteArray, which must outlive the Writer; helpers
// write cbc leaves and open or close cac aggregates.
class Writer {
public:
    explicit Writer(QByteArray* out)
        : m_x(out)
    {
        // Indents nested elements by two spaces; only the whitespace between elements changes.
        m_x.setAutoFormatting(true);
        m_x.setAutoFormattingIndent(2);
    }

    QXmlStreamWriter& x() { return m_x; }

    void cbc(const QString& name, const QString& text) { m_x.writeTextElement(kCbc, name, text); }
    // Optional text: blank or all-space text writes nothing, other text is written trimmed. cbc
    // itself writes even an empty value.
    void cbcIf(const QString& name, const QString& text)
    {
        if (!text.trimmed().isEmpty())
            cbc(name, text.trimmed());
    }
    // One cbc element with a single attribute, such as unitCode, schemeID or currencyID.
    void cbcWith(const QString& name, const QString& attribute, const QString& value, const QString& text)
    {
        m_x.writeStartElement(kCbc, name);
        m_x.writeAttribute(attribute, value);
        m_x.writeCharacters(text);
        m_x.writeEndElement();
    }
    void amount(const QString& name, const Decimal& value)
    {
        // Every amount goes through money, so it always has two decimals and the TRY currencyID.
        cbcWith(name, QStringLiteral("currencyID"), kCurrency, money(value));
    }
    // close ends whatever element is innermost, whether it was opened by open, start or cbcWith,
    // so each open must be paired with exactly one close.
    void open(const QString& name) { m_x.writeStartElement(kCac, name); }
    void close() { m_x.writeEndElement(); }

    // The namespaces are declared before the root starts so that they land on the root. The
    // placeholder's namespace is declared only on ExtensionContent. The three end calls close
    // ExtensionContent, UBLExtension and UBLExtensions, which leaves the root open for the
    // caller's last close.
    void start(const QString& rootNs, const QString& root, const QString& xsd)
    {
        m_x.writeStartDocument();
        m_x.writeNamespace(kCac, QStringLiteral("cac"));
        m_x.writeNamespace(kCbc, QStringLiteral("cbc"));
        m_x.writeNamespace(kExt, QStringLiteral("ext"));
        m_x.writeNamespace(kXsi, QStringLiteral("xsi"));
        m_x.writeDefaultNamespace(rootNs);
        m_x.writeStartElement(rootNs, root);
        m_x.writeAttribute(kXsi, QStringLiteral("schemaLocation"), rootNs + u' ' + xsd);
        m_x.writeStartElement(kExt, QStringLiteral("UBLExtensions"));
        m_x.writeStartElement(kExt, QStringLiteral("UBLExtension"));
        m_x.writeStartElement(kExt, QStringLiteral("ExtensionContent"));
        m_x.writeNamespace(kPlaceholderNs, QStringLiteral("kv"));
        m_x.writeEmptyElement(kPlaceholderNs, QStringLiteral("ImzaYeri"));
        m_x.writeEndElement();
        m_x.writeEndElement();
        m_x.writeEndElement();
    }

    void heading(const UblDocument& d, const QString& typeElement)
    {
        // The version and customization are fixed. IssueTime is left out when the time is invalid.
        // Each note becomes its own Note element, in list order.
        cbc(QStringLiteral("UBLVersionID"), QStringLiteral("2.1"));
        cbc(QStringLiteral("CustomizationID"), QStringLiteral("TR1.2"));
        cbc(QStringLiteral("ProfileID"), d.profile);
        cbc(QStringLiteral("ID"), d.number);
        cbc(QStringLiteral("CopyIndicator"), QStringLiteral("false"));
        cbc(QStringLiteral("UUID"), d.uuid);
        cbc(QStringLiteral("IssueDate"), d.issueDate.toString(Qt::ISODate));
        if (d.issueTime.isValid())
            cbc(QStringLiteral("IssueTime"), d.issueTime.toString(QStringLiteral("HH:mm:ss")));
        cbc(typeElement, d.typeCode);
        for (const QString& note : d.notes)
            cbc(QStringLiteral("Note"), note);
    }

    void identification(const QString& taxNumber)
    {
        open(QStringLiteral("PartyIdentification"));
        // The scheme follows from the length, as in isPerson: 11 characters give TCKN, and any
        // other length, 10 included, gives VKN.
        cbcWith(QStringLiteral("ID"), QStringLiteral("schemeID"),
            taxNumber.size() == 11 ? QStringLiteral("TCKN") : QStringLiteral("VKN"), taxNumber);
        close();
    }

    void address(const QString& element, const UblParty& p)
    {
        open(element);
        // Street and postal code are skipped when blank, while district, province and country are
        // always written, empty if they are empty.
        cbcIf(QStringLiteral("StreetName"), p.street);
        cbc(QStringLiteral("CitySubdivisionName"), p.district);
        cbc(QStringLiteral("CityName"), p.province);
        cbcIf(QStringLiteral("PostalZone"), p.postCode);
        open(QStringLiteral("Country"));
        cbc(QStringLiteral("Name"), p.country);
        close();
        close();
    }

    void party(const UblParty& p)
    {
        open(QStringLiteral("Party"));
        cbcIf(QStringLiteral("WebsiteURI"), p.website);
        identification(p.taxNumber);
        // A company gets PartyName and a person gets Person, never both. The tax office and the
        // contact block appear only when they have text.
        if (!p.isPerson()) {
            open(QStringLiteral("PartyName"));
            cbc(QStringLiteral("Name"), p.title);
            close();
        }
        address(QStringLiteral("PostalAddress"), p);
        if (!p.taxOffice.trimmed().isEmpty()) {
            open(QStringLiteral("PartyTaxScheme"));
            open(QStringLiteral("TaxScheme"));
            cbc(QStringLiteral("Name"), p.taxOffice.trimmed());
            close();
            close();
        }
        if (!p.phone.trimmed().isEmpty() || !p.email.trimmed().isEmpty()) {
            open(QStringLiteral("Contact"));
            cbcIf(QStringLiteral("Telephone"), p.phone);
            cbcIf(QStringLiteral("ElectronicMail"), p.email);
            close();
        }
        if (p.isPerson()) {
            open(QStringLiteral("Person"));
            cbc(QStringLiteral("FirstName"), p.firstName);
            cbc(QStringLiteral("FamilyName"), p.familyName);
            close();
        }
        close();
    }

    void signature(const UblDocument& d)
    {
        open(QStringLiteral("Signature"));
        // The signatory is the seller. The reference URI is "#Signature_" followed by the document
        // number, so the number must be set before writing.
        cbcWith(QStringLiteral("ID"), QStringLiteral("schemeID"), QStringLiteral("VKN_TCKN"), d.seller.taxNumber);
        open(QStringLiteral("SignatoryParty"));
        identification(d.seller.taxNumber);
        address(QStringLiteral("PostalAddress"), d.seller);
        close();
        open(QStringLiteral("DigitalSignatureAttachment"));
        open(QStringLiteral("ExternalReference"));
        cbc(QStringLiteral("URI"), QStringLiteral("#Signature_") + d.number);
        close();
        close();
        close();
    }

    // Serves both the document's subtotals and each line's single subtotal. A 0 % rate always
    // takes the document's exemption code and reason, whatever its VAT. A nonzero rate with zero
    // VAT gets code 351, for example rate 20 on a free line. Any other case writes no exemption.
    void taxSubtotal(const UblDocument& d, const Decimal& base, const Decimal& vat, const Decimal& rate)
    {
        open(QStringLiteral("TaxSubtotal"));
        amount(QStringLiteral("TaxableAmount"), base);
        amount(QStringLiteral("TaxAmount"), vat);
        cbc(QStringLiteral("Percent"), plain(rate));
        open(QStringLiteral("TaxCategory"));
        if (rate.isZero()) {
            cbc(QStringLiteral("TaxExemptionReasonCode"), d.exemptionCode);
            cbc(QStringLiteral("TaxExemptionReason"), d.exemptionReason);
        } else if (vat.isZero()) {
            // A rate whose tax comes to nothing (a free line, a full discount, a tiny amount)
            // is no exemption: the rules want it said so, with the code of "not exempt".
            cbc(QStringLiteral("TaxExemptionReasonCode"), QStringLiteral("351"));
            cbc(QStringLiteral("TaxExemptionReason"), QStringLiteral("KDV İstisna Olmayan Diğer"));
        }
        open(QStringLiteral("TaxScheme"));
        cbc(QStringLiteral("Name"), QStringLiteral("KDV"));
        cbc(QStringLiteral("TaxTypeCode"), QStringLiteral("0015"));
        close();
        close();
        close();
    }

private:
    // Writes into the byte array given to the constructor.
    QXmlStreamWriter m_x;
};

} // namespace

QString money(const Decimal& value)
{
    // Always two decimals: 12.5 gives "12.50". The value is expected to be rounded already.
    return value.rescaled(2).toString();
}

QByteArray invoice(const UblDocument& d)
{
    QByteArray out;
    Writer w(&out);
    const QString ns = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:Invoice-2");
    w.start(ns, QStringLiteral("Invoice"), QStringLiteral("UBL-Invoice-2.1.xsd"));
    w.heading(d, QStringLiteral("InvoiceTypeCode"));
    w.cbc(QStringLiteral("DocumentCurrencyCode"), kCurrency);
    // The number of lines; it must match the InvoiceLine elements written below.
    w.cbc(QStringLiteral("LineCountNumeric"), QString::number(d.lines.size()));
    // One reference per waybill the invoice was made from, each with its number and ISO date.
    for (const UblReference& r : d.despatches) {
        w.open(QStringLiteral("DespatchDocumentReference"));
        w.cbc(QStringLiteral("ID"), r.id);
        w.cbc(QStringLiteral("IssueDate"), r.date.toString(Qt::ISODate));
        w.close();
    }
    w.signature(d);
    w.open(QStringLiteral("AccountingSupplierParty"));
    w.party(d.seller);
    w.close();
    w.open(QStringLiteral("AccountingCustomerParty"));
    w.party(d.buyer);
    w.close();

    w.open(QStringLiteral("TaxTotal"));
    // The document's VAT total, followed by one subtotal per entry of taxes, in that list's order.
    w.amount(QStringLiteral("TaxAmount"), d.vatTotal);
    for (const UblTaxSubtotal& t : d.taxes)
        w.taxSubtotal(d, t.base, t.vat, t.rate);
    w.close();

    w.open(QStringLiteral("LegalMonetaryTotal"));
    w.amount(QStringLiteral("LineExtensionAmount"), d.lineTotal);
    w.amount(QStringLiteral("TaxExclusiveAmount"), d.taxExclusive);
    // TaxInclusiveAmount and PayableAmount both take payable.
    w.amount(QStringLiteral("TaxInclusiveAmount"), d.payable);
    w.amount(QStringLiteral("AllowanceTotalAmount"), d.discountTotal);
    w.amount(QStringLiteral("PayableAmount"), d.payable);
    w.close();

    // Lines are numbered from 1 in list order.
    int n = 0;
    for (const UblLine& l : d.lines) {
        w.open(QStringLiteral("InvoiceLine"));
        w.cbc(QStringLiteral("ID"), QString::number(++n));
        w.cbcWith(QStringLiteral("InvoicedQuantity"), QStringLiteral("unitCode"), l.unitCode, plain(l.quantity));
        // The line's extension amount is the base after discount; the amount before discount
        // appears only as the allowance's BaseAmount.
        w.amount(QStringLiteral("LineExtensionAmount"), l.base);
        // An allowance is written only for a line with a nonzero discount.
        if (!l.discount.isZero()) {
            w.open(QStringLiteral("AllowanceCharge"));
            w.cbc(QStringLiteral("ChargeIndicator"), QStringLiteral("false"));
            w.cbc(QStringLiteral("MultiplierFactorNumeric"), plain(l.discountRate * Decimal(1, 2)));
            w.amount(QStringLiteral("Amount"), l.discount);
            w.amount(QStringLiteral("BaseAmount"), l.amount);
            w.close();
        }
        // Each line repeats its own VAT as a TaxTotal with one subtotal at the line's rate.
        w.open(QStringLiteral("TaxTotal"));
        w.amount(QStringLiteral("TaxAmount"), l.vat);
        w.taxSubtotal(d, l.base, l.vat, l.vatRate);
        w.close();
        w.open(QStringLiteral("Item"));
        w.cbc(QStringLiteral("Name"), l.name);
        if (!l.code.trimmed().isEmpty()) {
            w.open(QStringLiteral("SellersItemIdentification"));
            w.cbc(QStringLiteral("ID"), l.code.trimmed());
            w.close();
        }
        w.close();
        w.open(QStringLiteral("Price"));
        // Prices use price rather than money, so unit prices keep their extra decimals.
        w.cbcWith(QStringLiteral("PriceAmount"), QStringLiteral("currencyID"), kCurrency, price(l.price));
        w.close();
        w.close();
    }
    // Closes the root element opened by start.
    w.close();
    w.x().writeEndDocument();
    return out;
}

QByteArray despatchAdvice(const UblDocument& d)
{
    QByteArray out;
    Writer w(&out);
    const QString ns = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:DespatchAdvice-2");
    w.start(ns, QStringLiteral("DespatchAdvice"), QStringLiteral("UBL-DespatchAdvice-2.1.xsd"));
    w.heading(d, QStringLiteral("DespatchAdviceTypeCode"));
    w.cbc(QStringLiteral("LineCountNumeric"), QString::number(d.lines.size()));
    w.signature(d);
    w.open(QStringLiteral("DespatchSupplierParty"));
    w.party(d.seller);
    w.close();
    w.open(QStringLiteral("DeliveryCustomerParty"));
    w.party(d.buyer);
    w.close();

    w.open(QStringLiteral("Shipment"));
    // A single shipment with the fixed ID 1 and an empty GoodsItem.
    w.cbc(QStringLiteral("ID"), QStringLiteral("1"));
    w.open(QStringLiteral("GoodsItem"));
    w.close();
    w.open(QStringLiteral("ShipmentStage"));
    // TransportMeans appears only with a non-blank plate, and DriverPerson only when a driver ID
    // is set.
    if (!d.plate.trimmed().isEmpty()) {
        w.open(QStringLiteral("TransportMeans"));
        w.open(QStringLiteral("RoadTransport"));
        w.cbcWith(
            QStringLiteral("LicensePlateID"), QStringLiteral("schemeID"), QStringLiteral("PLAKA"), d.plate.trimmed());
        w.close();
        w.close();
    }
    if (!d.driverId.isEmpty()) {
        w.open(QStringLiteral("DriverPerson"));
        w.cbc(QStringLiteral("FirstName"), d.driverFirstName);
        w.cbc(QStringLiteral("FamilyName"), d.driverFamilyName);
        w.cbc(QStringLiteral("Title"), QStringLiteral("Şoför"));
        w.cbc(QStringLiteral("NationalityID"), d.driverId);
        w.close();
    }
    w.close();
    w.open(QStringLiteral("Delivery"));
    // The delivery address is the buyer's postal address.
    w.address(QStringLiteral("DeliveryAddress"), d.buyer);
    // A carrier is written only when it has a tax number. Its address holds just district,
    // province and the fixed country, so cbcIf skips the street and postal code.
    if (!d.carrierTaxNumber.isEmpty()) {
        w.open(QStringLiteral("CarrierParty"));
        w.identification(d.carrierTaxNumber);
        w.open(QStringLiteral("PartyName"));
        w.cbc(QStringLiteral("Name"), d.carrierTitle);
        w.close();
        UblParty carrier;
        carrier.district = d.carrierDistrict;
        carrier.province = d.carrierProvince;
        carrier.country = QStringLiteral("Türkiye");
        w.address(QStringLiteral("PostalAddress"), carrier);
        w.close();
    }
    w.open(QStringLiteral("Despatch"));
    // The despatch date and time are always written, unlike the invoice's optional IssueTime.
    w.cbc(QStringLiteral("ActualDespatchDate"), d.despatchDate.toString(Qt::ISODate));
    w.cbc(QStringLiteral("ActualDespatchTime"), d.despatchTime.toString(QStringLiteral("HH:mm:ss")));
    w.close();
    w.close();
    w.close();

    int n = 0;
    for (const UblLine& l : d.lines) {
        w.open(QStringLiteral("DespatchLine"));
        w.cbc(QStringLiteral("ID"), QString::number(++n));
        w.cbcWith(QStringLiteral("DeliveredQuantity"), QStringLiteral("unitCode"), l.unitCode, plain(l.quantity));
        w.open(QStringLiteral("OrderLineReference"));
        // The order line reference repeats the line's own number.
        w.cbc(QStringLiteral("LineID"), QString::number(n));
        w.close();
        w.open(QStringLiteral("Item"));
        w.cbc(QStringLiteral("Name"), l.name);
        if (!l.code.trimmed().isEmpty()) {
            w.open(QStringLiteral("SellersItemIdentification"));
            w.cbc(QStringLiteral("ID"), l.code.trimmed());
            w.close();
        }
        w.close();
        w.close();
    }
    // Closes the root element opened by start.
    w.close();
    w.x().writeEndDocument();
    return out;
}

} // namespace UblWriter

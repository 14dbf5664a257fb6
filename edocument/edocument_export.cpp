/*
 * Turns invoices and waybills into UBL XML files and numbers them as e-documents. prepare() checks
 * seller, buyer, dates, lines and totals of a DocumentRecord against the program's own amount
 * rules, refusing with a message that names the document; write() builds the XML and validates it
 * against the schema. exportDocument() and exportDocuments() pass unnumbered documents to
 * writeNew(), which in one short transaction per lot takes the counters, gives each document a
 * number and UUID under a savepoint, keeps the compressed XML in EBELGE_DOSYA and commits only
 * after the files are synced and named. Numbered documents go through writeAgain(), which writes
 * the kept file again.
 */
#include "edocument/edocument_export.h"

#include "data/frm_datamodule.h"
#include "data/line_amounts.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "edocument/unit_codes.h"
#include "edocument/xsd_validator.h"
#include "platform/safe_file.h"
#include "platform/tax_number.h"
#include "platform/tutar_yazi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QUuid>

#include <ibase.h>

#include <cerrno>
#include <optional>
#include <stdexcept>

namespace {

// Always the seller's country, and the buyer's when the customer's country is blank.
const QString kTurkey = QStringLiteral("Türkiye");

// The exemption codes of VAT the rules accept on a sales invoice ("SATIS"): 351, the
// non-exempt other; and the exemptions proper, which make the invoice an "ISTISNA" one.
// Special-base and export-registered codes need documents of their own and are refused.
const QString kExemptionCodes = QStringLiteral(
    ",001,101,102,103,104,105,106,107,108,201,202,204,205,206,207,208,209,211,212,213,214,215,216,217,218,219,220,"
    "221,223,225,226,227,228,229,230,231,232,234,235,236,237,238,239,240,241,242,250,301,302,303,304,305,306,307,308,"
    "309,310,311,312,313,314,315,316,317,318,319,320,321,322,323,324,325,326,327,328,329,330,331,332,333,334,335,336,"
    "337,338,339,340,341,342,343,344,350,501,");
// The one code that keeps a zero-rate invoice of type SATIS instead of ISTISNA.
const QString kNotExempt = QStringLiteral("351");
const QString kUnknownConsumer = QStringLiteral("11111111111");

QString kindWord(bool invoice)
{
    return invoice ? QStringLiteral("Fatura") : QStringLiteral("İrsaliye");
}

QString shown(const Decimal& value)
{
    // Two decimal places with a comma: 1234.5 is shown as "1234,50", with no thousands separator.
    QString t = value.rescaled(2).toString();
    t.replace(u'.', u',');
    return t;
}

// Refusals name the document first: "Fatura A/12: …".
class Refusal {
public:
    explicit Refusal(QString document)
        : m_document(std::move(document))
    {
    }
    // Marked noreturn, so a check can call refuse(...) and the code after it runs only when the
    // check passed.
    [[noreturn]] void operator()(const QString& text) const
    {
        throw AppError(m_document + QStringLiteral(": ") + text);
    }

private:
    QString m_document;
};

void splitName(const QString& title, QString* first, QString* family)
{
    // Split at the last space after whitespace is collapsed: "Ayşe  Nur Yılmaz" gives "Ayşe Nur"
    // and "Yılmaz". A single word gives an empty family name, which callers refuse for a person.
    const QString t = title.simplified();
    const int at = t.lastIndexOf(u' ');
    if (at <= 0) {
        *first = t;
        family->clear();
        return;
    }
    *first = t.left(at);
    *family = t.mid(at + 1);
}

QString joined(const QString& a, const QString& b)
{
    // Each part is simplified and blank parts are dropped, so ("Cad. 5", "") gives "Cad. 5" with
    // no stray space.
    const QString x = a.simplified();
    const QString y = b.simplified();
    if (x.isEmpty())
        return y;
    if (y.isEmpty())
        return x;
    return x + u' ' + y;
}

void rollbackQuietly(Transaction& tr)
{
    try {
        tr.rollback();
    } catch (const DbError&) {
    }
}

// The kept files are compressed: a few kilobytes of XML then fit on the row's own page
// instead of pages of their own, which is most of what numbering a document costs.
QByteArray packed(const QByteArray& xml)
{
    // Stored compressed in EBELGE_DOSYA; unpacked() reverses it when writeAgain() reads a kept
    // file.
    return qCompress(xml);
}

QByteArray unpacked(const QByteArray& stored)
{
    // An empty column gives an empty array, which writeAgain() takes as no kept file.
    return stored.isEmpty() ? QByteArray() : qUncompress(stored);
}

// Every refusal names its document first.
AppError naming(const QString& document, const AppError& e)
{
    // The prefix is skipped when the message already starts with the name followed by a colon or a
    // space, as heldText-style messages do, so a name is never given twice.
    if (e.message().startsWith(document + QStringLiteral(":")) || e.message().startsWith(document + u' '))
        return e;
    return AppError(document + QStringLiteral(": ") + e.message(), e.detail());
}

QString kId()
{
    return QStringLiteral("ID");
}

bool isRetryable(const DbError& e)
{
    // Errors after which writeNew() tries the whole lot again: lock conflicts and duplicate keys.
    // writeAgain() ignores them when keeping a file.
    return e.isLockConflict() || e.gdsCode() == isc_unique_key_violation || e.gdsCode() == isc_no_dup;
}

} // namespace

EDocumentExport::EDocumentExport(TFrm_DataModule& dataModule, const UblParty& seller)
    : m_dm(dataModule)
    , m_seller(seller)
    , m_service(std::make_unique<DocumentService>(dataModule))
{
}

EDocumentExport::~EDocumentExport() = default;

UblParty EDocumentExport::readSeller(Connection& directory, int companyId)
{
    // A short read-only transaction on the directory connection, rolled back on both paths since
    // nothing is written.
    Transaction tr(&directory);
    Statement q(&directory, &tr);
    q.setSql(QStringLiteral("SELECT UNVANI, ADRES_1, ADRES_2, ILCE, IL, POSTA_KODU, VERGI_DAIRESI, VERGI_NO, "
                            "TELEFON_1, EMAIL_ADRESI, WEB_ADRESI FROM FIRMA_TANIM WHERE ID = :ID"));
    q.setParam(QStringLiteral("ID"), companyId);
    q.open();
    if (!q.fetch()) {
        q.close();
        tr.rollback();
        throw AppError(QStringLiteral("Şirket dizinde bulunamadı: %1").arg(companyId));
    }
    const auto text = [&](int i) { return q.value(i).isNull() ? QString() : q.value(i).toString().trimmed(); };
    UblParty p;
    p.title = text(0);
    p.street = joined(text(1), text(2));
    p.district = text(3);
    p.province = text(4);
    p.postCode = text(5);
    p.taxOffice = text(6);
    p.taxNumber = text(7);
    p.phone = text(8);
    p.email = text(9);
    p.website = text(10);
    p.country = kTurkey;
    q.close();
    tr.rollback();
    return p;
}

EDocumentExport::Settings EDocumentExport::settings() const
{
    Statement q(m_dm.Database, m_dm.Transaction);
    // FIRST 1 with ORDER BY ID reads the lowest settings row; with no row every field stays empty,
    // and the checks that use them refuse later.
    q.setSql(QStringLiteral(
        "SELECT FIRST 1 EBELGE_ONEK, EBELGE_ISTISNA_KODU, EARSIV_ONEK, EIRSALIYE_ONEK FROM TANIMLAR ORDER BY ID"));
    q.open();
    Settings s;
    if (q.fetch()) {
        const auto text = [&](int i) { return q.value(i).isNull() ? QString() : q.value(i).toString().trimmed(); };
        s.prefix = text(0);
        s.exemptionCode = text(1);
        s.archivePrefix = text(2);
        s.waybillPrefix = text(3);
    }
    q.close();
    return s;
}

QString EDocumentExport::Settings::prefixOf(Series series) const
{
    switch (series) {
    case Series::EFatura:
        return prefix;
    case Series::EArsiv:
        return archivePrefix;
    case Series::EIrsaliye:
        return waybillPrefix;
    }
    // Reached only by a value outside the enumerators.
    return prefix;
}

EDocumentExport::Series EDocumentExport::seriesOf(const QString& profile)
{
    if (profile == u"EARSIVFATURA")
        return Series::EArsiv;
    if (profile == u"TEMELIRSALIYE")
        return Series::EIrsaliye;
    // Any other profile, TEMELFATURA, TICARIFATURA or empty, counts as e-Fatura.
    return Series::EFatura;
}

QString EDocumentExport::seriesName(Series series)
{
    switch (series) {
    case Series::EFatura:
        return QStringLiteral("e-Fatura");
    case Series::EArsiv:
        return QStringLiteral("e-Arşiv Fatura");
    case Series::EIrsaliye:
        return QStringLiteral("e-İrsaliye");
    }
    return {};
}

QString EDocumentExport::documentName(const DocumentRecord& document)
{
    // Invoice series "A" number 12 gives "Fatura A/12".
    return QStringLiteral("%1 %2/%3").arg(kindWord(document.invoice), document.series).arg(document.number);
}

UblDocument EDocumentExport::prepare(const DocumentRecord& d, const EDocumentOptions& options) const
{
    const Refusal refuse(documentName(d));
    // Unit codes are read once per object, on the first prepare(), in the main transaction.
    if (!m_units)
        m_units = std::make_unique<UnitCodes>(UnitCodes::read(*m_dm.Database, *m_dm.Transaction));
    UblDocument u;

    // The seller: the company's own details, kept in the company directory.
    const QString companyPlace = QStringLiteral(" (Firma Tanımları)");
    u.seller = m_seller;
    if (u.seller.title.isEmpty())
        refuse(QStringLiteral("şirketin ünvanı boş") + companyPlace);
    // The company's number must be a valid VKN or a valid TC kimlik number.
    if (!TaxNumber::isValidVkn(u.seller.taxNumber) && !TaxNumber::isValidTckn(u.seller.taxNumber))
        refuse(QStringLiteral("şirketin vergi numarası geçersiz: \"%1\"").arg(u.seller.taxNumber) + companyPlace);
    if (u.seller.isPerson()) {
        splitName(u.seller.title, &u.seller.firstName, &u.seller.familyName);
        if (u.seller.familyName.isEmpty())
            refuse(QStringLiteral("şirketin ünvanında ad ve soyad olmalı (TC kimlik numaralı)") + companyPlace);
    }
    if (u.seller.district.isEmpty())
        refuse(QStringLiteral("şirketin ilçesi boş") + companyPlace);
    if (u.seller.province.isEmpty())
        refuse(QStringLiteral("şirketin ili boş") + companyPlace);

    // What the document is made as: an invoice to a buyer registered for e-Fatura is one (a
    // commercial one when asked), any other an e-Arşiv Fatura; a document exported before
    // keeps what it was.
    if (d.invoice) {
        // A profile given by the caller wins; writeAgain() passes the stored one, so a rebuilt
        // file keeps the kind it was first made as.
        if (!options.profile.isEmpty()) {
            u.profile = options.profile;
        } else {
            Statement q(m_dm.Database, m_dm.Transaction);
            q.setSql(QStringLiteral("SELECT EFATURA_MUKELLEFI FROM CARI_KART WHERE ID = :ID"));
            q.setParam(QStringLiteral("ID"), d.customer.id);
            q.open();
            // A missing card, a NULL or 0 counts as not registered, which makes the document an
            // e-Arşiv Fatura.
            const bool registered = q.fetch() && !q.value(0).isNull() && q.value(0).toInt() != 0;
            q.close();
            u.profile = registered
                ? (options.commercial ? QStringLiteral("TICARIFATURA") : QStringLiteral("TEMELFATURA"))
                : QStringLiteral("EARSIVFATURA");
        }
    } else {
        u.profile = QStringLiteral("TEMELIRSALIYE");
    }
    // The number the tax administration prescribes for a consumer whose TC kimlik number is
    // not known; it has no valid check digits, and only an e-Arşiv Fatura may carry it.
    const bool unknownConsumer = u.profile == u"EARSIVFATURA" && d.customer.taxNumber.trimmed() == kUnknownConsumer;

    // The buyer: the customer's columns as the document copied them.
    const QString customerPlace = QStringLiteral(" (müşteri kartında düzeltip belgede müşteriyi yeniden seçiniz)");
    const CustomerCopy& c = d.customer;
    // Customer ID 0 means the document has no customer.
    if (c.id == 0)
        refuse(QStringLiteral("belgenin müşterisi yok"));
    u.buyer.title = c.title.simplified();
    u.buyer.taxNumber = c.taxNumber.trimmed();
    u.buyer.street = joined(c.address1, c.address2);
    u.buyer.district = c.district.trimmed();
    u.buyer.province = c.province.trimmed();
    u.buyer.postCode = c.postCode.trimmed();
    // A blank country becomes Türkiye.
    u.buyer.country = c.country.trimmed().isEmpty() ? kTurkey : c.country.trimmed();
    u.buyer.taxOffice = c.taxOffice.trimmed();
    u.buyer.phone = c.phone.trimmed();
    u.buyer.email = c.email.trimmed();
    if (u.buyer.title.isEmpty())
        refuse(QStringLiteral("müşterinin ünvanı (UNVANI) boş") + customerPlace);
    if (u.buyer.taxNumber.isEmpty())
        refuse(QStringLiteral("müşterinin vergi numarası (VERGI_NO) boş") + customerPlace);
    // The check-digit test is skipped only for the unknown-consumer number on an e-Arşiv Fatura.
    if (!unknownConsumer && !TaxNumber::isValidVkn(u.buyer.taxNumber) && !TaxNumber::isValidTckn(u.buyer.taxNumber))
        refuse(QStringLiteral("müşterinin vergi numarası (VERGI_NO) geçersiz: \"%1\" (VKN 10, TC kimlik no 11 hane)")
                   .arg(u.buyer.taxNumber)
            + customerPlace);
    if (u.buyer.isPerson()) {
        splitName(u.buyer.title, &u.buyer.firstName, &u.buyer.familyName);
        if (u.buyer.familyName.isEmpty())
            refuse(
                QStringLiteral("TC kimlik numaralı müşterinin ünvanında ad ve soyad olmalı: \"%1\"").arg(u.buyer.title)
                + customerPlace);
    }
    if (u.buyer.district.isEmpty())
        refuse(QStringLiteral("müşterinin ilçesi (ILCE) boş") + customerPlace);
    if (u.buyer.province.isEmpty())
        refuse(QStringLiteral("müşterinin ili (IL) boş") + customerPlace);

    // Dates: an e-document is never dated later than the day it is made.
    const QDate today = options.today.isValid() ? options.today : QDate::currentDate();
    if (!d.date.isValid())
        refuse(QStringLiteral("belgenin tarihi boş"));
    if (d.date > today)
        refuse(QStringLiteral("belgenin tarihi (%1) bugünden ileri; e-belge ileri tarihli olamaz")
                   .arg(d.date.toString(QStringLiteral("dd.MM.yyyy"))));
    // Documents dated before 01.01.2005 are refused.
    if (d.date < QDate(2005, 1, 1))
        refuse(QStringLiteral("belgenin tarihi 01.01.2005'ten önce olamaz"));
    u.issueDate = d.date;
    // Milliseconds are dropped: 14:05:30.250 becomes 14:05:30.
    u.issueTime = d.time.isValid() ? QTime(d.time.hour(), d.time.minute(), d.time.second()) : QTime();

    if (d.lines.isEmpty())
        refuse(QStringLiteral("belgenin satırı yok"));

    // Lines: names, units, and the amounts as the program computes them.
    QMap<Decimal, UblTaxSubtotal> perRate;
    Decimal amounts, discounts, vats, totals;
    bool zeroRate = false;
    int n = 0;
    // n counts lines in both loops, so the overflow handler names the line reached.
    try {
        // The amounts as the database stores them, the VAT rounded once per rate and spread over
        // its lines; each line first on its own, so that one too large is told by its number.
        QList<LineAmounts::Amounts> ownVat;
        for (const DocumentLine& l : d.lines) {
            ++n;
            ownVat.append(LineAmounts::ofLine(l.quantity, l.unitPrice, l.discountRate, l.vatRate));
        }
        // Rounded once per rate and spread over its lines, as documents are stored now.
        QList<LineAmounts::Amounts> computed = LineAmounts::ofLines(d.lines);
        // A document stored before the VAT was rounded per rate keeps the VAT each line had on
        // its own until one of its lines changes: exported, it says what was printed and stored.
        bool spread = true;
        bool own = true;
        // Each flag stays true only when every line's stored VAT matches. When both match, the
        // spread amounts are used; the per-line ones only when they alone match.
        for (qsizetype i = 0; i < d.lines.size(); ++i) {
            spread = spread && computed[i].vat == d.lines[i].vatAmount;
            own = own && ownVat[i].vat == d.lines[i].vatAmount;
        }
        if (!spread && own)
            computed = ownVat;
        // Reset so the second loop numbers lines from 1 again.
        n = 0;
        for (const DocumentLine& l : d.lines) {
            ++n;
            const QString line = QStringLiteral("%1. satır").arg(n);
            UblLine x;
            x.name = l.productName.simplified();
            x.code = l.productCode.trimmed();
            if (x.name.isEmpty())
                refuse(line + QStringLiteral(": ürün adı (STOK_ADI) boş"));
            // The unit as typed on the line is looked up; a unit with no code refuses the
            // document.
            const auto code = m_units->code(l.unit);
            if (!code)
                refuse(line
                    + QStringLiteral(": \"%1\" biriminin e-belge kodu yok. Tanımlar menüsündeki birim kodları "
                                     "tablosunda bu birime bir kod veriniz.")
                          .arg(l.unit.simplified()));
            // A code the rules do not list would be refused by the receiver; rows typed before
            // the list was checked are not changed behind the user's back.
            const auto official = UnitCodes::officialForm(*code);
            if (!official)
                refuse(line
                    + QStringLiteral(
                        ": \"%1\" biriminin e-belge kodu \"%2\" resmî birim kodu listesinde yok. "
                        "Tanımlar menüsündeki \"Birim Kodları\" tablosunda bu birime listedeki bir kodu veriniz.")
                          .arg(l.unit.simplified(), *code));
            // The official form of the code goes into the XML, not the code as typed.
            x.unitCode = *official;
            // Negative values are refused before any amount is compared.
            if (l.quantity.isNegative() || l.unitPrice.isNegative() || l.discountRate.isNegative()
                || l.vatRate.isNegative())
                refuse(line + QStringLiteral(": miktar, fiyat, iskonto ve KDV oranı eksi olamaz"));
            x.quantity = l.quantity;
            x.price = l.unitPrice;
            x.discountRate = l.discountRate;
            x.vatRate = l.vatRate;
            x.amount = computed[n - 1].amount;
            x.discount = computed[n - 1].discount;
            x.base = computed[n - 1].base;
            x.vat = computed[n - 1].vat;
            const Decimal total = x.base + x.vat;
            // Each stored amount must equal the computed one exactly; a difference of one kuruş
            // refuses the document, showing both values.
            const auto check = [&](const QString& field, const Decimal& expected, const Decimal& stored) {
                if (expected != stored)
                    refuse(
                        line + QStringLiteral(": %1 %2 olmalı, belgede %3").arg(field, shown(expected), shown(stored)));
            };
            check(QStringLiteral("Tutar (miktar × fiyat)"), x.amount, l.amount);
            check(QStringLiteral("İskonto Tutarı"), x.discount, l.discountAmount);
            check(QStringLiteral("Matrah"), x.base, l.base);
            check(QStringLiteral("KDV Tutarı"), x.vat, l.vatAmount);
            check(QStringLiteral("KDV'li Tutar"), total, l.total);
            // Normalized so 18 and 18.00 share one subtotal; the QMap keeps rates in ascending
            // order.
            UblTaxSubtotal& t = perRate[l.vatRate.normalized()];
            t.rate = l.vatRate.normalized();
            t.base += x.base;
            t.vat += x.vat;
            amounts += x.amount;
            discounts += x.discount;
            vats += x.vat;
            totals += total;
            // One zero-rate line is enough to make the invoice need an exemption code.
            zeroRate = zeroRate || l.vatRate.isZero();
            u.lines.append(x);
        }
    } catch (const std::overflow_error&) {
        // n is the line reached when the amounts overflowed.
        refuse(QStringLiteral("%1. satır: tutarlar hesaplanamayacak kadar büyük").arg(n));
    }

    const auto checkTotal = [&](const QString& field, const Decimal& expected, const Decimal& stored) {
        if (expected != stored)
            refuse(QStringLiteral("%1 satırların toplamı %2 olmalı, belgede %3")
                       .arg(field, shown(expected), shown(stored)));
    };
    checkTotal(QStringLiteral("Ara Toplam"), amounts, d.subtotal);
    checkTotal(QStringLiteral("İskonto Toplamı"), discounts, d.discountTotal);
    checkTotal(QStringLiteral("KDV Toplamı"), vats, d.vatTotal);
    checkTotal(QStringLiteral("Genel Toplam"), totals, d.grandTotal);
    // The totals must agree among themselves: 100 - 10 + 18 must give a grand total of 108.
    if (amounts - discounts + vats != totals)
        refuse(QStringLiteral("Genel Toplam, matrah ile KDV'nin toplamına eşit değil"));

    if (d.invoice) {
        u.typeCode = QStringLiteral("SATIS");
        if (zeroRate) {
            // A code given for this export comes before the default in the settings.
            QString code = options.exemptionCode.trimmed();
            if (code.isEmpty())
                code = settings().exemptionCode;
            if (code.isEmpty())
                refuse(
                    QStringLiteral("%0 KDV'li satırlar için vergi istisna kodu gerekli; e-belge oluştururken bir kod "
                                   "veriniz ya da Genel Ayarlar'da varsayılan istisna kodunu giriniz"));
            // 351 keeps type SATIS with its reason; a listed code makes the invoice ISTISNA; any
            // other code is refused. Either accepted code is stored on the document.
            if (code == kNotExempt) {
                u.exemptionReason = QStringLiteral("KDV İstisna Olmayan Diğer");
            } else if (kExemptionCodes.contains(u',' + code + u',')) {
                u.typeCode = QStringLiteral("ISTISNA");
                u.exemptionReason = QStringLiteral("KDV istisnası (%1)").arg(code);
            } else {
                refuse(QStringLiteral("vergi istisna kodu \"%1\" satış faturasında kullanılamaz").arg(code));
            }
            u.exemptionCode = code;
        }
        // One tax subtotal per rate, in ascending rate order.
        for (const UblTaxSubtotal& t : std::as_const(perRate))
            u.taxes.append(t);
        u.lineTotal = amounts;
        u.discountTotal = discounts;
        u.taxExclusive = amounts - discounts;
        u.vatTotal = vats;
        u.payable = totals;
        // The total in words becomes a note only when Tutar_Yazi gives any text.
        const QString words = Tutar_Yazi(totals).trimmed();
        if (!words.isEmpty())
            u.notes << QStringLiteral("Yalnız: %1").arg(words);
        // Each linked waybill is referred to by its e-document number, or otherwise by series and
        // number: "A" and 45 give "A45".
        for (const LinkedWaybill& w : d.waybills)
            u.despatches.append(
                { w.edocumentNumber.isEmpty() ? QStringLiteral("%1%2").arg(w.series.trimmed()).arg(w.number)
                                              : w.edocumentNumber,
                    w.date });
    } else {
        u.typeCode = QStringLiteral("SEVK");
        // The delivery address needs a post code of a Turkish province.
        static const QRegularExpression postCode(QStringLiteral("^((0[1-9])|([1-7][0-9])|(8[0-1]))[0-9]{3}$"));
        if (!postCode.match(u.buyer.postCode).hasMatch())
            refuse(QStringLiteral("müşterinin posta kodu (POSTA_KODU) geçersiz ya da boş: \"%1\"").arg(u.buyer.postCode)
                + customerPlace);
        const Transport& t = d.transport;
        // Despatch date and time default to the document's; with no time at all the despatch time
        // is 00:00.
        u.despatchDate = t.despatchDate.isValid() ? t.despatchDate : d.date;
        const QTime time = t.despatchTime.isValid() ? t.despatchTime : d.time;
        u.despatchTime = time.isValid() ? QTime(time.hour(), time.minute(), time.second()) : QTime(0, 0);
        if (u.despatchDate > today)
            refuse(QStringLiteral("sevk tarihi (SEVK_TARIHI) bugünden ileri"));
        const QString transportPlace = QStringLiteral(" (irsaliyenin taşıma bilgileri)");
        // Goods leave on or after the waybill is issued, never before.
        if (u.despatchDate < u.issueDate
            || (u.despatchDate == u.issueDate && u.issueTime.isValid() && u.despatchTime < u.issueTime))
            refuse(QStringLiteral("sevk tarihi ve saati (%1 %2) irsaliyenin düzenlenme tarihinden ve saatinden (%3 %4) "
                                  "önce olamaz; sevk tarihini ya da saatini düzeltiniz")
                       .arg(u.despatchDate.toString(QStringLiteral("dd.MM.yyyy")),
                           u.despatchTime.toString(QStringLiteral("HH:mm")),
                           u.issueDate.toString(QStringLiteral("dd.MM.yyyy")),
                           u.issueTime.toString(QStringLiteral("HH:mm")))
                + transportPlace);
        u.plate = d.plate.simplified();
        // A driver counts as given when any of the three fields is filled in; then name, family
        // name and a valid TC kimlik number are all required.
        const bool driver = !t.driverId.trimmed().isEmpty() || !t.driverFirstName.trimmed().isEmpty()
            || !t.driverFamilyName.trimmed().isEmpty();
        const bool carrier = !t.carrierTitle.trimmed().isEmpty() || !t.carrierTaxNumber.trimmed().isEmpty();
        if (!driver && !carrier)
            refuse(QStringLiteral("şoför (ad, soyad, TC kimlik no) ya da taşıyıcı firma girilmeli") + transportPlace);
        // A waybill with both a driver and a carrier carries both.
        if (driver) {
            u.driverFirstName = t.driverFirstName.simplified();
            u.driverFamilyName = t.driverFamilyName.simplified();
            u.driverId = t.driverId.trimmed();
            if (u.driverFirstName.isEmpty() || u.driverFamilyName.isEmpty())
                refuse(QStringLiteral("şoförün adı ve soyadı (SOFOR_ADI, SOFOR_SOYADI) girilmeli") + transportPlace);
            if (!TaxNumber::isValidTckn(u.driverId))
                refuse(QStringLiteral("şoförün TC kimlik numarası (SOFOR_TCKN) geçersiz: \"%1\"").arg(u.driverId)
                    + transportPlace);
        }
        if (carrier) {
            u.carrierTitle = t.carrierTitle.simplified();
            u.carrierTaxNumber = t.carrierTaxNumber.trimmed();
            u.carrierProvince = t.carrierProvince.simplified();
            u.carrierDistrict = t.carrierDistrict.simplified();
            if (u.carrierTitle.isEmpty())
                refuse(QStringLiteral("taşıyıcı firmanın ünvanı (TASIYICI_UNVANI) boş") + transportPlace);
            if (!TaxNumber::isValidVkn(u.carrierTaxNumber) && !TaxNumber::isValidTckn(u.carrierTaxNumber))
                refuse(QStringLiteral("taşıyıcı firmanın vergi numarası (TASIYICI_VERGI_NO) geçersiz: \"%1\"")
                           .arg(u.carrierTaxNumber)
                    + transportPlace);
            if (u.carrierProvince.isEmpty() || u.carrierDistrict.isEmpty())
                refuse(QStringLiteral("taşıyıcı firmanın ili ve ilçesi (TASIYICI_IL, TASIYICI_ILCE) girilmeli")
                    + transportPlace);
        }
    }
    return u;
}

QByteArray EDocumentExport::write(bool invoice, const UblDocument& document, const QString& documentName)
{
    // The XML is built and validated before it is returned, so a refused document is neither
    // stored nor written to a file.
    const QByteArray xml = invoice ? UblWriter::invoice(document) : UblWriter::despatchAdvice(document);
    const auto problems
        = XsdValidator::validate(invoice ? XsdValidator::Schema::Invoice : XsdValidator::Schema::DespatchAdvice, xml);
    if (!problems.isEmpty()) {
        // The schema's own words are for the one who looks into it: they go to the details.
        const XsdValidator::Problem& p = problems.first();
        // The message names the document, or just its kind when no name is given, and shows only
        // the first problem's path.
        QString text = QStringLiteral("%1: e-belge resmî şemaya uymuyor")
                           .arg(documentName.isEmpty() ? kindWord(invoice) : documentName);
        if (!p.path.isEmpty())
            text += QStringLiteral(" (alan %1)").arg(p.path);
        text += QStringLiteral(". Belgenin bu alanını ve müşteri ile şirket bilgilerini kontrol ediniz; düzeltilemezse "
                               "ayrıntıları destek için saklayınız.");
        QStringList detail;
        // Every problem goes to the detail with its line in the XML.
        for (const XsdValidator::Problem& each : problems)
            detail << QStringLiteral("satır %1: %2").arg(each.line).arg(each.text);
        throw AppError(text, detail.join(u'\n'));
    }
    return xml;
}

namespace {

QChar documentCode(DocumentService::Kind kind)
{
    // Keys EBELGE_DOSYA rows by document kind, in writeAgain() and writeNew().
    return kind == DocumentService::Kind::Invoice ? u'F' : u'I';
}

QChar counterCode(EDocumentExport::Series series)
{
    // Keys EBELGE_SAYAC rows: 'A' keeps e-Arşiv numbers apart from e-Fatura ones although both are
    // invoices.
    switch (series) {
    case EDocumentExport::Series::EFatura:
        return u'F';
    case EDocumentExport::Series::EArsiv:
        return u'A';
    case EDocumentExport::Series::EIrsaliye:
        return u'I';
    }
    return u'F';
}

QString dateText(const QDate& date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// Another attachment holds the row past the wait (it has the document open and changed).
bool isHeld(const DbError& e)
{
    // Explicit codes; writeNew() tests them alongside isLockConflict() to tell a row held by
    // another desktop from other lock conflicts.
    return e.gdsCode() == isc_lock_conflict || e.gdsCode() == isc_lock_timeout;
}

// Whether a file found under the name may be replaced by this document's: it is this very
// document's (the same UUID), or no e-document at all (empty or cut short).
bool mayReplace(const QString& path, const QString& uuid)
{
    // A file that cannot be read is never replaced.
    QFile existing(path);
    if (!existing.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = existing.readAll();
    // The same UUID means an earlier file of this very document.
    if (bytes.contains(QByteArray(QByteArray("<cbc:UUID>") + uuid.toUtf8() + "</cbc:UUID>")))
        return true;
    // With no closing root element the file is empty or cut short and may be replaced; any
    // complete e-document of another UUID is kept.
    return !bytes.contains("</Invoice>") && !bytes.contains("</DespatchAdvice>");
}

void makeFolder(const QString& folder)
{
    const QFileInfo info(folder);
    // An existing directory is accepted as it is.
    if (info.exists() && info.isDir())
        return;
    // A file of that name, or a symbolic link whose target is missing (exists() false, isSymLink()
    // true), is refused as not a folder.
    if (info.exists() || info.isSymLink())
        throw AppError(QStringLiteral("e-Belge klasörü bir klasör değil: %1 (%2)")
                           .arg(QDir::toNativeSeparators(folder), SafeFile::reason(ENOTDIR)));
    if (!QDir().mkpath(folder))
        throw AppError(QStringLiteral("e-Belge klasörü oluşturulamadı: %1 (%2)")
                           .arg(QDir::toNativeSeparators(folder), SafeFile::reason(errno ? errno : EACCES)));
}

} // namespace

bool EDocumentExport::changedAfterExport(Kind kind, int id) const
{
    // True only for a numbered header whose EBELGE_DEGISTI is set and non-zero.
    return Statement::singleValue(m_dm.Database, m_dm.Transaction,
               QStringLiteral("SELECT COALESCE(EBELGE_DEGISTI, 0) FROM %1 WHERE ID = :ID AND EBELGE_NO IS NOT NULL")
                   .arg(DocumentService::kindInfo(kind).headerTable),
               { { QStringLiteral("ID"), id } })
               .toInt()
        != 0;
}

EDocumentExport::Written EDocumentExport::exportDocument(
    Kind kind, int id, const QString& folder, const EDocumentOptions& options)
{
    const DocumentRecord record = m_service->readDocument(kind, id);
    // The folder is made before either path, so a folder problem refuses the document before
    // anything is numbered.
    makeFolder(folder);
    // A numbered document is written again, never numbered a second time.
    if (!record.edocument.number.isEmpty())
        return writeAgain(kind, record, folder, options);
    // Every check is made before a number is taken: a document that fails takes none.
    QList<Pending> one { Pending { record, prepare(record, options), {}, {} } };
    writeNew(kind, one, folder);
    // writeNew() records errors per document instead of throwing; the single document's error is
    // thrown here.
    if (one.first().error)
        throw *one.first().error;
    return one.first().written;
}

EDocumentExport::Written EDocumentExport::writeAgain(
    Kind kind, const DocumentRecord& record, const QString& folder, EDocumentOptions options)
{
    const QString name = documentName(record);
    const QString table = DocumentService::kindInfo(kind).headerTable;
    const QString number = record.edocument.number;
    const QString uuid = record.edocument.uuid;
    // The file as it was first written; a document exported before files were kept is made
    // again as the profile it was made as.
    QByteArray xml;
    {
        Statement q(m_dm.Database, m_dm.Transaction);
        q.setSql(QStringLiteral("SELECT XML FROM EBELGE_DOSYA WHERE BELGE = :BELGE AND EBELGE_NO = :NO"));
        q.setParam(QStringLiteral("BELGE"), QString(documentCode(kind)));
        q.setParam(QStringLiteral("NO"), number);
        q.open();
        if (q.fetch())
            xml = unpacked(q.value(0).toByteArray());
        q.close();
    }
    // With no kept XML the file is rebuilt and then kept; otherwise the kept bytes are written
    // unchanged.
    const bool store = xml.isEmpty();
    if (store) {
        options.profile = Statement::singleValue(m_dm.Database, m_dm.Transaction,
            QStringLiteral("SELECT EBELGE_PROFIL FROM %1 WHERE ID = :ID").arg(table), { { kId(), record.id } })
                              .toString()
                              .trimmed();
        // For a waybill the stored profile is dropped; prepare() sets TEMELIRSALIYE for waybills
        // in any case.
        if (!record.invoice)
            options.profile.clear();
        UblDocument u = prepare(record, options);
        // The rebuilt file carries the number and UUID the document already has.
        u.uuid = uuid;
        u.number = number;
        xml = write(record.invoice, u, name);
    }

    const QString path = QDir(folder).filePath(number + QStringLiteral(".xml"));
    SafeFile::Prepared file;
    try {
        // SafeFile's refusals are given the document's name.
        file = SafeFile::prepare(path, xml);
    } catch (const AppError& e) {
        throw naming(name, e);
    }
    // An identical file already in place is fine; a different one is replaced only when
    // mayReplace() allows it, otherwise the prepared file is discarded.
    if (!file.sameAsExisting && QFileInfo::exists(path) && !mayReplace(path, uuid)) {
        SafeFile::discard(file);
        throw AppError(QStringLiteral("%1: %2 başka bir belgeye ait; dosyanın üzerine yazılmadı.")
                           .arg(name, QDir::toNativeSeparators(path)));
    }
    try {
        SafeFile::commit(file, SafeFile::Existing::Replace);
    } catch (const AppError& e) {
        throw naming(name, e);
    }

    Written w { number, uuid, file.final, record.edocument.changedAfterExport };
    // A transaction is opened only when the XML must be kept or the change flag cleared.
    if (store || w.wasChanged) {
        // What was written is kept from now on, and the file shows the document as it is.
        Transaction tr(m_dm.Database);
        // A wait of ten seconds for a header row another desktop holds.
        tr.setLockTimeout(10);
        try {
            if (store) {
                Statement keep(m_dm.Database, &tr);
                // UPDATE OR INSERT ... MATCHING makes keeping the same number twice overwrite the
                // row instead of failing.
                keep.setSql(QStringLiteral("UPDATE OR INSERT INTO EBELGE_DOSYA (BELGE, EBELGE_NO, BELGE_ID, XML) "
                                           "VALUES (:BELGE, :NO, :ID, :XML) "
                                           "MATCHING (BELGE, EBELGE_NO)"));
                keep.setParam(QStringLiteral("BELGE"), QString(documentCode(kind)));
                keep.setParam(QStringLiteral("NO"), number);
                keep.setParam(QStringLiteral("ID"), record.id);
                keep.setParam(QStringLiteral("XML"), packed(xml));
                keep.execute();
            }
            Statement clear(m_dm.Database, &tr);
            clear.setSql(
                QStringLiteral("UPDATE %1 SET EBELGE_DEGISTI = 0 WHERE ID = :ID AND EBELGE_DEGISTI <> 0").arg(table));
            clear.setParam(kId(), record.id);
            clear.execute();
            tr.commit();
        } catch (const DbError& e) {
            rollbackQuietly(tr);
            // Another desktop wrote the same file first; what it kept is what was written.
            if (!isRetryable(e))
                throw;
        }
    }
    return w;
}

void EDocumentExport::writeNew(Kind kind, QList<Pending>& documents, const QString& folder)
{
    const QString table = DocumentService::kindInfo(kind).headerTable;
    // The settings are read once per call, in the main transaction, and shared by every document
    // of the lot.
    const Settings s = settings();
    // Exactly three uppercase ASCII letters or digits.
    static const QRegularExpression prefixForm(QStringLiteral("^[A-Z0-9]{3}$"));

    // A counter of the lot: read (and held) once, raised in memory for each document that
    // passes, written back once before the commit.
    struct Counter {
        QString code;
        QString prefix;
        int year = 0;
        // The highest number given so far in this series, prefix and year.
        qlonglong last = 0;
        // The latest date numbered in the series and year; no later number may carry an earlier
        // date.
        QDate latest;
        QDate latestRead;
    };

    // One short transaction for the lot, a savepoint per document: a document refused on
    // the way takes no number, and the lot's files are synced to the disk in one go before
    // the numbers are committed with them.
    QHash<int, int> conflicts; // per document, over the attempts
    // The DbError handler below retries the whole lot while attempt is under 20.
    for (int attempt = 0;; ++attempt) {
        Transaction tr(m_dm.Database);
        // A document another desktop holds is said so after a short wait, not after minutes.
        tr.setLockTimeout(3);
        QList<SafeFile::Prepared> files;
        QList<int> filed; // index in documents of each file
        QList<int> takenElsewhere; // exported meanwhile on another desktop
        QList<Counter> counters;
        // Reset on every attempt, so results of a failed attempt do not linger.
        for (Pending& p : documents) {
            p.error.reset();
            p.written = {};
        }
        // Discards every prepared file not yet under its final name.
        const auto discardAll = [&] {
            for (const SafeFile::Prepared& f : std::as_const(files))
                SafeFile::discard(f);
        };
        try {
            Statement store(m_dm.Database, &tr);
            // The "EBELGE_NO IS NULL" condition makes the update change nothing for a document
            // numbered meanwhile, which rowsAffected() shows below.
            store.setSql(QStringLiteral("UPDATE %1 SET EBELGE_ETTN = :ETTN, EBELGE_NO = :NO, EBELGE_PROFIL = :PROFIL, "
                                        "EBELGE_DEGISTI = 0 WHERE ID = :ID AND EBELGE_NO IS NULL")
                             .arg(table));
            Statement keep(m_dm.Database, &tr);
            keep.setSql(QStringLiteral(
                "INSERT INTO EBELGE_DOSYA (BELGE, EBELGE_NO, BELGE_ID, XML) VALUES (:BELGE, :NO, :ID, :XML)"));
            // Counters are cached in the lot by code, prefix and year, so each is read and held
            // once per attempt.
            const auto counterOf = [&](const QString& code, const QString& prefix, int year) -> Counter& {
                for (Counter& c : counters)
                    if (c.code == code && c.prefix == prefix && c.year == year)
                        return c;
                Counter c { code, prefix, year, 0, {}, {} };
                Statement hold(m_dm.Database, &tr);
                // An update that changes nothing holds the counter row for this transaction, and
                // RETURNING gives its values.
                hold.setSql(QStringLiteral("UPDATE EBELGE_SAYAC SET SON_NO = SON_NO WHERE BELGE = :BELGE AND ONEK = "
                                           ":ONEK AND YIL = :YIL RETURNING SON_NO, SON_TARIH"));
                hold.setParam(QStringLiteral("BELGE"), code);
                hold.setParam(QStringLiteral("ONEK"), prefix);
                hold.setParam(QStringLiteral("YIL"), year);
                hold.execute();
                // (With no row, the engine still returns one of NULLs.)
                if (hold.rowsAffected() > 0 && !hold.value(0).isNull()) {
                    c.last = hold.value(0).toLongLong();
                    c.latest = hold.value(1).isNull() ? QDate() : hold.value(1).toDate();
                } else {
                    Statement first(m_dm.Database, &tr);
                    first.setSql(QStringLiteral(
                        "INSERT INTO EBELGE_SAYAC (BELGE, ONEK, YIL, SON_NO) VALUES (:BELGE, :ONEK, :YIL, 0)"));
                    first.setParam(QStringLiteral("BELGE"), code);
                    first.setParam(QStringLiteral("ONEK"), prefix);
                    first.setParam(QStringLiteral("YIL"), year);
                    first.execute();
                }
                c.latestRead = c.latest;
                counters.append(c);
                return counters.last();
            };

            // Every counter of the lot is taken (and made, when new) first, outside the
            // documents' savepoints, so that a document given back never takes its counter along.
            for (const Pending& p : std::as_const(documents)) {
                const QString prefix = s.prefixOf(seriesOf(p.document.profile));
                const int year = p.record.date.year();
                // Only counters for a valid prefix and year are taken here; the loop below refuses
                // the rest with a message.
                if (prefixForm.match(prefix).hasMatch() && year >= 2000 && year <= 2099)
                    counterOf(QString(counterCode(seriesOf(p.document.profile))), prefix, year);
            }

            for (int i = 0; i < documents.size(); ++i) {
                Pending& p = documents[i];
                const QString name = documentName(p.record);
                UblDocument u = p.document;
                std::optional<SafeFile::Prepared> file;
                // One savepoint per document; it is released only when the document is fully
                // numbered and kept.
                Savepoint guard(tr);
                try {
                    const Series series = seriesOf(u.profile);
                    const QString prefix = s.prefixOf(series);
                    if (!prefixForm.match(prefix).hasMatch())
                        throw AppError(QStringLiteral("%1: %2 numara öneki \"%3\" geçersiz: üç büyük harf ya da rakam "
                                                      "olmalı (Genel Ayarlar)")
                                           .arg(name, seriesName(series), prefix));
                    // Two series sharing a prefix would give the same number strings from
                    // different counters, so the refusal names both series.
                    for (const Series other : { Series::EFatura, Series::EArsiv, Series::EIrsaliye })
                        if (other != series && s.prefixOf(other) == prefix)
                            throw AppError(QStringLiteral("%1: %2 ve %3 numara önekleri aynı (%4); her e-belge türünün "
                                                          "kendi öneki olmalı (Genel Ayarlar)")
                                               .arg(name, seriesName(series), seriesName(other), prefix));
                    const int year = p.record.date.year();
                    if (year < 2000 || year > 2099)
                        throw AppError(
                            QStringLiteral("%1: e-Belge numarası %2 yılı için verilemez").arg(name).arg(year));
                    Counter& counter = counterOf(QString(counterCode(series)), prefix, year);
                    const qlonglong number = counter.last + 1;
                    // Numbers have nine digits, so 999999999 is the last one.
                    if (number > 999999999)
                        throw AppError(QStringLiteral("%1: %2 öneki ve %3 yılı için e-belge numarası kalmadı")
                                           .arg(name, prefix)
                                           .arg(year));
                    // Within a series and year a later number never carries an earlier date.
                    if (counter.latest.isValid() && p.record.date < counter.latest) {
                        const QString stem = QStringLiteral("%1%2").arg(prefix).arg(year);
                        // Finds the last number on that date to name it; when none is found, it is
                        // built from the counter's last number.
                        QString latestNumber = Statement::singleValue(m_dm.Database, &tr,
                            QStringLiteral(
                                "SELECT MAX(EBELGE_NO) FROM %1 WHERE EBELGE_NO STARTING WITH :STEM AND TARIH = :T")
                                .arg(table),
                            { { QStringLiteral("STEM"), stem }, { QStringLiteral("T"), counter.latest } })
                                                   .toString();
                        if (latestNumber.isEmpty())
                            latestNumber = QStringLiteral("%1%2").arg(stem).arg(counter.last, 9, 10, QChar(u'0'));
                        throw AppError(QStringLiteral("%1: tarihi (%2) %3 serisinin son e-belgesi %4'in tarihinden "
                                                      "(%5) önce; e-belge numaraları tarih sırasını izler. Önce eski "
                                                      "tarihli belgeleri oluşturunuz ya da belgenin tarihini "
                                                      "düzeltiniz. Numara alınmadı.")
                                           .arg(name, dateText(p.record.date), seriesName(series), latestNumber,
                                               dateText(counter.latest)));
                    }

                    // Prefix "ABC", year 2024 and number 7 give "ABC2024000000007".
                    u.number = QStringLiteral("%1%2%3").arg(prefix).arg(year).arg(number, 9, 10, QChar(u'0'));
                    // Upper case, without braces.
                    u.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
                    const QByteArray xml = write(p.record.invoice, u, name);

                    // The file beside its final name, checked; it takes the name with the lot.
                    const QString path = QDir(folder).filePath(u.number + QStringLiteral(".xml"));
                    // Written beside its final name but not synced yet; all files of the lot are
                    // synced together before the commit.
                    file = SafeFile::prepare(path, xml, SafeFile::Sync::Later);
                    if (!file->sameAsExisting && QFileInfo::exists(path) && !mayReplace(path, u.uuid))
                        throw AppError(QStringLiteral("%1: %2 adında başka bir belgenin dosyası var; üzerine "
                                                      "yazılmadı, numara alınmadı. Bu klasördeki dosyayı kontrol "
                                                      "ediniz ya da başka bir klasör seçiniz.")
                                           .arg(name, QDir::toNativeSeparators(path)));

                    // The document is taken here (held on another desktop: said at once).
                    store.setParam(QStringLiteral("ETTN"), u.uuid);
                    store.setParam(QStringLiteral("NO"), u.number);
                    store.setParam(QStringLiteral("PROFIL"), u.profile);
                    store.setParam(kId(), p.record.id);
                    try {
                        store.execute();
                    } catch (const DbError& e) {
                        // A wait that runs out reads like a change committed meanwhile; the
                        // second time on a fresh unit of work it is another desktop holding it.
                        if (e.isLockConflict() && !isHeld(e) && ++conflicts[p.record.id] < 2)
                            throw;
                        if (e.isLockConflict())
                            throw AppError(QStringLiteral("%1 başka bir masaüstünde açık; orada kaydedilip "
                                                          "kapatıldıktan sonra yeniden deneyiniz.")
                                               .arg(name),
                                e.engineText());
                        throw;
                    }
                    // The prepared file is dropped and the document is written after the lot from
                    // what the other desktop stored.
                    if (store.rowsAffected() == 0) {
                        // Exported a moment ago on another desktop (or deleted): not numbered here.
                        SafeFile::discard(*file);
                        takenElsewhere.append(i);
                        continue;
                    }
                    keep.setParam(QStringLiteral("BELGE"), QString(documentCode(kind)));
                    keep.setParam(QStringLiteral("NO"), u.number);
                    keep.setParam(kId(), p.record.id);
                    keep.setParam(QStringLiteral("XML"), packed(xml));
                    keep.execute();
                    // Released only after both statements succeed; the counter is raised in memory
                    // only then.
                    guard.release();
                    counter.last = number;
                    // Keeps the latest date, so a document dated earlier than others in the lot
                    // cannot lower it.
                    counter.latest = counter.latest.isValid() ? std::max(counter.latest, p.record.date) : p.record.date;
                    files.append(*file);
                    filed.append(i);
                    p.written = Written { u.number, u.uuid, file->final, false };
                } catch (const DbError& e) {
                    if (file)
                        SafeFile::discard(*file);
                    if (isRetryable(e))
                        throw;
                    // A database error that is not retryable fails only this document; the lot
                    // goes on.
                    p.error = AppError(name + QStringLiteral(": ") + e.message(), e.engineText());
                } catch (const AppError& e) {
                    if (file)
                        SafeFile::discard(*file);
                    p.error = naming(name, e);
                }
            }
            // The rollback also undoes counter rows inserted in this attempt, and clearing
            // counters keeps them from being written.
            if (files.isEmpty()) {
                // Nothing written: nothing to keep, not even a new counter.
                tr.rollback();
                counters.clear();
            }
            // Each counter is written once, with its highest number and latest date.
            for (const Counter& c : std::as_const(counters)) {
                Statement raise(m_dm.Database, &tr);
                raise.setSql(QStringLiteral("UPDATE EBELGE_SAYAC SET SON_NO = :LAST, SON_TARIH = :T WHERE BELGE = "
                                            ":BELGE AND ONEK = :ONEK AND YIL = :YIL"));
                raise.setParam(QStringLiteral("LAST"), c.last);
                raise.setParam(QStringLiteral("T"), c.latest.isValid() ? QVariant(c.latest) : QVariant());
                raise.setParam(QStringLiteral("BELGE"), c.code);
                raise.setParam(QStringLiteral("ONEK"), c.prefix);
                raise.setParam(QStringLiteral("YIL"), c.year);
                raise.execute();
                // Exactly one counter row must change, or the lot is refused.
                if (raise.rowsAffected() != 1)
                    throw AppError(QStringLiteral("e-Belge sayacı (%1 %2) yazılamadı").arg(c.prefix).arg(c.year));
            }

            // The files on the disk and under their names, then the numbers with them.
            qsizetype named = 0;
            try {
                // File contents are synced first, then the names, then the folder, and only then
                // the transaction commits, so a committed number has its file on disk.
                SafeFile::sync(files);
                for (const SafeFile::Prepared& f : std::as_const(files)) {
                    SafeFile::commit(f, SafeFile::Existing::Replace, SafeFile::Sync::Later);
                    ++named;
                }
                if (!files.isEmpty()) {
                    SafeFile::syncFolder(folder);
                    tr.commit();
                }
            } catch (...) {
                // No number is kept for a file not in place, nor a file for a number not kept.
                for (qsizetype k = 0; k < files.size(); ++k) {
                    if (k < named) {
                        if (!files[k].sameAsExisting)
                            QFile::remove(files[k].final);
                    } else {
                        SafeFile::discard(files[k]);
                    }
                }
                files.clear();
                rollbackQuietly(tr);
                throw;
            }
        } catch (const DbError& e) {
            rollbackQuietly(tr);
            discardAll();
            // Retryable errors start a new attempt, up to 20 of them; after that every document
            // without its own error gets the database error.
            if (isRetryable(e) && attempt < 20)
                continue;
            for (Pending& p : documents)
                if (!p.error)
                    p.error = AppError(documentName(p.record) + QStringLiteral(": ") + e.message(), e.engineText());
            return;
        } catch (const AppError& e) {
            // Only documents numbered in this attempt get the error; the others keep what the
            // attempt recorded for them.
            for (int i : std::as_const(filed))
                documents[i].error
                    = AppError(documentName(documents[i].record) + QStringLiteral(": ") + e.message(), e.detail());
            return;
        }
        // Another desktop exported these a moment ago: write what it stored.
        for (int i : std::as_const(takenElsewhere)) {
            try {
                // Read afresh and written with default options, so the profile stored by the other
                // desktop decides the file.
                documents[i].written
                    = writeAgain(kind, m_service->readDocument(kind, documents[i].record.id), folder, {});
            } catch (const AppError& e) {
                documents[i].error = e;
            }
        }
        return;
    }
}

QList<int> EDocumentExport::documentsBetween(Kind kind, const QDate& from, const QDate& to) const
{
    Statement q(m_dm.Database, m_dm.Transaction);
    // Inclusive of both dates, and ordered by date and time, so a range is numbered in date order,
    // which the counter's date rule requires.
    q.setSql(
        QStringLiteral("SELECT ID FROM %1 WHERE TARIH BETWEEN :D1 AND :D2 ORDER BY TARIH, SAAT, SERI, EVRAK_NO, ID")
            .arg(DocumentService::kindInfo(kind).headerTable));
    q.setParam(QStringLiteral("D1"), from);
    q.setParam(QStringLiteral("D2"), to);
    q.open();
    QList<int> ids;
    while (q.fetch())
        ids.append(q.value(0).toInt());
    q.close();
    return ids;
}

EDocumentExport::BatchResult EDocumentExport::exportDocuments(
    Kind kind, const QList<int>& ids, const QString& folder, const EDocumentOptions& options, const Progress& progress)
{
    BatchResult r;
    const int total = int(ids.size());
    // Progress starts at zero and then advances once per document.
    if (progress)
        progress(0, total);
    int done = 0;
    const auto step = [&] {
        if (progress)
            progress(++done, total);
    };
    try {
        // When the folder cannot be made, every document fails with the same message and progress
        // still reaches the total.
        makeFolder(folder);
    } catch (const AppError& e) {
        for (int i = 0; i < total; ++i) {
            r.failures.append(e.message());
            step();
        }
        return r;
    }
    // New documents go in lots, in the order given (date and time order for a range).
    constexpr int kLot = 50;
    QList<Pending> lot;
    const auto flush = [&] {
        if (lot.isEmpty())
            return;
        writeNew(kind, lot, folder);
        // Results are gathered in lot order, so files and failures follow the order asked.
        for (const Pending& p : std::as_const(lot)) {
            if (p.error) {
                r.failures.append(p.error->message());
            } else {
                ++r.written;
                r.files.append(p.written.file);
            }
            step();
        }
        lot.clear();
    };
    for (int id : ids) {
        try {
            const DocumentRecord record = m_service->readDocument(kind, id);
            if (record.edocument.number.isEmpty()) {
                lot.append(Pending { record, prepare(record, options), {}, {} });
                // A document queued for a lot advances progress only when its lot is written.
                if (lot.size() == kLot)
                    flush();
                continue;
            }
            // A lot before it goes first, so that files come in the order asked.
            flush();
            const Written w = writeAgain(kind, record, folder, options);
            ++r.written;
            r.files.append(w.file);
            if (w.wasChanged)
                r.changed.append(w.number);
        } catch (const AppError& e) {
            // A refusal while reading, preparing or writing one document is recorded, and the rest
            // go on.
            r.failures.append(e.message());
        }
        step();
    }
    // Writes the last, partly filled lot.
    flush();
    return r;
}

QString EDocumentExport::BatchResult::summary(Kind kind) const
{
    // For example "3 fatura yazıldı", followed by the count of failed documents and their messages
    // joined by semicolons.
    QString text = QStringLiteral("%1 %2 yazıldı")
                       .arg(written)
                       .arg(kind == Kind::Invoice ? QStringLiteral("fatura") : QStringLiteral("irsaliye"));
    if (!failures.isEmpty())
        text += QStringLiteral(", %1 belge hatalı: %2").arg(failures.size()).arg(failures.join(QStringLiteral("; ")));
    return text;
}

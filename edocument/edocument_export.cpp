#include "edocument/edocument_export.h"

#include "data/frm_datamodule.h"
#include "data/line_amounts.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "edocument/unit_codes.h"
#include "edocument/xsd_validator.h"
#include "platform/tax_number.h"
#include "platform/tutar_yazi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

#include <ibase.h>

#include <stdexcept>

namespace {

const QString kTurkey = QStringLiteral("Türkiye");

// The exemption codes of VAT the rules accept on a sales invoice ("SATIS"): 351, the
// non-exempt other; and the exemptions proper, which make the invoice an "ISTISNA" one.
// Special-base and export-registered codes need documents of their own and are refused.
const QString kExemptionCodes = QStringLiteral(
    ",001,101,102,103,104,105,106,107,108,201,202,204,205,206,207,208,209,211,212,213,214,215,216,217,218,219,220,"
    "221,223,225,226,227,228,229,230,231,232,234,235,236,237,238,239,240,241,242,250,301,302,303,304,305,306,307,308,"
    "309,310,311,312,313,314,315,316,317,318,319,320,321,322,323,324,325,326,327,328,329,330,331,332,333,334,335,336,"
    "337,338,339,340,341,342,343,344,350,501,");
const QString kNotExempt = QStringLiteral("351");

QString kindWord(bool invoice)
{
    return invoice ? QStringLiteral("Fatura") : QStringLiteral("İrsaliye");
}

QString shown(const Decimal& value)
{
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
    [[noreturn]] void operator()(const QString& text) const
    {
        throw AppError(m_document + QStringLiteral(": ") + text);
    }

private:
    QString m_document;
};

void splitName(const QString& title, QString* first, QString* family)
{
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

bool isRetryable(const DbError& e)
{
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
    q.setSql(QStringLiteral("SELECT FIRST 1 EBELGE_ONEK, EBELGE_ISTISNA_KODU FROM TANIMLAR ORDER BY ID"));
    q.open();
    Settings s;
    if (q.fetch()) {
        s.prefix = q.value(0).isNull() ? QString() : q.value(0).toString().trimmed();
        s.exemptionCode = q.value(1).isNull() ? QString() : q.value(1).toString().trimmed();
    }
    q.close();
    return s;
}

QString EDocumentExport::documentName(const DocumentRecord& document)
{
    return QStringLiteral("%1 %2/%3").arg(kindWord(document.invoice), document.series).arg(document.number);
}

UblDocument EDocumentExport::prepare(const DocumentRecord& d, const EDocumentOptions& options) const
{
    const Refusal refuse(documentName(d));
    if (!m_units)
        m_units = std::make_unique<UnitCodes>(UnitCodes::read(*m_dm.Database, *m_dm.Transaction));
    UblDocument u;

    // The seller: the company's own details, kept in the company directory.
    const QString companyPlace = QStringLiteral(" (Firma Tanımları)");
    u.seller = m_seller;
    if (u.seller.title.isEmpty())
        refuse(QStringLiteral("şirketin ünvanı boş") + companyPlace);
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

    // The buyer: the customer's columns as the document copied them.
    const QString customerPlace = QStringLiteral(" (müşteri kartında düzeltip belgede müşteriyi yeniden seçiniz)");
    const CustomerCopy& c = d.customer;
    if (c.id == 0)
        refuse(QStringLiteral("belgenin müşterisi yok"));
    u.buyer.title = c.title.simplified();
    u.buyer.taxNumber = c.taxNumber.trimmed();
    u.buyer.street = joined(c.address1, c.address2);
    u.buyer.district = c.district.trimmed();
    u.buyer.province = c.province.trimmed();
    u.buyer.postCode = c.postCode.trimmed();
    u.buyer.country = c.country.trimmed().isEmpty() ? kTurkey : c.country.trimmed();
    u.buyer.taxOffice = c.taxOffice.trimmed();
    u.buyer.phone = c.phone.trimmed();
    u.buyer.email = c.email.trimmed();
    if (u.buyer.title.isEmpty())
        refuse(QStringLiteral("müşterinin ünvanı (UNVANI) boş") + customerPlace);
    if (u.buyer.taxNumber.isEmpty())
        refuse(QStringLiteral("müşterinin vergi numarası (VERGI_NO) boş") + customerPlace);
    if (!TaxNumber::isValidVkn(u.buyer.taxNumber) && !TaxNumber::isValidTckn(u.buyer.taxNumber))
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
    if (d.date < QDate(2005, 1, 1))
        refuse(QStringLiteral("belgenin tarihi 01.01.2005'ten önce olamaz"));
    u.issueDate = d.date;
    u.issueTime = d.time.isValid() ? QTime(d.time.hour(), d.time.minute(), d.time.second()) : QTime();

    if (d.lines.isEmpty())
        refuse(QStringLiteral("belgenin satırı yok"));

    // Lines: names, units, and the amounts as the program computes them.
    QMap<Decimal, UblTaxSubtotal> perRate;
    Decimal amounts, discounts, vats, totals;
    bool zeroRate = false;
    int n = 0;
    try {
        // The amounts as the database stores them, the VAT rounded once per rate and spread over
        // its lines; each line first on its own, so that one too large is told by its number.
        for (const DocumentLine& l : d.lines) {
            ++n;
            LineAmounts::ofLine(l.quantity, l.unitPrice, l.discountRate, l.vatRate);
        }
        const QList<LineAmounts::Amounts> computed = LineAmounts::ofLines(d.lines);
        n = 0;
        for (const DocumentLine& l : d.lines) {
            ++n;
            const QString line = QStringLiteral("%1. satır").arg(n);
            UblLine x;
            x.name = l.productName.simplified();
            x.code = l.productCode.trimmed();
            if (x.name.isEmpty())
                refuse(line + QStringLiteral(": ürün adı (STOK_ADI) boş"));
            const auto code = m_units->code(l.unit);
            if (!code)
                refuse(line
                    + QStringLiteral(": \"%1\" biriminin e-belge kodu yok. Tanımlar menüsündeki birim kodları "
                                     "tablosunda bu birime bir kod veriniz.")
                          .arg(l.unit.simplified()));
            x.unitCode = *code;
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
            UblTaxSubtotal& t = perRate[l.vatRate.normalized()];
            t.rate = l.vatRate.normalized();
            t.base += x.base;
            t.vat += x.vat;
            amounts += x.amount;
            discounts += x.discount;
            vats += x.vat;
            totals += total;
            zeroRate = zeroRate || l.vatRate.isZero();
            u.lines.append(x);
        }
    } catch (const std::overflow_error&) {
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
    if (amounts - discounts + vats != totals)
        refuse(QStringLiteral("Genel Toplam, matrah ile KDV'nin toplamına eşit değil"));

    if (d.invoice) {
        const bool registered = [&] {
            Statement q(m_dm.Database, m_dm.Transaction);
            q.setSql(QStringLiteral("SELECT EFATURA_MUKELLEFI FROM CARI_KART WHERE ID = :ID"));
            q.setParam(QStringLiteral("ID"), c.id);
            q.open();
            const bool yes = q.fetch() && !q.value(0).isNull() && q.value(0).toInt() != 0;
            q.close();
            return yes;
        }();
        u.profile = registered ? (options.commercial ? QStringLiteral("TICARIFATURA") : QStringLiteral("TEMELFATURA"))
                               : QStringLiteral("EARSIVFATURA");
        u.typeCode = QStringLiteral("SATIS");
        if (zeroRate) {
            QString code = options.exemptionCode.trimmed();
            if (code.isEmpty())
                code = settings().exemptionCode;
            if (code.isEmpty())
                refuse(
                    QStringLiteral("%0 KDV'li satırlar için vergi istisna kodu gerekli; e-belge oluştururken bir kod "
                                   "veriniz ya da Genel Ayarlar'da varsayılan istisna kodunu giriniz"));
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
        for (const UblTaxSubtotal& t : std::as_const(perRate))
            u.taxes.append(t);
        u.lineTotal = amounts;
        u.discountTotal = discounts;
        u.taxExclusive = amounts - discounts;
        u.vatTotal = vats;
        u.payable = totals;
        const QString words = Tutar_Yazi(totals).trimmed();
        if (!words.isEmpty())
            u.notes << QStringLiteral("Yalnız: %1").arg(words);
        for (const LinkedWaybill& w : d.waybills)
            u.despatches.append(
                { w.edocumentNumber.isEmpty() ? QStringLiteral("%1%2").arg(w.series.trimmed()).arg(w.number)
                                              : w.edocumentNumber,
                    w.date });
    } else {
        u.profile = QStringLiteral("TEMELIRSALIYE");
        u.typeCode = QStringLiteral("SEVK");
        // The delivery address needs a post code of a Turkish province.
        static const QRegularExpression postCode(QStringLiteral("^((0[1-9])|([1-7][0-9])|(8[0-1]))[0-9]{3}$"));
        if (!postCode.match(u.buyer.postCode).hasMatch())
            refuse(QStringLiteral("müşterinin posta kodu (POSTA_KODU) geçersiz ya da boş: \"%1\"").arg(u.buyer.postCode)
                + customerPlace);
        const Transport& t = d.transport;
        u.despatchDate = t.despatchDate.isValid() ? t.despatchDate : d.date;
        const QTime time = t.despatchTime.isValid() ? t.despatchTime : d.time;
        u.despatchTime = time.isValid() ? QTime(time.hour(), time.minute(), time.second()) : QTime(0, 0);
        if (u.despatchDate > today)
            refuse(QStringLiteral("sevk tarihi (SEVK_TARIHI) bugünden ileri"));
        u.plate = d.plate.simplified();
        const QString transportPlace = QStringLiteral(" (irsaliyenin taşıma bilgileri)");
        if (!t.driverId.trimmed().isEmpty() || !t.driverFirstName.trimmed().isEmpty()
            || !t.driverFamilyName.trimmed().isEmpty()) {
            u.driverFirstName = t.driverFirstName.simplified();
            u.driverFamilyName = t.driverFamilyName.simplified();
            u.driverId = t.driverId.trimmed();
            if (u.driverFirstName.isEmpty() || u.driverFamilyName.isEmpty())
                refuse(QStringLiteral("şoförün adı ve soyadı (SOFOR_ADI, SOFOR_SOYADI) girilmeli") + transportPlace);
            if (!TaxNumber::isValidTckn(u.driverId))
                refuse(QStringLiteral("şoförün TC kimlik numarası (SOFOR_TCKN) geçersiz: \"%1\"").arg(u.driverId)
                    + transportPlace);
        } else if (!t.carrierTitle.trimmed().isEmpty() || !t.carrierTaxNumber.trimmed().isEmpty()) {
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
        } else {
            refuse(QStringLiteral("şoför (ad, soyad, TC kimlik no) ya da taşıyıcı firma girilmeli") + transportPlace);
        }
    }
    return u;
}

QByteArray EDocumentExport::write(bool invoice, const UblDocument& document, const QString& documentName)
{
    const QByteArray xml = invoice ? UblWriter::invoice(document) : UblWriter::despatchAdvice(document);
    const auto problems
        = XsdValidator::validate(invoice ? XsdValidator::Schema::Invoice : XsdValidator::Schema::DespatchAdvice, xml);
    if (!problems.isEmpty()) {
        const XsdValidator::Problem& p = problems.first();
        QString text = QStringLiteral("%1: e-belge şemaya uymuyor")
                           .arg(documentName.isEmpty() ? kindWord(invoice) : documentName);
        if (!p.path.isEmpty())
            text += QStringLiteral(", alan %1").arg(p.path);
        text += QStringLiteral(" (satır %1): %2").arg(p.line).arg(p.text);
        if (problems.size() > 1)
            text += QStringLiteral(" (ve %1 hata daha)").arg(problems.size() - 1);
        throw AppError(text);
    }
    return xml;
}

EDocumentExport::Identity EDocumentExport::takeIdentity(Kind kind, int id, int year)
{
    const auto& info = DocumentService::kindInfo(kind);
    const QString prefix = settings().prefix;
    static const QRegularExpression prefixForm(QStringLiteral("^[A-Z0-9]{3}$"));
    if (!prefixForm.match(prefix).hasMatch())
        throw AppError(QStringLiteral("e-Belge numara öneki \"%1\" geçersiz: üç büyük harf ya da rakam olmalı (Genel "
                                      "Ayarlar)")
                           .arg(prefix));
    // Invoices and waybills are numbered apart, each without gaps.
    const QString counter = kind == Kind::Invoice ? QStringLiteral("F") : QStringLiteral("I");
    if (year < 2000 || year > 2099)
        throw AppError(QStringLiteral("e-Belge numarası %1 yılı için verilemez").arg(year));

    // Another desktop taking a number of the same prefix and year, or exporting the same
    // document, holds the rows for a moment: wait for it, then start over on what it left.
    for (int attempt = 0; attempt < 50; ++attempt) {
        Transaction tr(m_dm.Database);
        tr.setLockTimeout(10);
        try {
            Statement q(m_dm.Database, &tr);
            q.setSql(
                QStringLiteral("SELECT EBELGE_ETTN, EBELGE_NO FROM %1 WHERE ID = :ID WITH LOCK").arg(info.headerTable));
            q.setParam(QStringLiteral("ID"), id);
            q.open();
            if (!q.fetch())
                throw AppError(QStringLiteral("%1 bulunamadı: %2").arg(kindWord(kind == Kind::Invoice)).arg(id));
            Identity have { q.value(0).isNull() ? QString() : q.value(0).toString().trimmed(),
                q.value(1).isNull() ? QString() : q.value(1).toString().trimmed() };
            q.close();
            if (!have.uuid.isEmpty() && !have.number.isEmpty()) {
                tr.commit();
                return have;
            }

            Savepoint guard(tr);
            Statement raise(m_dm.Database, &tr);
            raise.setSql(QStringLiteral(
                "UPDATE EBELGE_SAYAC SET SON_NO = SON_NO + 1 WHERE BELGE = :BELGE AND ONEK = :ONEK AND YIL = :YIL"));
            raise.setParam(QStringLiteral("BELGE"), counter);
            raise.setParam(QStringLiteral("ONEK"), prefix);
            raise.setParam(QStringLiteral("YIL"), year);
            raise.execute();
            if (raise.rowsAffected() == 0) {
                Statement first(m_dm.Database, &tr);
                first.setSql(QStringLiteral(
                    "INSERT INTO EBELGE_SAYAC (BELGE, ONEK, YIL, SON_NO) VALUES (:BELGE, :ONEK, :YIL, 1)"));
                first.setParam(QStringLiteral("BELGE"), counter);
                first.setParam(QStringLiteral("ONEK"), prefix);
                first.setParam(QStringLiteral("YIL"), year);
                first.execute();
            }
            const qlonglong last = Statement::singleValue(m_dm.Database, &tr,
                QStringLiteral("SELECT SON_NO FROM EBELGE_SAYAC WHERE BELGE = :BELGE AND ONEK = :ONEK AND YIL = :YIL"),
                { { QStringLiteral("BELGE"), counter }, { QStringLiteral("ONEK"), prefix },
                    { QStringLiteral("YIL"),
                        year } }).toLongLong();
            if (last < 1 || last > 999999999)
                throw AppError(
                    QStringLiteral("%1 öneki ve %2 yılı için e-belge numarası kalmadı").arg(prefix).arg(year));
            Identity made { QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                QStringLiteral("%1%2%3").arg(prefix).arg(year).arg(last, 9, 10, QChar(u'0')) };
            Statement store(m_dm.Database, &tr);
            store.setSql(QStringLiteral("UPDATE %1 SET EBELGE_ETTN = :ETTN, EBELGE_NO = :NO, EBELGE_DEGISTI = 0 "
                                        "WHERE ID = :ID")
                             .arg(info.headerTable));
            store.setParam(QStringLiteral("ETTN"), made.uuid);
            store.setParam(QStringLiteral("NO"), made.number);
            store.setParam(QStringLiteral("ID"), id);
            store.execute();
            guard.release();
            tr.commit();
            return made;
        } catch (const DbError& e) {
            rollbackQuietly(tr);
            if (isRetryable(e))
                continue;
            throw;
        } catch (...) {
            rollbackQuietly(tr);
            throw;
        }
    }
    throw AppError(
        QStringLiteral("e-Belge numarası alınamadı: numaralar başka bir masaüstünde kullanılıyor. Biraz sonra "
                       "yeniden deneyiniz."));
}

bool EDocumentExport::changedAfterExport(Kind kind, int id) const
{
    return Statement::singleValue(m_dm.Database, m_dm.Transaction,
               QStringLiteral("SELECT COALESCE(EBELGE_DEGISTI, 0) FROM %1 WHERE ID = :ID AND EBELGE_ETTN IS NOT NULL")
                   .arg(DocumentService::kindInfo(kind).headerTable),
               { { QStringLiteral("ID"), id } })
               .toInt()
        != 0;
}

EDocumentExport::Written EDocumentExport::exportDocument(
    Kind kind, int id, const QString& folder, const EDocumentOptions& options)
{
    const bool invoice = kind == Kind::Invoice;
    const DocumentRecord record = m_service->readDocument(kind, id);
    const QString name = documentName(record);
    UblDocument u = prepare(record, options);

    // The document is checked whole under a stand-in identity before it is given its own, so
    // that a document that fails takes no number.
    const int year = record.date.year();
    const bool has = !record.edocument.uuid.isEmpty() && !record.edocument.number.isEmpty();
    u.uuid = has ? record.edocument.uuid : QStringLiteral("00000000-0000-0000-0000-000000000000");
    u.number = has ? record.edocument.number : QStringLiteral("AAA%1000000000").arg(year);
    QByteArray xml = write(invoice, u, name);
    if (!has) {
        const Identity identity = takeIdentity(kind, id, year);
        u.uuid = identity.uuid;
        u.number = identity.number;
        xml = write(invoice, u, name);
    }

    const QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder))
        throw AppError(QStringLiteral("Klasör oluşturulamadı: %1").arg(folder));
    const QString path = dir.filePath(u.number + QStringLiteral(".xml"));
    // A file of that name is replaced only when it is this very document's (invoices and
    // waybills are numbered apart, so the other kind's file may carry the same name).
    if (QFileInfo::exists(path)) {
        QFile existing(path);
        if (!existing.open(QIODevice::ReadOnly)
            || !existing.readAll().contains(QByteArray(QByteArray("<cbc:UUID>") + u.uuid.toUtf8() + "</cbc:UUID>")))
            throw AppError(QStringLiteral("%1: %2 başka bir belgeye ait; dosyanın üzerine yazılmadı. e-Faturaları ve "
                                          "e-İrsaliyeleri ayrı klasörlere yazınız.")
                               .arg(name, path));
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size() || !file.commit())
        throw AppError(QStringLiteral("%1: dosya yazılamadı: %2").arg(name, path), file.errorString());

    Written w { u.number, u.uuid, path, record.edocument.changedAfterExport };
    if (w.wasChanged) {
        // The file now shows the document as it is.
        Transaction tr(m_dm.Database);
        tr.setLockTimeout(10);
        try {
            Statement clear(m_dm.Database, &tr);
            clear.setSql(QStringLiteral("UPDATE %1 SET EBELGE_DEGISTI = 0 WHERE ID = :ID")
                             .arg(DocumentService::kindInfo(kind).headerTable));
            clear.setParam(QStringLiteral("ID"), id);
            clear.execute();
            tr.commit();
        } catch (...) {
            rollbackQuietly(tr);
            throw;
        }
    }
    return w;
}

QList<int> EDocumentExport::documentsBetween(Kind kind, const QDate& from, const QDate& to) const
{
    Statement q(m_dm.Database, m_dm.Transaction);
    q.setSql(QStringLiteral("SELECT ID FROM %1 WHERE TARIH BETWEEN :D1 AND :D2 ORDER BY TARIH, SERI, EVRAK_NO, ID")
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
    if (progress)
        progress(0, int(ids.size()));
    int done = 0;
    for (int id : ids) {
        try {
            const Written w = exportDocument(kind, id, folder, options);
            ++r.written;
            r.files.append(w.file);
            if (w.wasChanged)
                r.changed.append(w.number);
        } catch (const AppError& e) {
            r.failures.append(e.message());
        }
        if (progress)
            progress(++done, int(ids.size()));
    }
    return r;
}

QString EDocumentExport::BatchResult::summary(Kind kind) const
{
    QString text = QStringLiteral("%1 %2 yazıldı")
                       .arg(written)
                       .arg(kind == Kind::Invoice ? QStringLiteral("fatura") : QStringLiteral("irsaliye"));
    if (!failures.isEmpty())
        text += QStringLiteral(", %1 belge hatalı: %2").arg(failures.size()).arg(failures.join(QStringLiteral("; ")));
    return text;
}

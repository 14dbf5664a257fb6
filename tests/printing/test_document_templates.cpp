/*
 * Tests the invoice and waybill print templates installed with the program against synthetic
 * documents whose tables carry the company schema's own column names. makeDocument builds the
 * head, line, waybill-list, VAT and seller tables with amounts taken from LineAmounts. bind
 * attaches them to a Report under the data set names the templates use, and installs a handler for
 * the computed variables. Each test then checks the template file, its geometry, the prepared
 * pages (page breaks, carried-over sums, heads and totals), the text in the exported PDF, or the
 * pixels painted for an exported e-document against an older template. The layout helpers predict
 * row capacity and page count from band heights, so the expectations follow the template when it
 * changes.
 */
#include "data/line_amounts.h"
#include "platform/decimal.h"
#include "platform/format_settings.h"
#include "platform/tutar_yazi.h"
#include "printing/frm_datamodule_rapor.h"
#include "report/report_data.h"
#include "report/report_engine.h"
#include "report/report_export.h"
#include "report/report_template.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <QtMath>

#include <memory>

using namespace report;

// The invoice and waybill templates installed with the program, filled with documents shaped
// like the database's rows and laid out the way they are printed.
namespace {

// Tolerance in millimetres for comparing positions, and for keeping an exact fit from being
// rounded down when room is divided by row height.
constexpr double kEps = 1e-6;

enum class Kind { Invoice, Waybill };

// What differs between the two kinds: the template file, the printed title, the head and line
// tables, and the line column that links back to the head.
struct KindInfo {
    QString file;
    QString title;
    QString headTable;
    QString lineTable;
    QString linkColumn; // the line's column pointing at its header
};

KindInfo info(Kind kind)
{
    if (kind == Kind::Invoice)
        return { QStringLiteral("Fatura_Text.fr3"), QStringLiteral("FATURA"), QStringLiteral("SATIS_FATURASI_UST"),
            QStringLiteral("SATIS_FATURASI_ALT"), QStringLiteral("FATURA_ID") };
    return { QStringLiteral("Irsaliye_Text.fr3"), QStringLiteral("SEVK İRSALİYESİ"), QStringLiteral("IRSALIYE_UST"),
        QStringLiteral("IRSALIYE_ALT"), QStringLiteral("IRSALIYE_ID") };
}

QString templatePath(Kind kind)
{
    return QStringLiteral(KORVAN_TEMPLATE_DIR "/") + info(kind).file;
}

// The columns of a table as the company schema script creates them, so the fixtures carry
// exactly the names the program binds.
QStringList schemaColumns(const QString& table)
{
    static QHash<QString, QStringList> tables;
    if (tables.isEmpty()) {
        QFile f(QStringLiteral(KORVAN_COMPANY_SCHEMA));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QString sql = QString::fromUtf8(f.readAll());
        static const QRegularExpression create(
            QStringLiteral(R"(CREATE TABLE (\w+) \((.*?)\n\);)"), QRegularExpression::DotMatchesEverythingOption);
        auto it = create.globalMatch(sql);
        while (it.hasNext()) {
            const auto m = it.next();
            QStringList columns;
            const auto lines = m.captured(2).split(QLatin1Char('\n'));
            for (const QString& line : lines) {
                const QString l = line.trimmed();
                // Blank lines, comments and constraint lines are skipped, and the first word of
                // every other line is taken as a column name.
                if (l.isEmpty() || l.startsWith(QLatin1String("--")) || l.startsWith(QLatin1String("CONSTRAINT")))
                    continue;
                columns.append(l.section(QLatin1Char(' '), 0, 0));
            }
            tables.insert(m.captured(1), columns);
        }
    }
    return tables.value(table);
}

// Dereferences the parse result without checking it, so every literal passed in must parse.
Decimal dec(const char* plain)
{
    return *Decimal::fromString(QString::fromLatin1(plain));
}

QVariant money(const Decimal& d)
{
    return QVariant::fromValue(d);
}

// Formats through the same global FormatSettings the report uses, so the result can be compared
// with printed text as is.
QString moneyText(const Decimal& d)
{
    return FormatSettings::global().formatDecimal(d.toString(), QStringLiteral("#,##0.00"));
}

struct Product {
    const char* code;
    const char* name;
    const char* unit;
    const char* price;
    int vat;
};

// A food wholesaler's goods, with Turkish letters in every position.
constexpr Product kProducts[] = {
    { "AYC", "Ayçiçek Yağı 5 L Teneke", "ADET", "289.900000", 1 },
    { "SKR", "Toz Şeker 50 Kg Çuval", "ÇUVAL", "1450.000000", 1 },
    { "PRN", "Baldo Pirinç 5 Kg", "PAKET", "214.750000", 10 },
    { "MRC", "Kırmızı Mercimek", "KG", "58.125000", 1 },
    { "SLC", "Domates Salçası 4300 g", "ADET", "176.400000", 1 },
    { "CAY", "Rize Çayı Siyah 1 Kg", "PAKET", "236.000000", 1 },
    { "UN5", "Ekmeklik Un Tip 550 (50 Kg)", "ÇUVAL", "845.000000", 1 },
    { "MKR", "Burgu Makarna 500 g × 20", "KOLİ", "310.555500", 1 },
    { "ZYT", "Sızma Zeytinyağı 1 L Cam Şişe", "ADET", "349.990000", 1 },
    { "PYN", "Tam Yağlı Beyaz Peynir 17 Kg Teneke", "TENEKE", "2785.000000", 1 },
    { "DTJ", "Bulaşık Deterjanı 4 L", "ADET", "129.900000", 20 },
    { "PCT", "Peçete 100'lü Koli (48 Paket)", "KOLİ", "412.308000", 20 },
};

// The five tables owned by one document, plus the sums the tests compare with the printed ones.
struct Document {
    Kind kind = Kind::Invoice;
    std::unique_ptr<TableSource> head;
    std::unique_ptr<TableSource> lines;
    std::unique_ptr<TableSource> waybills;
    std::unique_ptr<TableSource> vat; // "KDV": one row per rate
    std::unique_ptr<TableSource> seller; // "FIRMA"
    // The QMap keeps rates ascending, which fixes the order of the VAT table rows.
    QMap<Decimal, QPair<Decimal, Decimal>> byRate; // rate: base, VAT
    // Each code gets the line's 1-based number as a suffix, so it is unique even when products
    // repeat after twelve lines.
    QStringList codes; // each line's product code, unique per line
    // The amount of each line in line order; prefix sums of it give the carried-over totals.
    QList<Decimal> tutar;
    Decimal araToplam, iskontoToplam, matrahToplam, kdvToplam, genelToplam;
    QString words;
};

// The seller's columns as the report module offers them.
const QStringList kSellerColumns { QStringLiteral("UNVANI"), QStringLiteral("ADRES_1"), QStringLiteral("ADRES_2"),
    QStringLiteral("ILCE"), QStringLiteral("IL"), QStringLiteral("POSTA_KODU"), QStringLiteral("TELEFON_1"),
    QStringLiteral("TELEFON_2"), QStringLiteral("FAKS"), QStringLiteral("GSM"), QStringLiteral("VERGI_DAIRESI"),
    QStringLiteral("VERGI_NO"), QStringLiteral("WEB_ADRESI"), QStringLiteral("EMAIL_ADRESI"),
    QStringLiteral("OZEL_ALAN_1"), QStringLiteral("OZEL_ALAN_2"), QStringLiteral("OZEL_ALAN_3"),
    QStringLiteral("OZEL_ALAN_4"), QStringLiteral("NOTLAR"), QStringLiteral("LOGO") };

const QString kCustomer = QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA SAN. VE TİC. LTD. ŞTİ.");

// One row of a table, by column name; a name the table does not have is a fixture fault.
QVariantList row(const QStringList& fields, const QVariantHash& values)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        if (!fields.contains(it.key()))
            qFatal("column %s is not in the table", qPrintable(it.key()));
    QVariantList r;
    for (const QString& f : fields)
        r.append(values.value(f));
    return r;
}

// What an export wrote on the head; all empty for a document never exported.
struct EDocument {
    QString number;
    QString ettn;
    QString profile;
};

// A document as the database would hand it over: amounts and totals as the triggers compute them.
std::unique_ptr<Document> makeDocument(Kind kind, int lineCount, const EDocument& exported = {})
{
    const KindInfo k = info(kind);
    auto doc = std::make_unique<Document>();
    doc->kind = kind;
    doc->lines = std::make_unique<TableSource>(schemaColumns(k.lineTable));
    const QDate date(2024, 3, 7);
    // Quantities with and without fractions; a discount on every fourth line.
    QList<LineAmounts::Line> inputs;
    // Quantities: every third line (i = 0, 3, 6…) is Decimal(25000 + i * 1250, 4); the others are
    // whole numbers 1 + (i * 7) % 40, so i = 1 gives 8 and i = 2 gives 15. Lines i = 3, 7, 11… get
    // a 5.00 discount rate, and the VAT rate is rescaled to two places.
    for (int i = 0; i < lineCount; ++i) {
        const Product& p = kProducts[i % std::size(kProducts)];
        inputs.append({ 1000 + i, i % 3 == 0 ? Decimal(25000 + i * 1250, 4) : Decimal::fromInt(1 + (i * 7) % 40),
            dec(p.price), i % 4 == 3 ? dec("5.00") : dec("0.00"), Decimal::fromInt(p.vat).rescaled(2) });
    }
    // amounts[i] belongs to inputs[i], so the two lists are read side by side below.
    const QList<LineAmounts::Amounts> amounts = LineAmounts::ofDocument(inputs);
    for (int i = 0; i < lineCount; ++i) {
        const Product& p = kProducts[i % std::size(kProducts)];
        const Decimal quantity = inputs[i].quantity;
        const Decimal price = inputs[i].unitPrice;
        const Decimal discountRate = inputs[i].discountRate;
        const Decimal vatRate = inputs[i].vatRate;
        const Decimal tutar = amounts[i].amount;
        const Decimal indirim = amounts[i].discount;
        const Decimal matrah = amounts[i].base;
        const Decimal kdv = amounts[i].vat;
        // Product code plus the 4-digit line number: line i = 12 is "AYC-0013".
        const QString code = QStringLiteral("%1-%2").arg(QLatin1String(p.code)).arg(i + 1, 4, 10, QLatin1Char('0'));
        // The link column holds 77, the head row's ID, and STOK_KART_ID cycles 1 to 12 with the
        // products.
        doc->lines->addRow(row(doc->lines->fieldNames(),
            { { QStringLiteral("ID"), 1000 + i }, { QStringLiteral("TARIH"), date }, { k.linkColumn, 77 },
                { QStringLiteral("STOK_KART_ID"), 1 + i % int(std::size(kProducts)) },
                { QStringLiteral("STOK_KODU"), code }, { QStringLiteral("STOK_ADI"), QString::fromUtf8(p.name) },
                { QStringLiteral("MIKTAR"), money(quantity) }, { QStringLiteral("BIRIM"), QString::fromUtf8(p.unit) },
                { QStringLiteral("BIRIM_FIYAT"), money(price) },
                { QStringLiteral("ISKONTO_ORANI"), money(discountRate) },
                { QStringLiteral("KDV_ORANI"), money(vatRate) }, { QStringLiteral("TUTAR"), money(tutar) },
                { QStringLiteral("INDIRIM_TUTARI"), money(indirim) }, { QStringLiteral("MATRAH"), money(matrah) },
                { QStringLiteral("KDV_TUTARI"), money(kdv) },
                { QStringLiteral("KDVLI_MATRAH"), money(matrah + kdv) } }));
        doc->codes.append(code);
        doc->tutar.append(tutar);
        doc->araToplam += tutar;
        doc->iskontoToplam += indirim;
        doc->matrahToplam += matrah;
        doc->kdvToplam += kdv;
        // The first line with a rate creates that rate's entry with both sums at zero.
        auto& rate = doc->byRate[vatRate];
        rate.first += matrah;
        rate.second += kdv;
        // The grand total is base plus VAT, so a discount has already been taken off in the base.
        doc->genelToplam += matrah + kdv;
    }
    doc->words = Tutar_Yazi(doc->genelToplam);

    // The customer's address columns a schema upgrade added to the headers.
    doc->head = std::make_unique<TableSource>(schemaColumns(k.headTable)
        + QStringList { QStringLiteral("IL"), QStringLiteral("ILCE"), QStringLiteral("POSTA_KODU"),
            QStringLiteral("ULKE"), QStringLiteral("TELEFON"), QStringLiteral("EMAIL"), QStringLiteral("EBELGE_ETTN"),
            QStringLiteral("EBELGE_NO"), QStringLiteral("EBELGE_PROFIL") });
    QVariantHash h { { QStringLiteral("ID"), 77 }, { QStringLiteral("CARI_KART_ID"), 45 },
        { QStringLiteral("TARIH"), date }, { QStringLiteral("EVRAK_NO"), 1234 },
        { QStringLiteral("VADE_TARIHI"), QDate(2024, 4, 6) }, { QStringLiteral("VADE"), 30 },
        { QStringLiteral("SEVK_TARIHI"), QDate(2024, 3, 8) },
        { QStringLiteral("OZEL_ALAN"), QStringLiteral("34 ÇŞ 1907") },
        { QStringLiteral("CARI_KODU"), QStringLiteral("120.01.045") }, { QStringLiteral("UNVANI"), kCustomer },
        { QStringLiteral("ADRES_1"), QStringLiteral("Altunizade Mah. Kısıklı Cad. No: 17/3") },
        { QStringLiteral("ADRES_2"), QStringLiteral("Üsküdar / İSTANBUL") },
        { QStringLiteral("VERGI_DAIRESI"), QStringLiteral("Üsküdar") },
        { QStringLiteral("VERGI_NO"), QStringLiteral("2345678901") },
        { QStringLiteral("IL"), QStringLiteral("İSTANBUL") }, { QStringLiteral("ILCE"), QStringLiteral("Üsküdar") },
        { QStringLiteral("POSTA_KODU"), QStringLiteral("34662") },
        { QStringLiteral("ULKE"), QStringLiteral("Türkiye") }, { QStringLiteral("ARA_TOPLAM"), money(doc->araToplam) },
        { QStringLiteral("ISKONTO_TOPLAM"), money(doc->iskontoToplam) },
        { QStringLiteral("KDV_TOPLAM"), money(doc->kdvToplam) },
        { QStringLiteral("GENEL_TOPLAM"), money(doc->genelToplam) }, { QStringLiteral("SERI"), QStringLiteral("A") },
        { QStringLiteral("TESLIM_EDEN"), QStringLiteral("Mehmet Öztürk") },
        { QStringLiteral("TESLIM_ALAN"), QStringLiteral("Ayşe Çelik") },
        { QStringLiteral("SAAT"), QTime(14, 35, 12) } };
    // Only the kind's own status column is filled; row() would abort on the other one, which the
    // table does not have.
    h.insert(kind == Kind::Invoice ? QStringLiteral("FATURA_DURUM") : QStringLiteral("FATURA_IRSALIYE"),
        kind == Kind::Invoice ? QStringLiteral("K") : QStringLiteral("I"));
    // Never exported: the columns are NULL, as the database has them.
    auto orNull = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    h.insert(QStringLiteral("EBELGE_NO"), orNull(exported.number));
    h.insert(QStringLiteral("EBELGE_ETTN"), orNull(exported.ettn));
    h.insert(QStringLiteral("EBELGE_PROFIL"), orNull(exported.profile));
    doc->head->addRow(row(doc->head->fieldNames(), h));

    // The waybills an invoice was made from, as the data module selects them; a waybill has none.
    doc->waybills = std::make_unique<TableSource>(
        QStringList { QStringLiteral("ID"), QStringLiteral("TARIH"), QStringLiteral("EVRAK_NO") });
    if (kind == Kind::Invoice) {
        doc->waybills->addRow({ 501, QDate(2024, 3, 4), 881 });
        doc->waybills->addRow({ 502, QDate(2024, 3, 6), 884 });
    }

    doc->vat = std::make_unique<TableSource>(
        QStringList { QStringLiteral("KDV_ORANI"), QStringLiteral("MATRAH"), QStringLiteral("KDV_TUTARI") });
    // One VAT row per rate in ascending order, with the base and VAT sums gathered above.
    for (auto it = doc->byRate.cbegin(); it != doc->byRate.cend(); ++it)
        doc->vat->addRow({ money(it.key()), money(it->first), money(it->second) });
    doc->seller = std::make_unique<TableSource>(kSellerColumns);
    // The values are positional and must stay in kSellerColumns order: the bank details fill
    // OZEL_ALAN_1 to OZEL_ALAN_4 and LOGO is null.
    doc->seller->addRow({ QStringLiteral("ÖRNEK GIDA SANAYİ VE TİCARET A.Ş."), QStringLiteral("Atatürk Cad. No: 5"),
        QStringLiteral("Kat 2"), QStringLiteral("Bornova"), QStringLiteral("İZMİR"), QStringLiteral("35040"),
        QStringLiteral("0232 000 11 22"), QString(), QString(), QString(), QStringLiteral("Kordon"),
        QStringLiteral("1234567890"), QStringLiteral("www.ornek.com.tr"), QStringLiteral("bilgi@ornek.com.tr"),
        QStringLiteral("Ege Bankası"), QStringLiteral("Alsancak"), QStringLiteral("0042"), QStringLiteral("TR12 0001"),
        QString(), QVariant() });
    return doc;
}

// The Report only keeps pointers to the tables, and the handler captures the head pointer, so doc
// must outlive every prepare on r.
void bind(Report& r, Document& doc)
{
    r.bindDataSet(QStringLiteral("FRU"), doc.head.get());
    r.bindDataSet(QStringLiteral("FRA"), doc.lines.get());
    r.bindDataSet(QStringLiteral("FR"), doc.waybills.get());
    r.bindDataSet(QStringLiteral("KDV"), doc.vat.get());
    r.bindDataSet(QStringLiteral("FIRMA"), doc.seller.get());
    const QString words = doc.words;
    const DataSource* head = doc.head.get();
    // Fatura_Yazi is answered with the total in words. Any other name goes to despatchVariable,
    // and only if that returns false to eDocumentVariable.
    r.setVariableHandler([words, head](const QString& name, QVariant& value) {
        if (name == u"Fatura_Yazi")
            value = words;
        else if (!TFrm_DataModule_Rapor::despatchVariable(*head, name, value))
            TFrm_DataModule_Rapor::eDocumentVariable(*head, name, value);
    });
}

// Aborts the run through qFatal when the band is missing, for bands every test relies on.
const Band& bandOf(const ReportTemplate& t, BandType type)
{
    const Band* b = t.band(type);
    if (!b)
        qFatal("the template has no %s band", qPrintable(bandTypeName(type)));
    return *b;
}

// A missing band counts as zero height, so optional bands need no separate case in the sums below.
double heightOf(const ReportTemplate& t, BandType type)
{
    const Band* b = t.band(type);
    return b ? b->heightMm : 0;
}

// The y in mm where the page footer begins: page height minus bottom margin minus footer height.
double footerTop(const ReportTemplate& t)
{
    return t.page.heightMm - t.page.bottomMm - heightOf(t, BandType::PageFooter);
}

// Rows of the list that fit on the first page and on each later one.
int firstPageRows(const ReportTemplate& t)
{
    // Room between the first page's header and detail titles and the footer. The +kEps keeps an
    // exact fit from rounding down, for example 39.9999999 rows still counting as 40.
    const double room
        = footerTop(t) - t.page.topMm - heightOf(t, BandType::Header) - heightOf(t, BandType::DetailHeader);
    return int(room / heightOf(t, BandType::Detail) + kEps);
}

// Later pages start with the page header instead of the report header, but repeat the detail
// titles.
int laterPageRows(const ReportTemplate& t)
{
    const double room
        = footerTop(t) - t.page.topMm - heightOf(t, BandType::PageHeader) - heightOf(t, BandType::DetailHeader);
    return int(room / heightOf(t, BandType::Detail) + kEps);
}

// The pages a document needs: the lines fill whole pages, then the waybill list, the VAT rate
// by rate and the totals follow while they fit and move to a new page when they do not.
int expectedPages(const ReportTemplate& t, int lines, int listRows, int vatRows)
{
    const int first = firstPageRows(t);
    const int later = laterPageRows(t);
    const double rowH = heightOf(t, BandType::Detail);
    const double laterTop = t.page.topMm + heightOf(t, BandType::PageHeader);
    int pages = 1;
    double y = t.page.topMm + heightOf(t, BandType::Header) + heightOf(t, BandType::DetailHeader);
    if (lines > first) {
        const int rest = lines - first;
        // Ceiling division: with 30 rows a later page, 31 remaining lines need 2 more pages.
        pages += (rest + later - 1) / later;
        // Rows on the last line page are rest - (rest - 1) / later * later: with later = 30, rest
        // = 31 gives 1 and rest = 30 gives 30, never 0.
        y = laterTop + heightOf(t, BandType::DetailHeader) + (rest - (rest - 1) / later * later) * rowH;
    } else {
        y += lines * rowH;
    }
    const double bottom = footerTop(t);
    // A list row that does not fit starts a new page at the top below the page header, without
    // detail titles.
    for (int i = 0; i < listRows; ++i) {
        if (y + heightOf(t, BandType::Detail2) > bottom + kEps) {
            ++pages;
            y = laterTop;
        }
        y += heightOf(t, BandType::Detail2);
    }
    // Templates without a Detail3 band print no VAT rows at all.
    for (int i = 0; t.band(BandType::Detail3) && i < vatRows; ++i) {
        if (y + heightOf(t, BandType::Detail3) > bottom + kEps) {
            ++pages;
            y = laterTop;
        }
        y += heightOf(t, BandType::Detail3);
    }
    if (y + heightOf(t, BandType::Summary) > bottom + kEps)
        ++pages;
    return pages;
}

// The first text item equal to the whole string; the pointer points into page.items, so it is only
// valid while the page lives.
const PreparedItem* findText(const PreparedPage& page, const QString& text)
{
    for (const PreparedItem& item : page.items)
        if (item.type == ObjectType::Text && item.text == text)
            return &item;
    return nullptr;
}

// The text on the same line right of a label (a label and its value are two boxes side by side).
QString valueBeside(const PreparedPage& page, const QString& label)
{
    const PreparedItem* l = findText(page, label);
    if (!l)
        return QStringLiteral("<no label \"%1\">").arg(label);
    const PreparedItem* best = nullptr;
    for (const PreparedItem& item : page.items) {
        if (item.type != ObjectType::Text || &item == l || qAbs(item.rectMm.top() - l->rectMm.top()) > kEps)
            continue;
        if (item.rectMm.left() < l->rectMm.right() - kEps)
            continue;
        if (!best || item.rectMm.left() < best->rectMm.left())
            best = &item;
    }
    return best ? best->text : QStringLiteral("<nothing beside \"%1\">").arg(label);
}

QStringList pageTexts(const PreparedPage& page)
{
    QStringList texts;
    for (const PreparedItem& item : page.items)
        if (item.type == ObjectType::Text)
            texts.append(item.text);
    return texts;
}

// The XML as elements with their attributes and texts, blind to indentation and quoting style.
QStringList xmlTokens(const QByteArray& xml)
{
    QStringList tokens;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            QStringList attrs;
            for (const QXmlStreamAttribute& a : r.attributes())
                attrs.append(a.name().toString() + QLatin1Char('=') + a.value().toString());
            attrs.sort();
            tokens.append(QLatin1Char('<') + r.name().toString() + QLatin1Char(' ') + attrs.join(QLatin1Char(' ')));
        } else if (r.isEndElement()) {
            tokens.append(QStringLiteral("</") + r.name().toString());
        } else if (r.isCharacters() && !r.isWhitespace()) {
            tokens.append(r.text().toString());
        }
    }
    if (r.hasError())
        tokens.append(QStringLiteral("error: ") + r.errorString());
    return tokens;
}

// Drops all white space, so a text wrapped over lines in the PDF still compares equal to its
// single-line form.
QString squeezed(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s+")));
    return s;
}

} // namespace

// Needed so Kind can be a QTest column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Kind)

class TestDocumentTemplates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Formats are reset before and after each test, so one test's format changes never reach the
    // next.
    void init() { FormatSettings::global().applyMainWindowFormats(); }
    void cleanup() { FormatSettings::global().applyMainWindowFormats(); }

    void fileReadsAsWritten_data();
    void fileReadsAsWritten();
    void geometry_data();
    void geometry();
    void layout_data();
    void layout();
    void pdfKeepsTurkishText_data();
    void pdfKeepsTurkishText();
    void longTextsWrapInTheirBoxes_data();
    void longTextsWrapInTheirBoxes();
    void eDocumentLeavesTheLayoutAlone_data();
    void eDocumentLeavesTheLayoutAlone();
};

void TestDocumentTemplates::fileReadsAsWritten_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("fatura") << Kind::Invoice;
    QTest::newRow("irsaliye") << Kind::Waybill;
}

// Every element and attribute of the hand-written file is one the engine reads back; a misspelt
// attribute would be dropped silently and the round trip would differ from the file.
void TestDocumentTemplates::fileReadsAsWritten()
{
    QFETCH(Kind, kind);
    QFile f(templatePath(kind));
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
    const QByteArray bytes = f.readAll();
    ReportTemplate t;
    try {
        // fromXml throws ReportError on a file it cannot read; that becomes a test failure with
        // the message.
        t = ReportTemplate::fromXml(bytes);
    } catch (const ReportError& e) {
        QFAIL(qPrintable(e.message()));
    }
    QVERIFY(ReportTemplate::fromXml(t.toXml()) == t);

    const QStringList file = xmlTokens(bytes);
    const QStringList written = xmlTokens(t.toXml());
    // Token-by-token comparison names the first differing token before the sizes are compared,
    // which a single list comparison would not show.
    for (int i = 0; i < qMin(file.size(), written.size()); ++i)
        QVERIFY2(file[i] == written[i],
            qPrintable(QStringLiteral("token %1: file \"%2\", read back \"%3\"").arg(i).arg(file[i], written[i])));
    QCOMPARE(file.size(), written.size());

    // A4 portrait with 10 mm margins, all in one font the program ships with.
    QCOMPARE(t.page, PageSetup {});
    for (const Band& b : t.bands)
        for (const ReportObject& o : b.objects)
            if (o.type == ObjectType::Text)
                QCOMPARE(o.font.family, QStringLiteral("DejaVu Sans"));
    // Every data set the template names must be one of the five bind() attaches.
    for (const QString& name : t.dataSetNames())
        QVERIFY2(QStringList({ QStringLiteral("FRU"), QStringLiteral("FRA"), QStringLiteral("FR"),
                                 QStringLiteral("KDV"), QStringLiteral("FIRMA") })
                     .contains(name),
            qPrintable(name));
}

void TestDocumentTemplates::geometry_data()
{
    fileReadsAsWritten_data();
}

// Nothing sticks out of its band or the printable width, no two texts of a band cover each
// other, and each column of the list sits under its own title with numbers right-aligned.
void TestDocumentTemplates::geometry()
{
    QFETCH(Kind, kind);
    const ReportTemplate t = ReportTemplate::load(templatePath(kind));
    const double width = t.page.printableWidth();
    for (const Band& b : t.bands) {
        for (int i = 0; i < b.objects.size(); ++i) {
            const ReportObject& o = b.objects[i];
            const QRectF g = o.geometry;
            const QString where = bandTypeName(b.type) + QLatin1Char('/') + o.text + QLatin1Char('/') + o.name;
            QVERIFY2(g.left() >= -kEps && g.right() <= width + kEps, qPrintable(where));
            QVERIFY2(g.top() >= -kEps && g.bottom() <= b.heightMm + kEps, qPrintable(where));
            if (o.type != ObjectType::Text)
                continue;
            // A text box of zero width or height would print nothing, so it counts as a layout
            // error.
            QVERIFY2(g.width() > 0 && g.height() > 0, qPrintable(where));
            for (int j = i + 1; j < b.objects.size(); ++j) {
                const ReportObject& other = b.objects[j];
                if (other.type != ObjectType::Text)
                    continue;
                const QRectF common = g.intersected(other.geometry);
                QVERIFY2(common.width() < kEps || common.height() < kEps,
                    qPrintable(where + QStringLiteral(" covers ") + other.text));
            }
        }
    }

    const Band& titles = bandOf(t, BandType::DetailHeader);
    const Band& detail = bandOf(t, BandType::Detail);
    QCOMPARE(detail.dataSet, QStringLiteral("FRA"));
    int columns = 0;
    for (const ReportObject& o : detail.objects) {
        if (o.type != ObjectType::Text)
            continue;
        ++columns;
        const ReportObject* title = nullptr;
        // A title belongs to a column when its x and width match it within kEps; if several match,
        // the last one wins.
        for (const ReportObject& h : titles.objects)
            if (h.type == ObjectType::Text && qAbs(h.geometry.x() - o.geometry.x()) < kEps
                && qAbs(h.geometry.width() - o.geometry.width()) < kEps)
                title = &h;
        QVERIFY2(title, qPrintable(QStringLiteral("no title over ") + o.text));
        QCOMPARE(title->alignment & Qt::AlignHorizontal_Mask, o.alignment & Qt::AlignHorizontal_Mask);
        if (o.formatKind == FormatKind::Number)
            QVERIFY2(o.alignment & Qt::AlignRight, qPrintable(o.text));
    }
    // Guards against a detail band reduced to a few boxes still passing the per-column checks.
    QVERIFY(columns >= 5);
}

void TestDocumentTemplates::layout_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("lines");
    for (Kind kind : { Kind::Invoice, Kind::Waybill }) {
        const ReportTemplate t = ReportTemplate::load(templatePath(kind));
        // The row counts come from the template, so the edge cases follow it when bands are
        // resized.
        const int full = firstPageRows(t);
        const char* name = kind == Kind::Invoice ? "fatura" : "irsaliye";
        QTest::addRow("%s, 1 line", name) << kind << 1;
        QTest::addRow("%s, a full first page (%d)", name, full) << kind << full;
        QTest::addRow("%s, one line over a page (%d)", name, full + 1) << kind << full + 1;
        QTest::addRow("%s, 120 lines", name) << kind << 120;
    }
}

void TestDocumentTemplates::layout()
{
    QFETCH(Kind, kind);
    QFETCH(int, lines);
    auto doc = makeDocument(kind, lines);
    Report r;
    QVERIFY(r.loadFromFile(templatePath(kind)));
    bind(r, *doc);
    PreparedReport prepared;
    try {
        prepared = r.prepare();
    } catch (const ReportError& e) {
        QFAIL(qPrintable(e.message()));
    }
    const ReportTemplate& t = r.definition();
    const int listRows = doc->waybills->rowCount();
    const int pages = int(prepared.pages.size());
    // The real page count must match the one predicted from the band heights.
    QCOMPARE(pages, expectedPages(t, lines, listRows, doc->vat->rowCount()));
    if (lines == 1)
        QCOMPARE(pages, 1);

    const double bottom = footerTop(t);
    // The height of the Detail band's first object, which every printed line's code box must
    // match.
    const double rowHeight = bandOf(t, BandType::Detail).objects.first().geometry.height();
    const int first = firstPageRows(t);
    const int later = laterPageRows(t);
    int nextLine = 0;
    QList<int> linesUpTo; // lines printed up to and including each page
    for (int p = 0; p < pages; ++p) {
        const PreparedPage& page = prepared.pages[p];
        const QStringList texts = pageTexts(page);
        const QString where = QStringLiteral("page %1: ").arg(p + 1);

        // Page numbers are right on every page, once.
        const QString number = QStringLiteral("Sayfa %1 / %2").arg(p + 1).arg(pages);
        QVERIFY2(texts.count(number) == 1, qPrintable(where + texts.join(QLatin1Char('|'))));
        // No second "Sayfa n / m" text may appear on the page, even one with other numbers.
        QCOMPARE(texts.filter(QRegularExpression(QStringLiteral("^Sayfa \\d+ / \\d+$"))).size(), 1);

        // Nothing of the flow reaches into the page footer's area.
        for (const PreparedItem& item : page.items) {
            // Items starting at or below footerTop belong to the page footer and are exempt;
            // everything else must end above it.
            const bool inFooter = item.rectMm.top() >= bottom - kEps;
            QVERIFY2(inFooter || item.rectMm.bottom() <= bottom + kEps,
                qPrintable(where + item.text + QStringLiteral(" ends at %1 mm").arg(item.rectMm.bottom())));
        }

        // The lines come in order, whole, each page filled before the next starts.
        int onPage = 0;
        // Walks codes in line order while they are found on this page, so line order and whole
        // lines are both checked.
        while (nextLine < lines) {
            const PreparedItem* code = findText(page, doc->codes[nextLine]);
            if (!code)
                break;
            QCOMPARE(code->rectMm.height(), rowHeight);
            const PreparedItem* seq = nullptr;
            // The sequence-number cell is the text at the left margin on the same top as the code;
            // its text must be the 1-based line number.
            for (const PreparedItem& item : page.items)
                if (qAbs(item.rectMm.top() - code->rectMm.top()) < kEps
                    && qAbs(item.rectMm.left() - t.page.leftMm) < kEps && item.type == ObjectType::Text)
                    seq = &item;
            QVERIFY2(seq, qPrintable(where + doc->codes[nextLine]));
            QCOMPARE(seq->text, QString::number(nextLine + 1));
            ++nextLine;
            ++onPage;
        }
        for (int i = nextLine; i < lines; ++i)
            QVERIFY2(
                !texts.contains(doc->codes[i]), qPrintable(where + doc->codes[i] + QStringLiteral(" out of order")));
        const int capacity = p == 0 ? first : later;
        // Each page holds its full capacity or the rest: with 20 first and 25 later rows, 21 lines
        // put 20 on page 1 and 1 on page 2, and a totals-only page holds 0.
        QCOMPARE(onPage, qMin(capacity, lines - (linesUpTo.isEmpty() ? 0 : linesUpTo.last())));
        linesUpTo.append(nextLine);

        // The customer's title on the first page, the document's title on every page.
        QVERIFY2(texts.contains(info(kind).title), qPrintable(where));
        if (p == 0)
            QVERIFY(texts.contains(kCustomer));

        // What runs on to the next page is carried over to it.
        const bool last = p == pages - 1;
        // The continuation note stands on every page but the last.
        QCOMPARE(texts.contains(QStringLiteral("Devamı sonraki sayfadadır.")), !last);
        if (kind == Kind::Invoice) {
            // Invoices carry money: the sum through the page's last line goes forward, and the sum
            // through the previous page's last line is brought in.
            Decimal sum;
            for (int i = 0; i < nextLine; ++i)
                sum += doc->tutar[i];
            if (!last)
                QCOMPARE(valueBeside(page, QStringLiteral("Nakli Yekün (sonraki sayfaya)")), moneyText(sum));
            if (p > 0) {
                Decimal carried;
                for (int i = 0; i < linesUpTo[p - 1]; ++i)
                    carried += doc->tutar[i];
                QCOMPARE(valueBeside(page, QStringLiteral("Nakli Yekün (önceki sayfadan)")), moneyText(carried));
            }
        } else {
            // Waybills carry a count of lines instead of money.
            if (!last)
                QVERIFY2(texts.contains(QStringLiteral("Bu sayfaya kadar: %1 kalem").arg(nextLine)), qPrintable(where));
            if (p > 0)
                QVERIFY2(texts.contains(QStringLiteral("Önceki sayfalardan devreden: %1 kalem").arg(linesUpTo[p - 1])),
                    qPrintable(where));
        }
    }
    QCOMPARE(nextLine, lines);

    // The head of the document on the first page.
    const PreparedPage& firstPage = prepared.pages.first();
    // SERI and EVRAK_NO joined with a space, TARIH as dd.MM.yyyy, and SAAT 14:35:12 shown without
    // seconds.
    QCOMPARE(valueBeside(firstPage, QStringLiteral("Seri / No")), QStringLiteral("A 1234"));
    QCOMPARE(valueBeside(firstPage, QStringLiteral("Düzenleme Tarihi")), QStringLiteral("07.03.2024"));
    QCOMPARE(valueBeside(firstPage, QStringLiteral("Düzenleme Saati")), QStringLiteral("14:35"));
    QVERIFY(findText(firstPage, QStringLiteral("Vergi Dairesi: Üsküdar")));
    QVERIFY(findText(firstPage, QStringLiteral("Vergi No: 2345678901")));
    QVERIFY(findText(firstPage, QStringLiteral("Üsküdar / İSTANBUL")));
    // Postal code, district, city and country of the customer on one line.
    QVERIFY(findText(firstPage, QStringLiteral("34662 Üsküdar / İSTANBUL Türkiye")));
    // The seller, from the company's details.
    QVERIFY(findText(firstPage, QStringLiteral("ÖRNEK GIDA SANAYİ VE TİCARET A.Ş.")));
    // ADRES_1 and ADRES_2 joined with a space; the post code, district and city follow on the next
    // line.
    QVERIFY(findText(firstPage, QStringLiteral("Atatürk Cad. No: 5 Kat 2")));
    QVERIFY(findText(firstPage, QStringLiteral("35040 Bornova / İZMİR")));
    QVERIFY(findText(firstPage, QStringLiteral("Vergi Dairesi / No: Kordon / 1234567890")));
    // The seller's bank line, built from OZEL_ALAN_1 to OZEL_ALAN_4, prints on invoices only.
    QCOMPARE(findText(firstPage, QStringLiteral("Banka: Ege Bankası Alsancak 0042    Hesap No: TR12 0001")) != nullptr,
        kind == Kind::Invoice);
    // Nothing stands in for the seller any more.
    for (const PreparedPage& page : std::as_const(prepared.pages))
        for (const QString& text : pageTexts(page))
            for (const char* placeholder : { "FİRMA ÜNVANI", "Adres satırı", "VERGİ DAİRESİ", "0000000000" })
                QVERIFY2(!text.contains(QString::fromUtf8(placeholder)), qPrintable(text));

    // The totals on the last page.
    const PreparedPage& lastPage = prepared.pages.last();
    if (kind == Kind::Invoice) {
        // VADE_TARIHI 2024-04-06 printed as a date.
        QCOMPARE(valueBeside(firstPage, QStringLiteral("Vade Tarihi")), QStringLiteral("06.04.2024"));
        Decimal sum;
        for (const Decimal& d : std::as_const(doc->tutar))
            sum += d;
        QCOMPARE(valueBeside(lastPage, QStringLiteral("Toplam Tutar")), moneyText(sum));
        QCOMPARE(valueBeside(lastPage, QStringLiteral("Toplam İskonto")), moneyText(doc->iskontoToplam));
        QCOMPARE(valueBeside(lastPage, QStringLiteral("KDV Matrahı")), moneyText(doc->matrahToplam));
        QCOMPARE(valueBeside(lastPage, QStringLiteral("Hesaplanan KDV")), moneyText(doc->kdvToplam));
        QCOMPARE(valueBeside(lastPage, QStringLiteral("GENEL TOPLAM")), moneyText(doc->genelToplam));
        // The Fatura_Yazi variable answered by bind's handler.
        QCOMPARE(valueBeside(lastPage, QStringLiteral("Yalnız:")), doc->words);
        // Each VAT rate with its base and its VAT, after the lines.
        QStringList rates;
        for (auto it = doc->byRate.cbegin(); it != doc->byRate.cend(); ++it) {
            // normalized() drops trailing zeros, so rate 1.00 reads "1" as in the printed label.
            const QString rate = it.key().normalized().toString();
            rates << rate;
            // Wherever the page break put them.
            auto beside = [&](const QString& label) {
                for (const PreparedPage& page : std::as_const(prepared.pages))
                    if (findText(page, label))
                        return valueBeside(page, label);
                return QStringLiteral("<no \"%1\">").arg(label);
            };
            // QString::arg replaces the %1 after the first %, giving labels such as "KDV %20
            // Matrahı".
            QCOMPARE(beside(QStringLiteral("KDV %%1 Matrahı").arg(rate)), moneyText(it->first));
            QCOMPARE(beside(QStringLiteral("Hesaplanan KDV %%1").arg(rate)), moneyText(it->second));
        }
        // All three rates appear only once every product has been used, which takes twelve lines.
        if (lines >= int(std::size(kProducts)))
            QCOMPARE(rates, (QStringList { "1", "10", "20" }));
        // The waybills the invoice was made from, in their order after the last line.
        const QStringList list { QStringLiteral("İrsaliye No: 881"), QStringLiteral("İrsaliye Tarihi: 04.03.2024"),
            QStringLiteral("İrsaliye No: 884"), QStringLiteral("İrsaliye Tarihi: 06.03.2024") };
        // Texts starting with "İrsaliye " are collected only after the last line's code, across
        // pages, so the list must follow the lines in order.
        QStringList after;
        bool linesDone = false;
        for (const PreparedPage& page : std::as_const(prepared.pages)) {
            for (const QString& text : pageTexts(page)) {
                if (text == doc->codes.last())
                    linesDone = true;
                else if (linesDone && text.startsWith(QStringLiteral("İrsaliye ")))
                    after.append(text);
            }
        }
        QCOMPARE(after, list);
    } else {
        // SEVK_TARIHI 2024-03-08, and the plate taken from OZEL_ALAN.
        QCOMPARE(valueBeside(firstPage, QStringLiteral("Fiili Sevk Tarihi")), QStringLiteral("08.03.2024"));
        QCOMPARE(valueBeside(firstPage, QStringLiteral("Araç Plakası")), QStringLiteral("34 ÇŞ 1907"));
        QVERIFY(findText(lastPage, QStringLiteral("Toplam %1 kalem.").arg(lines)));
        // A waybill carries no prices.
        for (const PreparedPage& page : std::as_const(prepared.pages))
            for (const QString& text : pageTexts(page))
                QVERIFY2(!text.contains(QStringLiteral("Tutar")) && !text.contains(QStringLiteral("Fiyat")),
                    qPrintable(text));
    }
    // TESLIM_EDEN and TESLIM_ALAN sign on the last page.
    QVERIFY(findText(lastPage, QStringLiteral("Mehmet Öztürk")));
    QVERIFY(findText(lastPage, QStringLiteral("Ayşe Çelik")));
}

void TestDocumentTemplates::pdfKeepsTurkishText_data()
{
    fileReadsAsWritten_data();
}

// The PDF carries the text itself, Turkish letters included, so it can be searched and copied.
void TestDocumentTemplates::pdfKeepsTurkishText()
{
    QFETCH(Kind, kind);
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // A missing tool fails the test rather than skipping it, so the check cannot pass unnoticed.
    if (pdftotext.isEmpty())
        QFAIL("pdftotext (poppler-utils) is not installed: scripts/install-deps.sh installs it");
    Report r;
    QVERIFY(r.loadFromFile(templatePath(kind)));
    // One line over the first page's capacity, so the PDF is expected to have two pages and the
    // continuation note.
    auto doc = makeDocument(kind, firstPageRows(r.definition()) + 1);
    bind(r, *doc);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("belge.pdf"));
    try {
        exportReport(r.prepare(), ExportFormat::Pdf, pdf);
    } catch (const ReportError& e) {
        QFAIL(qPrintable(e.message()));
    }
    QProcess p;
    p.start(pdftotext, { QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-") });
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QStringList expected { QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA"), QStringLiteral("ÖRNEK GIDA SANAYİ"),
        QStringLiteral("1234567890"), info(kind).title, QStringLiteral("Sayfa 1 / 2"), QStringLiteral("Sayfa 2 / 2"),
        QStringLiteral("Kırmızı Mercimek"), QStringLiteral("Üsküdar / İSTANBUL"), QStringLiteral("Ayşe Çelik"),
        QStringLiteral("Devamı sonraki sayfadadır.") };
    if (kind == Kind::Invoice)
        expected << QStringLiteral("Nakli Yekün") << moneyText(doc->genelToplam) << QStringLiteral("Sızma Zeytinyağı");
    for (const QString& e : std::as_const(expected))
        QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" not in:\n") + text));
    // The amount in words can wrap, so it is compared with all white space removed from both
    // sides.
    if (kind == Kind::Invoice)
        QVERIFY2(squeezed(text).contains(squeezed(doc->words)),
            qPrintable(doc->words + QStringLiteral(" not in:\n") + text));
}

namespace {

// The PDF's text as pdftotext reads it, each run of white space (line ends included) one space.
QString pdfText(const QString& pdf)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        return QStringLiteral("pdftotext (poppler-utils) is not installed: scripts/install-deps.sh installs it");
    QProcess p;
    p.start(pdftotext, { QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-") });
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("pdftotext failed");
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

} // namespace

void TestDocumentTemplates::longTextsWrapInTheirBoxes_data()
{
    fileReadsAsWritten_data();
}

// A seller's full legal name, its address and an IBAN written with its spaces are longer than
// their boxes: they go on over lines inside the box, whole, instead of running off the page.
void TestDocumentTemplates::longTextsWrapInTheirBoxes()
{
    QFETCH(Kind, kind);
    const QString name
        = QStringLiteral("ANADOLU GIDA TARIM HAYVANCILIK İNŞAAT TURİZM SANAYİ VE TİCARET ANONİM ŞİRKETİ");
    // Pins the length, so the name stays longer than its box.
    QCOMPARE(name.size(), 77);
    const QString address = QStringLiteral("Kemalpaşa Organize Sanayi Bölgesi Ansızca Mahallesi 8502/21 Sokak No: 14 "
                                           "İç Kapı No: 3 Blok B");
    const QString iban = QStringLiteral("TR33 0006 1005 1978 6457 8413 26");
    Report r;
    QVERIFY(r.loadFromFile(templatePath(kind)));
    auto doc = makeDocument(kind, 3);
    // The seller table is replaced; the columns not set below stay null.
    doc->seller = std::make_unique<TableSource>(kSellerColumns);
    QVariantHash seller { { QStringLiteral("UNVANI"), name }, { QStringLiteral("ADRES_1"), address },
        { QStringLiteral("ILCE"), QStringLiteral("Kemalpaşa") }, { QStringLiteral("IL"), QStringLiteral("İZMİR") },
        { QStringLiteral("OZEL_ALAN_1"), QStringLiteral("Türkiye İş Bankası") },
        { QStringLiteral("OZEL_ALAN_2"), QStringLiteral("Kemalpaşa Şubesi") },
        { QStringLiteral("OZEL_ALAN_4"), iban } };
    doc->seller->addRow(row(kSellerColumns, seller));
    bind(r, *doc);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("belge.pdf"));
    try {
        exportReport(r.prepare(), ExportFormat::Pdf, pdf);
    } catch (const ReportError& e) {
        QFAIL(qPrintable(e.message()));
    }
    // The white space is collapsed, so a wrapped text is still found whole as long as its words
    // stay in order.
    const QString text = pdfText(pdf);
    QStringList expected { name, address };
    // Only invoices print the bank details.
    if (kind == Kind::Invoice)
        expected << iban << QStringLiteral("Türkiye İş Bankası Kemalpaşa Şubesi");
    for (const QString& e : std::as_const(expected))
        QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" not in:\n") + text));
}

namespace {

// Pixels per millimetre of the test renderings; an A4 page is 840 pixels wide.
constexpr double kPixelsPerMm = 4;

struct Rendering {
    PreparedReport prepared;
    QList<QImage> pages;
};

// A template filled with the document and painted page by page, as the preview and the
// printer paint it.
Rendering render(const QString& templateFile, Document& doc)
{
    Rendering out;
    Report r;
    if (!r.loadFromFile(templateFile))
        qFatal("no template %s", qPrintable(templateFile));
    bind(r, doc);
    out.prepared = r.prepare();
    for (const PreparedPage& page : std::as_const(out.prepared.pages)) {
        QImage image(qCeil(page.sizeMm.width() * kPixelsPerMm), qCeil(page.sizeMm.height() * kPixelsPerMm),
            QImage::Format_RGB32);
        // Starts white, so unpainted pixels of two renderings compare equal.
        image.fill(Qt::white);
        QPainter painter(&image);
        paintPage(painter, page, kPixelsPerMm);
        // The painter is ended before the image is stored, so all painting is finished.
        painter.end();
        out.pages << image;
    }
    return out;
}

QString oldTemplatePath(Kind kind)
{
    return QStringLiteral(KORVAN_OLD_TEMPLATE_DIR "/")
        + (kind == Kind::Invoice ? QStringLiteral("Fatura_Text_eski.fr3") : QStringLiteral("Irsaliye_Text_eski.fr3"));
}

} // namespace

void TestDocumentTemplates::eDocumentLeavesTheLayoutAlone_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("numberLine");
    for (Kind kind : { Kind::Invoice, Kind::Waybill }) {
        // 1 line for a single page, and one line over the first page so the e-document lines must
        // land on page 2.
        const int overAPage = firstPageRows(ReportTemplate::load(templatePath(kind))) + 1;
        for (int lines : { 1, overAPage }) {
            const char* name = kind == Kind::Invoice ? "fatura" : "irsaliye";
            if (kind == Kind::Invoice) {
                QTest::addRow("%s, %d lines, e-Arşiv", name, lines)
                    << kind << lines << QStringLiteral("EARSIVFATURA") << QStringLiteral("KRA2026000000007")
                    << QStringLiteral("e-Arşiv Fatura No: KRA2026000000007");
                QTest::addRow("%s, %d lines, e-Fatura", name, lines)
                    << kind << lines << QStringLiteral("TEMELFATURA") << QStringLiteral("KRV2026000000001")
                    << QStringLiteral("e-Fatura No: KRV2026000000001");
            } else {
                QTest::addRow("%s, %d lines, e-İrsaliye", name, lines)
                    << kind << lines << QStringLiteral("TEMELIRSALIYE") << QStringLiteral("KRI2026000000123")
                    << QStringLiteral("e-İrsaliye No: KRI2026000000123");
            }
        }
    }
}

// The e-document's number and ETTN go into room the shipped templates had left free: a
// document never exported prints exactly as it did before they were added (no empty label,
// nothing moved), an exported one differs only where those two lines stand, and a user's older
// template without them prints an exported document as it always did.
void TestDocumentTemplates::eDocumentLeavesTheLayoutAlone()
{
    QFETCH(Kind, kind);
    QFETCH(int, lines);
    QFETCH(QString, profile);
    QFETCH(QString, number);
    QFETCH(QString, numberLine);
    // A fixed ETTN, so the printed text is known exactly.
    const QString ettn = QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301");
    auto plain = makeDocument(kind, lines);
    auto exported = makeDocument(kind, lines, { number, ettn, profile });
    Rendering oldPlain, oldExported, newPlain, newExported;
    try {
        oldPlain = render(oldTemplatePath(kind), *plain);
        oldExported = render(oldTemplatePath(kind), *exported);
        newPlain = render(templatePath(kind), *plain);
        newExported = render(templatePath(kind), *exported);
    } catch (const ReportError& e) {
        QFAIL(qPrintable(e.message()));
    }
    // The older template fills one page for 1 line and two for one line over a page.
    QCOMPARE(oldPlain.pages.size(), lines == 1 ? 1 : 2);
    // The older template has no e-document fields, so an exported document paints exactly like a
    // plain one.
    QVERIFY(oldExported.pages == oldPlain.pages);
    // With nothing exported, the new template must match the older one pixel for pixel.
    QVERIFY(newPlain.pages == oldPlain.pages);
    QCOMPARE(newExported.pages.size(), oldPlain.pages.size());

    // The two lines print on the document's last page, with the totals and signatures.
    const PreparedPage& last = newExported.prepared.pages.last();
    const PreparedItem* numberItem = findText(last, numberLine);
    const PreparedItem* ettnItem = findText(last, QStringLiteral("ETTN: ") + ettn);
    QVERIFY2(numberItem && ettnItem, qPrintable(pageTexts(last).join(QLatin1Char('|'))));
    // Every page before the last must be unchanged.
    for (int p = 0; p + 1 < newExported.pages.size(); ++p)
        QVERIFY2(newExported.pages[p] == oldPlain.pages[p], qPrintable(QStringLiteral("page %1").arg(p + 1)));
    // Every text is whole inside its box: the ETTN is not shrunk or cut.
    for (const PreparedItem* item : { numberItem, ettnItem }) {
        const QImage& page = newExported.pages.last();
        // Text width is measured with the device font used for painting, against the box width
        // minus padding on both sides, in pixels.
        const QFontMetricsF metrics(deviceFont(item->font, kPixelsPerMm, &page), &page);
        QVERIFY2(metrics.horizontalAdvance(item->text) <= (item->rectMm.width() - 2 * kTextPaddingMm) * kPixelsPerMm,
            qPrintable(item->text));
    }
    auto pixels = [](const QRectF& mm) {
        // Each allowed area is grown by one pixel on every side, so antialiased edges of the new
        // texts count as inside.
        return QRectF(mm.topLeft() * kPixelsPerMm, mm.size() * kPixelsPerMm).toAlignedRect().adjusted(-1, -1, 1, 1);
    };
    const QRect allowed[] = { pixels(numberItem->rectMm), pixels(ettnItem->rectMm) };
    const QImage& before = oldPlain.pages.last();
    const QImage& after = newExported.pages.last();
    int changed = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            // The last page is compared pixel by pixel; any change outside the two boxes fails.
            if (before.pixel(x, y) == after.pixel(x, y))
                continue;
            ++changed;
            QVERIFY2(allowed[0].contains(x, y) || allowed[1].contains(x, y),
                qPrintable(QStringLiteral("pixel %1,%2 changed outside the e-document lines").arg(x).arg(y)));
        }
    }
    // At least one pixel must differ, so the two lines were really painted.
    QVERIFY(changed > 0);
}

QTEST_MAIN(TestDocumentTemplates)
#include "test_document_templates.moc"

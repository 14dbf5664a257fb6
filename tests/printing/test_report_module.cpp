/*
 * Tests the print data module that ties documents to report templates: the data sets it offers
 * (FRU, FRA, FR, KDV and FIRMA), the variables it answers, where it reads and saves template
 * files, and what previews and PDF prints contain. init points the program folder at a temporary
 * directory, saves two small templates there and then builds the module. The fixture's modal hook
 * stands in for every dialog: it records each preview's printed texts and page count in
 * m_previewed and m_previewPages, runs m_designerAction inside each designer, and answers every
 * dialog as rejected. The PDF tests copy in the templates the program ships and read the printout
 * back as text with pdftotext.
 */
#include "tests/documents/document_fixture.h"

#include "data/company_details.h"
#include "db/connection.h"
#include "platform/app_paths.h"
#include "printing/frm_datamodule_rapor.h"
#include "report/designer_panels.h"
#include "report/report_designer.h"
#include "report/report_preview.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

using namespace report;

namespace {

// A text object 150 wide and 5 high at height y; the templates give a band's second object y = 1
// so it sits below the first.
ReportObject field(const QString& text, double y = 0)
{
    ReportObject o;
    o.text = text;
    o.geometry = QRectF(0, y, 150, 5);
    return o;
}

// Every band here is 6 high and reads its rows from the named data set.
Band band(BandType type, const QString& dataSet, QList<ReportObject> objects)
{
    Band b;
    b.type = type;
    b.dataSet = dataSet;
    b.heightMm = 6;
    b.objects = std::move(objects);
    return b;
}

// Small templates that print what the three data sets and the variable offer, one text a row.
ReportTemplate invoiceTemplate()
{
    ReportTemplate t;
    t.bands
        = { band(BandType::Header, QStringLiteral("FRU"),
                { field(QStringLiteral("Fatura [FRU.\"UNVANI\"]")), field(QStringLiteral("Yazı [Fatura_Yazi]"), 1) }),
              band(BandType::Detail, QStringLiteral("FRA"), { field(QStringLiteral("Satır [FRA.\"STOK_ADI\"]")) }),
              band(BandType::Detail2, QStringLiteral("FR"),
                  { field(QStringLiteral("İrsaliye [FR.\"EVRAK_NO\"] [FR.\"TARIH\"]")) }) };
    return t;
}

ReportTemplate waybillTemplate()
{
    ReportTemplate t;
    t.bands = { band(BandType::Header, QStringLiteral("FRU"),
                    { field(QStringLiteral("İrsaliye [FRU.\"UNVANI\"] [FRU.\"EVRAK_NO\"]")) }),
        band(BandType::Detail, QStringLiteral("FRA"), { field(QStringLiteral("Satır [FRA.\"STOK_ADI\"]")) }),
        band(BandType::Detail2, QStringLiteral("FR"), { field(QStringLiteral("Bağlı [FR.\"EVRAK_NO\"]")) }) };
    return t;
}

// Only text items count, page by page and item by item, so pictures such as a logo never appear in
// the compared lists.
QStringList printedTexts(const PreparedReport& r)
{
    QStringList out;
    for (const PreparedPage& p : r.pages)
        for (const PreparedItem& i : p.items)
            if (i.type == ObjectType::Text)
                out << i.text;
    return out;
}

} // namespace

class TestReportModule : public QObject {
    Q_OBJECT

    DocumentFixture f;
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<TFrm_DataModule_Rapor> m_rapor;
    QStringList m_previewed; // the texts of each preview shown, one entry a preview
    // The page count of each preview, in the same order as m_previewed.
    QList<int> m_previewPages;
    // Run inside each designer the module opens; when it is empty the designer is simply closed.
    std::function<void(ReportDesigner*)> m_designerAction;

private Q_SLOTS:
    void init()
    {
        f.setUp();
        m_program = std::make_unique<QTemporaryDir>();
        // The template paths below resolve inside this folder's Rapor subfolder, so the templates
        // are saved after the folder is set and before the module is built.
        AppPaths::setProgramFolder(m_program->path());
        QDir(m_program->path()).mkpath(QStringLiteral("Rapor"));
        invoiceTemplate().save(TFrm_DataModule_Rapor::templateFile(TFrm_DataModule_Rapor::Document::Invoice));
        waybillTemplate().save(TFrm_DataModule_Rapor::templateFile(TFrm_DataModule_Rapor::Document::Waybill));
        m_rapor = std::make_unique<TFrm_DataModule_Rapor>(f.company->company());
        m_previewed.clear();
        m_previewPages.clear();
        m_designerAction = nullptr;
        // Stands in for every modal dialog: a preview adds its texts joined by newlines, or "HATA
        // " and its error text when preparing failed, and a designer runs the test's action;
        // Rejected comes back either way, so no dialog waits for a user.
        f.modal = [this](QDialog* dialog) {
            if (auto* preview = qobject_cast<ReportPreview*>(dialog)) {
                m_previewed << printedTexts(preview->prepared()).join(QLatin1Char('\n'));
                m_previewPages << preview->pageCount();
                if (!preview->errorText().isEmpty())
                    m_previewed.last() = QStringLiteral("HATA ") + preview->errorText();
            } else if (auto* designer = qobject_cast<ReportDesigner*>(dialog)) {
                if (m_designerAction)
                    m_designerAction(designer);
            }
            return int(QDialog::Rejected);
        };
    }

    void cleanup()
    {
        // The module goes first, while the fixture's data sets it is bound to still exist, and the
        // program folder is reset so no later test reads this temporary directory.
        m_rapor.reset();
        f.tearDown();
        AppPaths::setProgramFolder(QString());
        m_program.reset();
    }

    void createdForTheInvoiceSourcesAndTemplateFolder()
    {
        QCOMPARE(m_rapor->FRU.dataSet(), f.dm().Tbl_Fatura_Ust);
        QCOMPARE(m_rapor->FRA.dataSet(), f.dm().Tbl_Fatura_Alt);
        // Right after construction the report holds no FR data set.
        QVERIFY(!m_rapor->frxReport1.dataSet(QStringLiteral("FR")));
        QCOMPARE(TFrm_DataModule_Rapor::templateFolder(), m_program->path() + QStringLiteral("/Rapor/"));
        // Each document has its own file name inside that folder, Irsaliye_Text.fr3 for the
        // waybill.
        QCOMPARE(TFrm_DataModule_Rapor::templateFile(TFrm_DataModule_Rapor::Document::Waybill),
            m_program->path() + QStringLiteral("/Rapor/Irsaliye_Text.fr3"));
    }

    void invoiceTotalInWords_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QVariant>("expected");
        const QVariant untouched(QStringLiteral("önceki"));
        // The variable name is matched without regard to letter case, the Turkish dotted capital
        // included, while any other name, even one that only begins the same way, leaves the value
        // untouched. Worked: 1234.50 gives the lira words and ELLİ for 50 kuruş; 10 leaves the
        // kuruş words empty; 0.05 leaves the lira words empty.
        QTest::newRow("the name") << QStringLiteral("Fatura_Yazi") << QStringLiteral("1234.50")
                                  << QVariant(QStringLiteral("BİNİKİYÜZOTUZDÖRT.TL / ELLİ.Kr "));
        QTest::newRow("upper case") << QStringLiteral("FATURA_YAZI") << QStringLiteral("1234.50")
                                    << QVariant(QStringLiteral("BİNİKİYÜZOTUZDÖRT.TL / ELLİ.Kr "));
        QTest::newRow("Turkish upper case")
            << QStringLiteral("FATURA_YAZİ") << QStringLiteral("10") << QVariant(QStringLiteral("ON.TL / .Kr "));
        QTest::newRow("lower case") << QStringLiteral("fatura_yazi") << QStringLiteral("0.05")
                                    << QVariant(QStringLiteral(".TL / BEŞ.Kr "));
        QTest::newRow("another name") << QStringLiteral("Irsaliye_Yazi") << QStringLiteral("1234.50") << untouched;
        QTest::newRow("a longer name") << QStringLiteral("Fatura_Yazisi") << QStringLiteral("1234.50") << untouched;
    }

    void invoiceTotalInWords()
    {
        QFETCH(QString, name);
        QFETCH(QString, total);
        QFETCH(QVariant, expected);
        const int customer = f.addCustomer(QStringLiteral("AHMET"));
        const int invoice = f.addStoredDocument(invoiceKind(), customer, QStringLiteral("IF"));
        DataSet* ust = f.dm().Tbl_Fatura_Ust;
        ust->open();
        QVERIFY(ust->locate(QStringLiteral("ID"), invoice));
        // The total as the form holds it, written or not.
        ust->edit();
        // The total is set in edit mode and never posted, and cancel throws it away at the end, so
        // the words come from the value the data set holds at that moment.
        ust->setValue(QStringLiteral("GENEL_TOPLAM"), QVariant::fromValue(*Decimal::fromString(total)));
        QVariant value(QStringLiteral("önceki"));
        // The value starts as "önceki", so a name the module ignores shows up as unchanged.
        m_rapor->frxReport1GetValue(name, value);
        QCOMPARE(value, expected);
        ust->cancel();
    }

    void wordsAreEmptyWhileTheInvoicesAreClosed()
    {
        // With the headers closed the module still answers, with a valid empty string, so a
        // template that names the variable can print.
        QVERIFY(!f.dm().Tbl_Fatura_Ust->isActive());
        QVariant value;
        m_rapor->frxReport1GetValue(QStringLiteral("Fatura_Yazi"), value);
        QVERIFY(value.isValid());
        QCOMPARE(value.toString(), QString());
    }

    void invoiceOfTwoWaybills()
    {
        const int cay = f.addProduct(QStringLiteral("ÇAY"));
        const int seker = f.addProduct(QStringLiteral("ŞEKER"));
        const int customer = f.addCustomer(QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA"));
        const int invoice = f.addStoredDocument(invoiceKind(), customer, QStringLiteral("IF"), { cay, seker });
        const int w1 = f.addStoredDocument(waybillKind(), customer, QStringLiteral("F"), { cay });
        const int w2 = f.addStoredDocument(waybillKind(), customer, QStringLiteral("F"), { seker, seker });
        // Both waybills are tied to the invoice through FATURA_ID and given a number and a date;
        // the dates print as day.month.year.
        for (const auto& [id, no, date] : { std::tuple { w1, 501, QStringLiteral("2026-12-01") },
                 std::tuple { w2, 502, QStringLiteral("2026-12-02") } })
            f.exec(QStringLiteral("UPDATE IRSALIYE_UST SET FATURA_ID = :F, EVRAK_NO = :N, TARIH = :T WHERE ID = :ID"),
                { { QStringLiteral("F"), invoice }, { QStringLiteral("N"), no },
                    { QStringLiteral("T"), QDate::fromString(date, Qt::ISODate) }, { QStringLiteral("ID"), id } });
        // An invoice of someone else, so "FRU" holds more than one header.
        f.addStoredDocument(invoiceKind(), f.addCustomer(QStringLiteral("MEHMET")), QStringLiteral("IF"));
        f.commit();

        // The print button sits on the document page, which is made current first, and prints the
        // located invoice.
        auto* form = static_cast<TFrm_Fatura_Giris*>(f.openForm(invoiceKind()));
        QVERIFY(f.dm().Tbl_Fatura_Ust->locate(QStringLiteral("ID"), invoice));
        form->pages()->setCurrentWidget(form->documentPage());
        QVERIFY(form->printButton()->isEnabled());
        QTest::mouseClick(form->printButton(), Qt::LeftButton);

        // One click opens exactly one modal window, the preview.
        QCOMPARE(f.modalWindows, QStringList { QStringLiteral("ReportPreview") });
        QCOMPARE(m_previewed.size(), 1);
        QCOMPARE(m_previewed[0],
            QStringLiteral("Fatura ÇAĞRI ŞİŞLİOĞLU GIDA\n"
                           "Yazı YİRMİÜÇ.TL / ALTMIŞ.Kr \n" // 2 x 10 + 18 % VAT
                           "Satır ÇAY\nSatır ŞEKER\n"
                           "İrsaliye 501 01.12.2026\nİrsaliye 502 02.12.2026"));
        QCOMPARE(form->report()->FR.dataSet(), f.dm().Tbl_Irsaliyeler);
        // FR holds the two waybills of the printed invoice only.
        QCOMPARE(form->report()->frxReport1.dataSet(QStringLiteral("FR"))->rowCount(), 2);
        QVERIFY(f.messages.isEmpty());
    }

    // "KDV": one row per VAT rate of the document shown, its base and VAT summed over its
    // lines, for the invoice and the waybill alike; the designer offers it from the start.
    void vatIsPrintedRateByRate_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::newRow("invoice") << invoiceKind();
        QTest::newRow("waybill") << waybillKind();
    }
    void vatIsPrintedRateByRate()
    {
        QFETCH(DocumentKind, kind);
        // KDV exists as soon as the module is built, before any document is prepared, so the
        // designer can offer it.
        QVERIFY(m_rapor->frxReport1.dataSet(QStringLiteral("KDV")));
        ReportTemplate t;
        t.bands = { band(BandType::Header, QStringLiteral("FRU"), { field(QStringLiteral("[FRU.\"UNVANI\"]")) }),
            band(BandType::Detail, QStringLiteral("KDV"),
                { field(QStringLiteral("%[KDV.\"KDV_ORANI\"] [KDV.\"MATRAH\"] [KDV.\"KDV_TUTARI\"]")) }) };
        t.save(TFrm_DataModule_Rapor::templateFile(
            kind.invoice ? TFrm_DataModule_Rapor::Document::Invoice : TFrm_DataModule_Rapor::Document::Waybill));

        // Lines of 10.00 each (one of them 0,5 ADET at 3,33 more): 1 %, 10 %, and 20 % twice.
        QList<int> products;
        // The rates go in as 20, 1, 10, 20, yet the expected rows run 1, 10, 20, not in the order
        // the lines were added.
        for (const char* vat : { "20", "1", "10", "20" })
            products << f.addProduct(QStringLiteral("ÜRÜN %1").arg(products.size() + 1), QString::fromLatin1(vat));
        const int customer = f.addCustomer(QStringLiteral("AHMET"));
        const int document
            = f.addStoredDocument(kind, customer, kind.invoice ? QStringLiteral("IF") : QStringLiteral("I"), products);
        // Only the fourth product's line, the second one at 20 %, is changed, through the line
        // table and link column of the document kind.
        f.exec(QStringLiteral("UPDATE %1 SET MIKTAR = 0.5, BIRIM_FIYAT = 3.33 WHERE %2 = :H AND STOK_KART_ID = :S")
                   .arg(kind.lineTable(), kind.link()),
            { { QStringLiteral("H"), document }, { QStringLiteral("S"), products[3] } });
        f.commit();

        f.openForm(kind);
        QVERIFY(kind.header(f.dm())->locate(QStringLiteral("ID"), document));
        // prepare binds the module's data sets to the located document and loads its template;
        // frxReport1.prepare then lays out the pages.
        QVERIFY(m_rapor->prepare(
            kind.invoice ? TFrm_DataModule_Rapor::Document::Invoice : TFrm_DataModule_Rapor::Document::Waybill,
            nullptr));
        // The rates with one line each: 1 % gives 10,00 with 0,10 VAT, and 10 % gives 10,00 with
        // 1,00.
        const PreparedReport prepared = m_rapor->frxReport1.prepare();
        // 20 %: 10.00 + 1.67 (0.5 x 3.33 = 1.665 rounded) with 2.00 + 0.33 VAT.
        QCOMPARE(printedTexts(prepared),
            (QStringList { QStringLiteral("AHMET"), QStringLiteral("%1 10,00 0,10"), QStringLiteral("%10 10,00 1,00"),
                QStringLiteral("%20 11,67 2,33") }));
        QVERIFY(f.messages.isEmpty());
    }

    // "FIRMA": the company's details and logo, one row, read when a print is prepared; the
    // designer sees its columns from the start.
    void theSellerIsTheCompanysDetails()
    {
        // FIRMA's columns, the logo included, are known from construction, and it already has its
        // single row before any company is logged in.
        const QStringList fields = m_rapor->frxReport1.dataSet(QStringLiteral("FIRMA"))->fieldNames();
        QVERIFY(fields.contains(QStringLiteral("UNVANI")));
        QVERIFY(fields.contains(QStringLiteral("OZEL_ALAN_4")));
        QVERIFY(fields.contains(QStringLiteral("LOGO")));
        QCOMPARE(m_rapor->firma().rowCount(), 1);

        // Logged in to company 3 of a directory.
        Connection& directory = *f.company->directory().IBDatabase;
        // A new directory database is opened and company 3 is written into it with only a title,
        // so its tax number is empty.
        directory.open(f.company->folder().newDirectoryDatabase());
        directory.executeImmediate(
            QStringLiteral("INSERT INTO FIRMA_TANIM (ID, FIRMA_KODU, UNVANI) VALUES (3, 'ANA', 'İLK ÜNVAN')"));
        // Logs in to company 3 under the code written above, with the fixture's database path.
        f.company->company().open(3, QStringLiteral("ANA"), f.path, QString(), QString());
        ReportTemplate t;
        ReportObject logo;
        logo.type = ObjectType::Picture;
        logo.geometry = QRectF(0, 6, 20, 10);
        logo.text = QStringLiteral("[FIRMA.\"LOGO\"]");
        t.bands = { band(BandType::Header, QStringLiteral("FRU"),
            { field(QStringLiteral("[FIRMA.\"UNVANI\"] / [FIRMA.\"VERGI_NO\"]")), logo }) };
        t.save(TFrm_DataModule_Rapor::templateFile(TFrm_DataModule_Rapor::Document::Waybill));
        auto logoOf = [](const PreparedReport& r) {
            for (const PreparedItem& i : r.pages[0].items)
                if (i.type == ObjectType::Picture)
                    return i.picture.size();
            // -2 by -2 marks a page with no picture item at all, kept apart from the 0 by 0 of an
            // empty logo.
            return QSize(-2, -2);
        };

        QVERIFY(m_rapor->prepare(TFrm_DataModule_Rapor::Document::Waybill, nullptr));
        PreparedReport prepared = m_rapor->frxReport1.prepare();
        // The empty tax number leaves only the separator after the title.
        QCOMPARE(printedTexts(prepared), QStringList { QStringLiteral("İLK ÜNVAN / ") });
        QCOMPARE(logoOf(prepared), QSize(0, 0)); // none yet

        // Changed details are what the next print shows.
        CompanyDetails d = CompanyDetails::read(directory, 3, *f.dm().Database);
        d.unvani = QStringLiteral("ÖRNEK GIDA A.Ş.");
        d.vergiNo = QStringLiteral("1234567890");
        QImage picture(80, 40, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // A plain 80 by 40 image saved as PNG bytes, so the printed picture's size shows the saved
        // logo was read.
        picture.save(&buffer, "PNG");
        d.logo = CompanyLogo::fromData(png);
        d.save(directory, 3, *f.dm().Database);
        QVERIFY(m_rapor->prepare(TFrm_DataModule_Rapor::Document::Waybill, nullptr));
        prepared = m_rapor->frxReport1.prepare();
        QCOMPARE(printedTexts(prepared), QStringList { QStringLiteral("ÖRNEK GIDA A.Ş. / 1234567890") });
        QCOMPARE(logoOf(prepared), QSize(80, 40));
        QVERIFY(f.messages.isEmpty());
    }

    // The templates the program ships, printed to PDF from real documents: the seller, the
    // buyer's address, the VAT rate by rate, the due date and the invoice's waybills, and none
    // of the texts that stood in for them before.
    void theShippedTemplatesPrintWhatAnInvoiceMustCarry_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::newRow("invoice") << invoiceKind();
        QTest::newRow("waybill") << waybillKind();
    }
    void theShippedTemplatesPrintWhatAnInvoiceMustCarry()
    {
        QFETCH(DocumentKind, kind);
        // The PDF is turned back into text by the pdftotext tool; without it the test fails rather
        // than passing silently.
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty())
            QFAIL("pdftotext (poppler-utils) is not installed: scripts/install-deps.sh installs it");
        const auto which
            = kind.invoice ? TFrm_DataModule_Rapor::Document::Invoice : TFrm_DataModule_Rapor::Document::Waybill;
        // The test's small template is removed and the shipped file of the same name copied in its
        // place.
        QFile::remove(TFrm_DataModule_Rapor::templateFile(which));
        QVERIFY(QFile::copy(
            QStringLiteral(KORVAN_TEMPLATE_DIR "/") + QFileInfo(TFrm_DataModule_Rapor::templateFile(which)).fileName(),
            TFrm_DataModule_Rapor::templateFile(which)));

        Connection& directory = *f.company->directory().IBDatabase;
        directory.open(f.company->folder().newDirectoryDatabase());
        // Company 3 in a new directory database, logged in, with the seller's details saved for it
        // below.
        directory.executeImmediate(QStringLiteral("INSERT INTO FIRMA_TANIM (ID, FIRMA_KODU) VALUES (3, 'ANA')"));
        f.company->company().open(3, QStringLiteral("ANA"), f.path, QString(), QString());
        CompanyDetails seller;
        seller.unvani = QStringLiteral("ÖRNEK GIDA SANAYİ A.Ş.");
        seller.adres1 = QStringLiteral("Atatürk Cad. No: 5");
        seller.ilce = QStringLiteral("Bornova");
        seller.il = QStringLiteral("İZMİR");
        seller.vergiDairesi = QStringLiteral("Kordon");
        seller.vergiNo = QStringLiteral("1234567890");
        seller.bankaAdi = QStringLiteral("Ege Bankası");
        seller.hesapNo = QStringLiteral("TR12 0001");
        seller.save(directory, 3, *f.dm().Database);

        QList<int> products;
        // One line per product at rates 1, 10, 20 and 20, so the 20 % row sums two lines.
        for (const char* vat : { "1", "10", "20", "20" })
            products << f.addProduct(QStringLiteral("ÜRÜN %1").arg(products.size() + 1), QString::fromLatin1(vat));
        const int customer = f.addCustomer(QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA"));
        // The buyer's address is set straight in the database after the customer was added.
        f.exec(QStringLiteral("UPDATE CARI_KART SET ADRES_1 = 'Kısıklı Cad. 17', IL = 'ANKARA', ILCE = 'Çankaya', "
                              "POSTA_KODU = '06690' WHERE ID = :ID"),
            { { QStringLiteral("ID"), customer } });
        const int document
            = f.addStoredDocument(kind, customer, kind.invoice ? QStringLiteral("IF") : QStringLiteral("I"), products);
        f.exec(QStringLiteral("UPDATE %1 SET VADE_TARIHI = '2027-01-15' WHERE ID = :ID").arg(kind.headerTable()),
            { { QStringLiteral("ID"), document } });
        // Only an invoice gets the two waybills numbered 701 and 702.
        if (kind.invoice) {
            for (int no : { 701, 702 }) {
                const int waybill = f.addStoredDocument(waybillKind(), customer, QStringLiteral("F"));
                f.exec(QStringLiteral("UPDATE IRSALIYE_UST SET FATURA_ID = :F, EVRAK_NO = :N WHERE ID = :ID"),
                    { { QStringLiteral("F"), document }, { QStringLiteral("N"), no },
                        { QStringLiteral("ID"), waybill } });
            }
        }
        f.commit();

        // locateDocument moves the module's headers to this document, and printToFile writes the
        // PDF without a preview.
        QVERIFY(m_rapor->locateDocument(which, document));
        const QString pdf = m_program->filePath(QStringLiteral("belge.pdf"));
        m_rapor->printToFile(which, pdf);
        QProcess p;
        // -layout keeps each printed row on one text line, which the row checks below depend on.
        p.start(pdftotext,
            { QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-") });
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());

        QStringList expected { QStringLiteral("ÖRNEK GIDA SANAYİ A.Ş."), QStringLiteral("Atatürk Cad. No: 5"),
            QStringLiteral("Bornova / İZMİR"), QStringLiteral("Vergi Dairesi / No: Kordon / 1234567890"),
            QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA"), QStringLiteral("Kısıklı Cad. 17"),
            QStringLiteral("06690 Çankaya / ANKARA Türkiye"), QStringLiteral("Vergi Dairesi: ÇANKAYA") };
        if (kind.invoice)
            expected << QStringLiteral("Ege Bankası") << QStringLiteral("TR12 0001") << QStringLiteral("15.01.2027")
                     << QStringLiteral("İrsaliye No: 701")
                     << QStringLiteral("İrsaliye No: 702")
                     // Lines of 10,00: 1 % once, 10 % once, 20 % twice.
                     << QStringLiteral("KDV %1 Matrahı") << QStringLiteral("Hesaplanan KDV %1")
                     << QStringLiteral("KDV %10 Matrahı") << QStringLiteral("Hesaplanan KDV %10")
                     << QStringLiteral("KDV %20 Matrahı") << QStringLiteral("Hesaplanan KDV %20")
                     << QStringLiteral("20,00") << QStringLiteral("0,10") << QStringLiteral("4,00");
        for (const QString& e : std::as_const(expected))
            QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" not in:\n") + text));
        // The rate's own row carries its base and its VAT.
        if (kind.invoice) {
            // \s+ allows only spacing between the caption and its amount, so the amount must stand
            // on the caption's row: two 20 % lines of 10,00 give 20,00.
            const QRegularExpression twenty(QStringLiteral("KDV %20 Matrahı\\s+20,00"));
            QVERIFY2(twenty.match(text).hasMatch(), qPrintable(text));
            const QRegularExpression tenVat(QStringLiteral("Hesaplanan KDV %10\\s+1,00"));
            QVERIFY2(tenVat.match(text).hasMatch(), qPrintable(text));
        }
        for (const QString& placeholder : { QStringLiteral("FİRMA ÜNVANI"), QStringLiteral("Adres satırı"),
                 QStringLiteral("VERGİ DAİRESİ"), QStringLiteral("0000000000"), QStringLiteral("bilgi@firma") })
            QVERIFY2(!text.contains(placeholder), qPrintable(placeholder));
    }

    // An invoice of the type "İrsaliyeli Fatura" is its own waybill: it says so and carries
    // the despatch date and the waybill number (its own when none was given); an invoice made
    // from waybills lists those instead and carries neither.
    void irsaliyeliFaturaPrintsItsDespatch_data()
    {
        // "IF" marks an invoice that is its own waybill, "F" an invoice made from waybills.
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("despatchGiven");
        QTest::addColumn<QStringList>("expected"); // empty: no despatch texts at all
        QTest::newRow("İrsaliyeli Fatura")
            << QStringLiteral("IF") << true
            << QStringList { QStringLiteral("Sevk Tarihi: 08.03.2026"), QStringLiteral("İrsaliye No: SVK-0042") };
        // Left empty, the despatch date falls back to the invoice's own date and the waybill
        // number to its series and number, "A" and 1234.
        QTest::newRow("İrsaliyeli Fatura, despatch left empty")
            << QStringLiteral("IF") << false
            << QStringList { QStringLiteral("Sevk Tarihi: 07.03.2026"), QStringLiteral("İrsaliye No: A 1234") };
        QTest::newRow("invoice of waybills") << QStringLiteral("F") << true << QStringList();
    }
    void irsaliyeliFaturaPrintsItsDespatch()
    {
        QFETCH(QString, state);
        QFETCH(bool, despatchGiven);
        QFETCH(QStringList, expected);
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty())
            QFAIL("pdftotext (poppler-utils) is not installed: scripts/install-deps.sh installs it");
        const auto which = TFrm_DataModule_Rapor::Document::Invoice;
        QFile::remove(TFrm_DataModule_Rapor::templateFile(which));
        QVERIFY(QFile::copy(
            QStringLiteral(KORVAN_TEMPLATE_DIR "/Fatura_Text.fr3"), TFrm_DataModule_Rapor::templateFile(which)));
        const int product = f.addProduct(QStringLiteral("ÇAY"));
        const int customer = f.addCustomer(QStringLiteral("AHMET"));
        const int invoice = f.addStoredDocument(invoiceKind(), customer, state, { product });
        // Series, number and date are fixed so that the fallback texts are known; the despatch
        // columns get NULL when not given.
        f.exec(QStringLiteral("UPDATE SATIS_FATURASI_UST SET SERI = 'A', EVRAK_NO = 1234, TARIH = '2026-03-07', "
                              "SEVK_TARIHI = :D, SEVK_NO = :N WHERE ID = :ID"),
            { { QStringLiteral("ID"), invoice },
                { QStringLiteral("D"), despatchGiven ? QVariant(QDate(2026, 3, 8)) : QVariant() },
                { QStringLiteral("N"), despatchGiven ? QVariant(QStringLiteral("SVK-0042")) : QVariant() } });
        f.commit();

        QVERIFY(m_rapor->locateDocument(which, invoice));
        const QString pdf = m_program->filePath(QStringLiteral("fatura.pdf"));
        m_rapor->printToFile(which, pdf);
        QProcess p;
        p.start(pdftotext, { QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-") });
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        // simplified() folds line breaks and runs of spaces, so a text the layout split still
        // matches with single spaces.
        const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
        QCOMPARE(text.contains(QStringLiteral("İrsaliye yerine geçer.")), !expected.isEmpty());
        QCOMPARE(text.contains(QStringLiteral("Sevk Tarihi")), !expected.isEmpty());
        for (const QString& e : std::as_const(expected))
            QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" not in:\n") + text));
        // An invoice of waybills names its waybills in rows of their own, never as its despatch.
        if (expected.isEmpty())
            QVERIFY(!text.contains(QStringLiteral("İrsaliye No: A 1234")));
        // Every case still prints the invoice itself.
        QVERIFY(text.contains(QStringLiteral("FATURA")));
    }

    // The printed copy of an exported document says what it is, its number and its ETTN, from
    // what the export wrote on the head; one never exported prints none of it, not even a
    // label. The shipped templates print the lines; a user's older template without them
    // prints the same document as it always did.
    void eDocumentOnThePrintedCopy_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("ettn");
        QTest::addColumn<QString>("expectedKind");
        QTest::addColumn<QString>("numberLine");
        QTest::newRow("e-Fatura, TEMELFATURA")
            << invoiceKind() << QStringLiteral("TEMELFATURA") << QStringLiteral("KRV2026000000001")
            << QStringLiteral("0b6c2f4e-1d3a-4c8e-9f70-2a5b6c7d8e91") << QStringLiteral("e-Fatura")
            << QStringLiteral("e-Fatura No: KRV2026000000001");
        QTest::newRow("e-Fatura, TICARIFATURA")
            << invoiceKind() << QStringLiteral("TICARIFATURA") << QStringLiteral("KRV2026000000002")
            << QStringLiteral("1c7d3a5f-2e4b-4d9f-8a61-3b6c7d8e9fa2") << QStringLiteral("e-Fatura")
            << QStringLiteral("e-Fatura No: KRV2026000000002");
        QTest::newRow("e-Arşiv Fatura") << invoiceKind() << QStringLiteral("EARSIVFATURA")
                                        << QStringLiteral("KRA2026000000003")
                                        << QStringLiteral("2d8e4b6a-3f5c-4ea0-9b72-4c7d8e9fab03")
                                        << QStringLiteral("e-Arşiv Fatura")
                                        << QStringLiteral("e-Arşiv Fatura No: KRA2026000000003");
        QTest::newRow("e-İrsaliye") << waybillKind() << QStringLiteral("TEMELIRSALIYE")
                                    << QStringLiteral("KRI2026000000004")
                                    << QStringLiteral("3e9f5c7b-4a6d-4fb1-8c83-5d8e9fabc114")
                                    << QStringLiteral("e-İrsaliye")
                                    << QStringLiteral("e-İrsaliye No: KRI2026000000004");
        // A document never exported has all three columns NULL and expects every variable empty.
        QTest::newRow("invoice not exported")
            << invoiceKind() << QString() << QString() << QString() << QString() << QString();
        QTest::newRow("waybill not exported")
            << waybillKind() << QString() << QString() << QString() << QString() << QString();
        // Still a number of an e-document, whatever it was made as elsewhere.
        QTest::newRow("a profile this program does not make")
            << invoiceKind() << QStringLiteral("IHRACAT") << QStringLiteral("KRV2026000000005")
            << QStringLiteral("4fa06d8c-5b7e-40c2-9d94-6e9fabcd0225") << QString()
            << QStringLiteral("e-Belge No: KRV2026000000005");
    }
    void eDocumentOnThePrintedCopy()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(QString, profile);
        QFETCH(QString, number);
        QFETCH(QString, ettn);
        QFETCH(QString, expectedKind);
        QFETCH(QString, numberLine);
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty())
            QFAIL("pdftotext (poppler-utils) is not installed: scripts/install-deps.sh installs it");
        const auto which
            = kind.invoice ? TFrm_DataModule_Rapor::Document::Invoice : TFrm_DataModule_Rapor::Document::Waybill;
        const int product = f.addProduct(QStringLiteral("ÇAY"));
        const int customer = f.addCustomer(QStringLiteral("AHMET"));
        const int document = f.addStoredDocument(
            kind, customer, kind.invoice ? QStringLiteral("K") : QStringLiteral("I"), { product });
        // Empty test values are written as NULL, as on a document never exported.
        auto orNull = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
        f.exec(QStringLiteral("UPDATE %1 SET EBELGE_NO = :N, EBELGE_ETTN = :E, EBELGE_PROFIL = :P WHERE ID = :ID")
                   .arg(kind.headerTable()),
            { { QStringLiteral("N"), orNull(number) }, { QStringLiteral("E"), orNull(ettn) },
                { QStringLiteral("P"), orNull(profile) }, { QStringLiteral("ID"), document } });
        f.commit();

        // The variables of the document the head is on, in any letter case, each one known
        // (never invalid) so that a template naming them prints even a document not exported.
        QVERIFY(m_rapor->locateDocument(which, document));
        QVERIFY(m_rapor->prepare(which, nullptr));
        const QString ettnLine = ettn.isEmpty() ? QString() : QStringLiteral("ETTN: ") + ettn;
        // The full line joins the number line and the ETTN line with two spaces, and stays empty
        // when there is no number line.
        const QString line = numberLine.isEmpty() ? QString() : numberLine + QStringLiteral("  ") + ettnLine;
        const QList<QPair<QString, QString>> variables { { QStringLiteral("EBelge_Turu"), expectedKind },
            { QStringLiteral("EBelge_No"), number }, { QStringLiteral("EBelge_ETTN"), ettn },
            { QStringLiteral("EBelge_No_Satiri"), numberLine }, { QStringLiteral("EBelge_ETTN_Satiri"), ettnLine },
            { QStringLiteral("EBelge_Bilgisi"), line }, { QStringLiteral("EBELGE_BİLGİSİ"), line },
            { QStringLiteral("ebelge_no"), number } };
        // Each name goes straight to the module; the upper and lower case names must give the same
        // values as the usual spelling.
        for (const auto& [name, expected] : variables) {
            QVariant value;
            m_rapor->frxReport1GetValue(name, value);
            QVERIFY2(value.isValid(), qPrintable(name));
            QCOMPARE(value.toString(), expected);
        }

        // Copies a template in, prints it to PDF and returns its text with spaces folded; a failed
        // copy or tool run returns a marker text instead, so the checks that follow fail showing
        // what went wrong.
        auto printed = [&](const QString& templateSource) {
            QFile::remove(TFrm_DataModule_Rapor::templateFile(which));
            if (!QFile::copy(templateSource, TFrm_DataModule_Rapor::templateFile(which)))
                return QStringLiteral("<no %1>").arg(templateSource);
            const QString pdf = m_program->filePath(QStringLiteral("belge.pdf"));
            m_rapor->printToFile(which, pdf);
            QProcess p;
            p.start(pdftotext, { QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-") });
            if (!p.waitForFinished(60000) || p.exitCode() != 0)
                return QStringLiteral("<pdftotext failed>");
            return QString::fromUtf8(p.readAllStandardOutput()).simplified();
        };
        const QString file = QFileInfo(TFrm_DataModule_Rapor::templateFile(which)).fileName();
        const QString shipped = printed(QStringLiteral(KORVAN_TEMPLATE_DIR "/") + file);
        QVERIFY2(shipped.contains(QStringLiteral("AHMET")), qPrintable(shipped));
        if (number.isEmpty()) {
            // For a document never exported none of these labels may print, not even the "e-Belge"
            // fallback or an ETTN caption.
            for (const char* label : { "ETTN", "No: KR", "e-Belge", "e-Fatura", "e-Arşiv", "e-İrsaliye" })
                QVERIFY2(!shipped.contains(QString::fromUtf8(label)), qPrintable(shipped));
        } else {
            QVERIFY2(shipped.contains(numberLine), qPrintable(shipped));
            QVERIFY2(shipped.contains(ettnLine), qPrintable(shipped));
        }

        // The older template has the same name with "_eski" before the extension; chopped(4) drops
        // ".fr3".
        const QString old
            = printed(QStringLiteral(KORVAN_OLD_TEMPLATE_DIR "/") + file.chopped(4) + QStringLiteral("_eski.fr3"));
        QVERIFY2(old.contains(QStringLiteral("AHMET")), qPrintable(old));
        QVERIFY2(!old.contains(QStringLiteral("ETTN")), qPrintable(old));
        QVERIFY(f.messages.isEmpty());
    }

    // Every variable the designer offers is one the module answers, even with no document open,
    // so a template using any of them prints; the designer lists them.
    void everyOfferedVariableIsAnswered()
    {
        // The list the designer offers comes from the report; each entry needs a caption and a
        // valid value while no document is located.
        const QList<VariableInfo> offered = m_rapor->frxReport1.variableList();
        QStringList names;
        for (const VariableInfo& v : offered) {
            QVariant value;
            m_rapor->frxReport1GetValue(v.name, value);
            QVERIFY2(value.isValid(), qPrintable(v.name));
            QVERIFY(!v.caption.isEmpty());
            names << v.name;
        }
        for (const char* name : { "Fatura_Yazi", "Irsaliye_Yerine_Gecer", "Sevk_Bilgisi", "EBelge_Bilgisi",
                 "EBelge_No_Satiri", "EBelge_ETTN_Satiri", "EBelge_Turu", "EBelge_No", "EBelge_ETTN" })
            QVERIFY2(names.contains(QString::fromLatin1(name)), name);

        bool listed = false;
        // The flag is set inside the modal hook, while the designer is open, from what its data
        // tree lists.
        m_designerAction = [&](ReportDesigner* designer) {
            listed = designer->dataTree()->findExpression(QStringLiteral("[EBelge_Bilgisi]"))
                && designer->dataTree()->findExpression(QStringLiteral("[Fatura_Yazi]"));
        };
        m_rapor->design(TFrm_DataModule_Rapor::Document::Invoice, nullptr);
        QVERIFY(listed);
    }

    void waybillPrintThenInvoicePrintBindsTheInvoiceAgain()
    {
        const int cay = f.addProduct(QStringLiteral("ÇAY"));
        const int customer = f.addCustomer(QStringLiteral("AHMET"));
        const int waybill = f.addStoredDocument(waybillKind(), customer, QStringLiteral("I"), { cay, cay, cay });
        f.exec(QStringLiteral("UPDATE IRSALIYE_UST SET EVRAK_NO = 77 WHERE ID = :ID"),
            { { QStringLiteral("ID"), waybill } });
        const int other = f.addCustomer(QStringLiteral("MEHMET"));
        const int invoice = f.addStoredDocument(invoiceKind(), other, QStringLiteral("IF"), { cay });
        f.commit();

        auto* waybillForm = static_cast<TFrm_Irsaliye_Giris*>(f.openForm(waybillKind()));
        QVERIFY(f.dm().Tbl_Irsaliye_Ust->locate(QStringLiteral("ID"), waybill));
        // The waybill form's print binds FRU and FRA to the waybill tables; after that form is
        // closed, a print from the invoice form must bind them back to the invoice tables.
        waybillForm->print();
        QCOMPARE(m_previewed.value(0), QStringLiteral("İrsaliye AHMET 77\nSatır ÇAY\nSatır ÇAY\nSatır ÇAY"));
        QCOMPARE(waybillForm->report()->FRU.dataSet(), f.dm().Tbl_Irsaliye_Ust);
        QCOMPARE(waybillForm->report()->FRA.dataSet(), f.dm().Tbl_Irsaliye_Alt);
        f.form.reset();

        auto* invoiceForm = static_cast<TFrm_Fatura_Giris*>(f.openForm(invoiceKind()));
        QVERIFY(f.dm().Tbl_Fatura_Ust->locate(QStringLiteral("ID"), invoice));
        invoiceForm->print();
        QCOMPARE(invoiceForm->report()->FRU.dataSet(), f.dm().Tbl_Fatura_Ust);
        QCOMPARE(invoiceForm->report()->FRA.dataSet(), f.dm().Tbl_Fatura_Alt);
        // The invoice's single line makes a total of 11,80, spelled as lira and kuruş.
        QCOMPARE(m_previewed.value(1), QStringLiteral("Fatura MEHMET\nYazı ONBİR.TL / SEKSEN.Kr \nSatır ÇAY"));
    }

    void aWaybillOffersNoWaybillRowsEvenAfterAnInvoice()
    {
        const int customer = f.addCustomer(QStringLiteral("AHMET"));
        const int invoice = f.addStoredDocument(invoiceKind(), customer, QStringLiteral("IF"));
        const int linked = f.addStoredDocument(waybillKind(), customer, QStringLiteral("F"));
        f.exec(QStringLiteral("UPDATE IRSALIYE_UST SET FATURA_ID = :F WHERE ID = :ID"),
            { { QStringLiteral("F"), invoice }, { QStringLiteral("ID"), linked } });
        f.commit();
        // Tbl_Irsaliyeler is left holding the invoice's one waybill, the state an invoice form
        // leaves behind.
        f.dm().Irsaliyeler_Ac(invoice); // left behind by the invoice form
        QCOMPARE(f.dm().Tbl_Irsaliyeler->recordCount(), 1);

        auto* form = static_cast<TFrm_Irsaliye_Giris*>(f.openForm(waybillKind()));
        QVERIFY(f.dm().Tbl_Irsaliye_Ust->locate(QStringLiteral("ID"), linked));
        // A waybill written into an invoice is locked, yet it can still be printed.
        QVERIFY(form->printButton()->isEnabled());
        QVERIFY(form->designButton()->isEnabled());
        form->print();
        QVERIFY(!m_previewed.value(0).contains(QStringLiteral("Bağlı")));
        // A waybill print empties FR, so the "Bağlı" band of the waybill template prints nothing.
        QCOMPARE(form->report()->frxReport1.dataSet(QStringLiteral("FR"))->rowCount(), 0);
    }

    void missingInvoiceTemplateGivesAnEmptyPreviewSilently()
    {
        // Only the invoice template is removed; the waybill template stays for the second half.
        QVERIFY(QFile::remove(TFrm_DataModule_Rapor::templateFile(TFrm_DataModule_Rapor::Document::Invoice)));
        const int customer = f.addCustomer(QStringLiteral("AHMET"));
        f.addStoredDocument(invoiceKind(), customer, QStringLiteral("IF"));
        f.addStoredDocument(waybillKind(), customer, QStringLiteral("I"));
        f.dm().Tbl_Fatura_Ust->open();
        f.dm().Tbl_Fatura_Alt->open();
        m_rapor->preview(TFrm_DataModule_Rapor::Document::Invoice, nullptr);
        // A missing template gives a preview of zero pages and no text, and no message is shown.
        QCOMPARE(m_previewPages, QList<int> { 0 });
        QCOMPARE(m_previewed.value(0), QString());
        QVERIFY(f.messages.isEmpty());

        f.dm().Tbl_Irsaliye_Ust->open();
        f.dm().Tbl_Irsaliye_Alt->open();
        m_rapor->preview(TFrm_DataModule_Rapor::Document::Waybill, nullptr);
        QCOMPARE(m_previewPages.value(1), 1);
        QVERIFY(m_previewed.value(1).startsWith(QStringLiteral("İrsaliye AHMET")));
    }

    void unknownColumnIsTheEnginesError()
    {
        ReportTemplate t = waybillTemplate();
        t.bands[0].objects[0].text = QStringLiteral("[FRU.\"PLAKA\"]");
        t.save(TFrm_DataModule_Rapor::templateFile(TFrm_DataModule_Rapor::Document::Waybill));
        f.dm().Tbl_Irsaliye_Ust->open();
        f.dm().Tbl_Irsaliye_Alt->open();
        m_rapor->preview(TFrm_DataModule_Rapor::Document::Waybill, nullptr);
        // The engine's error names the unknown column; the hook stored it with "HATA " in front.
        QVERIFY2(m_previewed.value(0).contains(QStringLiteral("\"PLAKA\"")), qPrintable(m_previewed.value(0)));
    }

    void unreadableTemplateIsToldAndNothingOpens()
    {
        QFile file(TFrm_DataModule_Rapor::templateFile(TFrm_DataModule_Rapor::Document::Invoice));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A height that is not a number makes the template unreadable; the module shows one
        // message and opens no preview.
        file.write("<?xml version=\"1.0\"?><report version=\"1\"><band type=\"detail\" height=\"x\"/></report>");
        file.close();
        m_rapor->preview(TFrm_DataModule_Rapor::Document::Invoice, nullptr);
        QVERIFY(f.modalWindows.isEmpty());
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(f.messages[0].text.contains(QStringLiteral("Rapor dosyası okunamadı")));
    }

    void templateChangedInTheDesignerPrintsChanged()
    {
        const int customer = f.addCustomer(QStringLiteral("AHMET"));
        f.addStoredDocument(invoiceKind(), customer, QStringLiteral("IF"));
        f.dm().Tbl_Fatura_Ust->open();
        f.dm().Tbl_Fatura_Alt->open();
        // The waybill set is opened with 0 so that FR is active before the designer and the
        // preview use it.
        f.dm().Irsaliyeler_Ac(0);
        m_designerAction = [](ReportDesigner* d) {
            // A text is added to band 0, and save writes the template file that the next preview
            // reads.
            QVERIFY(d->addExpression(QStringLiteral("Vergi Dairesi [FRU.\"VERGI_DAIRESI\"]"), 0, QPointF(0, 2)) >= 0);
            QVERIFY(d->save());
        };
        m_rapor->design(TFrm_DataModule_Rapor::Document::Invoice, nullptr);
        QCOMPARE(f.modalWindows, QStringList { QStringLiteral("ReportDesigner") });
        m_rapor->preview(TFrm_DataModule_Rapor::Document::Invoice, nullptr);
        QVERIFY2(
            m_previewed.value(0).contains(QStringLiteral("Vergi Dairesi ÇANKAYA")), qPrintable(m_previewed.value(0)));
    }

    // An installed program reads the template the installation ships until the user changes
    // it; the designer saves the change into the user's data, never into the installation.
    void installedProgramKeepsChangedTemplatesInTheUsersData()
    {
        QTemporaryDir prefix;
        QTemporaryDir home;
        // XDG_DATA_HOME points at a temporary home for this test, so the user's data folder lands
        // there; the guard restores the old value, or unsets it when there was none, on every exit
        // from the test.
        const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        const auto restore = qScopeGuard([&] {
            if (savedDataHome.isEmpty())
                qunsetenv("XDG_DATA_HOME");
            else
                qputenv("XDG_DATA_HOME", savedDataHome);
        });
        QVERIFY(QDir().mkpath(prefix.filePath(QStringLiteral("bin"))));
        QVERIFY(QDir().mkpath(prefix.filePath(QStringLiteral("share/korvan-velunta/Rapor"))));
        // With the installed layout the program sits in prefix/bin and reads shipped templates
        // from the program's folder under prefix/share, while saved templates go under the data
        // home.
        AppPaths::setProgramFolder(prefix.filePath(QStringLiteral("bin")), AppPaths::Layout::Installed);
        const auto invoice = TFrm_DataModule_Rapor::Document::Invoice;
        const QString installed = prefix.filePath(QStringLiteral("share/korvan-velunta/Rapor/Fatura_Text.fr3"));
        const QString user = home.filePath(QStringLiteral("korvan-velunta/Rapor/Fatura_Text.fr3"));
        invoiceTemplate().save(installed);
        // The shipped bytes are kept to show below that the designer never rewrote them.
        const QByteArray shipped = [&] {
            QFile f(installed);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // Until the user saves, templateFile points at the installation's copy, while
        // savedTemplateFile and templateFolder already point into the user's data.
        QCOMPARE(TFrm_DataModule_Rapor::templateFile(invoice), installed);
        QCOMPARE(TFrm_DataModule_Rapor::savedTemplateFile(invoice), user);
        QCOMPARE(TFrm_DataModule_Rapor::templateFolder(), home.filePath(QStringLiteral("korvan-velunta/Rapor/")));

        const int customer = f.addCustomer(QStringLiteral("AHMET"));
        f.addStoredDocument(invoiceKind(), customer, QStringLiteral("IF"));
        f.dm().Tbl_Fatura_Ust->open();
        f.dm().Tbl_Fatura_Alt->open();
        f.dm().Irsaliyeler_Ac(0);
        m_rapor->preview(invoice, nullptr);
        // The shipped template has no tax office text.
        QVERIFY(!m_previewed.value(0).contains(QStringLiteral("Vergi Dairesi")));
        // Printing alone makes nothing in the user's data.
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("korvan-velunta"))));

        m_designerAction = [](ReportDesigner* d) {
            QVERIFY(d->addExpression(QStringLiteral("Vergi Dairesi [FRU.\"VERGI_DAIRESI\"]"), 0, QPointF(0, 2)) >= 0);
            QVERIFY(d->save());
        };
        m_rapor->design(invoice, nullptr);
        QVERIFY(f.messages.isEmpty());
        QVERIFY(QFileInfo::exists(user));
        // The installation folder still holds only the shipped template.
        QCOMPARE(QDir(prefix.filePath(QStringLiteral("share/korvan-velunta/Rapor"))).entryList(QDir::Files),
            QStringList { QStringLiteral("Fatura_Text.fr3") });
        QFile after(installed);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), shipped);

        // From now on the user's copy is read.
        QCOMPARE(TFrm_DataModule_Rapor::templateFile(invoice), user);
        m_rapor->preview(invoice, nullptr);
        QVERIFY2(
            m_previewed.value(1).contains(QStringLiteral("Vergi Dairesi ÇANKAYA")), qPrintable(m_previewed.value(1)));
    }

    void designingAMissingTemplateAsksForANameOnSave()
    {
        const QString path = TFrm_DataModule_Rapor::templateFile(TFrm_DataModule_Rapor::Document::Waybill);
        QVERIFY(QFile::remove(path));
        QStringList asked;
        // The designer asks for a file name on save because the template was missing; the
        // responder records the caption and answers the template's usual path.
        MessageService::setFileResponder([&asked, path](const MessageService::FileRequest& r) {
            asked << r.caption;
            return path;
        });
        m_designerAction = [](ReportDesigner* d) {
            // The designer opens an empty document instead of failing when the file is missing.
            QVERIFY(d->document().isEmpty());
            QVERIFY(d->addBand(BandType::Summary) >= 0);
            QVERIFY(d->save());
        };
        m_rapor->design(TFrm_DataModule_Rapor::Document::Waybill, nullptr);
        MessageService::setFileResponder(nullptr);
        QCOMPARE(asked.size(), 1);
        QVERIFY(QFile::exists(path));
        // The saved file holds just the one Summary band that was added.
        QCOMPARE(ReportTemplate::load(path).bands.size(), 1);
        QVERIFY(f.messages.isEmpty());
    }
};

QTEST_MAIN(TestReportModule)
#include "test_report_module.moc"

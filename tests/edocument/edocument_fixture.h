/*
 * Builds a separate company for each test and gives the tests ways to check what an export writes.
 * setUp makes a company database and a directory database in a temporary folder, opens the data
 * module on the company database and commits the seller's row into the directory. After that,
 * every helper that writes or reads runs in the data module's single transaction, so another
 * attachment sees nothing until commit() is called. xmllint and elementTexts check one written
 * file against the schemas and read texts back out of it. BusinessRules compiles the schematron
 * into rules.xsl with xsltproc, then runs that over whole folders with Saxon-HE and collects the
 * failed assertions.
 */
#pragma once

#include "data/data_folder.h"
#include "data/frm_datamodule.h"
#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "edocument/ubl_document.h"
#include "platform/decimal.h"
#include "tests/support/test_databases.h"

#include <QDate>
#include <QList>
#include <QProcess>
#include <QString>
#include <QVariant>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>

// A company of its own for each test: its database made from the schema scripts, the company
// data module on it, a directory with the company's own details, and the customers, products
// and documents a test writes through the database's own rules.
class EDocumentFixture {
public:
    // Owns both temporary databases; tearDown resets it only after dm has let go of the company
    // database.
    std::unique_ptr<TestFolder> folder;
    QString companyPath;
    QString directoryPath;
    // The company data module; its Database and Transaction carry every exec, value and commit
    // call below.
    std::unique_ptr<TFrm_DataModule> dm;

    // Valid tax numbers (their check digits hold).
    static QString sellerVkn() { return QStringLiteral("1234567890"); }
    static QString buyerVkn() { return QStringLiteral("9876543217"); }
    static QString carrierVkn() { return QStringLiteral("4829103747"); }
    // The eleven-digit identity numbers; the test file treats an eleven-digit customer tax number,
    // other than the all-ones one, as a person.
    static QString personTckn() { return QStringLiteral("10000000146"); }
    static QString driverTckn() { return QStringLiteral("23456789138"); }

    // Called from each test's init, so every test starts with empty tables and counters; this is
    // why the tests can expect document numbers to start at 1.
    void setUp()
    {
        folder = std::make_unique<TestFolder>();
        companyPath = folder->newCompanyDatabase();
        directoryPath = folder->newDirectoryDatabase();
        dm = std::make_unique<TFrm_DataModule>();
        // The company database is opened before anything is written, and every later helper goes
        // through this one attachment.
        dm->Database->open(companyPath);
        // The directory is written over its own short-lived connection and committed at once, so
        // the seller row is already there when the tests open directoryPath themselves.
        Connection directory;
        directory.open(directoryPath);
        Transaction tr(&directory);
        // The company gets ID 1, which is the ID the tests pass to readSeller; its tax number
        // equals sellerVkn().
        tr.executeImmediate(QStringLiteral(
            "INSERT INTO FIRMA_TANIM (ID, FIRMA_KODU, UNVANI, ADRES_1, ADRES_2, ILCE, IL, POSTA_KODU, VERGI_DAIRESI, "
            "VERGI_NO, TELEFON_1, EMAIL_ADRESI, DATA_YOL) VALUES (1, 'FIRMA1', 'Korvan Gıda Sanayi Ltd. Şti.', "
            "'Atatürk Cad. No 5', 'Kat 2', 'Çankaya', 'Ankara', '06100', 'Çankaya', '1234567890', '0312 000 00 00', "
            "'info@korvan.example', 'SIRKET1')"));
        tr.commit();
        directory.close();
    }

    // Order matters: the data module holds the company database open, so it is released before the
    // folder that made that database is removed.
    void tearDown()
    {
        dm.reset();
        folder.reset();
    }

    // Binds each named parameter from the hash and runs the statement inside the data module's
    // transaction without committing; a statement the database refuses surfaces as AppError, which
    // the sealing test catches.
    void exec(const QString& sql, const QVariantHash& params = {})
    {
        Statement s(dm->Database, dm->Transaction);
        s.setSql(sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            s.setParam(it.key(), it.value());
        s.execute();
    }

    // Returns the first column of the first row, read in the same uncommitted transaction, so it
    // sees the fixture's own pending writes.
    QVariant value(const QString& sql, const QVariantHash& params = {})
    {
        return Statement::singleValue(dm->Database, dm->Transaction, sql, params);
    }

    // Commits with retaining, which keeps the transaction open for the next helper calls; other
    // attachments see the writes only after this.
    void commit() { dm->Transaction->commitRetaining(); }

    // The generator name is pasted into the SQL text rather than bound, so it has to be a plain
    // generator identifier.
    int nextId(const QString& generator)
    {
        return value(QStringLiteral("SELECT NEXT VALUE FOR %1 FROM RDB$DATABASE").arg(generator)).toInt();
    }

    // The defaults describe a company customer that is not registered for e-Fatura; tests change
    // only the fields a case needs, and an empty brace initialiser gives this customer.
    struct Customer {
        QString title = QStringLiteral("Mavi Market A.Ş.");
        QString taxNumber = buyerVkn();
        QString province = QStringLiteral("İzmir");
        QString district = QStringLiteral("Bornova");
        QString postCode = QStringLiteral("35040");
        // When true, the customer row gets the e-Fatura flag and a mailbox label; the tests expect
        // such a buyer to get the e-Fatura series instead of e-Arşiv.
        bool eInvoice = false;
    };

    // The customer code is C followed by the new ID, so codes stay unique across calls; street,
    // tax office, phone and e-mail are the same for every customer.
    int addCustomer(const Customer& c)
    {
        const int id = nextId(QStringLiteral("GEN_CARI_KART_ID"));
        exec(QStringLiteral("INSERT INTO CARI_KART (ID, CARI_KODU, UNVANI, ADRES_1, VERGI_DAIRESI, VERGI_NO, IL, ILCE, "
                            "POSTA_KODU, TELEFON, EMAIL, EFATURA_MUKELLEFI, POSTA_KUTUSU_ETIKETI) VALUES (:ID, :KOD, "
                            ":UNVAN, 'Kıbrıs Şehitleri Cad. 12', 'Bornova', :VNO, :IL, :ILCE, :PK, '0232 111 22 33', "
                            "'alim@example.com', :EF, :ETIKET)"),
            { { QStringLiteral("ID"), id }, { QStringLiteral("KOD"), QStringLiteral("C%1").arg(id) },
                { QStringLiteral("UNVAN"), c.title }, { QStringLiteral("VNO"), c.taxNumber },
                { QStringLiteral("IL"), c.province }, { QStringLiteral("ILCE"), c.district },
                { QStringLiteral("PK"), c.postCode }, { QStringLiteral("EF"), c.eInvoice ? 1 : 0 },
                { QStringLiteral("ETIKET"),
                    c.eInvoice ? QStringLiteral("urn:mail:defaultpk@mavi.example") : QString() } });
        return id;
    }

    // The VAT rate and price are bound as strings for the database to convert; the product code is
    // S followed by the new ID.
    int addProduct(const QString& name, const QString& vat, const QString& price, const QString& unit)
    {
        const int id = nextId(QStringLiteral("GEN_STOK_KARTI_ID"));
        exec(QStringLiteral("INSERT INTO STOK_KARTI (ID, STOK_KODU, STOK_ADI, KDV, BIRIM, BIRIM_FIYAT) "
                            "VALUES (:ID, :KOD, :AD, :KDV, :BIRIM, :FIYAT)"),
            { { QStringLiteral("ID"), id }, { QStringLiteral("KOD"), QStringLiteral("S%1").arg(id) },
                { QStringLiteral("AD"), name }, { QStringLiteral("KDV"), vat }, { QStringLiteral("BIRIM"), unit },
                { QStringLiteral("FIYAT"), price } });
        return id;
    }

    // Quantity and discount rate are decimal strings; the discount defaults to 0, so most cases
    // list only a product and a quantity.
    struct Line {
        int product;
        QString quantity;
        QString discount = QStringLiteral("0");
    };

    // A document of the customer with its lines, dated `date`; the database gives it its series,
    // number, customer copy and amounts.
    int addDocument(bool invoice, int customer, const QList<Line>& lines, const QDate& date = QDate::currentDate())
    {
        // Invoices and waybills differ here only in the header table, line table, link column and
        // ID generator picked from the flag.
        const QString header = invoice ? QStringLiteral("SATIS_FATURASI_UST") : QStringLiteral("IRSALIYE_UST");
        const QString lineTable = invoice ? QStringLiteral("SATIS_FATURASI_ALT") : QStringLiteral("IRSALIYE_ALT");
        const QString link = invoice ? QStringLiteral("FATURA_ID") : QStringLiteral("IRSALIYE_ID");
        const int id
            = nextId(invoice ? QStringLiteral("GEN_SATIS_FATURASI_UST_ID") : QStringLiteral("GEN_IRSALIYE_UST_ID"));
        // Only customer, date and a fixed 09:30 time are written; the despatch-time refusals and
        // the morning ordering in the tests depend on that 09:30.
        exec(QStringLiteral("INSERT INTO %1 (ID, CARI_KART_ID, TARIH, SAAT) VALUES (:ID, :CARI, :TARIH, '09:30:00')")
                 .arg(header),
            { { QStringLiteral("ID"), id }, { QStringLiteral("CARI"), customer }, { QStringLiteral("TARIH"), date } });
        // Raises the kind's counter column in TANIMLAR by one for each document made.
        exec(QStringLiteral("UPDATE TANIMLAR SET %1 = %1 + 1")
                 .arg(invoice ? QStringLiteral("FATURA_NO") : QStringLiteral("IRSALIYE_NO")));
        // Each line takes its ID from the generator inside the INSERT and gives only product,
        // quantity and discount; every other column is left to the database.
        for (const Line& l : lines)
            exec(QStringLiteral("INSERT INTO %1 (ID, %2, STOK_KART_ID, MIKTAR, ISKONTO_ORANI) VALUES (NEXT VALUE FOR "
                                "%3, :DOC, :STOK, :MIKTAR, :ISKONTO)")
                     .arg(lineTable, link,
                         invoice ? QStringLiteral("GEN_SATIS_FATURASI_ALT_ID") : QStringLiteral("GEN_IRSALIYE_ALT_ID")),
                { { QStringLiteral("DOC"), id }, { QStringLiteral("STOK"), l.product },
                    { QStringLiteral("MIKTAR"), l.quantity }, { QStringLiteral("ISKONTO"), l.discount } });
        return id;
    }

    // Sets a plate, a driver's names and the valid driverTckn() on a waybill; the tests call this
    // whenever a waybill has to export without the driver-or-carrier refusal.
    void setDriver(int waybill)
    {
        exec(QStringLiteral("UPDATE IRSALIYE_UST SET OZEL_ALAN = '06 ABC 123', SOFOR_ADI = 'Ali Rıza', SOFOR_SOYADI = "
                            "'Yılmaz', SOFOR_TCKN = :TC WHERE ID = :ID"),
            { { QStringLiteral("TC"), driverTckn() }, { QStringLiteral("ID"), waybill } });
    }
};

// xmllint, the schemas' own reference checker, run on a written file.
inline QString xmllint(const QString& file, bool invoice)
{
    // --nonet keeps schema imports local, and --noout leaves only the validation messages on
    // stderr.
    QProcess p;
    p.start(QStringLiteral("xmllint"),
        { QStringLiteral("--nonet"), QStringLiteral("--noout"), QStringLiteral("--schema"),
            QStringLiteral(KORVAN_XSDRT)
                + (invoice ? QStringLiteral("/maindoc/UBL-Invoice-2.1.xsd")
                           : QStringLiteral("/maindoc/UBL-DespatchAdvice-2.1.xsd")),
            file });
    // After 60 seconds it gives up and reports that, instead of a validation result.
    if (!p.waitForFinished(60000))
        return QStringLiteral("xmllint did not finish");
    // An empty result means the file is valid; otherwise the full stderr text is returned, and the
    // tests print it on failure.
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError());
}

// The texts of every element of that local name, in document order.
inline QStringList elementTexts(const QByteArray& xml, const QString& name)
{
    // Matches on local name only, so namespace prefixes are ignored; IncludeChildElements joins
    // nested texts, and matches come in document order, so the document-level TaxAmount and
    // LineExtensionAmount come before the per-rate and per-line ones.
    QStringList out;
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == name)
            out << r.readElementText(QXmlStreamReader::IncludeChildElements);
    return out;
}

// The published business rules (schematron, XPath 2): compiled once with the ISO skeleton for
// XSLT 1 under xsltproc, then run by Saxon-HE over a whole folder of documents in one Java
// process (a Java start costs seconds).
namespace BusinessRules {

// Fixed install paths of the ISO skeleton XSLT 1 stylesheets as packaged with lxml, and of the
// Saxon-HE jar; where they are missing, compile or failures returns the tool's own error.
inline const QString kSkeleton
    = QStringLiteral("/usr/lib/python3/dist-packages/lxml/isoschematron/resources/xsl/iso-schematron-xslt1");
inline const QString kSaxon = QStringLiteral("/usr/share/java/Saxon-HE.jar");

// When output is given, the program's stdout goes to that file. The result is empty on success;
// otherwise it is the program name followed by a timeout note or by its stderr.
inline QString run(const QString& program, const QStringList& args, const QString& output = {})
{
    QProcess p;
    if (!output.isEmpty())
        p.setStandardOutputFile(output);
    p.start(program, args);
    // Five minutes, because one Saxon run covers a whole folder of documents.
    if (!p.waitForFinished(300000))
        return program + QStringLiteral(" did not finish");
    // A crash counts as a failure even if the exit code reads 0.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return program + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError());
    return {};
}

// folder/rules.xsl from the rules in the source tree's copy; the error, or empty.
inline QString compile(const QString& folder)
{
    const QString rules = QStringLiteral(KORVAN_SCHEMATRON);
    // The three skeleton stages run in order: include resolution, abstract-pattern expansion, and
    // the compile to an SVRL-producing stylesheet. Each stage's output file becomes the next
    // stage's input.
    const QStringList steps { QStringLiteral("iso_dsdl_include.xsl"), QStringLiteral("iso_abstract_expand.xsl"),
        QStringLiteral("iso_svrl_for_xslt1.xsl") };
    QString input = rules + QStringLiteral("/UBL-TR_Main_Schematron.xml");
    for (int i = 0; i < steps.size(); ++i) {
        const QString output = folder + QStringLiteral("/step%1.xsl").arg(i);
        const QString error = run(QStringLiteral("xsltproc"), { kSkeleton + u'/' + steps[i], input }, output);
        if (!error.isEmpty())
            return error;
        input = output;
    }
    // The rules use XPath 2 types (xs:date) that the XSLT 1 skeleton does not declare.
    QFile in(input);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read ") + input;
    QByteArray xsl = in.readAll();
    // Finds the generated stylesheet's root by its literal opening and inserts the XML Schema
    // namespace declaration right after it, so xs: names in the rules resolve; if that opening is
    // missing, an error is returned.
    const QByteArray root = "<axsl:stylesheet ";
    const qsizetype at = xsl.indexOf(root);
    if (at < 0)
        return QStringLiteral("no stylesheet root in ") + input;
    xsl.insert(at + root.size(), "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" ");
    QFile out(folder + QStringLiteral("/rules.xsl"));
    if (!out.open(QIODevice::WriteOnly) || out.write(xsl) != xsl.size())
        return QStringLiteral("cannot write rules.xsl");
    return {};
}

// Every failed assertion of the documents of a folder, as "file: text"; the error in *error,
// and in *fired how many rules met each report's document at the least (none: the rules did
// not see the document at all).
inline QStringList failures(const QString& xsl, const QString& documents, bool earchive, QString* error, int* fired)
{
    // Reports go into a sibling folder named after the documents' folder plus -rapor, one report
    // per document, and the test counts them.
    const QString reports = documents + QStringLiteral("-rapor");
    QDir().mkpath(reports);
    // Given a folder after -s, Saxon transforms every file in it within one JVM.
    QStringList args { QStringLiteral("-cp"), kSaxon, QStringLiteral("net.sf.saxon.Transform"),
        QStringLiteral("-s:") + documents, QStringLiteral("-xsl:") + xsl, QStringLiteral("-o:") + reports };
    // For the e-Arşiv folder, type=earchive is passed to the stylesheet as a parameter.
    if (earchive)
        args << QStringLiteral("type=earchive");
    *error = run(QStringLiteral("java"), args);
    // fired starts at -1, meaning no report was read; it then becomes the smallest fired-rule
    // count over the reports read.
    QStringList out;
    *fired = -1;
    // Walks every report file; one that cannot be opened is skipped, so it adds no failures and
    // does not lower fired.
    for (const QString& name : QDir(reports).entryList(QDir::Files)) {
        QFile f(reports + u'/' + name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        int rules = 0;
        QXmlStreamReader r(&f);
        // Each fired-rule element is counted, and each failed-assert becomes "file: text" with its
        // whitespace collapsed.
        while (!r.atEnd()) {
            if (r.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (r.name() == u"fired-rule")
                ++rules;
            else if (r.name() == u"failed-assert")
                out << name + QStringLiteral(": ")
                        + r.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
        }
        *fired = *fired < 0 ? rules : std::min(*fired, rules);
    }
    return out;
}

} // namespace BusinessRules

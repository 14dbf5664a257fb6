/*
 * Runs the UBL-TR export end to end on a new company per test. Each case is made through the
 * fixture and committed, EDocumentExport writes it into a temporary folder, and the checks read
 * the file back, compare it with DocumentService's reading of the same document, and query
 * committed state over a separate connection. init and cleanup rebuild the fixture and the output
 * folder around every test function and data row, so every series starts at number 1.
 * documentsAreWrittenValidAndAsStored copies each good file into a batch folder that lasts for the
 * whole run, and theWrittenDocumentsPassTheBusinessRules, declared after it and so run after it,
 * checks that batch with the compiled schematron. Refusal tests catch AppError, then check that no
 * file, counter row or document number was left behind.
 */
#include "documents/service/document_service.h"
#include "edocument/edocument_export.h"
#include "edocument/unit_codes.h"
#include "edocument_fixture.h"
#include "tests/support/firebird_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <thread>

#include <unistd.h>

using Kind = EDocumentExport::Kind;

// Invoices and waybills written as UBL-TR documents from real company databases: what the
// export writes is valid by the published schemas (checked again with xmllint) and says what
// the document says; what it refuses is named and leaves nothing behind.
class TestEDocument : public QObject {
    Q_OBJECT

    EDocumentFixture f;
    // Made new in init and dropped in cleanup, so written() lists only what the current test or
    // data row exported.
    std::unique_ptr<QTemporaryDir> out;
    // Every document the table of good cases wrote, for one run of the business rules:
    // e-Fatura and e-İrsaliye in one folder, e-Arşiv in another.
    QTemporaryDir batch;
    // The two batch subfolders are created once in initTestCase and kept across rows, unlike out.
    QString batchFolder(bool earchive) const
    {
        return batch.filePath(earchive ? QStringLiteral("earsiv") : QStringLiteral("efatura"));
    }

    // Reads the seller with ID 1 from the directory over a connection opened and closed on each
    // call.
    UblParty seller()
    {
        Connection directory;
        directory.open(f.directoryPath);
        const UblParty p = EDocumentExport::readSeller(directory, 1);
        directory.close();
        return p;
    }

    // Returns an empty array for a file that cannot be opened, so a comparison then fails instead
    // of throwing.
    static QByteArray read(const QString& file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    QStringList written() const { return QDir(out->path()).entryList(QDir::Files); }

    // Reads through a new attachment and transaction, so it sees only what has been committed;
    // NULL comes back as <null>, which tells it apart from an empty string.
    QString committed(const QString& sql)
    {
        Connection other;
        other.open(f.companyPath);
        Transaction tr(&other);
        const QVariant v = Statement::singleValue(&other, &tr, sql);
        tr.commit();
        other.close();
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }

    // The documents of the table of good cases, made in the company; returns the one to export.
    int makeCase(const QString& name, Kind* kind, EDocumentOptions* options)
    {
        EDocumentFixture::Customer company;
        EDocumentFixture::Customer registered;
        registered.eInvoice = true;
        EDocumentFixture::Customer person;
        person.title = QStringLiteral("Ayşe Nur Işıkçı");
        person.taxNumber = EDocumentFixture::personTckn();
        const int bread = f.addProduct(
            QStringLiteral("EKMEK 250 GR"), QStringLiteral("1"), QStringLiteral("7.5"), QStringLiteral("adet"));
        const int cheese = f.addProduct(
            QStringLiteral("BEYAZ PEYNİR"), QStringLiteral("10"), QStringLiteral("182.456"), QStringLiteral("Kg"));
        const int soap = f.addProduct(
            QStringLiteral("SABUN"), QStringLiteral("20"), QStringLiteral("12.99"), QStringLiteral("koli"));
        const int book
            = f.addProduct(QStringLiteral("KİTAP"), QStringLiteral("0"), QStringLiteral("45"), QStringLiteral("ADET"));
        *kind = Kind::Invoice;
        if (name == u"e-Fatura, one rate")
            return f.addDocument(true, f.addCustomer(registered), { { soap, QStringLiteral("3") } });
        if (name == u"e-Fatura, commercial") {
            options->commercial = true;
            return f.addDocument(true, f.addCustomer(registered), { { soap, QStringLiteral("3") } });
        }
        if (name == u"e-Arşiv, three rates and a discount")
            return f.addDocument(true, f.addCustomer(company),
                { { bread, QStringLiteral("100") }, { cheese, QStringLiteral("2.375"), QStringLiteral("5") },
                    { soap, QStringLiteral("7"), QStringLiteral("12.5") } });
        // The book is at 0 % and the soap at 20 %, so only the 0 % rate needs the exemption code
        // given in the options.
        if (name == u"0 % with the code given") {
            options->exemptionCode = QStringLiteral("351");
            return f.addDocument(
                true, f.addCustomer(company), { { book, QStringLiteral("2") }, { soap, QStringLiteral("1") } });
        }
        // Here the exemption comes from the company settings rather than the options; with a
        // registered buyer and only a 0 % line, the table expects type ISTISNA.
        if (name == u"0 % with the settings' exemption") {
            f.exec(QStringLiteral("UPDATE TANIMLAR SET EBELGE_ISTISNA_KODU = '301'"));
            return f.addDocument(true, f.addCustomer(registered), { { book, QStringLiteral("4") } });
        }
        if (name == u"e-Arşiv, small lines at two rates") {
            // 0,006 and 0,005 of VAT a line: the rates' VATs are rounded once and spread.
            const int sugar = f.addProduct(
                QStringLiteral("ŞEKER 5 GR"), QStringLiteral("20"), QStringLiteral("0.03"), QStringLiteral("adet"));
            const int salt = f.addProduct(
                QStringLiteral("TUZ 5 GR"), QStringLiteral("10"), QStringLiteral("0.05"), QStringLiteral("adet"));
            QList<EDocumentFixture::Line> lines;
            // i % 4 == 3 holds for i = 3 and 7, so two lines are salt (0,05 at 10 %) and eight are
            // sugar (0,03 at 20 %).
            for (int i = 0; i < 10; ++i)
                lines.append({ i % 4 == 3 ? salt : sugar, QStringLiteral("1") });
            return f.addDocument(true, f.addCustomer(company), lines);
        }
        if (name == u"person with TCKN")
            return f.addDocument(true, f.addCustomer(person), { { bread, QStringLiteral("10") } });
        // The all-ones eleven-digit number is excluded from the family-name check in the test,
        // while a real identity number is checked.
        if (name == u"consumer without a known TCKN") {
            EDocumentFixture::Customer consumer;
            consumer.title = QStringLiteral("Nihai Tüketici");
            consumer.taxNumber = QStringLiteral("11111111111");
            return f.addDocument(true, f.addCustomer(consumer), { { bread, QStringLiteral("2") } });
        }
        // A line priced 0 sits beside a paid line at the same 20 % rate.
        if (name == u"free line at 20 %") {
            const int sample = f.addProduct(
                QStringLiteral("NUMUNE"), QStringLiteral("20"), QStringLiteral("0"), QStringLiteral("ADET"));
            return f.addDocument(
                true, f.addCustomer(registered), { { sample, QStringLiteral("1") }, { soap, QStringLiteral("1") } });
        }
        // A 100 % discount on the cheese leaves a 0 base at 10 %, while the bread keeps its 1 %
        // rate.
        if (name == u"full discount at 10 %")
            return f.addDocument(true, f.addCustomer(company),
                { { cheese, QStringLiteral("1"), QStringLiteral("100") }, { bread, QStringLiteral("1") } });
        // 0,01 at 1 % gives 0,0001 of VAT, which rounds to 0,00; the table expects code 351 on it
        // even though none was given.
        if (name == u"tiny amount at 1 %") {
            const int nail = f.addProduct(
                QStringLiteral("ÇİVİ"), QStringLiteral("1"), QStringLiteral("0.01"), QStringLiteral("ADET"));
            return f.addDocument(true, f.addCustomer(company), { { nail, QStringLiteral("1") } });
        }
        // The three waybills are committed before DocumentService invoices every open waybill of
        // this customer; the invoice it returns is the one exported, and the table expects three
        // despatch references.
        if (name == u"invoice of three waybills") {
            const int customer = f.addCustomer(registered);
            for (int i = 0; i < 3; ++i)
                f.addDocument(false, customer, { { bread, QStringLiteral("10") }, { cheese, QStringLiteral("1.5") } });
            f.commit();
            DocumentService service(*f.dm);
            return service.invoiceWaybills(DocumentService::InvoicingScope::allOfCustomer(customer));
        }
        *kind = Kind::Waybill;
        // Only this waybill branch and the two after it are reached with kind set to Waybill.
        if (name == u"waybill with a driver") {
            const int w = f.addDocument(
                false, f.addCustomer(company), { { bread, QStringLiteral("40") }, { cheese, QStringLiteral("3") } });
            f.setDriver(w);
            return w;
        }
        // A carrier with a despatch date of today at 14:05, which is after the 09:30 issue time
        // that addDocument writes.
        if (name == u"waybill with a carrier") {
            const int w = f.addDocument(false, f.addCustomer(person), { { soap, QStringLiteral("5") } });
            f.exec(QStringLiteral("UPDATE IRSALIYE_UST SET TASIYICI_UNVANI = 'Hızlı Nakliyat Ltd.', TASIYICI_VERGI_NO "
                                  "= :VKN, TASIYICI_IL = 'Manisa', TASIYICI_ILCE = 'Turgutlu', SEVK_TARIHI = :D, "
                                  "SEVK_SAATI = '14:05:00' WHERE ID = :ID"),
                { { QStringLiteral("VKN"), EDocumentFixture::carrierVkn() },
                    { QStringLiteral("D"), QDate::currentDate() }, { QStringLiteral("ID"), w } });
            return w;
        }
        if (name == u"waybill with a driver and a carrier") {
            const int w = f.addDocument(false, f.addCustomer(company), { { soap, QStringLiteral("2") } });
            f.setDriver(w);
            f.exec(QStringLiteral("UPDATE IRSALIYE_UST SET TASIYICI_UNVANI = 'Hızlı Nakliyat Ltd.', TASIYICI_VERGI_NO "
                                  "= :VKN, TASIYICI_IL = 'Manisa', TASIYICI_ILCE = 'Turgutlu' WHERE ID = :ID"),
                { { QStringLiteral("VKN"), EDocumentFixture::carrierVkn() }, { QStringLiteral("ID"), w } });
            return w;
        }
        // Aborts the whole run on a name that no branch matches, so each row name in the table
        // must appear here exactly.
        qFatal("unknown case");
    }

private Q_SLOTS:
    // Runs once, before any test, so the batch folders collect files across every data row.
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(batchFolder(false)));
        QVERIFY(QDir().mkpath(batchFolder(true)));
    }

    // Runs before every test function and every data row, giving each one a new company and an
    // empty output folder.
    void init()
    {
        f.setUp();
        out = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        out.reset();
        f.tearDown();
    }

    void documentsAreWrittenValidAndAsStored_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("references"); // DespatchDocumentReference
        QTest::addColumn<QString>("exemption"); // the TaxExemptionReasonCode the document carries
        // Each row gives the case name, expected ProfileID, type code, number of despatch
        // references and expected exemption code (empty: none asked for).
        for (const auto& [name, profile, type, references, exemption] :
            std::initializer_list<std::tuple<const char*, const char*, const char*, int, const char*>> {
                { "e-Fatura, one rate", "TEMELFATURA", "SATIS", 0, "" },
                { "e-Fatura, commercial", "TICARIFATURA", "SATIS", 0, "" },
                { "e-Arşiv, three rates and a discount", "EARSIVFATURA", "SATIS", 0, "" },
                { "e-Arşiv, small lines at two rates", "EARSIVFATURA", "SATIS", 0, "" },
                { "0 % with the code given", "EARSIVFATURA", "SATIS", 0, "351" },
                { "0 % with the settings' exemption", "TEMELFATURA", "ISTISNA", 0, "301" },
                { "person with TCKN", "EARSIVFATURA", "SATIS", 0, "" },
                { "consumer without a known TCKN", "EARSIVFATURA", "SATIS", 0, "" },
                { "free line at 20 %", "TEMELFATURA", "SATIS", 0, "" },
                { "full discount at 10 %", "EARSIVFATURA", "SATIS", 0, "" },
                { "tiny amount at 1 %", "EARSIVFATURA", "SATIS", 0, "351" },
                { "invoice of three waybills", "TEMELFATURA", "SATIS", 3, "" },
                { "waybill with a driver", "TEMELIRSALIYE", "SEVK", 0, "" },
                { "waybill with a carrier", "TEMELIRSALIYE", "SEVK", 0, "" },
                { "waybill with a driver and a carrier", "TEMELIRSALIYE", "SEVK", 0, "" },
            })
            QTest::newRow(name) << QString::fromUtf8(name) << QString::fromLatin1(profile) << QString::fromLatin1(type)
                                << references << QString::fromLatin1(exemption);
    }
    void documentsAreWrittenValidAndAsStored()
    {
        QFETCH(QString, name);
        QFETCH(QString, profile);
        QFETCH(QString, type);
        QFETCH(int, references);
        QFETCH(QString, exemption);
        Kind kind;
        EDocumentOptions options;
        // makeCase leaves its writes pending; they are committed before the export reads the
        // document.
        const int id = makeCase(name, &kind, &options);
        f.commit();
        const bool invoice = kind == Kind::Invoice;

        EDocumentExport exporter(*f.dm, seller());
        const auto w = exporter.exportDocument(kind, id, out->path(), options);
        // Every row starts from a new database, so its number is the first in its series: prefix,
        // year, then 000000001.
        const QString year = QString::number(QDate::currentDate().year());
        // Each kind has its series.
        const QString prefix = profile == u"EARSIVFATURA" ? QStringLiteral("KRA")
            : profile == u"TEMELIRSALIYE"                 ? QStringLiteral("KRI")
                                                          : QStringLiteral("KRV");
        QCOMPARE(w.number, prefix + year + QStringLiteral("000000001"));
        // Exactly one file is written, and it is named after the number.
        QCOMPARE(written(), QStringList { w.number + QStringLiteral(".xml") });
        const QString lint = xmllint(w.file, invoice);
        QVERIFY2(lint.isEmpty(), qPrintable(lint));

        const QByteArray xml = read(w.file);
        QCOMPARE(elementTexts(xml, QStringLiteral("ProfileID")), QStringList { profile });
        QCOMPARE(
            elementTexts(xml, invoice ? QStringLiteral("InvoiceTypeCode") : QStringLiteral("DespatchAdviceTypeCode")),
            QStringList { type });
        QCOMPARE(elementTexts(xml, QStringLiteral("UUID")), QStringList { w.uuid });
        // One ExtensionContent element is expected, no more.
        QCOMPARE(elementTexts(xml, QStringLiteral("ExtensionContent")).size(), 1);

        // The document as DocumentService reads it after the export must carry the same number and
        // UUID the export returned.
        const DocumentRecord d = DocumentService(*f.dm).readDocument(kind, id);
        QCOMPARE(d.edocument.number, w.number);
        QCOMPARE(d.edocument.uuid, w.uuid);
        QCOMPARE(
            elementTexts(xml, QStringLiteral("LineCountNumeric")), QStringList { QString::number(d.lines.size()) });
        if (invoice) {
            // The totals are the document's own.
            QCOMPARE(
                elementTexts(xml, QStringLiteral("PayableAmount")), QStringList { UblWriter::money(d.grandTotal) });
            QCOMPARE(elementTexts(xml, QStringLiteral("AllowanceTotalAmount")),
                QStringList { UblWriter::money(d.discountTotal) });
            // first() takes the document-level amount, because the line amounts come after it in
            // the file.
            QCOMPARE(elementTexts(xml, QStringLiteral("LineExtensionAmount")).first(), UblWriter::money(d.subtotal));
            QCOMPARE(elementTexts(xml, QStringLiteral("TaxAmount")).first(), UblWriter::money(d.vatTotal));
            QCOMPARE(elementTexts(xml, QStringLiteral("DespatchDocumentReference")).size(), references);
            // The first Note must start with the given prefix.
            QVERIFY(elementTexts(xml, QStringLiteral("Note")).first().startsWith(QStringLiteral("Yalnız: ")));
        }
        // Only the person case has an eleven-digit number that is not all ones; its last
        // FamilyName must be the last word of the customer title.
        if (d.customer.taxNumber.size() == 11 && d.customer.taxNumber != u"11111111111")
            QCOMPARE(elementTexts(xml, QStringLiteral("FamilyName")).last(), QStringLiteral("Işıkçı"));
        if (invoice) {
            // A rate whose tax comes to nothing says why, as an exemption does; others say nothing.
            const QStringList codes = elementTexts(xml, QStringLiteral("TaxExemptionReasonCode"));
            // Without an expected exemption, the only code allowed is 351, the one written for a
            // rate whose tax rounds to nothing.
            if (exemption.isEmpty())
                QVERIFY2(codes.isEmpty() || codes.first() == u"351", qPrintable(codes.join(u',')));
            else
                QCOMPARE(codes.first(), exemption);
            // A rate with 0.00 of tax must carry some reason code.
            const QStringList taxes = elementTexts(xml, QStringLiteral("TaxAmount"));
            if (taxes.contains(QStringLiteral("0.00")))
                QVERIFY(!codes.isEmpty());
        } else if (name.contains(QStringLiteral("driver and a carrier"))) {
            QVERIFY(xml.contains("<cac:DriverPerson>"));
            QVERIFY(xml.contains("<cac:CarrierParty>"));
        }

        // The copy is named after the data tag, with each run of characters other than ASCII
        // letters and digits turned into one hyphen: "e-Fatura, one rate" becomes
        // e-Fatura-one-rate.xml. EARSIVFATURA files go to the e-Arşiv folder.
        const QString copy = batchFolder(profile == u"EARSIVFATURA") + u'/'
            + QString::fromUtf8(QTest::currentDataTag())
                  .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"))
            + QStringLiteral(".xml");
        QVERIFY(QFile::copy(w.file, copy));
    }

    // The business rules over everything the table above wrote, with no failed assertion.
    void theWrittenDocumentsPassTheBusinessRules()
    {
        // The batch is empty when the table test did not run, for example when only this function
        // is selected.
        if (QDir(batchFolder(false)).isEmpty() && QDir(batchFolder(true)).isEmpty())
            QSKIP("documentsAreWrittenValidAndAsStored did not run");
        QTemporaryDir rules;
        // The schematron is compiled fresh into a temporary folder on each run.
        const QString compiled = BusinessRules::compile(rules.path());
        QVERIFY2(compiled.isEmpty(), qPrintable(compiled));
        // Each folder is checked on its own; the e-Arşiv folder gets the earchive parameter.
        for (bool earchive : { false, true }) {
            QString error;
            int fired = 0;
            const QStringList failed = BusinessRules::failures(
                rules.filePath(QStringLiteral("rules.xsl")), batchFolder(earchive), earchive, &error, &fired);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // Each document met rules at its root, its UUID, its parties and its lines.
            QVERIFY2(fired >= 10, qPrintable(QString::number(fired)));
            // Saxon must leave one report per document; a document it could not process would
            // leave a missing report, and with it no failures to see.
            QCOMPARE(QDir(batchFolder(earchive) + QStringLiteral("-rapor")).entryList(QDir::Files).size(),
                QDir(batchFolder(earchive)).entryList(QDir::Files).size());
            QVERIFY2(failed.isEmpty(), qPrintable(failed.join(u'\n')));
        }
    }

    void theAmountsAreSplitByRate()
    {
        Kind kind;
        EDocumentOptions options;
        const int id = makeCase(QStringLiteral("e-Arşiv, three rates and a discount"), &kind, &options);
        f.commit();
        EDocumentExport exporter(*f.dm, seller());
        const QByteArray xml = read(exporter.exportDocument(kind, id, out->path()).file);
        // 100 x 7,50 at 1 %; 2,375 x 182,456 = 433,33 - 5 % at 10 %; 7 x 12,99 = 90,93 - 12,5 % at 20 %.
        QCOMPARE(elementTexts(xml, QStringLiteral("Percent")).mid(0, 3), (QStringList { "1", "10", "20" }));
        QCOMPARE(elementTexts(xml, QStringLiteral("TaxableAmount")).mid(0, 3),
            (QStringList { "750.00", "411.66", "79.56" }));
        // The first TaxAmount is the document total, 7,50 + 41,17 + 15,91 = 64,58, followed by one
        // per rate. 433,33 less 5 % (21,67) is 411,66, giving 41,17 at 10 %; 90,93 less 12,5 %
        // (11,37) is 79,56, giving 15,91 at 20 %.
        QCOMPARE(elementTexts(xml, QStringLiteral("TaxAmount")).mid(0, 4),
            (QStringList { "64.58", "7.50", "41.17", "15.91" }));
        // 750,00 + 411,66 + 79,56 + 64,58 = 1305,80.
        QCOMPARE(elementTexts(xml, QStringLiteral("PayableAmount")), QStringList { "1305.80" });
        // Quantities go out as stored, without zeros added to fill a fixed scale.
        QCOMPARE(elementTexts(xml, QStringLiteral("InvoicedQuantity")), (QStringList { "100", "2.375", "7" }));
    }

    // Each rate's VAT is rounded once on the sum of its bases, the lines' VATs (as stored)
    // add up to it, and a line whose quantity × price needs more than 64 bits at full scale
    // is rounded once, as the database rounds it.
    void theVatOfARateIsRoundedOnce_data()
    {
        QTest::addColumn<QStringList>("products"); // price|VAT
        QTest::addColumn<QStringList>("lines"); // product index|quantity
        QTest::addColumn<QStringList>("rates"); // rate|base|VAT
        QTest::addColumn<QStringList>("vats"); // each line's
        // Ten lines of 0,03 at 20 % sum to 0,30. Its VAT of 0,06 is spread as 0,01 on the first
        // six lines and 0,00 on the last four.
        QTest::newRow("ten lines of 0,006")
            << QStringList { "0.03|20" } << QStringList(10, QStringLiteral("0|1")) << QStringList { "20|0.30|0.06" }
            << QStringList { "0.01", "0.01", "0.01", "0.01", "0.01", "0.01", "0.00", "0.00", "0.00", "0.00" };
        // Products 0 and 1 each appear three times. 0,09 at 20 % gives 0,018, rounded to 0,02, and
        // 0,15 at 10 % gives 0,015, also rounded to 0,02; each is spread as 0,01, 0,01 and 0,00.
        // 0,99 at 18 % gives 0,1782, rounded to 0,18, on its single line. Rates are listed in
        // ascending order.
        QTest::newRow("two rates") << QStringList { "0.03|20", "0.05|10", "0.99|18" }
                                   << QStringList { "0|1", "1|1", "0|1", "1|1", "2|1", "0|1", "1|1" }
                                   << QStringList { "10|0.15|0.02", "18|0.99|0.18", "20|0.09|0.02" }
                                   << QStringList { "0.01", "0.01", "0.01", "0.01", "0.18", "0.00", "0.00" };
        // 1000000050,049995 × 1,0001 is 1000100050,0549999945 at full scale, so one rounding to
        // two places gives ,05; rounding first to three places (,055) would have given ,06. 20 %
        // of the base is 200020010,01.
        QTest::newRow("a large line") << QStringList { "1000000050.049995|20" } << QStringList { "0|1.0001" }
                                      << QStringList { "20|1000100050.05|200020010.01" }
                                      << QStringList { "200020010.01" };
    }
    void theVatOfARateIsRoundedOnce()
    {
        QFETCH(QStringList, products);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, rates);
        QFETCH(QStringList, vats);
        QList<int> ids;
        // A product entry is price|VAT, and each product is named with its position counting from
        // 1.
        for (const QString& p : products)
            ids << f.addProduct(QStringLiteral("ÜRÜN %1").arg(ids.size() + 1), p.section(u'|', 1, 1),
                p.section(u'|', 0, 0), QStringLiteral("ADET"));
        QList<EDocumentFixture::Line> in;
        // A line entry is the product's index in the list, then the quantity.
        for (const QString& l : lines)
            in.append({ ids[l.section(u'|', 0, 0).toInt()], l.section(u'|', 1, 1) });
        // An empty brace initialiser gives the default company customer.
        const int id = f.addDocument(true, f.addCustomer({}), in);
        f.commit();
        const DocumentRecord d = DocumentService(*f.dm).readDocument(Kind::Invoice, id);
        EDocumentExport exporter(*f.dm, seller());
        // prepare builds the UBL model from the stored record without writing a file, so the rates
        // and line VATs can be read directly.
        const UblDocument u = exporter.prepare(d, {});
        QStringList gotRates;
        Decimal vatTotal;
        for (const UblTaxSubtotal& t : u.taxes) {
            gotRates << QStringLiteral("%1|%2|%3").arg(t.rate.toString(), t.base.toString(), t.vat.toString());
            vatTotal += t.vat;
        }
        QCOMPARE(gotRates, rates);
        QStringList gotVats;
        for (const UblLine& l : u.lines)
            gotVats << l.vat.toString();
        QCOMPARE(gotVats, vats);
        // Three totals must agree: the model's VAT total, the sum of its rates, and the total the
        // database stored.
        QCOMPARE(u.vatTotal, vatTotal);
        QCOMPARE(d.vatTotal, vatTotal);
    }

    void badDocumentsAreRefusedAndNothingIsWritten_data()
    {
        QTest::addColumn<QString>("setup"); // SQL run on the made document (:ID) before the export
        QTest::addColumn<bool>("invoice");
        QTest::addColumn<QString>("message");
        // Most rows change the header's own copy of a customer field after the document was made,
        // so the customer record itself stays valid.
        QTest::newRow("no province") << "UPDATE SATIS_FATURASI_UST SET IL = NULL WHERE ID = :ID" << true
                                     << "müşterinin ili (IL) boş";
        QTest::newRow("no district") << "UPDATE SATIS_FATURASI_UST SET ILCE = '' WHERE ID = :ID" << true
                                     << "müşterinin ilçesi (ILCE) boş";
        QTest::newRow("no tax number") << "UPDATE SATIS_FATURASI_UST SET VERGI_NO = NULL WHERE ID = :ID" << true
                                       << "müşterinin vergi numarası (VERGI_NO) boş";
        QTest::newRow("invalid VKN") << "UPDATE SATIS_FATURASI_UST SET VERGI_NO = '1234567891' WHERE ID = :ID" << true
                                     << "müşterinin vergi numarası (VERGI_NO) geçersiz: \"1234567891\"";
        QTest::newRow("unmapped unit") << "UPDATE SATIS_FATURASI_ALT SET BIRIM = 'demet' WHERE FATURA_ID = :ID" << true
                                       << "1. satır: \"demet\" biriminin e-belge kodu yok. Tanımlar menüsündeki birim "
                                          "kodları tablosunda bu birime bir kod veriniz.";
        // A line set to 0 % with no exemption code in the settings or options.
        QTest::newRow("0 % without a code") << "UPDATE SATIS_FATURASI_ALT SET KDV_ORANI = 0 WHERE FATURA_ID = :ID"
                                            << true << "0 KDV'li satırlar için vergi istisna kodu gerekli";
        QTest::newRow("dated tomorrow") << "UPDATE SATIS_FATURASI_UST SET TARIH = CURRENT_DATE + 1 WHERE ID = :ID"
                                        << true << "bugünden ileri; e-belge ileri tarihli olamaz";
        // An empty setup leaves the waybill with neither a driver nor a carrier.
        QTest::newRow("waybill without driver or carrier") << "" << false
                                                           << "şoför (ad, soyad, TC kimlik no) ya da taşıyıcı firma "
                                                              "girilmeli";
        QTest::newRow("driver with a bad TCKN")
            << "UPDATE IRSALIYE_UST SET SOFOR_ADI = 'Ali', SOFOR_SOYADI = 'Kaya', SOFOR_TCKN = '12345678901' WHERE ID "
               "= :ID"
            << false << "şoförün TC kimlik numarası (SOFOR_TCKN) geçersiz";
        // These rows also set a valid driver, so the only problem left is the despatch date or
        // time.
        QTest::newRow("despatched the day before its issue")
            << "UPDATE IRSALIYE_UST SET SEVK_TARIHI = TARIH - 1, SOFOR_ADI = 'Ali', SOFOR_SOYADI = 'Kaya', SOFOR_TCKN "
               "= '10000000146' WHERE ID = :ID"
            << false << "sevk tarihi ve saati";
        // The issue time is the 09:30 that addDocument writes, so 08:30 on the same day comes
        // before it; the message shows today's date with that time.
        QTest::newRow("despatched an hour before its issue")
            << "UPDATE IRSALIYE_UST SET SEVK_TARIHI = TARIH, SEVK_SAATI = '08:30:00', SOFOR_ADI = 'Ali', SOFOR_SOYADI "
               "= 'Kaya', SOFOR_TCKN = '10000000146' WHERE ID = :ID"
            << false
            << QStringLiteral("irsaliyenin düzenlenme tarihinden ve saatinden (%1 09:30) önce olamaz")
                   .arg(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        // Two statements separated by ";;": the customer becomes registered for e-Fatura, then the
        // header carries the all-ones number.
        QTest::newRow("consumer number on an e-Fatura")
            << "UPDATE CARI_KART SET EFATURA_MUKELLEFI = 1 WHERE ID = (SELECT CARI_KART_ID FROM SATIS_FATURASI_UST "
               "WHERE "
               "ID = :ID);; UPDATE SATIS_FATURASI_UST SET VERGI_NO = '11111111111' WHERE ID = :ID"
            << true << "müşterinin vergi numarası (VERGI_NO) geçersiz: \"11111111111\"";
        QTest::newRow("waybill without post code")
            << "UPDATE IRSALIYE_UST SET POSTA_KODU = NULL, SOFOR_ADI = 'Ali', SOFOR_SOYADI = 'Kaya', SOFOR_TCKN = "
               "'10000000146' WHERE ID = :ID"
            << false << "müşterinin posta kodu (POSTA_KODU) geçersiz ya da boş";
    }
    void badDocumentsAreRefusedAndNothingIsWritten()
    {
        QFETCH(QString, setup);
        QFETCH(bool, invoice);
        QFETCH(QString, message);
        const int product
            = f.addProduct(QStringLiteral("SABUN"), QStringLiteral("20"), QStringLiteral("2"), QStringLiteral("ADET"));
        // An empty brace initialiser gives the default company customer.
        const int id = f.addDocument(invoice, f.addCustomer({}), { { product, QStringLiteral("1") } });
        // ";;" parts the statements of one case.
        for (const QString& sql : setup.split(QStringLiteral(";;"), Qt::SkipEmptyParts))
            f.exec(sql, { { QStringLiteral("ID"), id } });
        f.commit();
        const Kind kind = invoice ? Kind::Invoice : Kind::Waybill;
        EDocumentExport exporter(*f.dm, seller());
        // The record is read before the export so its document name can prefix the expected
        // message.
        const DocumentRecord d = DocumentService(*f.dm).readDocument(kind, id);
        QString error;
        try {
            exporter.exportDocument(kind, id, out->path());
        } catch (const AppError& e) {
            error = e.message();
        }
        // Every refusal message starts with the document's name and ": ".
        QVERIFY2(error.startsWith(EDocumentExport::documentName(d) + QStringLiteral(": ")), qPrintable(error));
        QVERIFY2(error.contains(message), qPrintable(error));
        // A refused export leaves no file in the folder, no counter row and no number on the
        // header.
        QVERIFY(written().isEmpty());
        // No number was taken for it.
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM EBELGE_SAYAC")), QStringLiteral("0"));
        QCOMPARE(committed(QStringLiteral("SELECT EBELGE_NO FROM %1 WHERE ID = %2")
                               .arg(DocumentService::kindInfo(kind).headerTable)
                               .arg(id)),
            QStringLiteral("<null>"));
    }

    // Neither the schemas nor the rules add up the amounts: the export does, and a document
    // whose stored amounts disagree with its lines is refused with the field named.
    // A unit's stored code is held to the rules' list: one off the list is refused naming the
    // line, the unit and the code, and small Latin letters go out as the list writes them.
    void unitCodesOffTheListAreRefused_data()
    {
        QTest::addColumn<bool>("invoice");
        QTest::addColumn<QString>("code"); // DEMET's code in "Birim Kodları"
        QTest::addColumn<QString>("sent"); // the unitCode written; empty: refused
        // "C 6" and "XYZ" are off the list; lowercase "kgm" must go out as KGM; "BE" is on the
        // list and goes out unchanged.
        QTest::newRow("invoice, off the list") << true << "XYZ"
                                               << "";
        QTest::newRow("waybill, off the list") << false << "C 6"
                                               << "";
        QTest::newRow("invoice, small letters") << true << "kgm"
                                                << "KGM";
        QTest::newRow("waybill, listed") << false << "BE"
                                         << "BE";
    }
    void unitCodesOffTheListAreRefused()
    {
        QFETCH(bool, invoice);
        QFETCH(QString, code);
        QFETCH(QString, sent);
        // The code is stored for DEMET, while the product's unit is written lowercase as demet, so
        // the unit lookup has to match across letter case.
        f.exec(QStringLiteral(
                   "INSERT INTO BIRIM_KODU (ID, BIRIM, KOD) VALUES (NEXT VALUE FOR GEN_BIRIM_KODU_ID, 'DEMET', :KOD)"),
            { { QStringLiteral("KOD"), code } });
        const int soap
            = f.addProduct(QStringLiteral("SABUN"), QStringLiteral("20"), QStringLiteral("2"), QStringLiteral("ADET"));
        const int parsley = f.addProduct(
            QStringLiteral("MAYDANOZ"), QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("demet"));
        const int id = f.addDocument(
            invoice, f.addCustomer({}), { { soap, QStringLiteral("1") }, { parsley, QStringLiteral("3") } });
        // The waybill gets a driver, so the only problem left is the unit code.
        if (!invoice)
            f.setDriver(id);
        f.commit();
        const Kind kind = invoice ? Kind::Invoice : Kind::Waybill;
        EDocumentExport exporter(*f.dm, seller());
        const DocumentRecord d = DocumentService(*f.dm).readDocument(kind, id);
        if (sent.isEmpty()) {
            QString error;
            try {
                exporter.exportDocument(kind, id, out->path());
            } catch (const AppError& e) {
                error = e.message();
            }
            QCOMPARE(error,
                EDocumentExport::documentName(d)
                    + QStringLiteral(": 2. satır: \"demet\" biriminin e-belge kodu \"%1\" resmî birim kodu "
                                     "listesinde yok. Tanımlar menüsündeki \"Birim Kodları\" tablosunda bu birime "
                                     "listedeki bir kodu veriniz.")
                          .arg(code));
            QVERIFY(written().isEmpty());
            QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM EBELGE_SAYAC")), QStringLiteral("0"));
            // The stored code is left as it was.
            QCOMPARE(committed(QStringLiteral("SELECT KOD FROM BIRIM_KODU WHERE BIRIM = 'DEMET'")), code);
            return;
        }
        const auto w = exporter.exportDocument(kind, id, out->path());
        const QString lint = xmllint(w.file, invoice);
        QVERIFY2(lint.isEmpty(), qPrintable(lint));
        QStringList units;
        // Reads the unitCode of each quantity element in order: the soap's C62 first, then the
        // parsley's.
        QXmlStreamReader r(read(w.file));
        const QString quantity = invoice ? QStringLiteral("InvoicedQuantity") : QStringLiteral("DeliveredQuantity");
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement && r.name() == quantity)
                units << r.attributes().value(QStringLiteral("unitCode")).toString();
        QCOMPARE(units, (QStringList { QStringLiteral("C62"), sent }));
    }

    void amountsThatDoNotAddUpAreRefused_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("message");
        // With 3 × 2 at 20 % and a 10 % discount: amount 6,00, discount 0,60, VAT 20 % of 5,40 =
        // 1,08, and grand total 5,40 + 1,08 = 6,48. Each row adds one hundredth to one of these
        // stored fields.
        QTest::newRow("line amount") << 0 << "1. satır: Tutar (miktar × fiyat) 6,00 olmalı, belgede 6,01";
        QTest::newRow("line discount") << 1 << "1. satır: İskonto Tutarı 0,60 olmalı, belgede 0,61";
        QTest::newRow("line VAT") << 2 << "1. satır: KDV Tutarı 1,08 olmalı, belgede 1,09";
        QTest::newRow("VAT total") << 3 << "KDV Toplamı satırların toplamı 1,08 olmalı, belgede 1,09";
        QTest::newRow("grand total") << 4 << "Genel Toplam satırların toplamı 6,48 olmalı, belgede 6,49";
    }
    void amountsThatDoNotAddUpAreRefused()
    {
        QFETCH(int, field);
        QFETCH(QString, message);
        const int product
            = f.addProduct(QStringLiteral("SABUN"), QStringLiteral("20"), QStringLiteral("2"), QStringLiteral("ADET"));
        const int id
            = f.addDocument(true, f.addCustomer({}), { { product, QStringLiteral("3"), QStringLiteral("10") } });
        f.commit();
        DocumentRecord d = DocumentService(*f.dm).readDocument(Kind::Invoice, id);
        // As the messages show (6,00 becoming 6,01), adding this value raises a field by one
        // hundredth.
        const Decimal kurus(1, 2);
        // Pointers into the record's own fields, so the row's index picks which stored amount is
        // changed.
        Decimal* fields[]
            = { &d.lines[0].amount, &d.lines[0].discountAmount, &d.lines[0].vatAmount, &d.vatTotal, &d.grandTotal };
        EDocumentExport exporter(*f.dm, seller());
        // The unchanged record prepares without error, so the later refusal comes only from the
        // changed field.
        exporter.prepare(d, {}); // as stored, it adds up
        *fields[field] += kurus;
        QString error;
        try {
            exporter.prepare(d, {});
        } catch (const AppError& e) {
            error = e.message();
        }
        QCOMPARE(error, EDocumentExport::documentName(d) + QStringLiteral(": ") + message);
    }

    void numbersAreGaplessAndKept()
    {
        const int product
            = f.addProduct(QStringLiteral("SABUN"), QStringLiteral("20"), QStringLiteral("2"), QStringLiteral("ADET"));
        const int customer = f.addCustomer({});
        QList<int> ids;
        for (int i = 0; i < 3; ++i)
            ids << f.addDocument(true, customer, { { product, QString::number(i + 1) } });
        // One that fails in between takes no number.
        const int bad = f.addDocument(true, customer, { { product, QStringLiteral("1") } });
        // A unit that the export refuses, making this document fail in the middle of the batch.
        f.exec(QStringLiteral("UPDATE SATIS_FATURASI_ALT SET BIRIM = 'TORBA' WHERE FATURA_ID = :ID"),
            { { QStringLiteral("ID"), bad } });
        f.commit();
        EDocumentExport exporter(*f.dm, seller());
        QList<int> order = ids;
        // The order becomes ids[0], bad, ids[1], ids[2], so the failing document sits between two
        // good ones.
        order.insert(1, bad);
        QList<std::pair<int, int>> progress;
        // The callback receives (done, total) once before the first document and once after each
        // one, giving five calls for four documents.
        const auto result = exporter.exportDocuments(Kind::Invoice, order, out->path(), {}, [&](int done, int total) {
            progress.append({ done, total });
        });
        QCOMPARE(result.written, 3);
        QCOMPARE(result.failures.size(), 1);
        QVERIFY(result.summary(Kind::Invoice).startsWith(QStringLiteral("3 fatura yazıldı, 1 belge hatalı: Fatura ")));
        QCOMPARE(progress, (QList<std::pair<int, int>> { { 0, 4 }, { 1, 4 }, { 2, 4 }, { 3, 4 }, { 4, 4 } }));
        const QString year = QString::number(QDate::currentDate().year());
        QStringList numbers;
        for (int i = 1; i <= 3; ++i)
            numbers << QStringLiteral("KRA%1%2.xml").arg(year).arg(i, 9, 10, QChar(u'0'));
        // The failed document took no number, so ids[1] got 2 and ids[2] got 3, with no gap.
        QCOMPARE(written(), numbers);
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM EBELGE_DOSYA")), QStringLiteral("3"));

        // A client writing the header back with an older row keeps its identity.
        const DocumentRecord before = DocumentService(*f.dm).readDocument(Kind::Invoice, ids[1]);
        // The file for ids[1], ending in 000000002.
        const QString file = out->filePath(before.edocument.number + QStringLiteral(".xml"));
        const QByteArray first = read(file);
        // Writes the header back with the UUID set to NULL and the number changed; reading it
        // again still gives the old number and UUID.
        f.exec(
            QStringLiteral("UPDATE SATIS_FATURASI_UST SET EBELGE_ETTN = NULL, EBELGE_NO = 'XYZ', OZEL_KOD = OZEL_KOD "
                           "WHERE ID = :ID"),
            { { QStringLiteral("ID"), ids[1] } });
        f.commit();
        const DocumentRecord kept = DocumentService(*f.dm).readDocument(Kind::Invoice, ids[1]);
        QCOMPARE(kept.edocument.number, before.edocument.number);
        QCOMPARE(kept.edocument.uuid, before.edocument.uuid);

        // Nothing around it changes what was issued: the buyer registers for e-Fatura, the
        // export is asked for a commercial one with another exemption, the company moves, the
        // file is damaged; the second export writes exactly the first file again.
        f.exec(QStringLiteral("UPDATE CARI_KART SET EFATURA_MUKELLEFI = 1, UNVANI = 'Yeni Ünvan A.Ş.'"));
        f.commit();
        // The file is cut to a few bytes; the next export has to write the full content again.
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("<?xml");
        damaged.close();
        // The seller's street changes only in the exporter's copy of the party.
        UblParty moved = seller();
        moved.street = QStringLiteral("Başka Sokak 5");
        EDocumentExport later(*f.dm, moved);
        EDocumentOptions options;
        options.commercial = true;
        options.exemptionCode = QStringLiteral("301");
        // Commercial and an exemption code are asked for, yet the document already has a number,
        // so the first file's content comes back unchanged.
        const auto again = later.exportDocument(Kind::Invoice, ids[1], out->path(), options);
        QCOMPARE(again.number, before.edocument.number);
        QCOMPARE(again.uuid, before.edocument.uuid);
        QVERIFY(!again.wasChanged);
        QCOMPARE(read(again.file), first);
        QCOMPARE(written().size(), 3);
        // The counter stays at 3: exporting again took no new number.
        QCOMPARE(committed(QStringLiteral("SELECT SON_NO FROM EBELGE_SAYAC")), QStringLiteral("3"));
    }

    // e-Fatura, e-Arşiv Fatura and e-İrsaliye each have their prefix and counter, so that one
    // folder holds every file.
    void eachKindHasItsSeriesAndOneFolderHoldsThemAll()
    {
        const int product
            = f.addProduct(QStringLiteral("SABUN"), QStringLiteral("20"), QStringLiteral("2"), QStringLiteral("ADET"));
        EDocumentFixture::Customer registered;
        registered.eInvoice = true;
        // A registered buyer gets the KRV series; the unregistered customer's invoice gets KRA and
        // its waybill KRI.
        const int eInvoice = f.addDocument(true, f.addCustomer(registered), { { product, QStringLiteral("1") } });
        const int customer = f.addCustomer({});
        const int archive = f.addDocument(true, customer, { { product, QStringLiteral("1") } });
        const int waybill = f.addDocument(false, customer, { { product, QStringLiteral("1") } });
        f.setDriver(waybill);
        f.commit();
        EDocumentExport exporter(*f.dm, seller());
        const int year = QDate::currentDate().year();
        const QString n = QString::number(year) + QStringLiteral("000000001");
        QCOMPARE(exporter.exportDocument(Kind::Invoice, eInvoice, out->path()).number, QStringLiteral("KRV") + n);
        QCOMPARE(exporter.exportDocument(Kind::Invoice, archive, out->path()).number, QStringLiteral("KRA") + n);
        QCOMPARE(exporter.exportDocument(Kind::Waybill, waybill, out->path()).number, QStringLiteral("KRI") + n);
        QCOMPARE(written().size(), 3);
        // Each counter row is keyed by the kind's letter, its prefix and the year, and each row
        // holds 1.
        QCOMPARE(committed(QStringLiteral("SELECT LIST(BELGE || ONEK || YIL || '=' || SON_NO, ',') FROM (SELECT * FROM "
                                          "EBELGE_SAYAC ORDER BY BELGE)")),
            QStringLiteral("AKRA%1=1,FKRV%1=1,IKRI%1=1").arg(year));

        // Two kinds with one prefix would share file names: refused before a number is taken.
        f.exec(QStringLiteral("UPDATE TANIMLAR SET EIRSALIYE_ONEK = 'KRV'"));
        // The second waybill takes the prefix KRV, the same as the e-Fatura series.
        const int second = f.addDocument(false, customer, { { product, QStringLiteral("1") } });
        f.setDriver(second);
        f.commit();
        QString error;
        try {
            exporter.exportDocument(Kind::Waybill, second, out->path());
        } catch (const AppError& e) {
            error = e.message();
        }
        // The refusal names both kinds and the shared prefix, and no fourth file is written.
        QVERIFY2(
            error.contains(QStringLiteral("e-İrsaliye ve e-Fatura numara önekleri aynı (KRV)")), qPrintable(error));
        QCOMPARE(written().size(), 3);
    }

    // An exported document is sealed in the database itself: what its e-document shows cannot
    // change by any path, while a header or line written back as it was passes.
    void anExportedDocumentIsSealed_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("refused");
        // Writing a line or header back with the same values passes; any real change is refused.
        QTest::newRow("line rewritten") << "UPDATE SATIS_FATURASI_ALT SET MIKTAR = MIKTAR WHERE FATURA_ID = :ID"
                                        << false;
        QTest::newRow("header rewritten") << "UPDATE SATIS_FATURASI_UST SET UNVANI = UNVANI WHERE ID = :ID" << false;
        QTest::newRow("header's customer copy")
            << "UPDATE SATIS_FATURASI_UST SET UNVANI = 'Başka' WHERE ID = :ID" << true;
        QTest::newRow("header's date") << "UPDATE SATIS_FATURASI_UST SET TARIH = TARIH - 1 WHERE ID = :ID" << true;
        // A new line with a fixed ID on the exported invoice.
        QTest::newRow("line added") << "INSERT INTO SATIS_FATURASI_ALT (ID, FATURA_ID, MIKTAR) VALUES (9999, :ID, 1)"
                                    << true;
        QTest::newRow("line deleted") << "DELETE FROM SATIS_FATURASI_ALT WHERE FATURA_ID = :ID" << true;
        QTest::newRow("product name") << "UPDATE SATIS_FATURASI_ALT SET STOK_ADI = 'X' WHERE FATURA_ID = :ID" << true;
        QTest::newRow("quantity") << "UPDATE SATIS_FATURASI_ALT SET MIKTAR = 9 WHERE FATURA_ID = :ID" << true;
        QTest::newRow("document deleted") << "DELETE FROM SATIS_FATURASI_UST WHERE ID = :ID" << true;
        // The row that holds the exported file.
        QTest::newRow("its file") << "UPDATE EBELGE_DOSYA SET XML = 'x'" << true;
        // Clearing the number in the same update as a change is refused too.
        QTest::newRow("unsealed without a cancellation")
            << "UPDATE SATIS_FATURASI_UST SET EBELGE_NO = NULL, UNVANI = 'Başka' WHERE ID = :ID" << true;
    }
    void anExportedDocumentIsSealed()
    {
        QFETCH(QString, sql);
        QFETCH(bool, refused);
        const int product
            = f.addProduct(QStringLiteral("SABUN"), QStringLiteral("20"), QStringLiteral("2"), QStringLiteral("ADET"));
        const int id = f.addDocument(true, f.addCustomer({}), { { product, QStringLiteral("1") } });
        f.commit();
        EDocumentExport exporter(*f.dm, seller());
        // The document is exported first, so every row's SQL runs against a sealed invoice.
        const QString number = exporter.exportDocument(Kind::Invoice, id, out->path()).number;
        QString error;
        try {
            // The statement and the commit share one try, so a refusal from either one is caught.
            f.exec(sql, { { QStringLiteral("ID"), id } });
            f.commit();
        } catch (const AppError& e) {
            error = e.message();
            // The refused transaction is rolled back so later committed reads and cleanup start
            // from a clean transaction.
            f.dm->Transaction->rollback();
        }
        if (!refused) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
        } else {
            // One of three messages is expected: changed, deleted, or file changed, each naming
            // the number.
            QVERIFY2(error == QStringLiteral("Bu belge e-Belge olarak oluşturuldu (%1); değiştirilemez.").arg(number)
                    || error == QStringLiteral("Bu belge e-Belge olarak oluşturuldu (%1); silinemez.").arg(number)
                    || error == QStringLiteral("e-Belge dosyası (%1) değiştirilemez.").arg(number),
                qPrintable(error));
        }
        // Whatever the row did, the committed header still shows the number, the default customer
        // title and 2 × 1,20 = 2.40.
        QCOMPARE(committed(QStringLiteral("SELECT EBELGE_NO || ' ' || UNVANI || ' ' || GENEL_TOPLAM FROM "
                                          "SATIS_FATURASI_UST WHERE ID = %1")
                               .arg(id)),
            number + QStringLiteral(" Mavi Market A.Ş. 2.40"));
    }

    // Within a series and year, a later number never carries an earlier date.
    void numbersFollowDates()
    {
        const int product
            = f.addProduct(QStringLiteral("SABUN"), QStringLiteral("20"), QStringLiteral("2"), QStringLiteral("ADET"));
        const int customer = f.addCustomer({});
        const QDate today = QDate::currentDate();
        // Created in this order, dated two days ago, five days ago and two days ago again.
        const int later = f.addDocument(true, customer, { { product, QStringLiteral("1") } }, today.addDays(-2));
        const int earlier = f.addDocument(true, customer, { { product, QStringLiteral("1") } }, today.addDays(-5));
        const int sameDay = f.addDocument(true, customer, { { product, QStringLiteral("1") } }, today.addDays(-2));
        f.commit();
        EDocumentExport exporter(*f.dm, seller());
        // The later-dated document is exported first and takes number 1.
        const QString first = exporter.exportDocument(Kind::Invoice, later, out->path()).number;
        QString error;
        try {
            exporter.exportDocument(Kind::Invoice, earlier, out->path());
        } catch (const AppError& e) {
            error = e.message();
        }
        const auto shown = [](const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); };
        // The refusal names the earlier date, the series' last number and that number's date.
        QVERIFY2(
            error.contains(QStringLiteral("tarihi (%1) e-Arşiv Fatura serisinin son e-belgesi %2'in tarihinden (%3) "
                                          "önce")
                               .arg(shown(today.addDays(-5)), first, shown(today.addDays(-2)))),
            qPrintable(error));
        // The refused export took no number, and no second file was written.
        QCOMPARE(committed(QStringLiteral("SELECT SON_NO FROM EBELGE_SAYAC")), QStringLiteral("1"));
        QCOMPARE(written().size(), 1);
        // The same date goes on; another series (the waybills) has its own order.
        QVERIFY(exporter.exportDocument(Kind::Invoice, sameDay, out->path()).number.endsWith(u'2'));
        // The waybill is dated nine days ago, earlier than any invoice, yet its own series has no
        // earlier number, so it takes 1.
        const int waybill = f.addDocument(false, customer, { { product, QStringLiteral("1") } }, today.addDays(-9));
        f.setDriver(waybill);
        f.commit();
        QVERIFY(exporter.exportDocument(Kind::Waybill, waybill, out->path()).number.endsWith(u'1'));
    }

    // The file goes beside its final name, is checked and only then named; what cannot be
    // written leaves no file and takes no number, and says why.
    void aFileThatCannotBeWrittenTakesNoNumber_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("message"); // empty: written
        QTest::newRow("read-only folder") << "read-only"
                                          << "salt okunur";
        QTest::newRow("folder is a file") << "file"
                                          << "bir klasör değil";
        QTest::newRow("folder under a file") << "under-file"
                                             << "klasör yolunda bir dosya var";
        QTest::newRow("symlink at the name") << "symlink"
                                             << "sembolik bağ";
        QTest::newRow("another document's file") << "other"
                                                 << "başka bir belgenin dosyası var";
        QTest::newRow("an empty file is replaced") << "empty"
                                                   << "";
    }
    void aFileThatCannotBeWrittenTakesNoNumber()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, message);
        const int product
            = f.addProduct(QStringLiteral("SABUN"), QStringLiteral("20"), QStringLiteral("2"), QStringLiteral("ADET"));
        const int id = f.addDocument(true, f.addCustomer({}), { { product, QStringLiteral("1") } });
        f.commit();
        // The name the first e-Arşiv number of this year would take.
        const QString name
            = QStringLiteral("KRA") + QString::number(QDate::currentDate().year()) + QStringLiteral("000000001.xml");
        QString folder = out->filePath(QStringLiteral("ebelge"));
        QVERIFY(QDir().mkpath(folder));
        QTemporaryDir elsewhere;
        const auto writeFile = [](const QString& path, const QByteArray& bytes) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        // The folder keeps read and execute for its owner but loses write; root ignores this, so
        // the row is skipped under root.
        if (obstacle == u"read-only") {
            if (::geteuid() == 0)
                QSKIP("root writes into read-only folders");
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        } else if (obstacle == u"file") {
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(writeFile(folder, "x"));
        } else if (obstacle == u"under-file") {
            QVERIFY(writeFile(folder + QStringLiteral("/a"), "x"));
            folder += QStringLiteral("/a/b");
        } else if (obstacle == u"symlink") {
            QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("target.xml")), QDir(folder).filePath(name)));
        } else if (obstacle == u"other") {
            QVERIFY(writeFile(QDir(folder).filePath(name),
                "<Invoice><cbc:UUID>11111111-2222-3333-4444-555555555555</cbc:UUID></Invoice>"));
        } else if (obstacle == u"empty") {
            QVERIFY(writeFile(QDir(folder).filePath(name), ""));
        }
        // Write permission is restored on leaving, so the temporary folder can be removed even
        // after the read-only row.
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(out->filePath(QStringLiteral("ebelge")),
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        // Hidden and system entries are listed too, so a temporary file left next to the final
        // name would show up in the comparison.
        const QStringList before = QDir(out->filePath(QStringLiteral("ebelge")))
                                       .entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        EDocumentExport exporter(*f.dm, seller());
        QString error;
        try {
            exporter.exportDocument(Kind::Invoice, id, folder);
        } catch (const AppError& e) {
            error = e.message();
        }
        QVERIFY2(message.isEmpty() ? error.isEmpty() : error.contains(message), qPrintable(error));
        if (!message.isEmpty()) {
            QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM EBELGE_SAYAC")), QStringLiteral("0"));
            QCOMPARE(committed(QStringLiteral("SELECT EBELGE_NO FROM SATIS_FATURASI_UST WHERE ID = %1").arg(id)),
                QStringLiteral("<null>"));
            // Nothing new in the folder, not even the file that was being written.
            QCOMPARE(QDir(out->filePath(QStringLiteral("ebelge")))
                         .entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                before);
            // The symlink's target was not created.
            QVERIFY(!QFileInfo::exists(elsewhere.filePath(QStringLiteral("target.xml"))));
        } else {
            QVERIFY(read(QDir(folder).filePath(name)).contains("</Invoice>"));
        }
    }

    // A document stored before the VAT was rounded per rate, with each line's VAT rounded on
    // its own, is exported as it was stored and printed, until one of its lines changes.
    void aDocumentOfTheOlderVatRuleIsExportedAsStored()
    {
        const int sugar = f.addProduct(
            QStringLiteral("ŞEKER 5 GR"), QStringLiteral("20"), QStringLiteral("0.03"), QStringLiteral("ADET"));
        QList<EDocumentFixture::Line> lines;
        for (int i = 0; i < 10; ++i)
            lines.append({ sugar, QStringLiteral("1") });
        // Ten lines of 0,03 at 20 %, which the current rule stores as six lines of 0,01 and four
        // of 0,00.
        const int id = f.addDocument(true, f.addCustomer({}), lines);
        // As the older version stored it: 0,01 a line (the rate's VAT, rounded once, is 0,06).
        f.exec(QStringLiteral("EXECUTE BLOCK AS BEGIN "
                              "RDB$SET_CONTEXT('USER_TRANSACTION', 'KORVAN_KDV_DAGIT', '1'); "
                              "UPDATE SATIS_FATURASI_ALT SET KDV_TUTARI = 0.01, KDVLI_MATRAH = MATRAH + 0.01 "
                              "WHERE FATURA_ID = %1; "
                              "RDB$SET_CONTEXT('USER_TRANSACTION', 'KORVAN_KDV_DAGIT', NULL); "
                              "UPDATE SATIS_FATURASI_UST SET ARA_TOPLAM = ARA_TOPLAM WHERE ID = %1; END")
                   .arg(id));
        f.commit();
        const DocumentRecord d = DocumentService(*f.dm).readDocument(Kind::Invoice, id);
        // Ten lines of 0,01 add up to 0,10, not the 0,06 of rounding once per rate.
        QCOMPARE(UblWriter::money(d.vatTotal), QStringLiteral("0.10"));
        EDocumentExport exporter(*f.dm, seller());
        const QByteArray xml = read(exporter.exportDocument(Kind::Invoice, id, out->path()).file);
        QCOMPARE(elementTexts(xml, QStringLiteral("TaxAmount")).first(), QStringLiteral("0.10"));
        // 0,30 + 0,10 = 0,40, as stored.
        QCOMPARE(elementTexts(xml, QStringLiteral("PayableAmount")), QStringList { QStringLiteral("0.40") });
    }

    // A document another desktop has open with a change not yet saved is said so within
    // seconds; the rest of the lot is written, and the held one is written once it is let go.
    void aDocumentHeldElsewhereIsToldAtOnce()
    {
        const int product
            = f.addProduct(QStringLiteral("SABUN"), QStringLiteral("20"), QStringLiteral("2"), QStringLiteral("ADET"));
        const int customer = f.addCustomer({});
        const int held = f.addDocument(true, customer, { { product, QStringLiteral("1") } });
        const int free = f.addDocument(true, customer, { { product, QStringLiteral("2") } });
        f.commit();
        // A second attachment updates the held document and does not commit, keeping it locked for
        // the rest of the export.
        Connection other;
        other.open(f.companyPath);
        Transaction desk(&other);
        desk.executeImmediate(QStringLiteral("UPDATE SATIS_FATURASI_UST SET OZEL_KOD = 'X' WHERE ID = %1").arg(held));
        EDocumentExport exporter(*f.dm, seller());
        QElapsedTimer clock;
        clock.start();
        const auto result = exporter.exportDocuments(Kind::Invoice, { held, free }, out->path());
        // The held document must be reported within 15 seconds.
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(result.written, 1);
        QCOMPARE(result.failures.size(), 1);
        QVERIFY2(result.failures.first().contains(QStringLiteral("başka bir masaüstünde açık")),
            qPrintable(result.failures.first()));
        // The free one took the first number: none was held back for the other.
        QVERIFY(result.files.first().endsWith(QStringLiteral("000000001.xml")));
        // Rolling back releases the lock; the held document then exports with the next number, 2.
        desk.rollback();
        other.close();
        QVERIFY(exporter.exportDocument(Kind::Invoice, held, out->path()).number.endsWith(u'2'));
    }

    // Two desktops exporting at once, each with its own attachment (in this process, or through
    // a Firebird server on the loopback as an office has it): each number is taken once, none is
    // skipped.
    void twoDesktopsNeverTakeTheSameNumber_data()
    {
        QTest::addColumn<bool>("throughServer");
        QTest::newRow("embedded") << false;
        QTest::newRow("loopback server") << true;
    }
    void twoDesktopsNeverTakeTheSameNumber()
    {
        QFETCH(bool, throughServer);
        // Created only for the loopback row.
        std::unique_ptr<FirebirdServer> server;
        // Opens a connection either directly on the file or through the server's address with its
        // credentials.
        const auto attach = [&](Connection* c) {
            if (throughServer) {
                c->setCredentials(server->user(), server->password());
                c->open(server->address(f.companyPath));
            } else {
                c->open(f.companyPath);
            }
        };
        // The fixture's own attachment is closed and reopened through the server, so both
        // exporters reach the file through the same server.
        if (throughServer) {
            // The server holds the file alone: this process's attachment goes through it too.
            f.dm->Database->close();
            server = std::make_unique<FirebirdServer>();
            QVERIFY2(server->start(), qPrintable(server->errorString()));
            attach(f.dm->Database);
        }
        // Closes the fixture's database on leaving, whichever way it was opened.
        const auto detach = qScopeGuard([&] { f.dm->Database->close(); });
        const int product
            = f.addProduct(QStringLiteral("SABUN"), QStringLiteral("20"), QStringLiteral("2"), QStringLiteral("ADET"));
        const int customer = f.addCustomer({});
        QList<int> ids;
        // 24 invoices, all for the one customer and all committed before either thread starts.
        for (int i = 0; i < 24; ++i)
            ids << f.addDocument(true, customer, { { product, QStringLiteral("1") } });
        f.commit();
        // A second data module stands for the other desktop, with its own attachment and
        // transaction.
        TFrm_DataModule second;
        attach(second.Database);
        const UblParty company = seller();
        EDocumentExport one(*f.dm, company);
        EDocumentExport two(second, company);
        const int year = QDate::currentDate().year();
        // Each thread writes into folders[first], so thread 0 uses folder 0 and thread 1 uses
        // folder 1.
        QTemporaryDir folders[2];
        QStringList errors[2];
        // Thread a takes even indices and thread b takes odd ones. After each document, a thread
        // also exports the one before it, which the other thread may be exporting at the same
        // moment.
        const auto run = [&](EDocumentExport* exporter, int first, QStringList* failures) {
            for (int i = first; i < ids.size(); i += 2) {
                try {
                    // Each also exports the other's previous document, which that one may hold.
                    exporter->exportDocument(Kind::Invoice, ids[i], folders[first].path());
                    if (i > 0)
                        exporter->exportDocument(Kind::Invoice, ids[i - 1], folders[first].path());
                } catch (const AppError& e) {
                    failures->append(e.message());
                }
            }
        };
        std::thread a(run, &one, 0, &errors[0]);
        std::thread b(run, &two, 1, &errors[1]);
        a.join();
        b.join();
        // Neither thread may fail, even when both export the same document.
        QVERIFY2(errors[0].isEmpty() && errors[1].isEmpty(), qPrintable((errors[0] + errors[1]).join(u'\n')));
        QStringList expected;
        // The numbers expected are 1 through 24 with this year's prefix, each used once.
        for (int i = 1; i <= ids.size(); ++i)
            expected << QStringLiteral("KRA%1%2").arg(year).arg(i, 9, 10, QChar(u'0'));
        Connection other;
        attach(&other);
        Transaction tr(&other);
        Statement q(&other, &tr);
        // Read over a new attachment after both threads have finished, sorted by number.
        q.setSql(QStringLiteral("SELECT EBELGE_NO FROM SATIS_FATURASI_UST ORDER BY EBELGE_NO"));
        q.open();
        QStringList numbers;
        while (q.fetch())
            numbers << q.value(0).toString();
        q.close();
        tr.commit();
        QCOMPARE(numbers, expected);
        // Both folders hold the same file of each number the two wrote.
        for (const QString& n : QDir(folders[1].path()).entryList(QDir::Files))
            if (QFileInfo::exists(folders[0].filePath(n)))
                QCOMPARE(read(folders[1].filePath(n)), read(folders[0].filePath(n)));
    }

    void unitsAreMatchedAsTurkishIsRead_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("code"); // empty: none
        QTest::newRow("as written") << "ADET"
                                    << "C62";
        QTest::newRow("small letters") << "adet"
                                       << "C62";
        QTest::newRow("blanks") << "  Kg "
                                << "KGM";
        QTest::newRow("dotted i small") << "koli"
                                        << "CT";
        QTest::newRow("dotted İ") << "KOLİ"
                                  << "CT";
        QTest::newRow("dotless I is another letter") << "KOLI"
                                                     << "";
        QTest::newRow("ş and İ") << "şişe"
                                 << "BO";
        QTest::newRow("ı small") << "kutu"
                                 << "BX";
        QTest::newRow("unknown") << "DEMET"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void unitsAreMatchedAsTurkishIsRead()
    {
        QFETCH(QString, unit);
        QFETCH(QString, code);
        // The unit table is read as stored in the new company database, so the rows depend on the
        // codes the schema scripts put there.
        const UnitCodes units = UnitCodes::read(*f.dm->Database, *f.dm->Transaction);
        QCOMPARE(units.code(unit).value_or(QString()), code);
    }

    void aDateRangeTakesItsDocuments()
    {
        const int product
            = f.addProduct(QStringLiteral("SABUN"), QStringLiteral("20"), QStringLiteral("2"), QStringLiteral("ADET"));
        const int customer = f.addCustomer({});
        const QDate today = QDate::currentDate();
        // Five days ago holds only a waybill, which an invoice range does not include.
        const int early = f.addDocument(true, customer, { { product, QStringLiteral("1") } }, today.addDays(-40));
        const int inside1 = f.addDocument(true, customer, { { product, QStringLiteral("1") } }, today.addDays(-10));
        const int inside2 = f.addDocument(true, customer, { { product, QStringLiteral("1") } }, today.addDays(-3));
        f.addDocument(false, customer, { { product, QStringLiteral("1") } }, today.addDays(-5));
        // Written later on the same day, but for the morning: its number comes first.
        const int morning = f.addDocument(true, customer, { { product, QStringLiteral("1") } }, today.addDays(-10));
        f.exec(QStringLiteral("UPDATE SATIS_FATURASI_UST SET SAAT = '07:15:00' WHERE ID = :ID"),
            { { QStringLiteral("ID"), morning } });
        f.commit();
        EDocumentExport exporter(*f.dm, seller());
        // The morning invoice is dated ten days ago at 07:15, before the 09:30 of inside1, so it
        // comes first even though it was made later.
        QCOMPARE(exporter.documentsBetween(Kind::Invoice, today.addDays(-10), today.addDays(-3)),
            (QList<int> { morning, inside1, inside2 }));
        // A range from sixty days back to today also takes the invoice dated forty days ago, first
        // by date.
        QCOMPARE(exporter.documentsBetween(Kind::Invoice, today.addDays(-60), today),
            (QList<int> { early, morning, inside1, inside2 }));
    }
};

// Runs the tests without a GUI application, so test functions run in the order declared above.
QTEST_GUILESS_MAIN(TestEDocument)
#include "test_edocument.moc"

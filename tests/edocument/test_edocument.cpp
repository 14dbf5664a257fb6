#include "documents/service/document_service.h"
#include "edocument/edocument_export.h"
#include "edocument/unit_codes.h"
#include "edocument_fixture.h"
#include "tests/support/firebird_server.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <thread>

using Kind = EDocumentExport::Kind;

// Invoices and waybills written as UBL-TR documents from real company databases: what the
// export writes is valid by the published schemas (checked again with xmllint) and says what
// the document says; what it refuses is named and leaves nothing behind.
class TestEDocument : public QObject {
    Q_OBJECT

    EDocumentFixture f;
    std::unique_ptr<QTemporaryDir> out;
    // Every document the table of good cases wrote, for one run of the business rules:
    // e-Fatura and e-İrsaliye in one folder, e-Arşiv in another.
    QTemporaryDir batch;
    QString batchFolder(bool earchive) const
    {
        return batch.filePath(earchive ? QStringLiteral("earsiv") : QStringLiteral("efatura"));
    }

    UblParty seller()
    {
        Connection directory;
        directory.open(f.directoryPath);
        const UblParty p = EDocumentExport::readSeller(directory, 1);
        directory.close();
        return p;
    }

    static QByteArray read(const QString& file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    QStringList written() const { return QDir(out->path()).entryList(QDir::Files); }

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
        if (name == u"0 % with the code given") {
            options->exemptionCode = QStringLiteral("351");
            return f.addDocument(
                true, f.addCustomer(company), { { book, QStringLiteral("2") }, { soap, QStringLiteral("1") } });
        }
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
            for (int i = 0; i < 10; ++i)
                lines.append({ i % 4 == 3 ? salt : sugar, QStringLiteral("1") });
            return f.addDocument(true, f.addCustomer(company), lines);
        }
        if (name == u"person with TCKN")
            return f.addDocument(true, f.addCustomer(person), { { bread, QStringLiteral("10") } });
        if (name == u"invoice of three waybills") {
            const int customer = f.addCustomer(registered);
            for (int i = 0; i < 3; ++i)
                f.addDocument(false, customer, { { bread, QStringLiteral("10") }, { cheese, QStringLiteral("1.5") } });
            f.commit();
            DocumentService service(*f.dm);
            return service.invoiceWaybills(DocumentService::InvoicingScope::allOfCustomer(customer));
        }
        *kind = Kind::Waybill;
        if (name == u"waybill with a driver") {
            const int w = f.addDocument(
                false, f.addCustomer(company), { { bread, QStringLiteral("40") }, { cheese, QStringLiteral("3") } });
            f.setDriver(w);
            return w;
        }
        if (name == u"waybill with a carrier") {
            const int w = f.addDocument(false, f.addCustomer(person), { { soap, QStringLiteral("5") } });
            f.exec(QStringLiteral("UPDATE IRSALIYE_UST SET TASIYICI_UNVANI = 'Hızlı Nakliyat Ltd.', TASIYICI_VERGI_NO "
                                  "= :VKN, TASIYICI_IL = 'Manisa', TASIYICI_ILCE = 'Turgutlu', SEVK_TARIHI = :D, "
                                  "SEVK_SAATI = '14:05:00' WHERE ID = :ID"),
                { { QStringLiteral("VKN"), EDocumentFixture::carrierVkn() },
                    { QStringLiteral("D"), QDate::currentDate() }, { QStringLiteral("ID"), w } });
            return w;
        }
        qFatal("unknown case");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(batchFolder(false)));
        QVERIFY(QDir().mkpath(batchFolder(true)));
    }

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
        for (const auto& [name, profile, type, references] :
            std::initializer_list<std::tuple<const char*, const char*, const char*, int>> {
                { "e-Fatura, one rate", "TEMELFATURA", "SATIS", 0 },
                { "e-Fatura, commercial", "TICARIFATURA", "SATIS", 0 },
                { "e-Arşiv, three rates and a discount", "EARSIVFATURA", "SATIS", 0 },
                { "e-Arşiv, small lines at two rates", "EARSIVFATURA", "SATIS", 0 },
                { "0 % with the code given", "EARSIVFATURA", "SATIS", 0 },
                { "0 % with the settings' exemption", "TEMELFATURA", "ISTISNA", 0 },
                { "person with TCKN", "EARSIVFATURA", "SATIS", 0 },
                { "invoice of three waybills", "TEMELFATURA", "SATIS", 3 },
                { "waybill with a driver", "TEMELIRSALIYE", "SEVK", 0 },
                { "waybill with a carrier", "TEMELIRSALIYE", "SEVK", 0 },
            })
            QTest::newRow(name) << QString::fromUtf8(name) << QString::fromLatin1(profile) << QString::fromLatin1(type)
                                << references;
    }
    void documentsAreWrittenValidAndAsStored()
    {
        QFETCH(QString, name);
        QFETCH(QString, profile);
        QFETCH(QString, type);
        QFETCH(int, references);
        Kind kind;
        EDocumentOptions options;
        const int id = makeCase(name, &kind, &options);
        f.commit();
        const bool invoice = kind == Kind::Invoice;

        EDocumentExport exporter(*f.dm, seller());
        const auto w = exporter.exportDocument(kind, id, out->path(), options);
        const QString year = QString::number(QDate::currentDate().year());
        QCOMPARE(w.number, QStringLiteral("KRV") + year + QStringLiteral("000000001"));
        QCOMPARE(written(), QStringList { w.number + QStringLiteral(".xml") });
        const QString lint = xmllint(w.file, invoice);
        QVERIFY2(lint.isEmpty(), qPrintable(lint));

        const QByteArray xml = read(w.file);
        QCOMPARE(elementTexts(xml, QStringLiteral("ProfileID")), QStringList { profile });
        QCOMPARE(
            elementTexts(xml, invoice ? QStringLiteral("InvoiceTypeCode") : QStringLiteral("DespatchAdviceTypeCode")),
            QStringList { type });
        QCOMPARE(elementTexts(xml, QStringLiteral("UUID")), QStringList { w.uuid });
        QCOMPARE(elementTexts(xml, QStringLiteral("ExtensionContent")).size(), 1);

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
            QCOMPARE(elementTexts(xml, QStringLiteral("LineExtensionAmount")).first(), UblWriter::money(d.subtotal));
            QCOMPARE(elementTexts(xml, QStringLiteral("TaxAmount")).first(), UblWriter::money(d.vatTotal));
            QCOMPARE(elementTexts(xml, QStringLiteral("DespatchDocumentReference")).size(), references);
            QVERIFY(elementTexts(xml, QStringLiteral("Note")).first().startsWith(QStringLiteral("Yalnız: ")));
        }
        if (d.customer.taxNumber.size() == 11)
            QCOMPARE(elementTexts(xml, QStringLiteral("FamilyName")).last(), QStringLiteral("Işıkçı"));

        const QString copy = batchFolder(profile == u"EARSIVFATURA") + u'/'
            + QString::fromUtf8(QTest::currentDataTag())
                  .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"))
            + QStringLiteral(".xml");
        QVERIFY(QFile::copy(w.file, copy));
    }

    // The business rules over everything the table above wrote, with no failed assertion.
    void theWrittenDocumentsPassTheBusinessRules()
    {
        if (QDir(batchFolder(false)).isEmpty() && QDir(batchFolder(true)).isEmpty())
            QSKIP("documentsAreWrittenValidAndAsStored did not run");
        QTemporaryDir rules;
        const QString compiled = BusinessRules::compile(rules.path());
        QVERIFY2(compiled.isEmpty(), qPrintable(compiled));
        for (bool earchive : { false, true }) {
            QString error;
            int fired = 0;
            const QStringList failed = BusinessRules::failures(
                rules.filePath(QStringLiteral("rules.xsl")), batchFolder(earchive), earchive, &error, &fired);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // Each document met rules at its root, its UUID, its parties and its lines.
            QVERIFY2(fired >= 10, qPrintable(QString::number(fired)));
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
        QCOMPARE(elementTexts(xml, QStringLiteral("TaxAmount")).mid(0, 4),
            (QStringList { "64.58", "7.50", "41.17", "15.91" }));
        QCOMPARE(elementTexts(xml, QStringLiteral("PayableAmount")), QStringList { "1305.80" });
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
        QTest::newRow("ten lines of 0,006")
            << QStringList { "0.03|20" } << QStringList(10, QStringLiteral("0|1")) << QStringList { "20|0.30|0.06" }
            << QStringList { "0.01", "0.01", "0.01", "0.01", "0.01", "0.01", "0.00", "0.00", "0.00", "0.00" };
        QTest::newRow("two rates") << QStringList { "0.03|20", "0.05|10", "0.99|18" }
                                   << QStringList { "0|1", "1|1", "0|1", "1|1", "2|1", "0|1", "1|1" }
                                   << QStringList { "10|0.15|0.02", "18|0.99|0.18", "20|0.09|0.02" }
                                   << QStringList { "0.01", "0.01", "0.01", "0.01", "0.18", "0.00", "0.00" };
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
        for (const QString& p : products)
            ids << f.addProduct(QStringLiteral("ÜRÜN %1").arg(ids.size() + 1), p.section(u'|', 1, 1),
                p.section(u'|', 0, 0), QStringLiteral("ADET"));
        QList<EDocumentFixture::Line> in;
        for (const QString& l : lines)
            in.append({ ids[l.section(u'|', 0, 0).toInt()], l.section(u'|', 1, 1) });
        const int id = f.addDocument(true, f.addCustomer({}), in);
        f.commit();
        const DocumentRecord d = DocumentService(*f.dm).readDocument(Kind::Invoice, id);
        EDocumentExport exporter(*f.dm, seller());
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
        QCOMPARE(u.vatTotal, vatTotal);
        QCOMPARE(d.vatTotal, vatTotal);
    }

    void badDocumentsAreRefusedAndNothingIsWritten_data()
    {
        QTest::addColumn<QString>("setup"); // SQL run on the made document (:ID) before the export
        QTest::addColumn<bool>("invoice");
        QTest::addColumn<QString>("message");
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
        QTest::newRow("0 % without a code") << "UPDATE SATIS_FATURASI_ALT SET KDV_ORANI = 0 WHERE FATURA_ID = :ID"
                                            << true << "0 KDV'li satırlar için vergi istisna kodu gerekli";
        QTest::newRow("dated tomorrow") << "UPDATE SATIS_FATURASI_UST SET TARIH = CURRENT_DATE + 1 WHERE ID = :ID"
                                        << true << "bugünden ileri; e-belge ileri tarihli olamaz";
        QTest::newRow("waybill without driver or carrier") << "" << false
                                                           << "şoför (ad, soyad, TC kimlik no) ya da taşıyıcı firma "
                                                              "girilmeli";
        QTest::newRow("driver with a bad TCKN")
            << "UPDATE IRSALIYE_UST SET SOFOR_ADI = 'Ali', SOFOR_SOYADI = 'Kaya', SOFOR_TCKN = '12345678901' WHERE ID "
               "= :ID"
            << false << "şoförün TC kimlik numarası (SOFOR_TCKN) geçersiz";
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
        const int id = f.addDocument(invoice, f.addCustomer({}), { { product, QStringLiteral("1") } });
        if (!setup.isEmpty())
            f.exec(setup, { { QStringLiteral("ID"), id } });
        f.commit();
        const Kind kind = invoice ? Kind::Invoice : Kind::Waybill;
        EDocumentExport exporter(*f.dm, seller());
        const DocumentRecord d = DocumentService(*f.dm).readDocument(kind, id);
        QString error;
        try {
            exporter.exportDocument(kind, id, out->path());
        } catch (const AppError& e) {
            error = e.message();
        }
        QVERIFY2(error.startsWith(EDocumentExport::documentName(d) + QStringLiteral(": ")), qPrintable(error));
        QVERIFY2(error.contains(message), qPrintable(error));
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
    void amountsThatDoNotAddUpAreRefused_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("message");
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
        const Decimal kurus(1, 2);
        Decimal* fields[]
            = { &d.lines[0].amount, &d.lines[0].discountAmount, &d.lines[0].vatAmount, &d.vatTotal, &d.grandTotal };
        EDocumentExport exporter(*f.dm, seller());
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
        f.exec(QStringLiteral("UPDATE SATIS_FATURASI_ALT SET BIRIM = 'TORBA' WHERE FATURA_ID = :ID"),
            { { QStringLiteral("ID"), bad } });
        f.commit();
        EDocumentExport exporter(*f.dm, seller());
        QList<int> order = ids;
        order.insert(1, bad);
        QList<std::pair<int, int>> progress;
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
            numbers << QStringLiteral("KRV%1%2.xml").arg(year).arg(i, 9, 10, QChar(u'0'));
        QCOMPARE(written(), numbers);

        // Again: the same numbers and UUIDs, nothing marked changed.
        const DocumentRecord before = DocumentService(*f.dm).readDocument(Kind::Invoice, ids[1]);
        QVERIFY(!exporter.changedAfterExport(Kind::Invoice, ids[1]));
        const auto again = exporter.exportDocument(Kind::Invoice, ids[1], out->path());
        QCOMPARE(again.number, before.edocument.number);
        QCOMPARE(again.uuid, before.edocument.uuid);
        QVERIFY(!again.wasChanged);
        QCOMPARE(written().size(), 3);

        // A client writing the header back with an older row keeps its identity; a changed line
        // marks it, and the next export says so, keeps the number and clears the mark.
        f.exec(
            QStringLiteral("UPDATE SATIS_FATURASI_UST SET EBELGE_ETTN = NULL, EBELGE_NO = 'XYZ', OZEL_KOD = OZEL_KOD "
                           "WHERE ID = :ID"),
            { { QStringLiteral("ID"), ids[1] } });
        QVERIFY(!exporter.changedAfterExport(Kind::Invoice, ids[1]));
        f.exec(QStringLiteral("UPDATE SATIS_FATURASI_ALT SET MIKTAR = 9 WHERE FATURA_ID = :ID"),
            { { QStringLiteral("ID"), ids[1] } });
        f.commit();
        QVERIFY(exporter.changedAfterExport(Kind::Invoice, ids[1]));
        const auto changed = exporter.exportDocument(Kind::Invoice, ids[1], out->path());
        QVERIFY(changed.wasChanged);
        QCOMPARE(changed.number, before.edocument.number);
        QCOMPARE(changed.uuid, before.edocument.uuid);
        QVERIFY(!exporter.changedAfterExport(Kind::Invoice, ids[1]));
        QVERIFY(elementTexts(read(changed.file), QStringLiteral("InvoicedQuantity")) == QStringList { "9" });
        QCOMPARE(committed(QStringLiteral("SELECT SON_NO FROM EBELGE_SAYAC")), QStringLiteral("3"));
    }

    void invoicesAndWaybillsAreNumberedApart()
    {
        const int product
            = f.addProduct(QStringLiteral("SABUN"), QStringLiteral("20"), QStringLiteral("2"), QStringLiteral("ADET"));
        const int customer = f.addCustomer({});
        const int invoice = f.addDocument(true, customer, { { product, QStringLiteral("1") } });
        const int waybill = f.addDocument(false, customer, { { product, QStringLiteral("1") } });
        f.commit();
        EDocumentExport exporter(*f.dm, seller());
        const int year = QDate::currentDate().year();
        const QString first = QStringLiteral("KRV%1").arg(year) + QStringLiteral("000000001");
        QCOMPARE(exporter.takeIdentity(Kind::Invoice, invoice, year).number, first);
        QCOMPARE(exporter.takeIdentity(Kind::Waybill, waybill, year).number, first);
        QCOMPARE(committed(QStringLiteral("SELECT LIST(BELGE || ONEK || YIL || '=' || SON_NO, ',') FROM (SELECT * FROM "
                                          "EBELGE_SAYAC ORDER BY BELGE)")),
            QStringLiteral("FKRV%1=1,IKRV%1=1").arg(year));
    }

    void aHeaderOrLineWrittenAsItWasIsNotAChange_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("changed");
        QTest::newRow("line rewritten") << "UPDATE SATIS_FATURASI_ALT SET MIKTAR = MIKTAR WHERE FATURA_ID = :ID"
                                        << false;
        QTest::newRow("header rewritten") << "UPDATE SATIS_FATURASI_UST SET UNVANI = UNVANI WHERE ID = :ID" << false;
        QTest::newRow("header's customer copy")
            << "UPDATE SATIS_FATURASI_UST SET UNVANI = 'Başka' WHERE ID = :ID" << true;
        QTest::newRow("line added") << "INSERT INTO SATIS_FATURASI_ALT (ID, FATURA_ID, MIKTAR) VALUES (9999, :ID, 1)"
                                    << true;
        QTest::newRow("line deleted") << "DELETE FROM SATIS_FATURASI_ALT WHERE FATURA_ID = :ID" << true;
        QTest::newRow("product name") << "UPDATE SATIS_FATURASI_ALT SET STOK_ADI = 'X' WHERE FATURA_ID = :ID" << true;
    }
    void aHeaderOrLineWrittenAsItWasIsNotAChange()
    {
        QFETCH(QString, sql);
        QFETCH(bool, changed);
        const int product
            = f.addProduct(QStringLiteral("SABUN"), QStringLiteral("20"), QStringLiteral("2"), QStringLiteral("ADET"));
        const int id = f.addDocument(true, f.addCustomer({}), { { product, QStringLiteral("1") } });
        f.commit();
        EDocumentExport exporter(*f.dm, seller());
        exporter.exportDocument(Kind::Invoice, id, out->path());
        f.exec(sql, { { QStringLiteral("ID"), id } });
        QCOMPARE(exporter.changedAfterExport(Kind::Invoice, id), changed);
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
        std::unique_ptr<FirebirdServer> server;
        const auto attach = [&](Connection* c) {
            if (throughServer) {
                c->setCredentials(server->user(), server->password());
                c->open(server->address(f.companyPath));
            } else {
                c->open(f.companyPath);
            }
        };
        if (throughServer) {
            // The server holds the file alone: this process's attachment goes through it too.
            f.dm->Database->close();
            server = std::make_unique<FirebirdServer>();
            QVERIFY2(server->start(), qPrintable(server->errorString()));
            attach(f.dm->Database);
        }
        const auto detach = qScopeGuard([&] { f.dm->Database->close(); });
        const int product
            = f.addProduct(QStringLiteral("SABUN"), QStringLiteral("20"), QStringLiteral("2"), QStringLiteral("ADET"));
        const int customer = f.addCustomer({});
        QList<int> ids;
        for (int i = 0; i < 24; ++i)
            ids << f.addDocument(true, customer, { { product, QStringLiteral("1") } });
        f.commit();
        TFrm_DataModule second;
        attach(second.Database);
        const UblParty company = seller();
        EDocumentExport one(*f.dm, company);
        EDocumentExport two(second, company);
        const int year = QDate::currentDate().year();
        QStringList errors[2];
        const auto run = [&](EDocumentExport* exporter, int first, QStringList* failures) {
            for (int i = first; i < ids.size(); i += 2) {
                try {
                    // Each also takes the other's previous document, which that one may hold.
                    exporter->takeIdentity(Kind::Invoice, ids[i], year);
                    if (i > 0)
                        exporter->takeIdentity(Kind::Invoice, ids[i - 1], year);
                } catch (const AppError& e) {
                    failures->append(e.message());
                }
            }
        };
        std::thread a(run, &one, 0, &errors[0]);
        std::thread b(run, &two, 1, &errors[1]);
        a.join();
        b.join();
        QVERIFY2(errors[0].isEmpty() && errors[1].isEmpty(), qPrintable((errors[0] + errors[1]).join(u'\n')));
        QStringList expected;
        for (int i = 1; i <= ids.size(); ++i)
            expected << QStringLiteral("KRV%1%2").arg(year).arg(i, 9, 10, QChar(u'0'));
        Connection other;
        attach(&other);
        Transaction tr(&other);
        Statement q(&other, &tr);
        q.setSql(QStringLiteral("SELECT EBELGE_NO FROM SATIS_FATURASI_UST ORDER BY EBELGE_NO"));
        q.open();
        QStringList numbers;
        while (q.fetch())
            numbers << q.value(0).toString();
        q.close();
        tr.commit();
        QCOMPARE(numbers, expected);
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
        const UnitCodes units = UnitCodes::read(*f.dm->Database, *f.dm->Transaction);
        QCOMPARE(units.code(unit).value_or(QString()), code);
    }

    void aDateRangeTakesItsDocuments()
    {
        const int product
            = f.addProduct(QStringLiteral("SABUN"), QStringLiteral("20"), QStringLiteral("2"), QStringLiteral("ADET"));
        const int customer = f.addCustomer({});
        const QDate today = QDate::currentDate();
        const int early = f.addDocument(true, customer, { { product, QStringLiteral("1") } }, today.addDays(-40));
        const int inside1 = f.addDocument(true, customer, { { product, QStringLiteral("1") } }, today.addDays(-10));
        const int inside2 = f.addDocument(true, customer, { { product, QStringLiteral("1") } }, today.addDays(-3));
        f.addDocument(false, customer, { { product, QStringLiteral("1") } }, today.addDays(-5));
        f.commit();
        EDocumentExport exporter(*f.dm, seller());
        QCOMPARE(exporter.documentsBetween(Kind::Invoice, today.addDays(-10), today.addDays(-3)),
            (QList<int> { inside1, inside2 }));
        QCOMPARE(exporter.documentsBetween(Kind::Invoice, today.addDays(-60), today),
            (QList<int> { early, inside1, inside2 }));
    }
};

QTEST_GUILESS_MAIN(TestEDocument)
#include "test_edocument.moc"

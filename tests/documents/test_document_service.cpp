/*
 * Tests the document service directly against a real company database that the DocumentFixture
 * builds in init and removes in cleanup. Each test sets up products, customers, stored documents
 * or open waybills through the fixture and runs one service command: adding, deleting, saving,
 * cancelling, invoicing, reading, finding or following the due date. It then checks the result
 * twice, through the module's open transaction (f.pending) and through a committed read
 * (f.committed), and also checks the state of the module's data sets. The helper members return
 * counters, headers, lines and waybill marks as rows joined with '|'. failOn installs a trigger so
 * the database refuses a write partway through a command.
 */
#include "data/vat_summary.h"
#include "document_fixture.h"
#include "documents/service/document_service.h"
#include "documents/service/document_texts.h"
#include "waybill_helpers.h"

// The document service on its own, without a form: each command on a real company database,
// read back through the module's transaction (pending) and through another attachment
// (committed).
class TestDocumentService : public QObject {
    Q_OBJECT

    using Kind = DocumentService::Kind;
    using Scope = DocumentService::InvoicingScope;

    // Owns the test database and its data module; init calls setUp and cleanup calls tearDown, so
    // each test starts on a fresh one.
    DocumentFixture f;
    // Built on the fixture's data module in init and reset in cleanup before tearDown, so it never
    // outlives the database it works on.
    std::unique_ptr<DocumentService> service;

    // Maps the fixture's DocumentKind onto the service's enum, using only its invoice flag.
    static Kind serviceKind(const DocumentKind& kind) { return kind.invoice ? Kind::Invoice : Kind::Waybill; }

    // Reads the kind's number counter from TANIMLAR. With committed false it reads inside the
    // module's open transaction and sees uncommitted changes; with true it reads only what was
    // committed. The first row is parsed as an int, so an empty result reads as 0.
    int counter(const DocumentKind& kind, bool committed)
    {
        const QString sql = QStringLiteral("SELECT %1 FROM TANIMLAR").arg(kind.counter());
        return (committed ? f.committed(sql) : f.pending(sql)).value(0).toInt();
    }

    // The counters and the series the next documents take.
    void setCounters(int waybill, int invoice)
    {
        // Sets both counters and fixes the series at FT for invoices and İR for waybills. The
        // commit makes these values the committed baseline that committed reads and other
        // connections see.
        f.exec(QStringLiteral("UPDATE TANIMLAR SET IRSALIYE_NO = %1, FATURA_NO = %2, SERI = 'FT', IRSALIYE_SERI = 'İR'")
                   .arg(waybill)
                   .arg(invoice));
        f.commit();
    }

    QStringList headers(const DocumentKind& kind)
    {
        // One row per header in ID order: customer, number, series, title and the kind's state
        // column. Tests compare the whole table against a list.
        return f.pending(QStringLiteral("SELECT CARI_KART_ID, EVRAK_NO, SERI, UNVANI, %1 FROM %2 ORDER BY ID")
                             .arg(kind.stateColumn(), kind.headerTable()));
    }

    QStringList lines(const DocumentKind& kind)
    {
        // Returns the lines of every document of the kind, not one document's, so a test can check
        // that nothing at all was written.
        return f.pending(QStringLiteral("SELECT STOK_KART_ID, MIKTAR, BIRIM_FIYAT, TUTAR FROM %1 ORDER BY ID")
                             .arg(kind.lineTable()));
    }

    QStringList invoiceLines()
    {
        // Reads invoice lines with their VAT rate in place of the amount; the invoicing test
        // compares these rows with its expected product-index rows.
        return f.pending(
            QStringLiteral("SELECT STOK_KART_ID, MIKTAR, BIRIM_FIYAT, KDV_ORANI FROM SATIS_FATURASI_ALT ORDER BY ID"));
    }

    QStringList waybillMarks()
    {
        // Returns each waybill's invoiced mark and the invoice it points to. A waybill not yet
        // invoiced shows up as I|<null> in the expected rows.
        return f.pending(QStringLiteral("SELECT FATURA_IRSALIYE, FATURA_ID FROM IRSALIYE_UST ORDER BY ID"));
    }

    // A trigger that stops the second row of a document's lines, or any delete of a header.
    void failOn(const QString& table, const QString& event, const QString& condition = {})
    {
        // DDL runs in its own transaction on the module's database. The exception is committed
        // before the trigger is created, so the trigger body can name it. When a condition is
        // given it is wrapped in IF (...) THEN and the exception fires only when the condition
        // holds; with no condition, every matching event fails.
        Transaction ddl(f.dm().Database);
        ddl.executeImmediate(QStringLiteral("CREATE EXCEPTION E_DENEME 'deneme hatasi'"));
        ddl.commit();
        ddl.executeImmediate(
            QStringLiteral("CREATE TRIGGER T_DENEME FOR %1 %2 AS BEGIN %3 EXCEPTION E_DENEME; END")
                .arg(table, event, condition.isEmpty() ? QString() : QStringLiteral("IF (%1) THEN").arg(condition)));
        ddl.commit();
    }

    // The message of the AppError the command throws; empty when it throws none.
    template <typename Command> static QString refusal(Command&& command)
    {
        // Only AppError is caught here. Any other exception escapes the helper and fails the test.
        try {
            command();
        } catch (const AppError& e) {
            return e.message();
        }
        return QString();
    }

    // Two product IDs and the customer whose standing list (CARI_STOK_FIYAT) holds both of them.
    struct Standing {
        int p, q, customer;
    };

    // Adds ÇAY and ŞEKER. It also adds a decoy customer, DİĞER, whose list has ÇAY at 99 and 1,
    // then ÖZGÜR GIDA with ŞEKER at 2 and 11.5 followed by ÇAY at 10 and 4.75. The adding test
    // expects the chosen customer's quantities and prices in this order, never the decoy's.
    Standing standingOfTwo()
    {
        Standing s;
        s.p = f.addProduct(QStringLiteral("ÇAY"), QStringLiteral("8"), QStringLiteral("5"));
        s.q = f.addProduct(QStringLiteral("ŞEKER"), QStringLiteral("1"), QStringLiteral("30"), QStringLiteral("KG"));
        f.addCustomer(QStringLiteral("DİĞER"), { { s.p, QStringLiteral("99"), QStringLiteral("1") } });
        s.customer = f.addCustomer(QStringLiteral("ÖZGÜR GIDA"),
            { { s.q, QStringLiteral("2"), QStringLiteral("11.5") },
                { s.p, QStringLiteral("10"), QStringLiteral("4.75") } });
        return s;
    }

private Q_SLOTS:
    // Runs before every test function: a fresh fixture and a service built on its data module.
    void init()
    {
        f.setUp();
        service = std::make_unique<DocumentService>(f.dm());
    }

    // The service is released first because it was built on the data module that tearDown removes.
    void cleanup()
    {
        service.reset();
        f.tearDown();
    }

    // --- adding

    void addingForACustomer_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<bool>("shown"); // the module's customer list stands on the customer
        // Each kind runs once with the customer list opened and located on the customer and once
        // with it closed. The expected rows are the same in both cases.
        QTest::newRow("waybill, the list shown") << waybillKind() << true;
        QTest::newRow("waybill, the list as stored") << waybillKind() << false;
        QTest::newRow("invoice, the list shown") << invoiceKind() << true;
        QTest::newRow("invoice, the list as stored") << invoiceKind() << false;
    }

    void addingForACustomer()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(bool, shown);
        const Standing s = standingOfTwo();
        // With counters at 41 and 71, the new document must take the number 41 or 71.
        setCounters(41, 71);
        // A change of the standing list not saved yet: the new document takes it.
        Statement change(f.dm().Database, f.dm().pFIBTransaction1);
        // Raises ŞEKER from 2 to 3 on pFIBTransaction1 without committing. The expected line
        // q|3|11.5|34.5 shows the service reads the list through that same transaction: 3 × 11.5 =
        // 34.5.
        change.setSql(
            QStringLiteral("UPDATE CARI_STOK_FIYAT SET MIKTAR = 3 WHERE CARI_KART_ID = :C AND STOK_KART_ID = :S"));
        change.setParam(QStringLiteral("C"), s.customer);
        change.setParam(QStringLiteral("S"), s.q);
        change.execute();
        // In the shown case the module's customer list is positioned on the customer and its
        // standing-price data set is open before the command runs.
        if (shown) {
            f.dm().Tbl_Cari_Left->open();
            QVERIFY(f.dm().Tbl_Cari_Left->locate(QStringLiteral("ID"), s.customer));
            f.dm().Tbl_Cari_Stok_Fiyat->open();
        }

        // The hook records the headers and the pending counter at the moment the service calls it.
        QStringList atCounter;
        const DocumentService::Added added = service->addDocument(serviceKind(kind), s.customer,
            [&] { atCounter << headers(kind).join(u';') << QString::number(counter(kind, false)); });

        // The hook ran once the counter was held, before the header was written.
        QCOMPARE(atCounter, (QStringList { QString(), QString::number(kind.invoice ? 71 : 41) }));
        // Number and series are joined as headers() returns them; the state column must hold the
        // kind's new state.
        const QString number = kind.invoice ? QStringLiteral("71|FT") : QStringLiteral("41|İR");
        QCOMPARE(headers(kind),
            QStringList { QStringLiteral("%1|%2|ÖZGÜR GIDA|%3").arg(s.customer).arg(number, kind.newState()) });
        // The lines follow the standing list's order: 3 × 11.5 = 34.5 for ŞEKER and 10 × 4.75 =
        // 47.5 for ÇAY.
        QCOMPARE(lines(kind),
            (QStringList { QStringLiteral("%1|3|11.5|34.5").arg(s.q), QStringLiteral("%1|10|4.75|47.5").arg(s.p) }));
        // The pending counter moved one past the number taken, while the committed one still holds
        // it. addDocument commits nothing.
        QCOMPARE(counter(kind, false), kind.invoice ? 72 : 42);
        QCOMPARE(counter(kind, true), kind.invoice ? 71 : 41);
        QCOMPARE(added.number, kind.invoice ? 71 : 41);
        QCOMPARE(added.series, kind.invoice ? QStringLiteral("FT") : QStringLiteral("İR"));
        QCOMPARE(added.lines, 2);

        // The data sets stand on the new document with what the database gave it.
        DataSet* header = service->header(serviceKind(kind));
        QCOMPARE(header->field(QStringLiteral("ID")).asInteger(), added.id);
        QCOMPARE(header->field(QStringLiteral("UNVANI")).asString(), QStringLiteral("ÖZGÜR GIDA"));
        // 82.00 = 34.5 + 47.5, the two line amounts read back into the header data set.
        QCOMPARE(header->field(QStringLiteral("ARA_TOPLAM")).asDecimal(), Decimal(8200, 2));
        QCOMPARE(header->state(), DataSet::State::Browse);
        DataSet* lineSet = service->lines(serviceKind(kind));
        QCOMPARE(lineSet->recordCount(), 2);
        QCOMPARE(lineSet->recNo(), 1);
        // STOK_ADI is not a column the lines() query selects, yet the lines data set carries it
        // for the current line.
        QCOMPARE(lineSet->field(QStringLiteral("STOK_ADI")).asString(), QStringLiteral("ÇAY"));
        // The module's definitions data set shows the raised counter too, agreeing with the
        // pending database.
        QCOMPARE(f.dm().Tbl_Tanimlar->field(kind.counter()).asInteger(), kind.invoice ? 72 : 42);
    }

    // A line's VAT is its share of its rate's: writing or deleting a line moves the shares of
    // the others, and the lines' data set shows them at once, so that the lines on screen and
    // the printed VAT summary (read from that data set) add up to the header.
    void otherLinesShowTheirNewVatShare_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::newRow("waybill") << waybillKind();
        QTest::newRow("invoice") << invoiceKind();
    }
    void otherLinesShowTheirNewVatShare()
    {
        QFETCH(DocumentKind, kind);
        const Kind k = serviceKind(kind);
        // One unit at 0.03 with rate 20 gives 0.006 VAT per line, small enough that rounding
        // decides each line's share.
        const int p = f.addProduct(QStringLiteral("ŞEKER"), QStringLiteral("20"), QStringLiteral("0.03"));
        const int customer = f.addCustomer(QStringLiteral("ALICI"));
        const int id = service->addDocument(k, customer).id;
        DataSet* lines = service->lines(k);
        DataSet* header = service->header(k);
        // Reads KDV_TUTARI straight from the data set's rows. Normalizing makes 0.010 and 0.01
        // compare equal.
        const auto shown = [&] {
            QStringList out;
            for (int row = 0; row < lines->recordCount(); ++row)
                out << lines->value(row, lines->fieldIndex(QStringLiteral("KDV_TUTARI")))
                           .value<Decimal>()
                           .normalized()
                           .toString();
            return out;
        };
        // Reads the pending database values for this document only, using the table and link
        // column from kindInfo.
        const auto stored = [&] {
            QStringList out;
            for (const QString& v :
                f.pending(QStringLiteral("SELECT KDV_TUTARI FROM %1 WHERE %2 = %3 ORDER BY ID")
                              .arg(DocumentService::kindInfo(k).lineTable, DocumentService::kindInfo(k).linkColumn)
                              .arg(id)))
                out << Decimal::fromString(v)->normalized().toString();
            return out;
        };
        // Sums vatByRate over the lines data set, the same source the printed VAT summary reads.
        const auto summaryVat = [&] {
            Decimal sum;
            for (const VatRate& r : vatByRate(*lines))
                sum += r.vat;
            return sum;
        };
        // Each pass adds a line, sets the product, posts and rereads, then sets quantity 1, posts
        // and rereads again. The data set is compared with the database only after all three lines
        // are in.
        for (int i = 0; i < 3; ++i) {
            service->addLine(k);
            lines->edit();
            lines->setValue(QStringLiteral("STOK_KART_ID"), p);
            lines->post();
            service->rereadLine(k, false);
            lines->edit();
            lines->setValue(QStringLiteral("MIKTAR"), 1);
            lines->post();
            service->rereadLine(k, false);
        }
        // 0,006 a line, 0,02 of the three.
        QCOMPARE(stored(), (QStringList { "0.01", "0.01", "0" }));
        // Equal lists show that shares changed by later writes also reached earlier rows of the
        // data set, not only the row just posted.
        QCOMPARE(shown(), stored());
        // 3 × 0.006 = 0.018 rounds to 0.02 for the rate. The lines split it as 0.01, 0.01 and 0,
        // so they add up to the rounded total.
        QCOMPARE(summaryVat(), Decimal(2, 2));
        QCOMPARE(header->field(QStringLiteral("KDV_TOPLAM")).asDecimal(), summaryVat());

        // Deletes the first line, one of the two holding 0.01. After the delete, 2 × 0.006 = 0.012
        // rounds to 0.01, which the remaining two lines split.
        lines->first();
        service->deleteLine(k);
        // 0,012 of the two.
        QCOMPARE(stored(), (QStringList { "0.01", "0" }));
        QCOMPARE(shown(), stored());
        QCOMPARE(header->field(QStringLiteral("KDV_TOPLAM")).asDecimal(), summaryVat());
    }

    // The counter is checked before anything is written: nothing is added, no ID is drawn.
    void aRefusedCounterAddsNothing_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<bool>("held"); // held by another desktop; otherwise at the end of its range
        QTest::newRow("waybill, held") << waybillKind() << true;
        QTest::newRow("invoice, held") << invoiceKind() << true;
        QTest::newRow("waybill, at the end") << waybillKind() << false;
        QTest::newRow("invoice, at the end") << invoiceKind() << false;
    }

    void aRefusedCounterAddsNothing()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(bool, held);
        const Standing s = standingOfTwo();
        // Both counters sit at the largest int, so the next number cannot be taken.
        if (!held)
            setCounters(2147483647, 2147483647);
        const int before = counter(kind, false);
        // A second connection with its own transaction. In the held case it updates the counter
        // row and keeps that transaction open, so the row stays locked while the service tries to
        // take a number.
        Connection other;
        other.open(f.path);
        Transaction otherWork(&other);
        if (held) {
            Statement raise(&other, &otherWork);
            raise.setSql(QStringLiteral("UPDATE TANIMLAR SET %1 = %1 + 1").arg(kind.counter()));
            raise.execute();
        }
        // GEN_ID with an increment of 0 reads the header generator without advancing it. Comparing
        // the value before and after proves no ID was drawn.
        const QString generatorSql
            = QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(kind.headerGenerator());
        const QStringList generatorBefore = f.pending(generatorSql);
        bool hookRan = false;

        const QString message
            = refusal([&] { service->addDocument(serviceKind(kind), s.customer, [&] { hookRan = true; }); });

        // A held counter gives the fixed in-use text. A counter at the end of its range gives a
        // message beginning with the counter's name and its value.
        if (held)
            QCOMPARE(message, additionCounterInUseText());
        else
            QVERIFY2(message.startsWith(
                         QStringLiteral("%1 sayacı 2147483647 değerinde")
                             .arg(kind.invoice ? QStringLiteral("Fatura No") : QStringLiteral("İrsaliye No"))),
                qPrintable(message));
        // The hook never ran, so the refusal came before the point at which the service calls it.
        QVERIFY(!hookRan);
        QCOMPARE(f.pending(generatorSql), generatorBefore);
        QCOMPARE(headers(kind), QStringList());
        QCOMPARE(lines(kind), QStringList());
        QCOMPARE(counter(kind, false), before);
        // The definitions data set is back in Browse, not left mid-edit by the refused attempt.
        QCOMPARE(f.dm().Tbl_Tanimlar->state(), DataSet::State::Browse);
        // Releases the other connection's uncommitted update.
        otherWork.rollback();
    }

    // --- deleting, saving, cancelling

    void deletingADocument_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<bool>("refused"); // the database refuses the header's delete
        QTest::newRow("waybill") << waybillKind() << false;
        QTest::newRow("invoice") << invoiceKind() << false;
        QTest::newRow("waybill, refused") << waybillKind() << true;
        QTest::newRow("invoice, refused") << invoiceKind() << true;
    }

    void deletingADocument()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(bool, refused);
        const int p = f.addProduct(QStringLiteral("P"));
        const int customer = f.addCustomer(QStringLiteral("ALICI"));
        // kept has one line and gone has two; only gone is deleted.
        const int kept = f.addStoredDocument(kind, customer, kind.newState(), { p });
        const int gone = f.addStoredDocument(kind, customer, kind.newState(), { p, p });
        // No condition is given, so the trigger refuses every header delete of the kind.
        if (refused)
            failOn(kind.headerTable(), QStringLiteral("BEFORE DELETE"));
        // deleteDocument acts on the header data set's current record, so the data set is located
        // on gone first.
        DataSet* header = service->header(serviceKind(kind));
        header->open();
        QVERIFY(header->locate(QStringLiteral("ID"), gone));
        // Pending work of before goes with the delete's commit.
        f.exec(QStringLiteral("UPDATE TANIMLAR SET %1 = 5").arg(kind.counter()));

        const QString message = refusal([&] { service->deleteDocument(serviceKind(kind)); });

        // Counts gone's lines through the kind's link column.
        const QString linesOfGone
            = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3").arg(kind.lineTable(), kind.link()).arg(gone);
        if (refused) {
            QVERIFY2(message.contains(QStringLiteral("deneme hatasi")), qPrintable(message));
            // The lines deleted before the refusal are back, in the database and the data set.
            QCOMPARE(f.pending(linesOfGone), QStringList { QStringLiteral("2") });
            QCOMPARE(header->field(QStringLiteral("ID")).asInteger(), gone);
            QCOMPARE(service->lines(serviceKind(kind))->recordCount(), 2);
            // A committed counter of 1 means the pending update to 5 was not committed by the
            // failed delete.
            QCOMPARE(counter(kind, true), 1);
        } else {
            QCOMPARE(message, QString());
            QCOMPARE(f.committed(QStringLiteral("SELECT ID FROM %1").arg(kind.headerTable())),
                QStringList { QString::number(kept) });
            // Both of gone's lines are gone in committed data, not only its header.
            QCOMPARE(f.committed(linesOfGone), QStringList { QStringLiteral("0") });
            QCOMPARE(header->recordCount(), 1);
            // The committed counter of 5 shows the update made earlier in the transaction was
            // committed together with the delete.
            QCOMPARE(counter(kind, true), 5);
        }
    }

    void savingAndCancelling_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<bool>("save");
        QTest::newRow("waybill, saved") << waybillKind() << true;
        QTest::newRow("waybill, cancelled") << waybillKind() << false;
        QTest::newRow("invoice, saved") << invoiceKind() << true;
        QTest::newRow("invoice, cancelled") << invoiceKind() << false;
    }

    void savingAndCancelling()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(bool, save);
        const Standing s = standingOfTwo();
        const DocumentService::Added added = service->addDocument(serviceKind(kind), s.customer);
        // An edit not yet written: saving writes it, cancelling drops it.
        DataSet* header = service->header(serviceKind(kind));
        // The header edit and the lines edit are both left unposted, so save or cancel has to deal
        // with both.
        header->edit();
        header->setValue(QStringLiteral("OZEL_KOD"), QStringLiteral("AKŞAM"));
        DataSet* lineSet = service->lines(serviceKind(kind));
        lineSet->edit();
        lineSet->setValue(QStringLiteral("MIKTAR"), QVariant::fromValue(Decimal(7, 0)));

        if (save)
            service->save(serviceKind(kind));
        else
            service->cancel(serviceKind(kind));

        // Whichever command runs, both data sets end up in Browse.
        QCOMPARE(header->state(), DataSet::State::Browse);
        QCOMPARE(lineSet->state(), DataSet::State::Browse);
        const QStringList stored = f.committed(QStringLiteral("SELECT ID, OZEL_KOD FROM %1").arg(kind.headerTable()));
        const QStringList storedLines
            = f.committed(QStringLiteral("SELECT MIKTAR FROM %1 ORDER BY ID").arg(kind.lineTable()));
        if (save) {
            QCOMPARE(stored, QStringList { QStringLiteral("%1|AKŞAM").arg(added.id) });
            // By ID, ŞEKER keeps its 2 and ÇAY's 10 became 7, so the edited current line was ÇAY.
            QCOMPARE(storedLines, (QStringList { QStringLiteral("2"), QStringLiteral("7") }));
            // The committed counter is 2, so the addition's counter raise was committed along with
            // the save.
            QCOMPARE(counter(kind, true), 2);
        } else {
            // Cancel removes the added header and returns the pending counter to 1. The whole
            // addition is undone, not only the unposted edits.
            QCOMPARE(stored, QStringList());
            QCOMPARE(headers(kind), QStringList());
            QCOMPARE(counter(kind, false), 1);
        }
    }

    // --- invoicing

    void invoicingTheThreeScopes_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QList<QList<WaybillLine>>>("waybills"); // product index 1 or 2
        QTest::addColumn<QStringList>("lines"); // product index|quantity|price|VAT
        QTest::addColumn<QStringList>("progress");

        // The fields are product index, quantity, price and VAT, in the order of the lines column.
        // p3 and p2 match on product, price and VAT; pOther has the same product at another price
        // and VAT; q is the second product.
        const WaybillLine p3 { 1, QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("8") };
        const WaybillLine p2 { 1, QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("8") };
        const WaybillLine pOther { 1, QStringLiteral("4"), QStringLiteral("12"), QStringLiteral("18") };
        const WaybillLine q { 2, QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("1") };
        const QList<QList<WaybillLine>> two { { p3, q }, { p2, pOther } };
        // The second waybill is the chosen one.
        QTest::newRow("selected: a line per waybill line")
            << int(Scope::Waybills::Selected) << QList<QList<WaybillLine>> { { p3 }, { p3, p2 } }
            << QStringList { QStringLiteral("1|3|10|8"), QStringLiteral("1|2|10|8") }
            << QStringList { QStringLiteral("0/1"), QStringLiteral("1/1") };
        // p3 and p2 merge into quantity 5 at price 10 and VAT 8 because product, price and VAT
        // match. pOther stays a separate line. Progress is reported once per waybill.
        QTest::newRow("all of the customer: equal lines merged")
            << int(Scope::Waybills::AllOfCustomer) << two
            << QStringList { QStringLiteral("1|5|10|8"), QStringLiteral("2|1|7|1"), QStringLiteral("1|4|12|18") }
            << QStringList { QStringLiteral("0/2"), QStringLiteral("1/2"), QStringLiteral("2/2") };
        // The batch is named by its first waybill's ID and the number "1", and it gives the same
        // merged result as invoicing all of the customer's waybills.
        QTest::newRow("the listed customer: the batch, merged")
            << int(Scope::Waybills::ListedCustomer) << two
            << QStringList { QStringLiteral("1|5|10|8"), QStringLiteral("2|1|7|1"), QStringLiteral("1|4|12|18") }
            << QStringList { QStringLiteral("0/2"), QStringLiteral("1/2"), QStringLiteral("2/2") };
    }

    void invoicingTheThreeScopes()
    {
        QFETCH(int, scope);
        QFETCH(QList<QList<WaybillLine>>, waybills);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, progress);
        const QList<int> products { f.addProduct(QStringLiteral("P")), f.addProduct(QStringLiteral("Q")) };
        const int customer = f.addCustomer(QStringLiteral("ALICI"));
        const int other = f.addCustomer(QStringLiteral("BAŞKA"));
        QList<int> ids;
        // w is a copy, so the row's data is not changed when product indexes are swapped for real
        // product IDs.
        for (QList<WaybillLine> w : waybills) {
            for (WaybillLine& l : w)
                l.product = products[l.product - 1];
            ids << addOpenWaybill(f, customer, w);
        }
        // An open waybill of another customer, which must stay uninvoiced in every scope (the last
        // mark, I|<null>).
        addOpenWaybill(f, other, { { products[0], QStringLiteral("9"), QStringLiteral("1"), QStringLiteral("8") } });
        // The invoice counter is set to 30, so the invoice takes number 30 and the pending counter
        // moves to 31.
        setCounters(1, 30);

        Scope s;
        if (scope == int(Scope::Waybills::Selected))
            s = Scope::selected(customer, ids.last());
        else if (scope == int(Scope::Waybills::AllOfCustomer))
            s = Scope::allOfCustomer(customer);
        else
            s = Scope::listedCustomer(customer, ids.first(), QStringLiteral("1"));
        // Collects every progress call as done/total; progress starts at 0 and ends at the total.
        QStringList told;
        const int invoice = service->invoiceWaybills(
            s, [&](int done, int total) { told << QStringLiteral("%1/%2").arg(done).arg(total); });

        QVERIFY(invoice > 0);
        // Exactly one invoice header exists, with state F, for the customer and number 30.
        QCOMPARE(f.pending(QStringLiteral("SELECT ID, FATURA_DURUM, CARI_KART_ID, EVRAK_NO FROM SATIS_FATURASI_UST")),
            QStringList { QStringLiteral("%1|F|%2|30").arg(invoice).arg(customer) });
        QCOMPARE(counter(invoiceKind(), false), 31);
        QStringList got;
        // Product IDs are mapped back to the indexes 1 or 2 so the rows can be compared with the
        // data table.
        for (const QString& row : invoiceLines()) {
            QStringList cells = row.split(u'|');
            cells[0] = QString::number(products.indexOf(cells[0].toInt()) + 1);
            got << cells.join(u'|');
        }
        QCOMPARE(got, lines);
        QCOMPARE(told, progress);
        QStringList marks;
        // Selected marks only the last waybill, while the other scopes mark every waybill of the
        // customer with the new invoice.
        for (int i = 0; i < ids.size(); ++i)
            marks << (scope != int(Scope::Waybills::Selected) || i == ids.size() - 1
                    ? QStringLiteral("F|%1").arg(invoice)
                    : QStringLiteral("I|<null>"));
        marks << QStringLiteral("I|<null>");
        QCOMPARE(waybillMarks(), marks);
        // Worth exactly its waybills, and nothing committed yet.
        QCOMPARE(f.pending(QStringLiteral("SELECT GENEL_TOPLAM FROM SATIS_FATURASI_UST")),
            f.pending(QStringLiteral("SELECT SUM(GENEL_TOPLAM) FROM IRSALIYE_UST WHERE FATURA_ID = %1").arg(invoice)));
        QCOMPARE(f.committed(QStringLiteral("SELECT COUNT(*) FROM SATIS_FATURASI_UST")),
            QStringList { QStringLiteral("0") });
        // The invoice header data set is left positioned on the new invoice.
        QCOMPARE(service->header(Kind::Invoice)->field(QStringLiteral("ID")).asInteger(), invoice);
    }

    // Scopes without a waybill to invoice write nothing; a batch whose list offered a waybill
    // invoiced since is told so.
    void nothingToInvoice_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<bool>("invoicedElsewhere");
        QTest::addColumn<bool>("listOutOfDate"); // WaybillListOutOfDate thrown
        QTest::newRow("selected, no open waybill") << int(Scope::Waybills::Selected) << true << false;
        QTest::newRow("all, no open waybill") << int(Scope::Waybills::AllOfCustomer) << true << false;
        QTest::newRow("listed, invoiced by another desktop") << int(Scope::Waybills::ListedCustomer) << true << true;
        QTest::newRow("selected, another customer's waybill") << int(Scope::Waybills::Selected) << false << false;
    }

    void nothingToInvoice()
    {
        QFETCH(int, scope);
        QFETCH(bool, invoicedElsewhere);
        QFETCH(bool, listOutOfDate);
        const int p = f.addProduct(QStringLiteral("P"));
        const int customer = f.addCustomer(QStringLiteral("ALICI"));
        const int other = f.addCustomer(QStringLiteral("BAŞKA"));
        // Without invoicedElsewhere the only waybill belongs to the other customer, so the
        // selected scope names a waybill the customer does not own.
        const int waybill = addOpenWaybill(f, invoicedElsewhere ? customer : other,
            { { p, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("8") } });
        if (invoicedElsewhere)
            invoiceElsewhere(f, QStringLiteral("ID = %1").arg(waybill));
        // The only waybill's number, passed to the listed scope and expected in the out-of-date
        // message.
        const QString number = f.pending(QStringLiteral("SELECT EVRAK_NO FROM IRSALIYE_UST")).value(0);
        Scope s = scope == int(Scope::Waybills::Selected)  ? Scope::selected(customer, waybill)
            : scope == int(Scope::Waybills::AllOfCustomer) ? Scope::allOfCustomer(customer)
                                                           : Scope::listedCustomer(customer, waybill, number);
        int invoice = -1;
        bool outOfDate = false;
        QString message;
        // Only WaybillListOutOfDate is caught; any other error fails the test.
        try {
            invoice = service->invoiceWaybills(s);
        } catch (const WaybillListOutOfDate& e) {
            outOfDate = true;
            message = e.message();
        }
        QCOMPARE(outOfDate, listOutOfDate);
        if (listOutOfDate)
            QCOMPARE(message, waybillAlreadyInvoicedText(number));
        else
            QCOMPARE(invoice, 0);
        QCOMPARE(f.pending(QStringLiteral("SELECT ID FROM SATIS_FATURASI_UST")), QStringList());
        // The invoice counter stays at 1 because no invoice number was taken.
        QCOMPARE(counter(invoiceKind(), false), 1);
        // The invoice header data set must not be left in Insert or Edit after a command that
        // wrote nothing.
        QVERIFY(f.dm().Tbl_Fatura_Ust->state() != DataSet::State::Insert);
        QVERIFY(f.dm().Tbl_Fatura_Ust->state() != DataSet::State::Edit);
    }

    // --- the term and the due date

    void dueDateAndTermFollowEachOther_data()
    {
        QTest::addColumn<QString>("date"); // the document date before the edit; empty: none
        QTest::addColumn<QString>("field"); // what the user changed
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("termBefore");
        QTest::addColumn<QVariant>("dueBefore");
        QTest::addColumn<QVariant>("term");
        QTest::addColumn<QVariant>("due");
        const QVariant none;
        const QDate d(2026, 12, 1);
        // 2026-12-01 plus 30 days is 2026-12-31.
        QTest::newRow("a term sets the due date")
            << "2026-12-01"
            << "VADE" << QVariant(30) << none << none << QVariant(30) << QVariant(d.addDays(30));
        // 2027-01-15 is 45 days after 2026-12-01 (30 days to the end of December plus 15).
        QTest::newRow("a due date sets the term")
            << "2026-12-01"
            << "VADE_TARIHI" << QVariant(QDate(2027, 1, 15)) << QVariant(30) << QVariant(d.addDays(30)) << QVariant(45)
            << QVariant(QDate(2027, 1, 15));
        // A due date two days before the document date gives a term of -2.
        QTest::newRow("a due date before the date") << "2026-12-01"
                                                    << "VADE_TARIHI" << QVariant(QDate(2026, 11, 29)) << none << none
                                                    << QVariant(-2) << QVariant(QDate(2026, 11, 29));
        QTest::newRow("an emptied term empties the due date")
            << "2026-12-01"
            << "VADE" << none << QVariant(30) << QVariant(d.addDays(30)) << none << none;
        QTest::newRow("an emptied due date empties the term")
            << "2026-12-01"
            << "VADE_TARIHI" << none << QVariant(30) << QVariant(d.addDays(30)) << none << none;
        // The term of 30 is kept and counted from the new date: 2026-12-10 plus 30 days is
        // 2027-01-09.
        QTest::newRow("a new date moves the due date")
            << "2026-12-01"
            << "TARIH" << QVariant(QDate(2026, 12, 10)) << QVariant(30) << QVariant(d.addDays(30)) << QVariant(30)
            << QVariant(QDate(2027, 1, 9));
        // With no term, a new date leaves the due date as it was.
        QTest::newRow("a new date without a term")
            << "2026-12-01"
            << "TARIH" << QVariant(QDate(2026, 12, 10)) << none << QVariant(QDate(2026, 12, 20)) << none
            << QVariant(QDate(2026, 12, 20));
        QTest::newRow("no date: nothing follows") << ""
                                                  << "VADE" << QVariant(30) << none << none << QVariant(30) << none;
        // The term is stored as given, and the due date keeps its earlier value of d plus 30.
        QTest::newRow("a term beyond any date")
            << "2026-12-01"
            << "VADE" << QVariant(2000000000) << QVariant(30) << QVariant(d.addDays(30)) << QVariant(2000000000)
            << QVariant(d.addDays(30));
    }
    void dueDateAndTermFollowEachOther()
    {
        QFETCH(QString, date);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QVariant, termBefore);
        QFETCH(QVariant, dueBefore);
        QFETCH(QVariant, term);
        QFETCH(QVariant, due);
        const int customer = f.addCustomer(QStringLiteral("AHMET"));
        // A stored invoice in state IF, whose date, term and due date are then overwritten and
        // committed. An empty date string becomes a null TARIH.
        const int id = f.addStoredDocument(invoiceKind(), customer, QStringLiteral("IF"));
        f.exec(QStringLiteral("UPDATE SATIS_FATURASI_UST SET TARIH = :T, VADE = :V, VADE_TARIHI = :D WHERE ID = :ID"),
            { { QStringLiteral("T"), date.isEmpty() ? QVariant() : QVariant(QDate::fromString(date, Qt::ISODate)) },
                { QStringLiteral("V"), termBefore }, { QStringLiteral("D"), dueBefore },
                { QStringLiteral("ID"), id } });
        f.commit();
        DataSet* header = f.dm().Tbl_Fatura_Ust;
        header->open();
        QVERIFY(header->locate(QStringLiteral("ID"), id));

        // followDueDate is static: it works on the data set it is given, told which field the user
        // changed.
        header->setValue(field, value);
        DocumentService::followDueDate(*header, field);
        // A null field must match an invalid expected QVariant; the value is compared only when
        // one is expected.
        QCOMPARE(header->field(QStringLiteral("VADE")).isNull(), !term.isValid());
        if (term.isValid())
            QCOMPARE(header->field(QStringLiteral("VADE")).asInteger(), term.toInt());
        QCOMPARE(header->field(QStringLiteral("VADE_TARIHI")).isNull(), !due.isValid());
        if (due.isValid())
            QCOMPARE(header->field(QStringLiteral("VADE_TARIHI")).asDate(), due.toDate());
    }

    // --- reading

    void readingAWholeDocument()
    {
        const int p = f.addProduct(QStringLiteral("ÇAY"));
        const int customer = f.addCustomer(QStringLiteral("ÖZGÜR GIDA"));
        f.exec(QStringLiteral("UPDATE CARI_KART SET CARI_KODU = 'C1', ADRES_1 = 'ATATÜRK CAD.', ADRES_2 = 'ANKARA' "
                              "WHERE ID = %1")
                   .arg(customer));
        f.commit();
        setCounters(1, 1);
        // The first waybill carries product p with quantity 2, price 10, VAT 18, unit KG and
        // discount 10. The second has product 0, meaning no product card, with 1.5 at 4 and VAT 8.
        const int first = addOpenWaybill(f, customer,
            { { p, QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("18"), QStringLiteral("KG"),
                QStringLiteral("10") } });
        const int second
            = addOpenWaybill(f, customer, { { 0, QStringLiteral("1.5"), QStringLiteral("4"), QStringLiteral("8") } });
        // Both open waybills of the customer are invoiced into one invoice with number 1.
        const int invoice = service->invoiceWaybills(Scope::allOfCustomer(customer));
        QVERIFY(invoice > 0);

        const DocumentRecord d = service->readDocument(Kind::Invoice, invoice);
        QVERIFY(d.invoice);
        QCOMPARE(d.id, invoice);
        QCOMPARE(d.series, QStringLiteral("FT"));
        QCOMPARE(d.number, 1);
        QCOMPARE(d.state, QStringLiteral("F"));
        QCOMPARE(d.date, QDate::currentDate());
        QCOMPARE(d.customer.id, customer);
        QCOMPARE(d.customer.code, QStringLiteral("C1"));
        QCOMPARE(d.customer.title, QStringLiteral("ÖZGÜR GIDA"));
        QCOMPARE(d.customer.address1, QStringLiteral("ATATÜRK CAD."));
        QCOMPARE(d.customer.address2, QStringLiteral("ANKARA"));
        // The tax office and number are not set in this test; they are the fixture's values for
        // the customer.
        QCOMPARE(d.customer.taxOffice, QStringLiteral("ÇANKAYA"));
        QCOMPARE(d.customer.taxNumber, QStringLiteral("123"));
        QCOMPARE(d.lines.size(), 2);
        const DocumentLine& l = d.lines[0];
        QCOMPARE(l.product, p);
        QCOMPARE(l.productName, QStringLiteral("ÇAY"));
        QCOMPARE(l.unit, QStringLiteral("KG"));
        // 2 × 10 = 20, the 10% discount is 2, the base is 18, 18% of 18 is 3.24, and the line
        // total is 21.24.
        QCOMPARE(l.quantity, Decimal(2, 0));
        QCOMPARE(l.unitPrice, Decimal(10, 0));
        QCOMPARE(l.discountRate, Decimal(10, 0));
        QCOMPARE(l.amount, Decimal(20, 0));
        QCOMPARE(l.discountAmount, Decimal(2, 0));
        QCOMPARE(l.base, Decimal(18, 0));
        QCOMPARE(l.vatRate, Decimal(18, 0));
        QCOMPARE(l.vatAmount, Decimal(324, 2));
        QCOMPARE(l.total, Decimal(2124, 2));
        QCOMPARE(d.lines[1].product, 0);
        // 1.5 × 4 = 6, 8% of 6 is 0.48, and the line total is 6.48.
        QCOMPARE(d.lines[1].quantity, Decimal(15, 1));
        QCOMPARE(d.lines[1].total, Decimal(648, 2));
        // The subtotal is 20 + 6 = 26. VAT is 3.24 + 0.48 = 3.72. The grand total is 21.24 + 6.48
        // = 27.72.
        QCOMPARE(d.subtotal, Decimal(26, 0));
        QCOMPARE(d.discountTotal, Decimal(2, 0));
        QCOMPARE(d.vatTotal, Decimal(372, 2));
        QCOMPARE(d.grandTotal, Decimal(2772, 2));
        // The invoice lists its source waybills in the order they were added.
        QCOMPARE(d.waybills.size(), 2);
        QCOMPARE(d.waybills[0].id, first);
        QCOMPARE(d.waybills[1].id, second);
        QCOMPARE(d.waybills[0].series, QStringLiteral("İR"));
        QCOMPARE(d.waybills[0].date, QDate::currentDate());

        // Reading a waybill gives the invoice it points to and an empty waybill list.
        const DocumentRecord w = service->readDocument(Kind::Waybill, second);
        QVERIFY(!w.invoice);
        QCOMPARE(w.invoiceId, invoice);
        QCOMPARE(w.state, QStringLiteral("F"));
        QCOMPARE(w.lines.size(), 1);
        QCOMPARE(w.lines[0].vatAmount, Decimal(48, 2));
        QVERIFY(w.waybills.isEmpty());

        // An ID that does not exist is refused with the kind's not-found message.
        QCOMPARE(refusal([&] { service->readDocument(Kind::Invoice, invoice + 100); }),
            QStringLiteral("Fatura bulunamadı: %1").arg(invoice + 100));
    }

    void findingADocumentByItsNumber_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("series"); // null: none given
        QTest::addColumn<int>("found"); // index of the document found; -1: refused
        QTest::addColumn<QString>("message");
        // Only series A has number 7, so no series needs to be given.
        QTest::newRow("waybill in its only series") << waybillKind() << 7 << QString() << 0 << QString();
        // Number 8 exists in A and B; giving B picks the third document.
        QTest::newRow("invoice in the series given") << invoiceKind() << 8 << QStringLiteral("B") << 2 << QString();
        QTest::newRow("number two series share") << invoiceKind() << 8 << QString() << -1
                                                 << QStringLiteral("8 numaralı birden çok fatura var (seriler: A, B); "
                                                                   "--seri ile birini seçin.");
        QTest::newRow("no such number") << waybillKind() << 9 << QString() << -1
                                        << QStringLiteral("İrsaliye bulunamadı: 9");
    }

    void findingADocumentByItsNumber()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(int, number);
        QFETCH(QString, series);
        QFETCH(int, found);
        QFETCH(QString, message);
        const int customer = f.addCustomer(QStringLiteral("ALICI"));
        QList<int> ids;
        // Three documents: 7 in A, 8 in A and 8 in B, stored in that order so ids matches the
        // found indexes.
        for (const auto& [no, seri] : QList<QPair<int, QString>> {
                 { 7, QStringLiteral("A") }, { 8, QStringLiteral("A") }, { 8, QStringLiteral("B") } }) {
            const int id = f.addStoredDocument(kind, customer, kind.newState());
            f.exec(QStringLiteral("UPDATE %1 SET EVRAK_NO = %2, SERI = '%3' WHERE ID = %4")
                       .arg(kind.headerTable())
                       .arg(no)
                       .arg(seri)
                       .arg(id));
            ids << id;
        }
        f.commit();
        // id stays 0 when findDocument throws.
        int id = 0;
        const QString refused = refusal([&] {
            // A null series is passed as nullopt; any other string is passed as a value.
            id = service->findDocument(
                serviceKind(kind), number, series.isNull() ? std::nullopt : std::optional<QString>(series));
        });
        QCOMPARE(refused, message);
        QCOMPARE(id, found < 0 ? 0 : ids[found]);
    }

    // --- a command that fails midway leaves nothing behind

    void aFailureMidwayLeavesNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("adding a waybill") << QStringLiteral("add-waybill");
        QTest::newRow("adding an invoice") << QStringLiteral("add-invoice");
        QTest::newRow("invoicing the selected waybill") << QStringLiteral("selected");
        QTest::newRow("invoicing all of the customer") << QStringLiteral("all");
        QTest::newRow("invoicing the listed customer") << QStringLiteral("listed");
    }

    void aFailureMidwayLeavesNothing()
    {
        QFETCH(QString, command);
        // Adding a waybill uses the waybill kind. Adding an invoice and all three invoicing
        // commands use the invoice kind.
        const bool adding = command.startsWith(QStringLiteral("add-"));
        const DocumentKind kind = command == QStringLiteral("add-waybill") ? waybillKind() : invoiceKind();
        const Standing s = standingOfTwo();
        const int r = f.addProduct(QStringLiteral("R"));
        // An open waybill with three lines of different products, so invoicing has to write more
        // than one invoice line.
        const int waybill = addOpenWaybill(f, s.customer,
            { { s.p, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("8") },
                { s.q, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("8") },
                { r, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("8") } });
        // The second line of any new document is refused.
        failOn(kind.lineTable(), QStringLiteral("BEFORE INSERT"),
            QStringLiteral("(SELECT COUNT(*) FROM %1 WHERE %2 = NEW.%2) >= 1").arg(kind.lineTable(), kind.link()));
        // Snapshots taken after the trigger is installed; the failed command must leave all three
        // unchanged.
        const QStringList waybillsBefore = waybillMarks();
        const QStringList headersBefore = headers(kind);
        const QStringList linesBefore = lines(kind);

        const QString message = refusal([&] {
            if (adding)
                service->addDocument(serviceKind(kind), s.customer);
            else if (command == QStringLiteral("selected"))
                service->invoiceWaybills(Scope::selected(s.customer, waybill));
            else if (command == QStringLiteral("all"))
                service->invoiceWaybills(Scope::allOfCustomer(s.customer));
            else
                service->invoiceWaybills(Scope::listedCustomer(s.customer, waybill, QStringLiteral("1")));
        });

        // The message carries the trigger's exception text.
        QVERIFY2(message.contains(QStringLiteral("deneme hatasi")), qPrintable(message));
        QCOMPARE(headers(kind), headersBefore);
        QCOMPARE(lines(kind), linesBefore);
        // The pending counter is back at 1, so the number the command took was given back.
        QCOMPARE(counter(kind, false), 1);
        // Invoicing's waybill marks were undone along with the invoice.
        QCOMPARE(waybillMarks(), waybillsBefore);
        // The data sets show the database again.
        QCOMPARE(service->header(serviceKind(kind))->recordCount(), headersBefore.size());
        QCOMPARE(service->lines(serviceKind(kind))->state(), DataSet::State::Browse);
        // The definitions data set shows the restored counter and is not left mid-edit.
        QCOMPARE(f.dm().Tbl_Tanimlar->field(kind.counter()).asInteger(), 1);
        QCOMPARE(f.dm().Tbl_Tanimlar->state(), DataSet::State::Browse);
    }
};

// QTEST_MAIN builds the application and runs each private slot as a test, calling init and cleanup
// around each one and feeding each test the rows of its _data function.
QTEST_MAIN(TestDocumentService)
#include "test_document_service.moc"

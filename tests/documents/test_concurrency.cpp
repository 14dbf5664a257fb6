#include "data/data_folder.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "documents/service/document_texts.h"
#include "platform/decimal.h"
#include "tests/support/desktop_process.h"
#include "tests/support/firebird_server.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <memory>
#include <numeric>
#include <tuple>
#include <vector>

// Several desktops on one company through a Firebird server, each a process of its own with the
// real login and forms: numbers stay unique and nothing is lost when they add documents and
// invoice at once, a desktop that dies midway leaves nothing behind, and one that ends normally
// keeps its work.
class TestConcurrency : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FirebirdServer> m_server;
    std::unique_ptr<ServerDataFolder> m_data;
    int m_companyCount = 0;
    QString m_company; // this test's company code
    QString m_database; // its database, through the server
    std::vector<std::unique_ptr<DesktopProcess>> m_desktops;
    int m_productP = 0;
    int m_productQ = 0;
    int m_customer = 0; // standing list: P 2 at 10, Q 3 at 5
    int m_otherCustomer = 0;

    static QString counterText()
    {
        return QStringLiteral("Belge numarası sayacı, başka bir kullanıcının henüz kaydedilmemiş bir belgesi "
                              "tarafından kullanılıyor. Yeni belge eklenmedi; o belge kaydedilince ya da iptal "
                              "edilince yeniden deneyin.");
    }

    // --- the database as another attachment sees it: committed work only

    std::unique_ptr<Connection> connect() const
    {
        auto c = std::make_unique<Connection>();
        c->setCredentials(m_server->user(), m_server->password());
        c->open(m_database);
        return c;
    }

    QStringList rows(const QString& sql) const
    {
        auto c = connect();
        Transaction t(c.get());
        Statement s(c.get(), &t);
        s.setSql(sql);
        s.open();
        QStringList out;
        while (s.fetch()) {
            QStringList cells;
            for (int i = 0; i < s.columnCount(); ++i) {
                const QVariant v = s.value(i);
                if (v.isNull())
                    cells << QStringLiteral("<null>");
                else if (v.metaType() == QMetaType::fromType<Decimal>())
                    cells << v.value<Decimal>().normalized().toString();
                else
                    cells << v.toString().trimmed();
            }
            out << cells.join(u'|');
        }
        s.close();
        t.commit();
        return out;
    }

    QString value(const QString& sql) const { return rows(sql).value(0); }

    int insert(
        Connection& c, Transaction& t, const QString& table, const QString& generator, const QVariantHash& values)
    {
        const int id = Statement::singleValue(
            &c, &t, QStringLiteral("SELECT NEXT VALUE FOR %1 FROM RDB$DATABASE").arg(generator))
                           .toInt();
        QStringList names { QStringLiteral("ID") };
        QStringList params { QStringLiteral(":ID") };
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            names << it.key();
            params << u':' + it.key();
        }
        Statement s(&c, &t);
        s.setSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(u','), params.join(u',')));
        s.setParam(QStringLiteral("ID"), id);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            s.setParam(it.key(), it.value());
        s.execute();
        return id;
    }

    static QVariant dec(const char* text)
    {
        return QVariant::fromValue(*Decimal::fromString(QString::fromLatin1(text)));
    }

    // A committed open waybill, written as the program writes one: the counter raised, each
    // line's product before its quantity and price.
    int addOpenWaybill(int customer, const QList<QPair<int, const char*>>& lines)
    {
        auto c = connect();
        Transaction t(c.get());
        t.executeImmediate(QStringLiteral("UPDATE TANIMLAR SET IRSALIYE_NO = IRSALIYE_NO"));
        const int id = insert(*c, t, QStringLiteral("IRSALIYE_UST"), QStringLiteral("GEN_IRSALIYE_UST_ID"),
            { { QStringLiteral("CARI_KART_ID"), customer } });
        t.executeImmediate(QStringLiteral("UPDATE TANIMLAR SET IRSALIYE_NO = IRSALIYE_NO + 1"));
        for (const auto& [product, quantity] : lines) {
            const int line = insert(*c, t, QStringLiteral("IRSALIYE_ALT"), QStringLiteral("GEN_IRSALIYE_ALT_ID"),
                { { QStringLiteral("IRSALIYE_ID"), id }, { QStringLiteral("STOK_KART_ID"), product } });
            t.executeImmediate(QStringLiteral("UPDATE IRSALIYE_ALT SET MIKTAR = %1 WHERE ID = %2")
                                   .arg(QString::fromLatin1(quantity))
                                   .arg(line));
        }
        t.commit();
        return id;
    }

    // Three open waybills of the customer: P 2 + Q 3, P 1, P 4 + Q 1 (P at 10 with 18 %
    // VAT, Q at 5 with 8 %), and one of the other customer.
    QList<int> openWaybillsToInvoice()
    {
        QList<int> ids;
        ids << addOpenWaybill(m_customer, { { m_productP, "2" }, { m_productQ, "3" } });
        ids << addOpenWaybill(m_customer, { { m_productP, "1" } });
        ids << addOpenWaybill(m_customer, { { m_productP, "4" }, { m_productQ, "1" } });
        addOpenWaybill(m_otherCustomer, { { m_productP, "5" } });
        return ids;
    }

    // What a desktop's work leaves behind, as another desktop sees it.
    QStringList trace() const
    {
        QStringList t;
        for (const QString& table : { QStringLiteral("IRSALIYE_UST"), QStringLiteral("IRSALIYE_ALT"),
                 QStringLiteral("SATIS_FATURASI_UST"), QStringLiteral("SATIS_FATURASI_ALT") })
            t << table + u'=' + value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
        t << rows(QStringLiteral("SELECT IRSALIYE_NO, FATURA_NO FROM TANIMLAR"));
        t << rows(QStringLiteral("SELECT ID, FATURA_IRSALIYE, FATURA_ID FROM IRSALIYE_UST ORDER BY ID"));
        return t;
    }

    // True while some attachment holds the settings row (a document added and not saved).
    bool counterHeld() const
    {
        auto c = connect();
        Transaction t(c.get());
        try {
            t.executeImmediate(QStringLiteral("UPDATE TANIMLAR SET FATURA_NO = FATURA_NO"));
        } catch (const DbError& e) {
            if (e.isLockConflict())
                return true;
            throw;
        }
        t.rollback();
        return false;
    }

    int attachmentsOf(qint64 pid) const
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = %1").arg(pid)).toInt();
    }

    // The server lets go of a dead desktop's attachment once it has seen the connection drop.
    bool attachmentGone(qint64 pid) const
    {
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            if (attachmentsOf(pid) == 0)
                return true;
        }
        return false;
    }

    DesktopProcess* newDesktop()
    {
        m_desktops.push_back(std::make_unique<DesktopProcess>());
        DesktopProcess* d = m_desktops.back().get();
        if (d->launch(*m_data, m_company))
            return d;
        qWarning("a desktop did not start: %s", qPrintable(d->errorString()));
        return nullptr;
    }

    // Desktops logged in one after the other: two first attachments to a database at the same
    // moment cost the server a second's pause, which tells nothing here.
    QList<DesktopProcess*> desktops(int count)
    {
        QList<DesktopProcess*> out;
        for (int i = 0; i < count; ++i) {
            DesktopProcess* d = newDesktop();
            if (d && d->waitReady())
                out << d;
            else if (d)
                qWarning("a desktop did not log in: %s", qPrintable(d->errorString()));
        }
        return out;
    }

    static QString wordAt(const QString& line, int n) { return line.section(u' ', n, n); }

private Q_SLOTS:
    void initTestCase()
    {
        QElapsedTimer timer;
        timer.start();
        m_server = std::make_unique<FirebirdServer>();
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        QVERIFY2(QFileInfo(DesktopProcess::driverPath()).isExecutable(), qPrintable(DesktopProcess::driverPath()));
        m_data = std::make_unique<ServerDataFolder>(*m_server);
        m_data->create();
        qInfo("server on %s and its data folder ready in %lld ms", qPrintable(m_server->server()), timer.elapsed());
    }
    void cleanupTestCase()
    {
        m_desktops.clear();
        m_data.reset();
        m_server.reset();
    }

    void init()
    {
        // A company of its own for each test, made as the companies form makes one on a server.
        ++m_companyCount;
        m_company = QStringLiteral("ŞİRKET%1").arg(m_companyCount);
        m_database
            = m_data->addCompany(m_company, QStringLiteral("2024_10_00_%1").arg(m_companyCount, 2, 10, QChar(u'0')));
        auto c = connect();
        Transaction t(c.get());
        const QString products = QStringLiteral("STOK_KARTI");
        const QString productIds = QStringLiteral("GEN_STOK_KARTI_ID");
        m_productP = insert(*c, t, products, productIds,
            { { QStringLiteral("STOK_KODU"), QStringLiteral("Ç01") },
                { QStringLiteral("STOK_ADI"), QStringLiteral("ÇAY") }, { QStringLiteral("KDV"), 18 },
                { QStringLiteral("BIRIM"), QStringLiteral("ADET") }, { QStringLiteral("BIRIM_FIYAT"), dec("10") } });
        m_productQ = insert(*c, t, products, productIds,
            { { QStringLiteral("STOK_KODU"), QStringLiteral("Ş01") },
                { QStringLiteral("STOK_ADI"), QStringLiteral("ŞEKER") }, { QStringLiteral("KDV"), 8 },
                { QStringLiteral("BIRIM"), QStringLiteral("KG") }, { QStringLiteral("BIRIM_FIYAT"), dec("5") } });
        const QString customers = QStringLiteral("CARI_KART");
        const QString customerIds = QStringLiteral("GEN_CARI_KART_ID");
        m_customer
            = insert(*c, t, customers, customerIds, { { QStringLiteral("UNVANI"), QStringLiteral("GÜNEŞ MARKET") } });
        m_otherCustomer = insert(
            *c, t, customers, customerIds, { { QStringLiteral("UNVANI"), QStringLiteral("ŞİRİN PASTANESİ") } });
        for (const auto& [product, quantity, price] :
            { std::tuple { m_productP, "2", "10" }, std::tuple { m_productQ, "3", "5" } })
            insert(*c, t, QStringLiteral("CARI_STOK_FIYAT"), QStringLiteral("GEN_CARI_STOK_FIYAT_ID"),
                { { QStringLiteral("CARI_KART_ID"), m_customer }, { QStringLiteral("STOK_KART_ID"), product },
                    { QStringLiteral("MIKTAR"), dec(quantity) }, { QStringLiteral("FIYAT"), dec(price) } });
        t.commit();
    }
    void cleanup() { m_desktops.clear(); }

    void desktopsAddingAtOnceGetEveryNumberOnce_data()
    {
        QTest::addColumn<int>("desktopCount");
        QTest::addColumn<int>("each");
        QTest::newRow("two desktops") << 2 << 10;
        QTest::newRow("four desktops") << 4 << 6;
    }
    void desktopsAddingAtOnceGetEveryNumberOnce()
    {
        QFETCH(int, desktopCount);
        QFETCH(int, each);
        const QList<DesktopProcess*> all = desktops(desktopCount);
        QCOMPARE(all.size(), desktopCount);
        for (DesktopProcess* d : all)
            d->send(QStringLiteral("add-waybills %1 %2").arg(m_customer).arg(each));

        QList<int> numbers;
        QSet<int> ids;
        int refused = 0;
        for (DesktopProcess* d : all) {
            int saved = 0;
            for (QString line = d->nextLine(); !line.startsWith(u"DONE"); line = d->nextLine()) {
                QVERIFY2(!line.isEmpty(), qPrintable(d->errorString()));
                if (line.startsWith(u"TRY OK ")) {
                    numbers << wordAt(line, 2).toInt();
                    ids << wordAt(line, 3).toInt();
                    ++saved;
                } else {
                    // Refused only with the program's own words, never the engine's.
                    QCOMPARE(line, QStringLiteral("TRY MESSAGE ") + counterText());
                    ++refused;
                }
            }
            QCOMPARE(saved, each);
            QVERIFY(d->quit());
        }
        qInfo("%d waybills saved by %d desktops, %d attempts refused at the counter", int(numbers.size()), desktopCount,
            refused);
        // They did work at the same time: one desktop's unsaved waybill stopped another's.
        QVERIFY2(refused > 0, "no addition met another one: the desktops did not work at once");

        // Every number once, none skipped: a refused attempt took none.
        const int total = desktopCount * each;
        std::sort(numbers.begin(), numbers.end());
        QList<int> expected(total);
        std::iota(expected.begin(), expected.end(), 1);
        QCOMPARE(numbers, expected);
        QCOMPARE(ids.size(), total);
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM IRSALIYE_UST")).toInt(), total);
        QCOMPARE(value(QStringLiteral("SELECT COUNT(DISTINCT EVRAK_NO) FROM IRSALIYE_UST")).toInt(), total);
        QCOMPARE(value(QStringLiteral("SELECT IRSALIYE_NO FROM TANIMLAR")).toInt(), total + 1);
        // Each with the customer's two standing lines, at the customer's prices.
        QCOMPARE(rows(QStringLiteral("SELECT STOK_KART_ID, COUNT(*), SUM(MIKTAR), MIN(BIRIM_FIYAT), MAX(BIRIM_FIYAT) "
                                     "FROM IRSALIYE_ALT GROUP BY STOK_KART_ID ORDER BY STOK_KART_ID")),
            (QStringList { QStringLiteral("%1|%2|%3|10|10").arg(m_productP).arg(total).arg(2 * total),
                QStringLiteral("%1|%2|%3|5|5").arg(m_productQ).arg(total).arg(3 * total) }));
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM IRSALIYE_UST WHERE GENEL_TOPLAM <> 39.8 "
                                      "OR CARI_KART_ID <> %1 OR FATURA_IRSALIYE <> 'I'")
                           .arg(m_customer)),
            QStringLiteral("0"));
    }

    void aRefusedAdditionLeavesTheLosersOwnWorkPending_data()
    {
        QTest::addColumn<QString>("loserEnds");
        QTest::newRow("İptal") << "cancel";
        QTest::newRow("Kaydet") << "save";
    }
    void aRefusedAdditionLeavesTheLosersOwnWorkPending()
    {
        QFETCH(QString, loserEnds);
        const int stored = addOpenWaybill(m_customer, { { m_productP, "1" } });
        const QString storedLine = QStringLiteral("SELECT MIKTAR FROM IRSALIYE_ALT WHERE IRSALIYE_ID = %1").arg(stored);
        const QList<DesktopProcess*> two = desktops(2);
        QCOMPARE(two.size(), 2);
        DesktopProcess* holder = two[0];
        DesktopProcess* loser = two[1];

        // The holder's waybill: the standing lines and one added by hand.
        const QString pending
            = holder->command(QStringLiteral("add-waybill %1 --keep %2:4").arg(m_customer).arg(m_productQ));
        QVERIFY2(pending.startsWith(u"PENDING 2 "), qPrintable(pending + holder->errorString()));
        QCOMPARE(loser->command(QStringLiteral("edit-quantity %1 9").arg(stored)), QStringLiteral("EDITED"));
        QCOMPARE(loser->command(QStringLiteral("add-waybill %1").arg(m_customer)),
            QStringLiteral("MESSAGE ") + counterText());
        // Neither desktop's unsaved work shows to the other.
        QCOMPARE(rows(storedLine), QStringList { QStringLiteral("1") });
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM IRSALIYE_UST")), QStringLiteral("1"));

        // The refused addition took back only its own writes: the loser's change is still its to
        // keep or undo.
        QCOMPARE(
            loser->command(loserEnds), loserEnds == u"save" ? QStringLiteral("SAVED") : QStringLiteral("CANCELLED"));
        QCOMPARE(rows(storedLine), QStringList { loserEnds == u"save" ? QStringLiteral("9") : QStringLiteral("1") });
        QCOMPARE(holder->command(QStringLiteral("save")), QStringLiteral("SAVED"));
        QCOMPARE(rows(QStringLiteral("SELECT EVRAK_NO FROM IRSALIYE_UST ORDER BY EVRAK_NO")),
            (QStringList { QStringLiteral("1"), QStringLiteral("2") }));
        QCOMPARE(
            rows(QStringLiteral("SELECT STOK_KART_ID, MIKTAR, BIRIM_FIYAT FROM IRSALIYE_ALT WHERE IRSALIYE_ID = %1 "
                                "ORDER BY ID")
                     .arg(wordAt(pending, 2))),
            (QStringList { QStringLiteral("%1|2|10").arg(m_productP), QStringLiteral("%1|3|5").arg(m_productQ),
                QStringLiteral("%1|4|5").arg(m_productQ) }));
        // Once the holder has saved, the loser's next try takes the next number.
        const QString next = loser->command(QStringLiteral("add-waybill %1").arg(m_customer));
        QVERIFY2(next.startsWith(u"OK 3 "), qPrintable(next));
        QCOMPARE(value(QStringLiteral("SELECT IRSALIYE_NO FROM TANIMLAR")), QStringLiteral("4"));
        QVERIFY(holder->quit());
        QVERIFY(loser->quit());
    }

    void twoDesktopsInvoiceTheSameWaybills_data()
    {
        QTest::addColumn<QString>("command"); // the invoice form's "Tümünü Faturalandır" or the batch
        QTest::addColumn<QString>("timing");
        for (const auto& [command, name] :
            { std::pair { "invoice-all", "Tümünü Faturalandır" }, std::pair { "batch-invoice", "Faturalandır" } }) {
            // The second desktop tries while the first holds its invoice unsaved.
            QTest::newRow(qPrintable(QStringLiteral("%1, one holds").arg(QString::fromUtf8(name))))
                << command << "holds";
            // Both at the same moment.
            QTest::newRow(qPrintable(QStringLiteral("%1, at once").arg(QString::fromUtf8(name))))
                << command << "at once";
            // The second desktop read the open waybills before the first invoiced and saved them.
            QTest::newRow(qPrintable(QStringLiteral("%1, read before").arg(QString::fromUtf8(name))))
                << command << "read before";
        }
    }
    void twoDesktopsInvoiceTheSameWaybills()
    {
        QFETCH(QString, command);
        QFETCH(QString, timing);
        const QList<int> waybills = openWaybillsToInvoice();
        const QString waybillTotal = value(
            QStringLiteral("SELECT SUM(GENEL_TOPLAM) FROM IRSALIYE_UST WHERE CARI_KART_ID = %1").arg(m_customer));
        QCOMPARE(waybillTotal, QStringLiteral("104.2"));
        const QList<DesktopProcess*> two = desktops(2);
        QCOMPARE(two.size(), 2);
        const QString invoice = QStringLiteral("%1 %2").arg(command).arg(m_customer);
        // The invoice form stays open after a refusal until the user leaves it.
        const bool formStaysOpen = command == u"invoice-all";
        // What the desktop that does not get the waybills may be told.
        QStringList alreadyInvoiced;
        QStringList refusals { QStringLiteral("MESSAGE ") + invoiceCounterInUseText(), QStringLiteral("NONE") };
        for (int id : waybills) {
            const QString no = value(QStringLiteral("SELECT EVRAK_NO FROM IRSALIYE_UST WHERE ID = %1").arg(id));
            alreadyInvoiced << QStringLiteral("MESSAGE ") + waybillAlreadyInvoicedText(no);
            refusals << alreadyInvoiced.last() << QStringLiteral("MESSAGE ") + waybillInUseText(no);
        }

        QString made;
        if (timing == u"at once") {
            for (DesktopProcess* d : two)
                d->send(invoice);
            QStringList answers;
            for (DesktopProcess* d : two) {
                const QString answer = d->nextLine();
                QVERIFY2(!answer.isEmpty(), qPrintable(d->errorString()));
                answers << answer;
                if (answer.startsWith(u"OK "))
                    made = answer;
                else if (formStaysOpen)
                    QCOMPARE(d->command(QStringLiteral("cancel")), QStringLiteral("CANCELLED"));
            }
            QVERIFY2(!made.isEmpty(), qPrintable(answers.join(u'\n')));
            answers.removeOne(made);
            QVERIFY2(refusals.contains(answers.value(0)), qPrintable(answers.value(0)));
        } else if (timing == u"holds") {
            const QString pending = two[0]->command(invoice + QStringLiteral(" --keep"));
            QVERIFY2(pending.startsWith(u"PENDING "), qPrintable(pending));
            QCOMPARE(two[1]->command(invoice), QStringLiteral("MESSAGE ") + invoiceCounterInUseText());
            if (formStaysOpen)
                QCOMPARE(two[1]->command(QStringLiteral("cancel")), QStringLiteral("CANCELLED"));
            QCOMPARE(two[0]->command(QStringLiteral("save")), QStringLiteral("SAVED"));
            made = pending;
            // Afterwards the customer has no open waybill left to invoice.
            QCOMPARE(two[1]->command(invoice), QStringLiteral("NONE"));
            if (formStaysOpen)
                QCOMPARE(two[1]->command(QStringLiteral("cancel")), QStringLiteral("CANCELLED"));
        } else {
            if (formStaysOpen)
                QCOMPARE(
                    two[1]->command(QStringLiteral("choose-customer %1").arg(m_customer)), QStringLiteral("CHOSEN 3"));
            else
                QCOMPARE(two[1]->command(QStringLiteral("list-open")), QStringLiteral("LISTED 4"));
            made = two[0]->command(invoice);
            QVERIFY2(made.startsWith(u"OK "), qPrintable(made));
            // The stale list must not make a second invoice, nor an empty one.
            const QString late = two[1]->command(formStaysOpen ? invoice : invoice + QStringLiteral(" --as-listed"));
            QVERIFY2(alreadyInvoiced.contains(late), qPrintable(late));
            if (formStaysOpen)
                QCOMPARE(two[1]->command(QStringLiteral("cancel")), QStringLiteral("CANCELLED"));
        }
        for (DesktopProcess* d : two)
            QVERIFY(d->quit());

        // One invoice holds every waybill of the customer, each once; the other customer's is open.
        const QString invoiceId = wordAt(made, 2);
        QCOMPARE(wordAt(made, 1), QStringLiteral("1"));
        QCOMPARE(rows(QStringLiteral(
                     "SELECT ID, EVRAK_NO, CARI_KART_ID, FATURA_DURUM, GENEL_TOPLAM FROM SATIS_FATURASI_UST")),
            QStringList { QStringLiteral("%1|1|%2|F|%3").arg(invoiceId).arg(m_customer).arg(waybillTotal) });
        QCOMPARE(rows(QStringLiteral("SELECT FATURA_IRSALIYE, FATURA_ID FROM IRSALIYE_UST WHERE CARI_KART_ID = %1")
                          .arg(m_customer)),
            QStringList(3, QStringLiteral("F|") + invoiceId));
        QCOMPARE(rows(QStringLiteral("SELECT FATURA_IRSALIYE, FATURA_ID FROM IRSALIYE_UST WHERE CARI_KART_ID = %1")
                          .arg(m_otherCustomer)),
            QStringList { QStringLiteral("I|<null>") });
        // Lines of one product merged: P 2 + 1 + 4, Q 3 + 1.
        QCOMPARE(rows(QStringLiteral("SELECT STOK_KART_ID, MIKTAR, KDVLI_MATRAH FROM SATIS_FATURASI_ALT "
                                     "ORDER BY STOK_KART_ID")),
            (QStringList { QStringLiteral("%1|7|82.6").arg(m_productP), QStringLiteral("%1|4|21.6").arg(m_productQ) }));
        QCOMPARE(value(QStringLiteral("SELECT FATURA_NO FROM TANIMLAR")), QStringLiteral("2"));
    }

    // A form command that meets another desktop's lock fails in words, and the desktop goes on
    // answering: the form the failed command tore down is not used again.
    void aLockConflictInAFormCommandLeavesTheDesktopAnswering()
    {
        const int waybill = addOpenWaybill(m_customer, { { m_productP, "1" } });
        const QString line = QStringLiteral("SELECT MIKTAR FROM IRSALIYE_ALT WHERE IRSALIYE_ID = %1").arg(waybill);
        const QList<DesktopProcess*> two = desktops(2);
        QCOMPARE(two.size(), 2);
        DesktopProcess* holder = two[0];
        DesktopProcess* other = two[1];
        QCOMPARE(holder->command(QStringLiteral("edit-quantity %1 9").arg(waybill)), QStringLiteral("EDITED"));
        // The other desktop opens the waybill form on the same line; its write meets the lock.
        const QString refused = other->command(QStringLiteral("edit-quantity %1 7").arg(waybill));
        QVERIFY2(refused.startsWith(QStringLiteral("MESSAGE ") + DbError::rowHeldText()),
            qPrintable(refused + other->errorString()));
        // The form went with the failed command; the desktop answers what comes next.
        QCOMPARE(other->command(QStringLiteral("save")), QStringLiteral("ERROR no form is open"));
        QCOMPARE(other->command(QStringLiteral("hold")), QStringLiteral("HOLDING"));
        QCOMPARE(holder->command(QStringLiteral("save")), QStringLiteral("SAVED"));
        QCOMPARE(rows(line), QStringList { QStringLiteral("9") });
        // Once the holder has saved, the same command goes through.
        QCOMPARE(other->command(QStringLiteral("edit-quantity %1 7").arg(waybill)), QStringLiteral("EDITED"));
        QCOMPARE(other->command(QStringLiteral("save")), QStringLiteral("SAVED"));
        QCOMPARE(rows(line), QStringList { QStringLiteral("7") });
        QVERIFY(holder->quit());
        QVERIFY(other->quit());
    }

    void theEndOfADesktopWithWorkPending_data()
    {
        QTest::addColumn<QStringList>("commands"); // the work, up to where the desktop ends
        QTest::addColumn<bool>("killed"); // killed on the spot, or closed normally ("quit")
        QTest::addColumn<bool>("invoicing");
        // "{c}" stands for the customer.
        const QStringList addedUnsaved { QStringLiteral("add-waybill {c} --keep"), QStringLiteral("hold") };
        QTest::newRow("killed, waybill header written")
            << QStringList { "add-waybill {c} --hold-after-header" } << true << false;
        QTest::newRow("killed, waybill added, unsaved") << addedUnsaved << true << false;
        QTest::newRow("killed, Tümünü Faturalandır midway")
            << QStringList { "invoice-all {c} --hold-midway" } << true << true;
        QTest::newRow("killed, Faturalandır midway")
            << QStringList { "batch-invoice {c} --hold-midway" } << true << true;
        QTest::newRow("killed, invoice made, unsaved")
            << QStringList { "batch-invoice {c} --keep", "hold" } << true << true;
        QTest::newRow("closed, waybill added, unsaved") << addedUnsaved << false << false;
        QTest::newRow("closed, invoice made, unsaved")
            << QStringList { "invoice-all {c} --keep", "hold" } << false << true;
    }
    void theEndOfADesktopWithWorkPending()
    {
        QFETCH(QStringList, commands);
        QFETCH(bool, killed);
        QFETCH(bool, invoicing);
        QList<int> waybills;
        if (invoicing)
            waybills = openWaybillsToInvoice();
        const QStringList before = trace();
        const QString nextNumber = value(invoicing ? QStringLiteral("SELECT FATURA_NO FROM TANIMLAR")
                                                   : QStringLiteral("SELECT IRSALIYE_NO FROM TANIMLAR"));
        const QList<DesktopProcess*> one = desktops(1);
        QCOMPARE(one.size(), 1);
        DesktopProcess* desktop = one[0];

        QString pending;
        for (QString c : commands) {
            const QString answer = desktop->command(c.replace(QStringLiteral("{c}"), QString::number(m_customer)));
            QVERIFY2(!answer.isEmpty(), qPrintable(desktop->errorString()));
            if (answer.startsWith(u"PENDING "))
                pending = answer;
            QVERIFY2(answer.startsWith(u"PENDING ") || answer == u"HOLDING", qPrintable(answer));
        }
        if (!pending.isEmpty())
            QCOMPARE(wordAt(pending, 1), nextNumber);
        // The work is really under way: the desktop holds the counter, unseen by others.
        QVERIFY(counterHeld());
        QCOMPARE(trace(), before);

        if (killed) {
            const qint64 pid = desktop->processId();
            QCOMPARE(attachmentsOf(pid), 1);
            desktop->kill();
            QVERIFY(attachmentGone(pid));
            // The server rolled the dead desktop's work back: no header, no line, no counter
            // raised, no waybill marked.
            QCOMPARE(trace(), before);
            QVERIFY(!counterHeld());
            // And the next desktop gets the very number the dead one had.
            const QList<DesktopProcess*> next = desktops(1);
            QCOMPARE(next.size(), 1);
            const QString again = next[0]->command(
                (invoicing ? QStringLiteral("invoice-all %1") : QStringLiteral("add-waybill %1")).arg(m_customer));
            QCOMPARE(wordAt(again, 0) + u' ' + wordAt(again, 1), QStringLiteral("OK ") + nextNumber);
            QVERIFY(next[0]->quit());
            return;
        }

        // A normal end keeps the pending work: the program commits as its connection closes.
        QVERIFY(desktop->quit());
        const QString id = wordAt(pending, 2);
        QVERIFY(!counterHeld());
        if (invoicing) {
            QCOMPARE(rows(QStringLiteral("SELECT ID, EVRAK_NO, GENEL_TOPLAM FROM SATIS_FATURASI_UST")),
                QStringList { QStringLiteral("%1|%2|104.2").arg(id, nextNumber) });
            QCOMPARE(value(QStringLiteral("SELECT FATURA_NO FROM TANIMLAR")).toInt(), nextNumber.toInt() + 1);
            QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM IRSALIYE_UST WHERE FATURA_ID = %1").arg(id)),
                QStringLiteral("3"));
        } else {
            QCOMPARE(rows(QStringLiteral("SELECT ID, EVRAK_NO, GENEL_TOPLAM FROM IRSALIYE_UST")),
                QStringList { QStringLiteral("%1|%2|39.8").arg(id, nextNumber) });
            QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM IRSALIYE_ALT WHERE IRSALIYE_ID = %1").arg(id)),
                QStringLiteral("2"));
            QCOMPARE(value(QStringLiteral("SELECT IRSALIYE_NO FROM TANIMLAR")).toInt(), nextNumber.toInt() + 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestConcurrency)
#include "test_concurrency.moc"

#include "data/data_folder.h"
#include "data/line_amounts.h"
#include "data/vat_summary.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/db_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/decimal.h"
#include "tests/support/test_databases.h"

#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

Decimal dec(const QString& text)
{
    return *Decimal::fromString(text);
}

struct Kind {
    const char* header;
    const char* lines;
    const char* link;
};
constexpr Kind kKinds[] = { { "SATIS_FATURASI_UST", "SATIS_FATURASI_ALT", "FATURA_ID" },
    { "IRSALIYE_UST", "IRSALIYE_ALT", "IRSALIYE_ID" } };

QString cellText(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toString();
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

} // namespace

// A helper's failed comparison ends the test function as well.
#define VERIFY_ROUTINE(kind, header)                                                                                   \
    do {                                                                                                               \
        verifyAgainstRoutine(kind, header);                                                                            \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

// The VAT of a document is rounded once per rate and spread over the rate's lines; the
// database's triggers and the program's one routine (LineAmounts) give the same amounts, and
// the printed VAT summary is what is stored.
class TestLineAmounts : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<Connection> m_db;
    std::unique_ptr<Transaction> m_tr;
    int m_nextLine = 100;

    void exec(const QString& sql) { m_tr->executeImmediate(sql); }

    QStringList rows(const QString& sql)
    {
        Statement s(m_db.get(), m_tr.get());
        s.setSql(sql);
        s.open();
        QStringList out;
        while (s.fetch()) {
            QStringList cells;
            for (int i = 0; i < s.columnCount(); ++i)
                cells << cellText(s.value(i));
            out << cells.join(u'|');
        }
        s.close();
        return out;
    }

    void addHeader(const Kind& k, int id)
    {
        exec(QStringLiteral("INSERT INTO %1 (ID) VALUES (%2)").arg(k.header).arg(id));
    }

    // "quantity|price|VAT rate" or "quantity|price|VAT rate|discount rate"; returns the line's ID.
    int addLine(const Kind& k, int header, const QString& line)
    {
        const QStringList c = line.split(u'|');
        const int id = m_nextLine++;
        exec(QStringLiteral("INSERT INTO %1 (ID, %2, MIKTAR, BIRIM_FIYAT, KDV_ORANI, ISKONTO_ORANI) "
                            "VALUES (%3, %4, %5, %6, %7, %8)")
                 .arg(k.lines, k.link)
                 .arg(id)
                 .arg(header)
                 .arg(c[0], c[1], c[2], c.value(3, QStringLiteral("0"))));
        return id;
    }

    QStringList lineVats(const Kind& k, int header)
    {
        return rows(
            QStringLiteral("SELECT KDV_TUTARI FROM %1 WHERE %2 = %3 ORDER BY ID").arg(k.lines, k.link).arg(header));
    }

    QString vatTotal(const Kind& k, int header)
    {
        return rows(QStringLiteral("SELECT KDV_TOPLAM FROM %1 WHERE ID = %2").arg(k.header).arg(header)).value(0);
    }

    // Every stored line of the header against the routine: all five amounts, line by line,
    // and KDVLI_MATRAH = MATRAH + KDV_TUTARI; the header's totals are the lines' sums.
    void verifyAgainstRoutine(const Kind& k, int header)
    {
        Statement s(m_db.get(), m_tr.get());
        s.setSql(QStringLiteral("SELECT ID, MIKTAR, BIRIM_FIYAT, ISKONTO_ORANI, KDV_ORANI, TUTAR, INDIRIM_TUTARI, "
                                "MATRAH, KDV_TUTARI, KDVLI_MATRAH FROM %1 WHERE %2 = %3 ORDER BY ID")
                     .arg(k.lines, k.link)
                     .arg(header));
        s.open();
        QList<LineAmounts::Line> in;
        QStringList stored;
        const auto d = [&](int i) { return s.value(i).isNull() ? Decimal() : s.value(i).value<Decimal>(); };
        while (s.fetch()) {
            in.append({ s.value(0).toInt(), d(1), d(2), d(3), d(4) });
            stored << QStringList { d(5).toString(), d(6).toString(), d(7).toString(), d(8).toString(),
                d(9).toString() }
                          .join(u'|');
        }
        s.close();
        QStringList computed;
        Decimal amount, discount, vat, total;
        for (const LineAmounts::Amounts& a : LineAmounts::ofDocument(in)) {
            computed << QStringList { a.amount.toString(), a.discount.toString(), a.base.toString(), a.vat.toString(),
                a.total.toString() }
                            .join(u'|');
            amount += a.amount;
            discount += a.discount;
            vat += a.vat;
            total += a.total;
        }
        QCOMPARE(computed, stored);
        const QString sums = QStringList { amount.rescaled(2).toString(), discount.rescaled(2).toString(),
            vat.rescaled(2).toString(), total.rescaled(2).toString() }
                                 .join(u'|');
        QCOMPARE(
            rows(QStringLiteral("SELECT ARA_TOPLAM, ISKONTO_TOPLAM, KDV_TOPLAM, GENEL_TOPLAM FROM %1 WHERE ID = %2")
                     .arg(k.header)
                     .arg(header)),
            QStringList { sums });
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        m_db = std::make_unique<Connection>();
        const DbAyar settings;
        m_db->setCredentials(settings.kullanici, settings.sifre);
        m_db->open(m_folder->newCompanyDatabase());
        m_tr = std::make_unique<Transaction>(m_db.get());
        m_nextLine = 100;
    }
    void cleanup()
    {
        if (m_tr && m_tr->isActive())
            m_tr->rollback();
        m_tr.reset();
        m_db.reset();
        m_folder.reset();
    }

    // The routine alone, where no database is needed to know the answer.
    void routineSpreadsByLargestRemainder_data()
    {
        QTest::addColumn<QStringList>("lines"); // ID|base|rate
        QTest::addColumn<QStringList>("vats");
        QTest::newRow("remainders 0.004, 0.006, 0.004: the largest gets the kuruş")
            << QStringList { "1|0.02|20", "2|0.03|20", "3|0.02|20" } << QStringList { "0.00", "0.01", "0.00" };
        QTest::newRow("equal remainders: the lower ID first, whatever the order")
            << QStringList { "9|0.03|20", "4|0.03|20", "7|0.03|20" } << QStringList { "0.00", "0.01", "0.01" };
        QTest::newRow("18 and 18.00 are one rate")
            << QStringList { "1|0.03|18", "2|0.03|18.00", "3|0.03|18" } << QStringList { "0.01", "0.01", "0.00" };
        QTest::newRow("negative total: kuruşes toward the negative side")
            << QStringList { "1|-0.03|20", "2|-0.03|20", "3|-0.03|20" } << QStringList { "-0.01", "-0.01", "0.00" };
        QTest::newRow("a return among sales: only the sales round up") << QStringList { "1|-0.03|20", "2|0.03|20",
            "3|0.03|20", "4|0.03|20" } << QStringList { "0.00", "0.01", "0.00", "0.00" };
        QTest::newRow("zero rate") << QStringList { "1|10.00|0", "2|-3.00|0" } << QStringList { "0.00", "0.00" };
    }
    void routineSpreadsByLargestRemainder()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, vats);
        QList<LineAmounts::VatLine> in;
        for (const QString& l : lines)
            in.append({ l.section(u'|', 0, 0).toInt(), dec(l.section(u'|', 1, 1)), dec(l.section(u'|', 2, 2)) });
        QStringList got;
        for (const Decimal& v : LineAmounts::spreadVat(in))
            got << v.toString();
        QCOMPARE(got, vats);
    }

    // A single line whose quantity × price has more digits than a 64-bit number holds at
    // scale 10: rounded once, as the database rounds it (not first to 9 places, then to 2).
    void aLargeLineIsRoundedOnce()
    {
        const LineAmounts::Amounts a = LineAmounts::ofLine(dec(QStringLiteral("1.0001")),
            dec(QStringLiteral("1000000050.049995")), Decimal(), dec(QStringLiteral("20")));
        QCOMPARE(a.amount.toString(), QStringLiteral("1000100050.05"));
        QCOMPARE(a.vat.toString(), QStringLiteral("200020010.01"));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error,
            LineAmounts::ofLine(dec(QStringLiteral("99999999999999.9999")), dec(QStringLiteral("999999999999.999999")),
                Decimal(), Decimal()));
    }

    // Documents written line by line: each line's VAT in ID order, the header's VAT, and
    // every amount the same as the routine's. Both document kinds share the triggers.
    void vatIsRoundedOncePerRate_data()
    {
        QTest::addColumn<QStringList>("lines"); // quantity|price|rate[|discount]
        QTest::addColumn<QStringList>("vats");
        QTest::addColumn<QString>("total");
        // Each line 0.006 of VAT: rounded one by one they made 0.10.
        QStringList small;
        for (int i = 0; i < 10; ++i)
            small << QStringLiteral("1|0.03|20");
        QTest::newRow("ten lines of 0.03 at 20 %")
            << small << QStringList { "0.01", "0.01", "0.01", "0.01", "0.01", "0.01", "0.00", "0.00", "0.00", "0.00" }
            << "0.06";
        QTest::newRow("two rates, lines interleaved")
            << QStringList { "1|0.03|20", "1|0.05|10", "1|0.03|20", "1|0.05|10", "1|0.03|20", "1|0.05|10" }
            << QStringList { "0.01", "0.01", "0.01", "0.01", "0.00", "0.00" } << "0.04";
        QTest::newRow("largest remainder, not the first line") << QStringList { "1|0.02|20", "1|0.03|20", "1|0.02|20" }
                                                               << QStringList { "0.00", "0.01", "0.00" } << "0.01";
        QTest::newRow("a returned line") << QStringList { "1|0.03|20", "-1|0.03|20", "1|0.03|20", "1|0.03|20" }
                                         << QStringList { "0.01", "0.00", "0.00", "0.00" } << "0.01";
        QTest::newRow("returns only") << QStringList { "-1|0.03|20", "-1|0.03|20", "-1|0.03|20" }
                                      << QStringList { "-0.01", "-0.01", "0.00" } << "-0.02";
        QTest::newRow("discounts and a zero rate")
            << QStringList { "3|1.01|18|33.33", "7|0.13|18|5", "2|4.5|0", "1|0.99|18" }
            << QStringList { "0.36", "0.16", "0.00", "0.18" } << "0.70";
        QTest::newRow("one large line") << QStringList { "1.0001|1000000050.049995|20" }
                                        << QStringList { "200020010.01" } << "200020010.01";
    }
    void vatIsRoundedOncePerRate()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, vats);
        QFETCH(QString, total);
        for (const Kind& k : kKinds) {
            addHeader(k, 1);
            for (const QString& l : lines)
                addLine(k, 1, l);
            QCOMPARE(lineVats(k, 1), vats);
            QCOMPARE(vatTotal(k, 1), total);
            VERIFY_ROUTINE(k, 1);
        }
    }

    // A line changed, deleted, moved to another document or given another rate: the rates
    // it left and joined are spread again. A line written back with other amounts (a stale
    // client) keeps its share.
    void aChangedLineSpreadsItsRatesAgain()
    {
        for (const Kind& k : kKinds) {
            addHeader(k, 1);
            addHeader(k, 2);
            const int a = addLine(k, 1, QStringLiteral("1|0.03|20"));
            const int b = addLine(k, 1, QStringLiteral("1|0.03|20"));
            const int c = addLine(k, 1, QStringLiteral("1|0.03|20"));
            QCOMPARE(lineVats(k, 1), (QStringList { "0.01", "0.01", "0.00" }));

            exec(QStringLiteral("UPDATE %1 SET MIKTAR = 1, BIRIM_FIYAT = 0.04 WHERE ID = %2").arg(k.lines).arg(c));
            // 0.006, 0.006, 0.008 of 0.02: the largest, then the lower ID.
            QCOMPARE(lineVats(k, 1), (QStringList { "0.01", "0.00", "0.01" }));
            VERIFY_ROUTINE(k, 1);

            exec(QStringLiteral("UPDATE %1 SET KDV_TUTARI = 5, KDVLI_MATRAH = 5 WHERE ID = %2").arg(k.lines).arg(b));
            QCOMPARE(lineVats(k, 1), (QStringList { "0.01", "0.00", "0.01" }));

            exec(QStringLiteral("DELETE FROM %1 WHERE ID = %2").arg(k.lines).arg(a));
            // 0.006 and 0.008 of 0.01.
            QCOMPARE(lineVats(k, 1), (QStringList { "0.00", "0.01" }));
            VERIFY_ROUTINE(k, 1);

            const int d = addLine(k, 2, QStringLiteral("1|0.03|20"));
            exec(QStringLiteral("UPDATE %1 SET %2 = 2 WHERE ID = %3").arg(k.lines, k.link).arg(b));
            QCOMPARE(lineVats(k, 1), (QStringList { "0.01" }));
            QCOMPARE(lineVats(k, 2), (QStringList { "0.01", "0.00" })); // b, then d: 0.012
            VERIFY_ROUTINE(k, 1);
            VERIFY_ROUTINE(k, 2);

            exec(QStringLiteral("UPDATE %1 SET KDV_ORANI = 10 WHERE ID = %2").arg(k.lines).arg(d));
            QCOMPARE(lineVats(k, 2), (QStringList { "0.01", "0.00" })); // 0.006 at 20 %, 0.003 at 10 %
            VERIFY_ROUTINE(k, 2);
            m_nextLine += 10;
        }
    }

    // A sealed (exported) document refuses a changed line, and a line written back as it was
    // passes without any line of it being spread again, even where its VATs are not the spread
    // ones (rounded line by line, as an older version stored them).
    void aSealedDocumentIsNeverSpreadAgain()
    {
        for (const Kind& k : kKinds) {
            addHeader(k, 1);
            QList<int> ids;
            for (int i = 0; i < 3; ++i)
                ids << addLine(k, 1, QStringLiteral("1|0.03|20"));
            exec(QStringLiteral("EXECUTE BLOCK AS BEGIN "
                                "RDB$SET_CONTEXT('USER_TRANSACTION', 'KORVAN_KDV_DAGIT', '1'); "
                                "UPDATE %1 SET KDV_TUTARI = 0.01, KDVLI_MATRAH = 0.04; "
                                "RDB$SET_CONTEXT('USER_TRANSACTION', 'KORVAN_KDV_DAGIT', NULL); END")
                     .arg(k.lines));
            exec(QStringLiteral("UPDATE %1 SET ARA_TOPLAM = ARA_TOPLAM").arg(k.header));
            QCOMPARE(vatTotal(k, 1), QStringLiteral("0.03"));
            exec(QStringLiteral("UPDATE %1 SET EBELGE_NO = 'KRV2026000000001', EBELGE_ETTN = "
                                "'3f2504e0-4f89-11d3-9a0c-0305e82c3301' WHERE ID = 1")
                     .arg(k.header));
            const QStringList before = rows(
                QStringLiteral("SELECT ID, TUTAR, MATRAH, KDV_TUTARI, KDVLI_MATRAH FROM %1 ORDER BY ID").arg(k.lines));
            exec(QStringLiteral("UPDATE %1 SET MIKTAR = MIKTAR, STOK_ADI = STOK_ADI WHERE ID = %2")
                     .arg(k.lines)
                     .arg(ids[2]));
            bool refused = false;
            try {
                exec(QStringLiteral("UPDATE %1 SET MIKTAR = 2 WHERE ID = %2").arg(k.lines).arg(ids[2]));
            } catch (const DbError& e) {
                refused = e.engineText().contains(QStringLiteral("değiştirilemez"));
            }
            QVERIFY(refused);
            exec(QStringLiteral("EXECUTE PROCEDURE %1_KDV_DAGIT 1").arg(k.lines));
            QCOMPARE(rows(QStringLiteral("SELECT ID, TUTAR, MATRAH, KDV_TUTARI, KDVLI_MATRAH FROM %1 ORDER BY ID")
                              .arg(k.lines)),
                before);
            QCOMPARE(vatTotal(k, 1), QStringLiteral("0.03"));
            m_nextLine += 10;
        }
    }

    // A spread that fails half way (here a line's VAT not fitting its column) leaves no mark
    // behind: the next line written in the same transaction is spread again.
    void aFailedSpreadLeavesTheNextOneWorking()
    {
        const Kind& k = kKinds[0];
        addHeader(k, 1);
        // Each line's VAT fits; the rate's, on the sum of the bases, would not.
        addLine(k, 1, QStringLiteral("1|5000000000000|100"));
        QVERIFY_THROWS_EXCEPTION(DbError, addLine(k, 1, QStringLiteral("1|5000000000000|100")));
        addLine(k, 1, QStringLiteral("1|0.03|20"));
        addLine(k, 1, QStringLiteral("1|0.03|20"));
        QCOMPARE(lineVats(k, 1), (QStringList { "5000000000000.00", "0.01", "0.00" }));
        QCOMPARE(
            rows(QStringLiteral("SELECT RDB$GET_CONTEXT('USER_TRANSACTION', 'KORVAN_KDV_DAGIT') FROM RDB$DATABASE")),
            QStringList { "<null>" });
    }

    // What a printed invoice lists per rate is what the database stored: each rate's base and
    // VAT (the VAT rounded once on the base), adding up to the header's totals.
    void thePrintedVatSummaryIsTheStoredOne()
    {
        const Kind& k = kKinds[0];
        addHeader(k, 1);
        for (const char* l : { "1|0.03|20", "1|0.05|10", "1|0.03|20", "3|1.01|18|33.33", "1|0.05|10", "1|0.03|20",
                 "2|4.5|0", "-1|0.05|10" })
            addLine(k, 1, QString::fromLatin1(l));
        DataSet lines;
        lines.setConnection(m_db.get());
        lines.setTransaction(m_tr.get());
        lines.setSelectSql(QStringLiteral("SELECT * FROM SATIS_FATURASI_ALT WHERE FATURA_ID = 1 ORDER BY ID"));
        lines.open();
        QStringList got;
        Decimal vat;
        for (const VatRate& r : vatByRate(lines)) {
            got << QStringLiteral("%1|%2|%3").arg(r.rate.toString(), r.base.toString(), r.vat.toString());
            QCOMPARE(r.vat, LineAmounts::rateVat(r.base, r.rate));
            vat += r.vat;
        }
        QCOMPARE(got, (QStringList { "0|9.00|0.00", "10|0.05|0.01", "18|2.02|0.36", "20|0.09|0.02" }));
        QCOMPARE(vat.toString(), vatTotal(k, 1));
    }
};

QTEST_GUILESS_MAIN(TestLineAmounts)
#include "test_line_amounts.moc"

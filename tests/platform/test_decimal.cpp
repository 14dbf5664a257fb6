/*
 * Tests Decimal: parsing from text and printing, rounding to a chosen number of decimals,
 * arithmetic, overflow and storage in a QVariant. Printing keeps the decimals the text had
 * ("1234.50" stays "1234.50"), while equality compares values, so 1.50 equals 1.5. Products that
 * need more decimals than 64 bits allow lose decimals with rounding, and only a result whose whole
 * part does not fit throws std::overflow_error.
 */
#include "platform/decimal.h"

#include <QTest>

class TestDecimal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parseAndPrint_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("printed");
        QTest::newRow("integer") << "1234" << true << "1234";
        QTest::newRow("decimals kept") << "1234.50" << true << "1234.50";
        QTest::newRow("negative small") << "-0.05" << true << "-0.05";
        // A leading point is accepted here, unlike in FormatSettings::formatDecimal, which refuses
        // ".5".
        QTest::newRow("leading point") << ".5" << true << "0.5";
        QTest::newRow("plus sign") << "+7" << true << "7";
        QTest::newRow("blanks around") << "  12.3 " << true << "12.3";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("letters") << "abc" << false << "";
        QTest::newRow("two points") << "1.2.3" << false << "";
        QTest::newRow("comma is not ours") << "1,5" << false << "";
        QTest::newRow("sign alone") << "-" << false << "";
        // Twenty-one digits: a value larger than INT64_MAX, which has nineteen.
        QTest::newRow("too long") << "123456789012345678901" << false << "";
    }
    void parseAndPrint()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, printed);
        const auto d = Decimal::fromString(text);
        QCOMPARE(d.has_value(), valid);
        if (valid)
            QCOMPARE(d->toString(), printed);
    }

    void rescaleRoundsHalfAwayFromZero_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("half up") << "2.675" << 2 << "2.68";
        QTest::newRow("half negative") << "-2.675" << 2 << "-2.68";
        QTest::newRow("below half") << "1.0049" << 2 << "1.00";
        // The dropped 5 rounds 999.99 up by one hundredth, carrying through every digit to
        // 1000.00.
        QTest::newRow("kuruş carry") << "999.995" << 2 << "1000.00";
        QTest::newRow("to integer") << "-2.5" << 0 << "-3";
        QTest::newRow("widen") << "1.5" << 4 << "1.5000";
    }
    void rescaleRoundsHalfAwayFromZero()
    {
        QFETCH(QString, value);
        QFETCH(int, scale);
        QFETCH(QString, expected);
        QCOMPARE(Decimal::fromString(value)->rescaled(scale).toString(), expected);
    }

    void arithmetic()
    {
        const Decimal a = *Decimal::fromString(u"10.10");
        const Decimal b = *Decimal::fromString(u"0.205");
        // A sum keeps the larger number of decimals: 2 and 3 give 3.
        QCOMPARE((a + b).toString(), QStringLiteral("10.305"));
        QCOMPARE((a - b).toString(), QStringLiteral("9.895"));
        // A product's decimals are the sum of both: 2 + 3 = 5, so 10.10 × 0.205 = 2.0705 prints as
        // 2.07050.
        QCOMPARE((a * b).toString(), QStringLiteral("2.07050"));
        // 0.1 + 0.2 is exactly 0.3 here, unlike in binary floating point.
        QCOMPARE(*Decimal::fromString(u"0.1") + *Decimal::fromString(u"0.2"), *Decimal::fromString(u"0.3"));
        QVERIFY(*Decimal::fromString(u"1.50") == *Decimal::fromString(u"1.5"));
        QVERIFY(*Decimal::fromString(u"-1") < *Decimal::fromString(u"0.01"));
        QCOMPARE(Decimal::fromString(u"12.3400")->normalized().toString(), QStringLiteral("12.34"));
    }

    void productsGiveUpDecimalsBeforeFailing()
    {
        // 12345678.900123456789 does not fit in 64 bits; its last decimal is rounded, not refused.
        const Decimal p = *Decimal::fromString(u"10000000.0001") * *Decimal::fromString(u"1.23456789");
        // At 4 + 8 = 12 decimals the digits 12345678900123456789 exceed INT64_MAX; at 11 decimals,
        // rounded half away from zero, 1234567890012345679 fits.
        QCOMPARE(p.toString(), QStringLiteral("12345678.90012345679"));
        // 9 + 12 = 21 decimals would be needed; the result keeps 18 and the tiny value rounds to
        // zero instead of throwing.
        QCOMPARE((*Decimal::fromString(u"0.000000001") * *Decimal::fromString(u"0.000000000005")).toString(),
            QStringLiteral("0.000000000000000000"));
        // Here no decimals can be given up, since the whole part itself does not fit.
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, Decimal(INT64_MAX, 0) * Decimal(2, 0));
    }

    void overflowIsReported()
    {
        const Decimal big(INT64_MAX, 0);
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, big + Decimal(1, 0));
        // Going to two decimals multiplies the stored integer by 100, which cannot fit.
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, big.rescaled(2));
        // The most negative value prints in full, although its negation has no 64-bit form.
        QCOMPARE(Decimal(INT64_MIN, 0).toString(), QStringLiteral("-9223372036854775808"));
    }

    void variantRoundTrip()
    {
        const QVariant v = QVariant::fromValue(*Decimal::fromString(u"5.25"));
        QCOMPARE(v.value<Decimal>().toString(), QStringLiteral("5.25"));
        // QVariant comparison finds 5.25 and 5.250 equal, as Decimal's own == does.
        QVERIFY(v == QVariant::fromValue(*Decimal::fromString(u"5.250")));
    }
};

QTEST_GUILESS_MAIN(TestDecimal)
#include "test_decimal.moc"

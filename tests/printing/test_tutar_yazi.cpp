/*
 * Checks that Tutar_Yazi writes an amount as words for its whole part and its two-digit fractional
 * part, each ending in .TL and .Kr. Every data row is run twice, once as an exact Decimal parsed
 * from its text and once as a double, and both forms must give the same string. init and cleanup
 * reapply the main window formats around each test, so a separator set by one test does not carry
 * into the next.
 */
#include "platform/format_settings.h"
#include "platform/tutar_yazi.h"

#include <QTest>

// The amount in words, read from the number's own decimal text.
class TestTutarYazi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { FormatSettings::global().applyMainWindowFormats(); }
    void cleanup() { FormatSettings::global().applyMainWindowFormats(); }

    void words_data()
    {
        QTest::addColumn<QString>("amount"); // plain decimal text
        QTest::addColumn<QString>("expected");
        // A zero whole part writes no words before .TL, but both suffixes stay.
        QTest::newRow("0") << "0"
                           << ".TL / .Kr ";
        QTest::newRow("1") << "1"
                           << "BİR.TL / .Kr ";
        QTest::newRow("10") << "10"
                            << "ON.TL / .Kr ";
        QTest::newRow("100") << "100"
                             << "YÜZ.TL / .Kr ";
        QTest::newRow("1000") << "1000"
                              << "BİN.TL / .Kr ";
        QTest::newRow("1001") << "1001"
                              << "BİNBİR.TL / .Kr ";
        QTest::newRow("2000") << "2000"
                              << "İKİBİN.TL / .Kr ";
        QTest::newRow("101000") << "101000"
                                << "YÜZBİRBİN.TL / .Kr ";
        QTest::newRow("1000000") << "1000000"
                                 << "BİRMİLYON.TL / .Kr ";
        QTest::newRow("1001000") << "1001000"
                                 << "BİRMİLYONBİN.TL / .Kr ";
        QTest::newRow("1234,50") << "1234.50"
                                 << "BİNİKİYÜZOTUZDÖRT.TL / ELLİ.Kr ";
        QTest::newRow("2024,50") << "2024.50"
                                 << "İKİBİNYİRMİDÖRT.TL / ELLİ.Kr ";
        QTest::newRow("1234567,89") << "1234567.89"
                                    << "BİRMİLYONİKİYÜZOTUZDÖRTBİNBEŞYÜZALTMIŞYEDİ.TL / SEKSENDOKUZ.Kr ";
        QTest::newRow("0,50") << "0.50"
                              << ".TL / ELLİ.Kr ";
        // A negative amount starts with EKSİ and a space, even when its whole part has no words,
        // as in -0.50.
        QTest::newRow("-15,05") << "-15.05"
                                << "EKSİ ONBEŞ.TL / BEŞ.Kr ";
        QTest::newRow("-0,50") << "-0.50"
                               << "EKSİ .TL / ELLİ.Kr ";
        // 10.129 gives ONİKİ, not ONÜÇ, so the third decimal is cut off rather than rounded.
        QTest::newRow("third decimal dropped") << "10.129"
                                               << "ON.TL / ONİKİ.Kr ";
        QTest::newRow("largest") << "999999999999999"
                                 << "DOKUZYÜZDOKSANDOKUZTRİLYONDOKUZYÜZDOKSANDOKUZMİLYARDOKUZYÜZDOKSANDOKUZMİLYON"
                                    "DOKUZYÜZDOKSANDOKUZBİNDOKUZYÜZDOKSANDOKUZ.TL / .Kr ";
        // From 10^15 upward the result is an empty string.
        QTest::newRow("10^15 has no words") << "1000000000000000"
                                            << "";
        // A positive amount below 0.0001 also gives an empty string, while 0.0001 itself gives the
        // zero text.
        QTest::newRow("below 0,0001") << "0.00009"
                                      << "";
        QTest::newRow("0,0001 is plain") << "0.0001"
                                         << ".TL / .Kr ";
    }
    void words()
    {
        QFETCH(QString, amount);
        QFETCH(QString, expected);
        const Decimal exact = *Decimal::fromString(amount);
        QCOMPARE(Tutar_Yazi(exact), expected);
        QCOMPARE(Tutar_Yazi(amount.toDouble()), expected);
    }

    // Swapping the separators leaves the words unchanged, because the amount comes from the number
    // itself and not from the display format.
    void anotherSeparatorGivesTheSameWords()
    {
        FormatSettings::global().setDecimalSeparator(u'.');
        FormatSettings::global().setThousandSeparator(u',');
        QCOMPARE(Tutar_Yazi(2024.5), QStringLiteral("İKİBİNYİRMİDÖRT.TL / ELLİ.Kr "));
        QCOMPARE(Tutar_Yazi(*Decimal::fromString(u"2024.50")), QStringLiteral("İKİBİNYİRMİDÖRT.TL / ELLİ.Kr "));
    }

    void moreDigitsThanFifteenAreRoundedLikeTheFloatingPointForm()
    {
        // 17 significant digits: written with 15, as the floating-point form is.
        QCOMPARE(Tutar_Yazi(*Decimal::fromString(u"9999999999999.995")), Tutar_Yazi(9999999999999.995));
        // NaN gives an empty QString rather than any words.
        QCOMPARE(Tutar_Yazi(std::nan("")), QString());
    }
};

QTEST_GUILESS_MAIN(TestTutarYazi)
#include "test_tutar_yazi.moc"

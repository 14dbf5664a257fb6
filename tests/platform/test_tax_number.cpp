/*
 * Checks the tax-number helpers against a table of inputs: each row gives a string, the kind
 * TaxNumber::kindOf should report, and whether the number is valid. The table-driven test then
 * requires that each validator accepts only valid numbers of its own kind, and that warning() is
 * empty exactly for valid input. A second table pins the exact Turkish warning text for each
 * failure kind, and the empty text for blank or good input.
 */
#include "platform/tax_number.h"

#include <QTest>

class TestTaxNumber : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void numbersAreCheckedByTheirKind_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("valid");
        const int vkn = int(TaxNumber::Kind::Vkn);
        const int tckn = int(TaxNumber::Kind::Tckn);
        const int unknown = int(TaxNumber::Kind::Unknown);
        // A valid 10-digit number; the rows below change it by one digit, or by the order of two
        // digits, and must fail.
        QTest::newRow("vkn") << "4540536920" << vkn << true;
        // Surrounding blanks are ignored for both the kind and the check, so this row must behave
        // exactly like the bare number above.
        QTest::newRow("vkn, blanks around") << " 4540536920 " << vkn << true;
        QTest::newRow("vkn, digits summing to a multiple of 9") << "0000000001" << vkn << true;
        QTest::newRow("vkn, check digit off by one") << "4540536921" << vkn << false;
        QTest::newRow("vkn, two digits swapped") << "4504536920" << vkn << false;
        QTest::newRow("tckn") << "10000000146" << tckn << true;
        QTest::newRow("tckn, ones") << "11111111110" << tckn << true;
        QTest::newRow("tckn, tenth digit wrong") << "10000000156" << tckn << false;
        QTest::newRow("tckn, eleventh digit wrong") << "10000000147" << tckn << false;
        // Eleven digits still make the kind Tckn, but a leading zero makes it invalid even though
        // the other digits match a valid row.
        QTest::newRow("tckn starting with 0") << "01111111110" << tckn << false;
        // The length alone decides the kind: nine or twelve digits are Unknown, and so is a
        // ten-character string holding letters or separators.
        QTest::newRow("nine digits") << "454053692" << unknown << false;
        QTest::newRow("twelve digits") << "100000001460" << unknown << false;
        QTest::newRow("letters") << "45405369AB" << unknown << false;
        QTest::newRow("separators") << "454-053-692" << unknown << false;
    }
    void numbersAreCheckedByTheirKind()
    {
        QFETCH(QString, number);
        QFETCH(int, kind);
        QFETCH(bool, valid);
        // Each row also checks that the other kind's validator rejects the number, so a valid VKN
        // is never accepted as a TCKN or the other way round.
        QCOMPARE(int(TaxNumber::kindOf(number)), kind);
        QCOMPARE(TaxNumber::isValidVkn(number), valid && kind == int(TaxNumber::Kind::Vkn));
        QCOMPARE(TaxNumber::isValidTckn(number), valid && kind == int(TaxNumber::Kind::Tckn));
        // Every invalid row, including Unknown ones, must produce some warning.
        QCOMPARE(TaxNumber::warning(number).isEmpty(), valid);
    }

    void warningsSayWhatIsWrong_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("warning");
        // Blank input is not a number at all, so it gets no warning rather than the "not a tax
        // number" one.
        QTest::newRow("empty") << "  " << QString();
        QTest::newRow("good") << "4540536920" << QString();
        QTest::newRow("vkn") << "4540536921"
                             << "4540536921 geçerli bir vergi kimlik numarası (VKN) değil: kontrol hanesi tutmuyor.";
        QTest::newRow("tckn") << "10000000147"
                              << "10000000147 geçerli bir T.C. kimlik numarası (TCKN) değil: kontrol haneleri "
                                 "tutmuyor.";
        // A number of the wrong length is quoted in the warning; numbers of a known kind that fail
        // their check are not.
        QTest::newRow("neither") << "12345"
                                 << "\"12345\" bir vergi numarası değil: 10 haneli vergi kimlik numarası (VKN) ya da "
                                    "11 haneli T.C. kimlik numarası (TCKN) olmalı.";
    }
    void warningsSayWhatIsWrong()
    {
        QFETCH(QString, number);
        QFETCH(QString, warning);
        QCOMPARE(TaxNumber::warning(number), warning);
    }
};

QTEST_GUILESS_MAIN(TestTaxNumber)
#include "test_tax_number.moc"

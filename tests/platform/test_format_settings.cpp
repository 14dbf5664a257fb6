/*
 * Tests FormatSettings, which turns decimals, dates, times and QVariants into text and reads text
 * back, using a thousand separator, a decimal separator, a short date format with a date separator
 * and a long time format with a time separator. Each test function works on its own m_settings,
 * reset to default values before every data row, so the separators one row sets do not reach the
 * next. The defaults are dot for thousands, comma for decimals, '.' between date parts and ':'
 * between time parts. Number patterns always write ',' and '.' as placeholders; the settings
 * decide which characters appear in the output.
 */
#include "platform/decimal.h"
#include "platform/format_settings.h"

#include <QDateTime>
#include <QTest>

using namespace Qt::StringLiterals;

class TestFormatSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before every data row, so each row starts from default settings.
    void init();

    void defaultsAndMainWindowFormats();
    void formatDecimal_data();
    void formatDecimal();
    void formatDecimalRejectsNonNumbers_data();
    void formatDecimalRejectsNonNumbers();
    void parseDecimal_data();
    void parseDecimal();
    void formatDateTime_data();
    void formatDateTime();
    void dateToText_data();
    void dateToText();
    void textToDate_data();
    void textToDate();
    void timeToText_data();
    void timeToText();
    void textToTime_data();
    void textToTime();
    void valueToText_data();
    void valueToText();

private:
    FormatSettings m_settings;
};

void TestFormatSettings::init()
{
    m_settings = FormatSettings();
}

void TestFormatSettings::defaultsAndMainWindowFormats()
{
    // A failed QCOMPARE inside the lambda returns only from the lambda, hence the
    // currentTestFailed check after it.
    const auto checkTurkish = [](const FormatSettings& settings) {
        QCOMPARE(settings.thousandSeparator(), QChar(u'.'));
        QCOMPARE(settings.decimalSeparator(), QChar(u','));
        // The '/' in the format is a placeholder that the date separator replaces, and 'mm' here
        // is the month.
        QCOMPARE(settings.shortDateFormat(), u"dd/mm/yyyy"_s);
        QCOMPARE(settings.dateSeparator(), QChar(u'.'));
        QCOMPARE(settings.longTimeFormat(), u"HH:mm:ss"_s);
        QCOMPARE(settings.timeSeparator(), QChar(u':'));
    };
    checkTurkish(FormatSettings());
    if (QTest::currentTestFailed())
        return;

    FormatSettings& global = FormatSettings::global();
    // global() hands back the same instance on every call, so what is set on it is seen by every
    // user of global().
    QCOMPARE(&global, &FormatSettings::global());
    global.setThousandSeparator(u',');
    global.setDecimalSeparator(u'.');
    global.setShortDateFormat(u"yyyy/mm/dd"_s);
    global.setDateSeparator(u'-');
    global.setLongTimeFormat(u"hh:nn"_s);
    global.setTimeSeparator(u'.');
    // The changed format and separator apply at once: year first, '-' between parts.
    QCOMPARE(global.dateToText(QDate(2016, 12, 31)), u"2016-12-31"_s);
    // Puts the global instance back to the default values, which the check below confirms.
    global.applyMainWindowFormats();
    checkTurkish(global);
}

void TestFormatSettings::formatDecimal_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QChar>("thousand");
    QTest::addColumn<QChar>("decimal");
    QTest::addColumn<QString>("expected");

    // Separators default to dot for thousands and comma for decimals, the Turkish defaults.
    const auto row = [](const char* name, const QString& plain, const QString& pattern, const QString& expected,
                         QChar thousand = u'.', QChar decimal = u',') {
        QTest::newRow(name) << plain << pattern << thousand << decimal << expected;
    };
    // Two sections split by ';': positive, then negative; a ',' before the digits turns on
    // grouping and the trailing blank is written as a literal.
    const QString money = u",0.00 ;-,0.00 "_s;

    // Patterns the screens and reports use.
    row("money positive", u"1234.5"_s, money, u"1.234,50 "_s);
    // The negative section brings its own '-', and the number is written without its sign.
    row("money negative", u"-1234.5"_s, money, u"-1.234,50 "_s);
    row("whole zero", u"0"_s, u",0 ;-,0 "_s, u"0 "_s);
    // The third decimal is a 5, so .125 rounds to .13.
    row("round half up", u"1234567.125"_s, u",0.00"_s, u"1.234.567,13"_s);
    // The sign is chosen after rounding: -0.004 becomes 0,00, so the positive section is used and
    // no minus appears.
    row("negative rounding to zero", u"-0.004"_s, money, u"0,00 "_s);
    row("pad decimals", u"12.5"_s, u"0.000"_s, u"12,500"_s);
    row("carry into new group", u"999.995"_s, u",0.00"_s, u"1.000,00"_s);
    row("zero with decimals", u"0.00"_s, u",0.00"_s, u"0,00"_s);
    row("minus zero", u"-0"_s, money, u"0,00 "_s);

    // Rounding is half away from zero, on the exact digits.
    row("half away negative", u"-2.345"_s, u"0.00"_s, u"-2,35"_s);
    row("below half", u"2.344999"_s, u"0.00"_s, u"2,34"_s);
    row("half to whole", u"2.5"_s, u"0"_s, u"3"_s);
    row("negative half to whole", u"-2.5"_s, u"0"_s, u"-3"_s);
    row("under half to zero", u"0.49"_s, u"0"_s, u"0"_s);
    // The number is larger than INT64_MAX and has more digits than a double holds exactly, yet the
    // expected text keeps every digit and rounds .125 to .13.
    row("beyond double precision", u"12345678901234567890.125"_s, u",0.00"_s, u"12.345.678.901.234.567.890,13"_s);
    // As a double, 0.145 is slightly below 0.145 and would round to 0.14; the exact digits give
    // 0,15.
    row("no binary drift", u"0.145"_s, u"0.00"_s, u"0,15"_s);

    // One section: negatives get a leading '-', before any literal.
    row("single section negative", u"-1234.5"_s, u",0.00"_s, u"-1.234,50"_s);
    row("single section rounds to zero", u"-0.004"_s, u"0.00"_s, u"0,00"_s);
    // With one section, the minus goes in front of the quoted prefix, not after it.
    row("minus before prefix", u"-1500"_s, u"'TL '#,##0"_s, u"-TL 1.500"_s);

    // Second and third sections.
    row("parentheses for negatives", u"-5"_s, u"0.00;(0.00)"_s, u"(5,00)"_s);
    row("zero section", u"0"_s, u"0.00;-0.00;'Yok'"_s, u"Yok"_s);
    // -0.001 rounds to zero, so the third section, a double-quoted literal, is used.
    row("rounds into zero section", u"-0.001"_s, u"0.00;(0.00);\"-\""_s, u"-"_s);
    // An empty negative section falls back to the first section with a leading minus.
    row("empty negative section", u"-5"_s, u"0.00;;'sıfır'"_s, u"-5,00"_s);
    row("empty zero section", u"0"_s, u"0.0;-0.0;"_s, u"0,0"_s);
    // A ';' inside quotes is literal text and does not start a new section.
    row("quoted semicolon", u"5"_s, u"0' ; '"_s, u"5 ; "_s);

    // Optional and forced digits.
    row("optional decimals trimmed", u"1.5"_s, u"0.##"_s, u"1,5"_s);
    row("optional decimals gone", u"1"_s, u"0.##"_s, u"1"_s);
    // 1.005 rounds half away from zero to 1,01.
    row("optional decimals round", u"1.005"_s, u"0.##"_s, u"1,01"_s);
    row("forced then optional", u"1.2"_s, u"0.0#"_s, u"1,2"_s);
    // A '0' after '#' forces every decimal place up to it, so 1.2 shows two decimals.
    row("zero after hash forces", u"1.2"_s, u"0.#0"_s, u"1,20"_s);
    // With no '0' before the point, a zero whole part is left out entirely.
    row("no leading zero", u"0.5"_s, u"#.##"_s, u",5"_s);
    // An empty result can be a correct format, not only the refusal checked in
    // formatDecimalRejectsNonNumbers.
    row("hash only zero is empty", u"0"_s, u"#"_s, QString());
    row("forced leading zeros", u"5"_s, u"000"_s, u"005"_s);
    // Whole digits beyond the placeholders are never cut: 1234 keeps all four.
    row("more digits than places", u"1234"_s, u"00"_s, u"1234"_s);
    // Extra whole digits go to the left of the first placeholder, so the literal stays before the
    // last digit.
    row("literal between digits", u"1234"_s, u"0-0"_s, u"123-4"_s);
    row("no integer places", u"12.5"_s, u".00"_s, u"12,50"_s);

    // Grouping.
    row("three digits no group", u"999"_s, u",0"_s, u"999"_s);
    row("first group", u"1000"_s, u",0"_s, u"1.000"_s);
    row("six digits", u"100000"_s, u",0"_s, u"100.000"_s);
    row("comma in the middle", u"1000000"_s, u"#,##0"_s, u"1.000.000"_s);
    row("no grouping asked", u"1234567.5"_s, u"0.00"_s, u"1234567,50"_s);
    // A ',' after the point neither turns on grouping nor appears in the output.
    row("comma after point ignored", u"1234.5"_s, u"0.0,0"_s, u"1234,50"_s);
    row("trailing literal", u"-1500"_s, u"#,##0 TL"_s, u"-1.500 TL"_s);

    // Other separators.
    row("english separators", u"1234567.891"_s, u",0.00"_s, u"1,234,567.89"_s, u',', u'.');
    row("blank grouping", u"1234567.891"_s, u",0.00"_s, u"1 234 567,89"_s, u' ', u',');

    // An empty pattern writes the value as it is.
    row("general negative", u"-1234.500"_s, QString(), u"-1234,5"_s);
    row("general zero", u"-0.000"_s, QString(), u"0"_s);
    row("general leading zeros", u"007"_s, QString(), u"7"_s);
    // formatDecimal takes a leading '+', whereas parseDecimal refuses "+5".
    row("plus sign accepted", u"+5"_s, u"0"_s, u"5"_s);
}

void TestFormatSettings::formatDecimal()
{
    QFETCH(QString, plain);
    QFETCH(QString, pattern);
    QFETCH(QChar, thousand);
    QFETCH(QChar, decimal);
    QFETCH(QString, expected);

    m_settings.setThousandSeparator(thousand);
    m_settings.setDecimalSeparator(decimal);
    QCOMPARE(m_settings.formatDecimal(plain, pattern), expected);
}

void TestFormatSettings::formatDecimalRejectsNonNumbers_data()
{
    QTest::addColumn<QString>("plain");

    // "1." and ".5" are refused here, so the plain form needs digits on both sides of a point;
    // digits from other scripts are refused too.
    for (const char* text : { "", " ", "abc", "1,5", "1.2.3", "1e5", "--1", "1.", ".5", "-", "12a", "١٢" })
        QTest::addRow("'%s'", text) << QString::fromUtf8(text);
}

void TestFormatSettings::formatDecimalRejectsNonNumbers()
{
    QFETCH(QString, plain);
    // Refusal returns an empty string, with a pattern and without one.
    QCOMPARE(m_settings.formatDecimal(plain, u",0.00"_s), QString());
    QCOMPARE(m_settings.formatDecimal(plain, QString()), QString());
}

void TestFormatSettings::parseDecimal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("thousand");
    QTest::addColumn<QChar>("decimal");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");

    // Each row is named by its input text; the separators default to the Turkish ones.
    const auto good = [](const char* text, const char* expected, QChar thousand = u'.', QChar decimal = u',') {
        QTest::newRow(text) << QString::fromUtf8(text) << thousand << decimal << true << QString::fromUtf8(expected);
    };
    const auto bad = [](const char* text, QChar thousand = u'.', QChar decimal = u',') {
        QTest::newRow(text) << QString::fromUtf8(text) << thousand << decimal << false << QString();
    };

    // The plain result uses '.' for decimals, has no grouping and keeps the typed decimals:
    // "1.234,50" gives "1234.50".
    good("1.234,50", "1234.50");
    good("-3,5", "-3.5");
    good("12", "12");
    good(" 7 ", "7");
    good("1.234.567", "1234567");
    good("123.456,789", "123456.789");
    good("1234,5", "1234.5");
    good("0,5", "0.5");
    // A leading decimal separator is read as 0, while a leading thousand separator (".234" below)
    // is refused.
    good(",5", "0.5");
    // A trailing decimal separator with no digits after it is accepted.
    good("5,", "5");
    good("007", "7");
    // The minus of a zero value is dropped, but its two decimals are kept.
    good("-0,00", "0.00");
    good("1,234.50", "1234.50", u',', u'.');

    bad("");
    bad("   ");
    bad("abc");
    bad("-");
    bad("--5");
    bad("+5");
    bad("5-");
    bad("1,2,3");
    bad("1.2.3,4");
    bad("3.5"); // a decimal point typed as in English is not read as 35
    // The digits before the first thousand separator may number at most three; "1234" has four.
    bad("1234.567");
    bad("1..234");
    bad(".234");
    bad("1.234,5.6");
    // A blank is not read as a separator while the thousand separator is '.'.
    bad("1 234");
    bad("1e5");
    bad("١٢");
    // With English separators, "3,5" has a one-digit group after the comma and is refused.
    bad("3,5", u',', u'.');
}

void TestFormatSettings::parseDecimal()
{
    QFETCH(QString, text);
    QFETCH(QChar, thousand);
    QFETCH(QChar, decimal);
    QFETCH(bool, ok);
    QFETCH(QString, expected);

    m_settings.setThousandSeparator(thousand);
    m_settings.setDecimalSeparator(decimal);
    // A non-empty starting value, so a parse that left the output alone would show up as a
    // mismatch.
    QString plain = u"önceki"_s;
    QCOMPARE(m_settings.parseDecimal(text, &plain), ok);
    if (ok) {
        QCOMPARE(plain, expected);
        // What was read formats back to the same number.
        QCOMPARE(m_settings.formatDecimal(plain, QString()), m_settings.formatDecimal(expected, QString()));
    }
}

void TestFormatSettings::formatDateTime_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    const QDate newYearsEve(2016, 12, 31); // a Saturday
    const QTime afternoon(14, 7, 9, 45);
    // The '/' in the format becomes the date separator '.'.
    QTest::newRow("short date") << newYearsEve << QTime() << u"dd/mm/yyyy"_s << u"31.12.2016"_s;
    // Single letters are unpadded and "yy" writes the last two digits of the year.
    QTest::newRow("no padding") << QDate(2024, 2, 1) << QTime() << u"d/m/yy"_s << u"1.2.24"_s;
    // A '-' is copied as it stands; only '/' is replaced by the separator.
    QTest::newRow("literal dash") << QDate(2024, 2, 1) << QTime() << u"yyyy-mm-dd"_s << u"2024-02-01"_s;
    QTest::newRow("month name") << newYearsEve << QTime() << u"d mmmm yyyy"_s << u"31 Aralık 2016"_s;
    QTest::newRow("short names") << newYearsEve << QTime() << u"ddd, d mmm"_s << u"Cmt, 31 Ara"_s;
    QTest::newRow("day name") << newYearsEve << QTime() << u"dddd"_s << u"Cumartesi"_s;
    // Text in single or double quotes is copied as it stands, so the quoted "dd" is not replaced.
    QTest::newRow("quoted text") << newYearsEve << QTime() << u"'Tarih: 'dd/mm/yyyy \"dd\""_s
                                 << u"Tarih: 31.12.2016 dd"_s;
    QTest::newRow("date and time") << QDate(2024, 3, 5) << afternoon << u"dd/mm/yyyy hh:nn"_s << u"05.03.2024 14:07"_s;
    // "mm" right after an hour token reads as minutes, elsewhere as the month: 07 and then 03.
    QTest::newRow("m after hour is minutes") << QDate(2024, 3, 5) << afternoon << u"hh:mm mm"_s << u"14:07 03"_s;
    QTest::newRow("no padding time") << QDate() << QTime(9, 5, 3) << u"h:n:s"_s << u"9:5:3"_s;
    // "zzz" pads milliseconds to three digits: 45 becomes 045.
    QTest::newRow("milliseconds") << QDate() << afternoon << u"hh:nn:ss.zzz"_s << u"14:07:09.045"_s;
    // Tokens are read in either case.
    QTest::newRow("upper case tokens") << QDate(2024, 3, 5) << afternoon << u"DD/MM/YYYY HH:NN"_s
                                       << u"05.03.2024 14:07"_s;
    QTest::newRow("other letters literal") << newYearsEve << QTime() << u"dd/mm/yyyy Q"_s << u"31.12.2016 Q"_s;
}

void TestFormatSettings::formatDateTime()
{
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(m_settings.formatDateTime(date, time, format), expected);
}

void TestFormatSettings::dateToText_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("shortFormat");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("expected");

    QTest::newRow("default") << QDate(2016, 12, 31) << u"dd/mm/yyyy"_s << QChar(u'.') << u"31.12.2016"_s;
    QTest::newRow("padded") << QDate(2024, 2, 1) << u"dd/mm/yyyy"_s << QChar(u'.') << u"01.02.2024"_s;
    // The year is padded to four digits: 5 becomes 0005.
    QTest::newRow("early year") << QDate(5, 1, 1) << u"dd/mm/yyyy"_s << QChar(u'.') << u"01.01.0005"_s;
    QTest::newRow("slash separator") << QDate(2016, 12, 31) << u"dd/mm/yyyy"_s << QChar(u'/') << u"31/12/2016"_s;
    QTest::newRow("year first") << QDate(2016, 12, 31) << u"yyyy/mm/dd"_s << QChar(u'-') << u"2016-12-31"_s;
    // An invalid date gives an empty string.
    QTest::newRow("invalid") << QDate() << u"dd/mm/yyyy"_s << QChar(u'.') << QString();
}

void TestFormatSettings::dateToText()
{
    QFETCH(QDate, date);
    QFETCH(QString, shortFormat);
    QFETCH(QChar, separator);
    QFETCH(QString, expected);

    m_settings.setShortDateFormat(shortFormat);
    m_settings.setDateSeparator(separator);
    QCOMPARE(m_settings.dateToText(date), expected);
}

void TestFormatSettings::textToDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortFormat");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QDate>("expected"); // invalid: must be refused

    const QString dmy = u"dd/mm/yyyy"_s;
    // Rows use day-month-year with '.' unless another format and separator are given.
    const auto row = [&dmy](const char* text, QDate expected, const QString& format = {}, QChar separator = u'.') {
        QTest::newRow(text) << QString::fromUtf8(text) << (format.isEmpty() ? dmy : format) << separator << expected;
    };

    row("31.12.2016", QDate(2016, 12, 31));
    row("1.2.2024", QDate(2024, 2, 1));
    // A two-digit year is read in the 2000s: both 24 and 99 land there, 99 as 2099.
    row("01.02.24", QDate(2024, 2, 1));
    row("5.6.99", QDate(2099, 6, 5));
    row(" 5.6.2020 ", QDate(2020, 6, 5));
    // 29 February is accepted in 2024 and refused for 2023 below.
    row("29.02.2024", QDate(2024, 2, 29));
    row("2024-02-29", QDate(2024, 2, 29), u"yyyy/mm/dd"_s, u'-');
    // Field order follows the format: month first here.
    row("12/31/2016", QDate(2016, 12, 31), u"mm/dd/yyyy"_s, u'/');

    row("31.02.2024", QDate());
    row("29.02.2023", QDate());
    row("32.01.2020", QDate());
    row("00.01.2020", QDate());
    row("1.13.2020", QDate());
    row("1.0.2020", QDate());
    row("", QDate());
    row("abc", QDate());
    // The '/' in the format is only a placeholder, so text must use the set separator '.'.
    row("1/2/2020", QDate());
    row("1.2", QDate());
    row("1.2.3.2020", QDate());
    // A year of three or five digits is refused; these rows accept only two or four.
    row("1.2.202", QDate());
    row("1.2.20201", QDate());
    row("123.1.2020", QDate());
    row("1..2020", QDate());
    row("+1.2.2020", QDate());
    row("1.2.0000", QDate());
    // The format decides which part is the day, so day-first text is refused under a year-first
    // format.
    QTest::newRow("day first under year-first format") << u"31.12.2016"_s << u"yyyy/mm/dd"_s << QChar(u'.') << QDate();
}

void TestFormatSettings::textToDate()
{
    QFETCH(QString, text);
    QFETCH(QString, shortFormat);
    QFETCH(QChar, separator);
    QFETCH(QDate, expected);

    m_settings.setShortDateFormat(shortFormat);
    m_settings.setDateSeparator(separator);
    // ok starts as the opposite of the expected result, so a parse that never sets ok fails this
    // row.
    bool ok = !expected.isValid();
    const QDate date = m_settings.textToDate(text, &ok);
    QCOMPARE(ok, expected.isValid());
    QCOMPARE(date, expected);
}

void TestFormatSettings::timeToText_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("longFormat");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("expected");

    const QTime morning(9, 5, 7);
    // An empty format falls back to the long time format, with ':' replaced by the time separator.
    QTest::newRow("long format") << morning << QString() << u"HH:mm:ss"_s << QChar(u':') << u"09:05:07"_s;
    // A given format is used instead of the long one, and its trailing blank is kept.
    QTest::newRow("trailing blank") << morning << u"HH:mm "_s << u"HH:mm:ss"_s << QChar(u':') << u"09:05 "_s;
    QTest::newRow("lower hh") << morning << u"hh:mm:ss"_s << u"HH:mm:ss"_s << QChar(u':') << u"09:05:07"_s;
    // A single "h" leaves the hour unpadded.
    QTest::newRow("single h") << morning << u"h:mm"_s << u"HH:mm:ss"_s << QChar(u':') << u"9:05"_s;
    QTest::newRow("midnight") << QTime(0, 0) << QString() << u"HH:mm:ss"_s << QChar(u':') << u"00:00:00"_s;
    QTest::newRow("dot separator") << morning << QString() << u"HH:mm:ss"_s << QChar(u'.') << u"09.05.07"_s;
    QTest::newRow("changed long format") << morning << QString() << u"hh:nn"_s << QChar(u':') << u"09:05"_s;
    // An invalid time gives an empty string.
    QTest::newRow("invalid") << QTime() << QString() << u"HH:mm:ss"_s << QChar(u':') << QString();
}

void TestFormatSettings::timeToText()
{
    QFETCH(QTime, time);
    QFETCH(QString, format);
    QFETCH(QString, longFormat);
    QFETCH(QChar, separator);
    QFETCH(QString, expected);

    m_settings.setLongTimeFormat(longFormat);
    m_settings.setTimeSeparator(separator);
    QCOMPARE(m_settings.timeToText(time, format), expected);
}

void TestFormatSettings::textToTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QTime>("expected"); // invalid: must be refused

    const auto row = [](const char* text, QTime expected, QChar separator = u':') {
        QTest::newRow(text) << QString::fromUtf8(text) << separator << expected;
    };
    // The hour may have one digit and seconds may be left out.
    row("9:05", QTime(9, 5));
    row("09:05", QTime(9, 5));
    row("23:59:59", QTime(23, 59, 59));
    row("0:00", QTime(0, 0));
    row(" 7:30 ", QTime(7, 30));
    row("09.05.07", QTime(9, 5, 7), u'.');

    row("25:00", QTime());
    // Hours run 0 to 23, so 24:00 is refused.
    row("24:00", QTime());
    row("12:61", QTime());
    row("12:30:60", QTime());
    row("", QTime());
    row("12", QTime());
    row("1:2:3:4", QTime());
    row("ab:cd", QTime());
    row("123:00", QTime());
    row("12:5x", QTime());
    row("12:", QTime());
    row("-1:00", QTime());
    // With the default ':' separator, dots are not taken as time separators.
    row("09.05", QTime());
}

void TestFormatSettings::textToTime()
{
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QFETCH(QTime, expected);

    m_settings.setTimeSeparator(separator);
    // As in textToDate, ok starts opposite to the expected result so it must be set.
    bool ok = !expected.isValid();
    const QTime time = m_settings.textToTime(text, &ok);
    QCOMPARE(ok, expected.isValid());
    QCOMPARE(time, expected);
}

void TestFormatSettings::valueToText_data()
{
    using PatternFor = FormatSettings::PatternFor;
    using Style = FormatSettings::ValueStyle;
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<PatternFor>("patternFor");
    QTest::addColumn<Style>("style");
    QTest::addColumn<QString>("expected");

    // A Decimal with two stored decimals, used to show where trailing zeros survive.
    const QVariant money = QVariant::fromValue(*Decimal::fromString(u"1234.50"));
    const QVariant evening = QDateTime(QDate(2008, 10, 29), QTime(22, 0));
    const auto row
        = [](const char* name, const QVariant& value, const QString& pattern, PatternFor patternFor, Style style,
              const QString& expected) { QTest::newRow(name) << value << pattern << patternFor << style << expected; };
    row("null", QVariant(), u",0.00"_s, PatternFor::Any, Style::Field, QString());
    // Field style drops trailing zeros (1234,5), while Report keeps the stored decimals (1234,50).
    row("field drops a decimal's trailing zeros", money, QString(), PatternFor::Any, Style::Field, u"1234,5"_s);
    row("report keeps a decimal's decimals", money, QString(), PatternFor::Any, Style::Report, u"1234,50"_s);
    row("decimal through a number pattern", money, u",0.00 "_s, PatternFor::Any, Style::Field, u"1.234,50 "_s);
    row("whole decimal", QVariant::fromValue(*Decimal::fromString(u"12.00")), QString(), PatternFor::Any, Style::Field,
        u"12"_s);
    // A pattern for dates is ignored for a number, which is written plainly with its decimals.
    row("pattern for dates leaves a number plain", money, u",0.00"_s, PatternFor::Dates, Style::Report, u"1234,50"_s);
    row("integer", QVariant(42), QString(), PatternFor::Any, Style::Field, u"42"_s);
    row("large integer through a pattern", QVariant(qlonglong(1234567)), u",0"_s, PatternFor::Numbers, Style::Report,
        u"1.234.567"_s);
    row("negative integer", QVariant(-7), QString(), PatternFor::Any, Style::Report, u"-7"_s);
    // A double's pattern is not applied in this row but is in the next, which differs in both
    // style and patternFor.
    row("field writes a floating number plainly", QVariant(1234.5), u",0.00"_s, PatternFor::Any, Style::Field,
        u"1234,5"_s);
    row("report takes a pattern for a floating number", QVariant(1234.5), u",0.00"_s, PatternFor::Numbers,
        Style::Report, u"1.234,50"_s);
    row("floating number without a pattern", QVariant(0.25), QString(), PatternFor::Numbers, Style::Report, u"0,25"_s);
    row("date", QVariant(QDate(2016, 12, 31)), QString(), PatternFor::Any, Style::Field, u"31.12.2016"_s);
    row("date through a pattern", QVariant(QDate(2016, 12, 31)), u"d mmmm yyyy"_s, PatternFor::Any, Style::Field,
        u"31 Aralık 2016"_s);
    row("pattern for numbers leaves a date plain", QVariant(QDate(2016, 12, 31)), u",0.00"_s, PatternFor::Numbers,
        Style::Report, u"31.12.2016"_s);
    row("time", QVariant(QTime(9, 5, 7)), QString(), PatternFor::Any, Style::Field, u"09:05:07"_s);
    row("time through a pattern", QVariant(QTime(9, 5, 7)), u"HH:mm "_s, PatternFor::Any, Style::Field, u"09:05 "_s);
    // The date pattern is skipped for a time, which falls back to the long time format.
    row("pattern for dates leaves a time in the long format", QVariant(QTime(9, 5, 7)), u"dd/mm/yyyy"_s,
        PatternFor::Dates, Style::Report, u"09:05:07"_s);
    // Without a pattern, a date and time prints as the short date, a blank and the long time.
    row("date and time", evening, QString(), PatternFor::Any, Style::Field, u"29.10.2008 22:00:00"_s);
    row("date and time through a pattern", evening, u"dd/mm/yyyy hh:nn"_s, PatternFor::Dates, Style::Report,
        u"29.10.2008 22:00"_s);
    row("pattern for times leaves a date and time plain", evening, u"hh:nn"_s, PatternFor::Times, Style::Report,
        u"29.10.2008 22:00:00"_s);
    // Field style writes booleans capitalised; Report style writes them in lower case.
    row("field boolean", QVariant(true), QString(), PatternFor::Any, Style::Field, u"True"_s);
    row("field boolean false", QVariant(false), QString(), PatternFor::Any, Style::Field, u"False"_s);
    row("report boolean", QVariant(true), QString(), PatternFor::Any, Style::Report, u"true"_s);
    // Text is returned unchanged: no pattern and no separator swap touch it.
    row("text ignores a pattern", QVariant(u"Şişli 1.5"_s), u",0.00"_s, PatternFor::Any, Style::Field, u"Şişli 1.5"_s);
}

void TestFormatSettings::valueToText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, pattern);
    QFETCH(FormatSettings::PatternFor, patternFor);
    QFETCH(FormatSettings::ValueStyle, style);
    QFETCH(QString, expected);

    QCOMPARE(m_settings.valueToText(value, pattern, patternFor, style), expected);
}

QTEST_GUILESS_MAIN(TestFormatSettings)
#include "test_format_settings.moc"

#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

// How numbers, dates and times are shown and read back.
//
// Patterns use the Delphi notation the report and screen definitions were
// written in: in date/time patterns '/' and ':' stand for the current date and
// time separators; in number patterns ',' and '.' stand for grouping and the
// decimal point and are output with the current separators.
//
// Not thread-safe: the settings are changed on the GUI thread at start-up.
class FormatSettings {
public:
    FormatSettings(); // Turkish defaults, the same values applyMainWindowFormats() sets

    static FormatSettings& global();

    QChar thousandSeparator() const { return m_thousandSeparator; }
    void setThousandSeparator(QChar separator) { m_thousandSeparator = separator; }
    QChar decimalSeparator() const { return m_decimalSeparator; }
    void setDecimalSeparator(QChar separator) { m_decimalSeparator = separator; }
    QString shortDateFormat() const { return m_shortDateFormat; }
    void setShortDateFormat(const QString& delphiFormat) { m_shortDateFormat = delphiFormat; }
    QChar dateSeparator() const { return m_dateSeparator; }
    void setDateSeparator(QChar separator) { m_dateSeparator = separator; }
    QString longTimeFormat() const { return m_longTimeFormat; }
    void setLongTimeFormat(const QString& delphiFormat) { m_longTimeFormat = delphiFormat; }
    QChar timeSeparator() const { return m_timeSeparator; }
    void setTimeSeparator(QChar separator) { m_timeSeparator = separator; }

    // The main window forces these regardless of the system's regional settings.
    void applyMainWindowFormats();

    // Delphi FormatDateTime subset: d dd ddd dddd, m mm mmm mmmm (minutes when
    // right after an hour token), n nn, yy yyyy, h hh, s ss, z zzz, '/' ':' and
    // quoted text. Day and month names are Turkish. An invalid date or time
    // leaves its tokens empty.
    QString formatDateTime(QDate date, QTime time, const QString& delphiFormat) const;

    // shortDateFormat; empty for an invalid date.
    QString dateToText(QDate date) const;
    // Day, month and year in shortDateFormat's order, split by dateSeparator;
    // 1-2 digit day and month, 4-digit year or 2-digit year meaning 20yy.
    QDate textToDate(const QString& text, bool* ok = nullptr) const;

    // longTimeFormat when delphiFormat is empty; empty for an invalid time.
    QString timeToText(QTime time, const QString& delphiFormat = {}) const;
    // H:mm, HH:mm or HH:mm:ss split by timeSeparator, surrounding blanks ignored.
    QTime textToTime(const QString& text, bool* ok = nullptr) const;

    // Delphi FormatFloat subset applied to an exact decimal written as plain
    // text ("-1234.5"). Up to three ';'-separated sections: positive, negative
    // (written without its own sign), zero; a missing or empty one falls back
    // to the first, which gives negatives a leading '-'. A value that rounds to
    // zero counts as zero. In a section '0' and '#' are forced and optional
    // digits, ',' before the decimal point turns grouping on, the first '.' is
    // the decimal point, quoted text and any other character are shown where
    // they stand. Rounding is half away from zero. Scientific notation is not
    // supported. An empty pattern gives the plain value with the decimal
    // separator. Returns an empty string when plainDecimal is not a number.
    QString formatDecimal(const QString& plainDecimal, const QString& pattern) const;

    // Reads what a user typed with the current separators into plain decimal
    // text ("1.234,50" -> "1234.50"). Optional leading '-', at most one decimal
    // separator, ASCII digits. Grouping separators are allowed before the
    // decimal separator only as whole groups (1-3 digits, then 3 each), so
    // "3.5" typed for 3,5 is refused rather than read as 35. Leading zeros are
    // dropped, fraction digits kept as typed, zero carries no sign.
    bool parseDecimal(const QString& userText, QString* plainDecimal) const;

    // The values a pattern given to valueToText() is for: Any takes a number pattern for
    // numbers, a date pattern for dates and so on, as a data set's display format is given.
    enum class PatternFor { Any, Numbers, Dates, Times };
    // Where the text goes. A data field (a grid cell, a filter, Field::asString) writes an exact
    // number without trailing zeros, a boolean as "True"/"False" and a floating number always
    // plainly; a report prints an exact number with the decimals it carries, a boolean as
    // "true"/"false", and takes a number pattern for floating numbers too.
    enum class ValueStyle { Field, Report };

    // A value as the user reads it: empty for a null; numbers through formatDecimal() when the
    // pattern is for them, else plainly with the decimal separator; a date through
    // formatDateTime() or dateToText(), a time through timeToText(), a date and time through
    // formatDateTime() or both texts with a blank between; anything else as Qt writes it.
    QString valueToText(const QVariant& value, const QString& pattern = {}, PatternFor patternFor = PatternFor::Any,
        ValueStyle style = ValueStyle::Field) const;

private:
    QChar m_thousandSeparator;
    QChar m_decimalSeparator;
    QString m_shortDateFormat;
    QChar m_dateSeparator;
    QString m_longTimeFormat;
    QChar m_timeSeparator;
};

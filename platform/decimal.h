#pragma once

#include <QMetaType>
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

// An exact decimal number: a 64-bit mantissa and a count of decimals, the way Firebird
// keeps NUMERIC(18,n). Money, prices and quantities travel through the program as this
// type so that no binary float ever decides a kuruş.
class Decimal {
public:
    constexpr Decimal() = default;
    constexpr Decimal(std::int64_t mantissa, int scale)
        : m_mantissa(mantissa)
        , m_scale(scale)
    {
    }

    static Decimal fromInt(std::int64_t value) { return Decimal(value, 0); }
    // Plain text with '.' as the decimal point and an optional leading '-', e.g. "-1234.50".
    static std::optional<Decimal> fromString(QStringView plain);

    std::int64_t mantissa() const { return m_mantissa; }
    int scale() const { return m_scale; }

    // Rounds half away from zero when decimals are dropped; throws std::overflow_error
    // when the result does not fit.
    Decimal rescaled(int scale) const;
    // The same value with trailing zero decimals removed.
    Decimal normalized() const;

    QString toString() const; // plain form, keeps all its decimals
    double toDouble() const;
    bool isZero() const { return m_mantissa == 0; }
    bool isNegative() const { return m_mantissa < 0; }

    Decimal operator+(const Decimal& other) const;
    Decimal operator-(const Decimal& other) const;
    Decimal operator*(const Decimal& other) const;
    Decimal operator-() const { return Decimal(-m_mantissa, m_scale); }
    Decimal& operator+=(const Decimal& other) { return *this = *this + other; }

    bool operator==(const Decimal& other) const { return compare(other) == 0; }
    std::strong_ordering operator<=>(const Decimal& other) const
    {
        const int c = compare(other);
        return c < 0 ? std::strong_ordering::less
                     : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
    }

    static constexpr int maxScale = 18;

private:
    int compare(const Decimal& other) const;

    std::int64_t m_mantissa = 0;
    int m_scale = 0;
};

Q_DECLARE_METATYPE(Decimal)

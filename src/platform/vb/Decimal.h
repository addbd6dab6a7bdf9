// VB's exact numbers, as a Variant holds a database's decimal and money values.
//
// Decimal: a 96-bit integer with a scale of 0 to 28 places. The scale is part of the value
// as stored (0.30 keeps two places), but compares, converts and shows as the number it is:
// CStr writes "0.3", never an exponent. A value with more digits than 96 bits hold is rounded
// to the nearest Decimal (ties to even); one whose whole part does not fit does not exist.
//
// Currency: a 64-bit count of ten-thousandths (money's range exactly); CStr writes it
// without trailing zeros as well ("1.5").
//
// Both convert to double, int, qlonglong, bool and QString through QVariant (toDouble,
// toInt, toString, ...), so code that reads a Variant through QVariant keeps working.
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <optional>

namespace vb {

class Decimal
{
public:
    static constexpr int MaxScale = 28;

    Decimal() = default;
    // units / 10^scale; more places than 28 or more digits than 96 bits are rounded away,
    // nothing when the whole part does not fit.
    static std::optional<Decimal> FromUnits(__int128 units, int scale);
    // A number written as VB reads it: blanks around, sign, digits, one point, exponent.
    static std::optional<Decimal> FromText(QStringView text);
    // A Double as VB's CDec takes it: its 15 significant digits.
    static std::optional<Decimal> FromDouble(double value);
    static Decimal FromInteger(qint64 value) { return Decimal(value, 0); }

    __int128 units() const
    {
        const __int128 magnitude = (__int128(m_high) << 64) | m_low;
        return m_negative ? -magnitude : magnitude;
    }
    int scale() const { return m_scale; }
    bool isZero() const { return m_low == 0 && m_high == 0; }
    bool isNegative() const { return m_negative; }
    Decimal negated() const { return Decimal(-units(), m_scale); }

    // The digits at the value's own scale: "0.30", "-12", "1234.5000".
    QString digits() const;
    // As VB's CStr writes it: no trailing zeros after the point, no exponent ("0.3").
    QString toString() const;
    double toDouble() const;
    // Rounded to a whole number, ties to even, as CLng does; nothing when beyond 64 bits.
    std::optional<qint64> toInteger() const;
    // The conversions QVariant calls; ok is false when the value does not fit.
    int toInt(bool* ok) const;
    qlonglong toLongLong(bool* ok) const;
    bool toBool() const { return !isZero(); }

    static int Compare(const Decimal& a, const Decimal& b);
    friend bool operator==(const Decimal& a, const Decimal& b) { return Compare(a, b) == 0; }
    friend bool operator<(const Decimal& a, const Decimal& b) { return Compare(a, b) < 0; }

private:
    Decimal(__int128 units, int scale)
    {
        const unsigned __int128 magnitude = units < 0 ? -static_cast<unsigned __int128>(units) : units;
        m_low = quint64(magnitude);
        m_high = quint32(magnitude >> 64);
        m_scale = quint8(scale);
        m_negative = units < 0;
    }

    // VB's own layout: 96 bits of magnitude, a scale and a sign, small enough for a QVariant
    // to keep without allocating.
    quint64 m_low = 0;
    quint32 m_high = 0;
    quint8 m_scale = 0;
    bool m_negative = false;
};

class Currency
{
public:
    static constexpr int Scale = 4;

    Currency() = default;
    static constexpr Currency FromUnits(qint64 tenThousandths) { return Currency(tenThousandths); }
    // Rounded to four places, ties to even; nothing beyond Currency's range.
    static std::optional<Currency> FromDecimal(const Decimal& value);

    qint64 units() const { return m_units; }
    bool isZero() const { return m_units == 0; }
    Decimal toDecimal() const { return *Decimal::FromUnits(m_units, Scale); }

    // All four places ("1.5000"), and as CStr writes it ("1.5").
    QString digits() const { return toDecimal().digits(); }
    QString toString() const { return toDecimal().toString(); }
    double toDouble() const { return toDecimal().toDouble(); }
    int toInt(bool* ok) const { return toDecimal().toInt(ok); }
    qlonglong toLongLong(bool* ok) const { return toDecimal().toLongLong(ok); }
    bool toBool() const { return !isZero(); }

    friend bool operator==(const Currency& a, const Currency& b) { return a.m_units == b.m_units; }
    friend bool operator<(const Currency& a, const Currency& b) { return a.m_units < b.m_units; }

private:
    constexpr explicit Currency(qint64 units) : m_units(units) {}

    qint64 m_units = 0;
};

} // namespace vb

Q_DECLARE_METATYPE(vb::Decimal)
Q_DECLARE_METATYPE(vb::Currency)

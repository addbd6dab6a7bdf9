// Decimal and Currency: exact arithmetic on their units, digits for everything shown.
#include "vb/Decimal.h"

#include <QByteArray>
#include <QVariant>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace vb {

// A QVariant keeps types this small inside itself, so storing a Decimal in one never allocates.
static_assert(sizeof(Decimal) <= 16 && alignof(Decimal) <= alignof(double),
              "a QVariant keeps a Decimal without allocating");

namespace {

using Magnitude = unsigned __int128;

constexpr Magnitude Limit = Magnitude(1) << 96; // a Decimal's units stay below this
constexpr int MaxDigits = 29;                    // 2^96 has 29 digits

// Callers here pass at most 28, which stays within 128 bits.
constexpr Magnitude Pow10(int n)
{
    Magnitude p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Negating in the unsigned type keeps the most negative __int128 from overflowing.
Magnitude Abs(__int128 v)
{
    return v < 0 ? Magnitude(0) - Magnitude(v) : Magnitude(v);
}

// Digits come out least significant first and are prepended. Zero is the one value given "0"
// explicitly, so it never reads as empty.
QByteArray DigitsOf(Magnitude m)
{
    if (m == 0)
        return QByteArrayLiteral("0");
    QByteArray out;
    for (; m != 0; m /= 10)
        out.prepend(char('0' + int(m % 10)));
    return out;
}

// The Decimal nearest to (negative ? -1 : 1) * digits / 10^scale: places beyond 28, and
// digits beyond what 96 bits hold, are rounded away once, ties to even. Nothing when the
// whole part alone does not fit.
std::optional<Decimal> Nearest(bool negative, QByteArray digits, int scale)
{
    // Leading zeros go, but one digit always stays, so "000" becomes "0".
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove(0, 1);
    // A negative scale moves the point right. For example, "12" at scale -2 becomes "1200" at
    // scale 0. Zero gets no zeros appended, so "0E50" stays one digit.
    if (scale < 0) {
        if (digits != "0")
            digits.append(QByteArray(-scale, '0'));
        scale = 0;
    }
    const int length = int(digits.size());
    // Tries the fewest dropped digits first. At least scale - 28 places must go, and each further
    // pass drops one more. The last pass, where drop equals scale, keeps only the whole part. For
    // example, "123456" at scale 30 starts by dropping 2.
    for (int drop = qMax(0, scale - Decimal::MaxScale); drop <= scale; ++drop) {
        if (length - drop > MaxDigits)
            continue;
        Magnitude kept = 0;
        for (int i = 0; i < length - drop; ++i)
            kept = kept * 10 + Magnitude(digits.at(i) - '0');
        if (drop > 0) {
            // When more digits are dropped than there are, first is negative. For example, "5" at
            // scale 3 dropping 3 gives first -2, and everything rounds to 0.
            const int first = length - drop; // the first digit dropped; before the digits: 0
            const int dropped = first >= 0 ? digits.at(first) - '0' : 0;
            bool restNonZero = false;
            for (int i = qMax(first + 1, 0); i < length && !restNonZero; ++i)
                restNonZero = digits.at(i) != '0';
            // Ties go to even. For example, "125" dropping one keeps 12, but "135" becomes 14.
            if (dropped > 5 || (dropped == 5 && (restNonZero || kept % 2 == 1)))
                ++kept;
        }
        // Rounding up can reach 2^96 (for example, from twenty-nine nines). That pass is then
        // abandoned, and the next pass drops one more digit.
        if (kept < Limit) {
            const __int128 units = negative ? -__int128(kept) : __int128(kept);
            // Here scale - drop lies within 0..MaxScale and kept is below Limit, so FromUnits
            // takes its direct path and does not call back into Nearest.
            return Decimal::FromUnits(units, scale - drop);
        }
    }
    return std::nullopt;
}

// units / 10^scale rounded to a whole number, ties to even.
__int128 RoundToWhole(__int128 units, int scale)
{
    if (scale == 0)
        return units;
    // Division truncates toward zero. For example, 25 at scale 1 gives 2 with remainder 5, doubled
    // to 10, a tie with 2 even, so the result is 2. -35 gives -3 with a tie; -3 is odd, so the
    // result is -4.
    const __int128 unit = __int128(Pow10(scale));
    __int128 whole = units / unit;
    const Magnitude rest = Abs(units % unit) * 2;
    if (rest > Magnitude(unit) || (rest == Magnitude(unit) && whole % 2 != 0))
        whole += units < 0 ? -1 : 1;
    return whole;
}

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

template <typename T>
T Checked(std::optional<qint64> value, bool* ok)
{
    // An empty value, meaning out of qint64 range, also counts as not fitting, and the result is
    // then 0.
    const bool fits =
        value && *value >= std::numeric_limits<T>::min() && *value <= std::numeric_limits<T>::max();
    if (ok)
        *ok = fits;
    return fits ? T(*value) : T(0);
}

template <typename From, typename To, typename Function>
void Convert(Function function)
{
    // The host and a component loaded beside it each carry this code; the first registers.
    if (!QMetaType::hasRegisteredConverterFunction<From, To>())
        QMetaType::registerConverter<From, To>(function);
}

// QVariant's toDouble, toInt, toString ... of a Decimal or Currency.
[[maybe_unused]] const bool Registered = [] {
    Convert<Decimal, double>(&Decimal::toDouble);
    Convert<Decimal, int>(&Decimal::toInt);
    Convert<Decimal, qlonglong>(&Decimal::toLongLong);
    Convert<Decimal, bool>(&Decimal::toBool);
    Convert<Decimal, QString>(&Decimal::toString);
    Convert<Currency, double>(&Currency::toDouble);
    Convert<Currency, int>(&Currency::toInt);
    Convert<Currency, qlonglong>(&Currency::toLongLong);
    Convert<Currency, bool>(&Currency::toBool);
    Convert<Currency, QString>(&Currency::toString);
    Convert<Currency, Decimal>(&Currency::toDecimal);
    return true;
}();

} // namespace

std::optional<Decimal> Decimal::FromUnits(__int128 units, int scale)
{
    // Values already in range are kept exactly. Anything else goes through Nearest, which rounds
    // it or refuses it.
    if (scale >= 0 && scale <= MaxScale && Abs(units) < Limit)
        return Decimal(units, scale);
    return Nearest(units < 0, DigitsOf(Abs(units)), scale);
}

std::optional<Decimal> Decimal::FromText(QStringView text)
{
    // Only spaces and tabs are trimmed, and only at the two ends.
    qsizetype i = 0;
    qsizetype end = text.size();
    while (i < end && IsBlank(text[i]))
        ++i;
    while (end > i && IsBlank(text[end - 1]))
        --end;
    bool negative = false;
    // At most one sign is taken. "+" and "-" both consume it.
    if (i < end && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    QByteArray digits;
    int scale = 0;
    bool point = false;
    // Each digit after the point adds a place. A second point ends the scan, and the text is then
    // refused below because it is not fully read. "5." is accepted, but "." alone has no digits
    // and is refused.
    for (; i < end; ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            digits.append(char(c.unicode()));
            scale += point ? 1 : 0;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits.isEmpty())
        return std::nullopt;
    // The rest of the text must be the exponent. For example, "1.5E3" gives digits "15" with scale
    // 1 - 3 = -2, which is 1500.
    if (i < end && QStringLiteral("eEdD").contains(text[i])) {
        bool ok = false;
        const int exponent = text.mid(i + 1, end - i - 1).toInt(&ok);
        // Beyond these, no Decimal but zero or nothing: keep the arithmetic in int.
        if (!ok || exponent > 100 || exponent < -100)
            return std::nullopt;
        scale -= exponent;
        i = end;
    }
    if (i != end)
        return std::nullopt;
    return Nearest(negative, digits, scale);
}

std::optional<Decimal> Decimal::FromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Fifteen significant digits hide the Double's binary noise, so 0.1 reads back as the digits
    // "0.1".
    return FromText(QString::number(value, 'g', 15));
}

QString Decimal::digits() const
{
    // Pads with zeros so the point has a digit before it. For example, units 5 at scale 3 gives
    // "0005", then "0.005".
    QByteArray text = DigitsOf(Abs(units()));
    if (m_scale > 0) {
        if (text.size() <= m_scale)
            text.prepend(QByteArray(m_scale - text.size() + 1, '0'));
        text.insert(text.size() - m_scale, '.');
    }
    if (m_negative)
        text.prepend('-');
    return QString::fromLatin1(text);
}

QString Decimal::toString() const
{
    QString text = digits();
    if (m_scale > 0) {
        // Trailing places go: 1.500 shows as "1.5" and 2.00 as "2". Whole numbers such as "10" are
        // left untouched because the scale is 0.
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

double Decimal::toDouble() const
{
    // The digits read back give the Double nearest to the exact value.
    return digits().toDouble();
}

std::optional<qint64> Decimal::toInteger() const
{
    // Rounds ties to even before the range check, so 2.5 gives 2 and 3.5 gives 4.
    const __int128 whole = RoundToWhole(units(), m_scale);
    if (whole < std::numeric_limits<qint64>::min() || whole > std::numeric_limits<qint64>::max())
        return std::nullopt;
    return qint64(whole);
}

int Decimal::toInt(bool* ok) const
{
    return Checked<int>(toInteger(), ok);
}

qlonglong Decimal::toLongLong(bool* ok) const
{
    return Checked<qlonglong>(toInteger(), ok);
}

// Whole parts first, then the places brought to one scale (at most 28, so both fit).
int Decimal::Compare(const Decimal& a, const Decimal& b)
{
    const __int128 unitA = __int128(Pow10(a.m_scale));
    const __int128 unitB = __int128(Pow10(b.m_scale));
    // The remainder keeps the sign of the value, so the places order correctly for negative
    // numbers too. For example, 1.5 (15 at scale 1) against 1.25 (125 at scale 2) gives whole
    // parts 1 and 1, then places 50 against 25.
    const __int128 wholeA = a.units() / unitA;
    const __int128 wholeB = b.units() / unitB;
    if (wholeA != wholeB)
        return wholeA < wholeB ? -1 : 1;
    const int scale = qMax(a.m_scale, b.m_scale);
    const __int128 placesA = (a.units() % unitA) * __int128(Pow10(scale - a.m_scale));
    const __int128 placesB = (b.units() % unitB) * __int128(Pow10(scale - b.m_scale));
    return placesA < placesB ? -1 : (placesA > placesB ? 1 : 0);
}

std::optional<Currency> Currency::FromDecimal(const Decimal& value)
{
    const int scale = value.scale();
    // With fewer places than Currency, the units are scaled up exactly. With more, they are
    // rounded to Currency's places, ties to even.
    const __int128 units = scale <= Scale ? value.units() * __int128(Pow10(Scale - scale))
                                          : RoundToWhole(value.units(), scale - Scale);
    if (units < std::numeric_limits<qint64>::min() || units > std::numeric_limits<qint64>::max())
        return std::nullopt;
    return Currency(qint64(units));
}

} // namespace vb

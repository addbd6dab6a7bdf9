// VB string functions over QString.
#include "vb/Strings.h"

#include "vb/Error.h"
#include "vb/Variant.h"

#include <QDateTime>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vb {

namespace {
Qt::CaseSensitivity Sensitivity(Compare c)
{
    // Text maps to Qt's case-insensitive matching; Binary maps to case-sensitive.
    return c == Compare::Text ? Qt::CaseInsensitive : Qt::CaseSensitive;
}
} // namespace

QString LTrim(const QString& s)
{
    qsizetype i = 0;
    // Only U+0020 is a blank here; tabs and line breaks stay in the text.
    while (i < s.size() && s[i] == u' ')
        ++i;
    return s.mid(i);
}

QString RTrim(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return s.left(n);
}

QString Trim(const QString& s)
{
    return LTrim(RTrim(s));
}

int InStr(int start, const QString& s, const QString& find, Compare compare)
{
    if (start < 1)
        Raise(err::InvalidCall);
    // A start past the end gives 0 before the empty-find case: InStr(5, "abc", "") is 0, but
    // InStr(3, "abc", "") is 3.
    if (start > s.size())
        return 0;
    if (find.isEmpty())
        return start;
    // indexOf takes a 0-based start, hence start - 1 going in and + 1 coming out: InStr(2, "abab",
    // "ab") searches from index 1, finds index 2 and returns 3.
    const qsizetype at = s.indexOf(find, start - 1, Sensitivity(compare));
    return at < 0 ? 0 : int(at) + 1;
}

int InStrRev(const QString& s, const QString& find, int start, Compare compare)
{
    // Only -1 and positive starts are accepted. -1 becomes the length before the empty-find check,
    // so an empty find returns the length, which is 0 for an empty s.
    if (start == 0 || start < -1)
        Raise(err::InvalidCall);
    if (start == -1)
        start = int(s.size());
    if (find.isEmpty())
        return start;
    if (start > s.size())
        return 0;
    // The found text must lie entirely within the first `start` characters.
    const qsizetype from = start - find.size();
    // Example: s "abcab", find "ab", start 4 gives from 2. lastIndexOf finds index 0, so the
    // result is 1; the match at position 4 would run past character 4.
    if (from < 0)
        return 0;
    const qsizetype at = s.lastIndexOf(find, from, Sensitivity(compare));
    return at < 0 ? 0 : int(at) + 1;
}

QString Mid(const QString& s, int start, int length)
{
    if (start < 1)
        Raise(err::InvalidCall);
    if (length < -1)
        Raise(err::InvalidCall);
    // A length of -1 means to the end, as QString::mid takes it. A start past the end gives an
    // empty result, not an error.
    return s.mid(start - 1, length);
}

QString Left(const QString& s, int length)
{
    if (length < 0)
        Raise(err::InvalidCall);
    return s.left(length);
}

QString Right(const QString& s, int length)
{
    if (length < 0)
        Raise(err::InvalidCall);
    return s.right(length);
}

QString UCase(const QString& s)
{
    return s.toUpper();
}

QString LCase(const QString& s)
{
    return s.toLower();
}

QString Space(int count)
{
    if (count < 0)
        Raise(err::InvalidCall);
    return QString(count, u' ');
}

QString Replace(const QString& s, const QString& find, const QString& with, Compare compare)
{
    // An empty find returns s unchanged.
    if (find.isEmpty())
        return s;
    QString out = s;
    return out.replace(find, with, Sensitivity(compare));
}

QStringList Split(const QString& s, const QString& delimiter)
{
    // An empty s gives an empty list, not the single empty element that QString::split would
    // return.
    if (s.isEmpty())
        return {};
    return s.split(delimiter);
}

namespace {

QDateTime ToDateTime(const QVariant& value)
{
    // Only QDateTime, QDate and QString values are tried. A text is tried against each listed
    // pattern in turn, and the first that parses wins. Anything else gives an invalid QDateTime.
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().startOfDay();
    if (value.typeId() == QMetaType::QString) {
        const QString t = value.toString().trimmed();
        for (const auto* f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd",
                              "yyyy/M/d H:m:s", "yyyy/M/d"}) {
            const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
            if (dt.isValid())
                return dt;
        }
    }
    return {};
}

// Whether the run of "m" from `first` to `last` means minutes: VB reads it so right after
// an hour or right before seconds, separators between them allowed ("hh:mm:ss", "hhmmss");
// anywhere else it is the month.
bool MeansMinutes(const QString& pattern, qsizetype first, qsizetype last)
{
    qsizetype before = first - 1;
    // Any non-letter is skipped in both directions to reach the nearest letter, so "hh:mm" and
    // "hhmm" both see the h. In "yyyymmdd" the neighbours are y and d, so the run is the month.
    while (before >= 0 && !pattern[before].isLetter())
        --before;
    qsizetype after = last + 1;
    while (after < pattern.size() && !pattern[after].isLetter())
        ++after;
    return (before >= 0 && pattern[before].toLower() == u'h') || (after < pattern.size() && pattern[after].toLower() == u's');
}

// VB's date pattern letters in Qt's: y, d, h and s keep their meaning, "n" is the minute
// and "m" the month or the minute as MeansMinutes tells.
QString DatePattern(const QString& pattern)
{
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // Letters match without regard to case. Any other character is copied unchanged.
        switch (c.toLower().unicode()) {
        case 'y': out += u'y'; break;
        case 'd': out += u'd'; break;
        // VB's h becomes Qt's 24-hour H.
        case 'h': out += u'H'; break;
        case 's': out += u's'; break;
        case 'n': out += u'm'; break;
        case 'm': {
            qsizetype last = i;
            while (last + 1 < pattern.size() && pattern[last + 1].toLower() == u'm')
                ++last;
            // The whole run is decided at once and written at the same length: "hh:mm:ss" becomes
            // "HH:mm:ss", and "yyyy-mm-dd" becomes "yyyy-MM-dd".
            out += QString(last - i + 1, MeansMinutes(pattern, i, last) ? u'm' : u'M');
            i = last;
            break;
        }
        default: out += c; break;
        }
    }
    return out;
}

bool IsNumberPattern(const QString& pattern)
{
    for (QChar c : pattern)
        if (c != u'0' && c != u'#' && c != u'.')
            return false;
    // Only 0, # and . may appear. An empty pattern is not a number pattern.
    return !pattern.isEmpty();
}

QString FormatNumber(double value, const QString& pattern)
{
    const qsizetype point = pattern.indexOf(u'.');
    const QString intPart = point < 0 ? pattern : pattern.left(point);
    const QString fracPart = point < 0 ? QString() : pattern.mid(point + 1);
    const int decimals = int(fracPart.size());
    // Format rounds halves away from zero (Format(2.5, "0") is "3"), unlike CLng and Round.
    const double scale = std::pow(10.0, decimals);
    // Example: 1.25 with "0.0" gives scale 10; 12.5 rounds to 13, so the result is 1.3.
    const double rounded = std::round(value * scale) / scale;
    QString text = QString::number(std::abs(rounded), 'f', decimals);
    QString whole = decimals ? text.left(text.indexOf(u'.')) : text;
    // Every placeholder right of the leftmost '0' shows a digit: Format(5, "0#") is "05".
    const qsizetype firstZero = intPart.indexOf(u'0');
    const int minDigits = firstZero < 0 ? 0 : int(intPart.size() - firstZero);
    // With no '0' in the integer part, a zero whole part vanishes. Format(0.5, "#.0"): the text is
    // "0.5", minDigits is 0 and whole is cleared, so the result is ".5".
    if (whole == u"0"_s && minDigits == 0)
        whole.clear();
    while (whole.size() < minDigits)
        whole.prepend(u'0');
    QString result = whole;
    if (decimals) {
        QString frac = text.mid(text.indexOf(u'.') + 1);
        // Trailing '#' digits are dropped when zero.
        int keep = decimals;
        // Trimming stops at a '0' placeholder or a nonzero digit. Format(1.5, "0.0#") gives "1.5".
        // Format(2, "0.##") drops both digits, and the chop below removes the point, giving "2".
        while (keep > 0 && fracPart[keep - 1] == u'#' && frac[keep - 1] == u'0')
            --keep;
        frac.truncate(keep);
        result += u'.' + frac;
        if (frac.isEmpty())
            result.chop(1);
    }
    // The sign comes from the rounded value, so -0.4 with "0" rounds to -0.0 and prints "0"
    // without a minus.
    if (rounded < 0)
        result.prepend(u'-');
    return result;
}

} // namespace

QString Format(const QVariant& value, const QString& pattern)
{
    if (IsNull(value))
        return QString();
    if (pattern.isEmpty())
        return CStr(value);
    // A number pattern applies only to a numeric value. Other values take the date path, and a
    // value that yields no date comes back as CStr writes it.
    if (IsNumberPattern(pattern) && IsNumeric(value))
        return FormatNumber(CDbl(value), pattern);
    const QDateTime dt = ToDateTime(value);
    if (!dt.isValid())
        return CStr(value);
    return dt.toString(DatePattern(pattern));
}

} // namespace vb

// VB's string functions: 1-based positions, trimming of spaces only (never tabs or line
// breaks), and text comparison either binary or without regard to case.
#pragma once

#include <QString>
#include <QStringList>

namespace vb {

enum class Compare { Binary, Text };

QString LTrim(const QString& s);
QString RTrim(const QString& s);
QString Trim(const QString& s);

// Position (1-based) of find in s from start, 0 when absent; an empty find gives start.
int InStr(int start, const QString& s, const QString& find, Compare compare = Compare::Binary);
inline int InStr(const QString& s, const QString& find, Compare compare = Compare::Binary)
{
    return InStr(1, s, find, compare);
}
// Last position (1-based) of find in s, searching backwards from start (-1: from the end).
int InStrRev(const QString& s, const QString& find, int start = -1, Compare compare = Compare::Binary);

// Mid$(s, start[, length]); start is 1-based. A start below 1 raises error 5.
QString Mid(const QString& s, int start, int length = -1);
QString Left(const QString& s, int length);
QString Right(const QString& s, int length);

QString UCase(const QString& s);
QString LCase(const QString& s);
QString Space(int count);
QString Replace(const QString& s, const QString& find, const QString& with, Compare compare = Compare::Binary);
QStringList Split(const QString& s, const QString& delimiter);

// Format for the patterns the system uses on dates ("yyyy-mm-dd", "yyyymmdd", "hhmmss", "yyyy")
// and numbers ("0#", "00"): in a date pattern "nn" is the minute and "mm" the month, except
// right after an hour or before seconds ("hh:mm:ss"), where it is the minute as well.
// Numbers are rounded half away from zero, as Format does (not to even, as CLng does).
QString Format(const QVariant& value, const QString& pattern);

} // namespace vb

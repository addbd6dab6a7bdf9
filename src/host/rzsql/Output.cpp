// Text tables and error messages of rzsql (see Output.h).
#include "Output.h"
#include "vb/Variant.h"

#include <QDateTime>
#include <charconv>

using namespace Qt::StringLiterals;

namespace rzsql {

namespace {

// A float shown in full, as a client shows it: the fewest digits that read back as the same
// value (a real's as a real), positional or scientific, whichever is shorter.
template <typename Number>
QString FullFloatText(Number value)
{
    char text[32];
    // The buffer has room for the longest shortest form of a double. A real widened to double
    // still prints short once narrowed back to float.
    const std::to_chars_result written = std::to_chars(std::begin(text), std::end(text), value);
    return QString::fromLatin1(text, written.ptr - text);
}

QString CellText(const QVariant& value, int columnType)
{
    // Both an invalid value and Null print as NULL.
    if (!value.isValid() || vb::IsNull(value))
        return u"NULL"_s;
    // Exact numbers show their scale: 0.30, money with four places.
    if (value.metaType() == QMetaType::fromType<vb::Decimal>())
        return value.value<vb::Decimal>().digits();
    if (value.metaType() == QMetaType::fromType<vb::Currency>())
        return value.value<vb::Currency>().digits();
    switch (value.typeId()) {
    case QMetaType::QDateTime: return value.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    case QMetaType::QDate: return value.toDate().toString(u"yyyy-MM-dd"_s);
    case QMetaType::Double:
        // For a real column 0.1 prints as "0.1" instead of the widened "0.10000000149011612".
        return columnType == ado::type::Single ? FullFloatText(float(value.toDouble())) : FullFloatText(value.toDouble());
    case QMetaType::Bool: return value.toBool() ? u"1"_s : u"0"_s;
    // Bytes {0x0A, 0xFF} print as "0x0AFF".
    case QMetaType::QByteArray: return u"0x"_s + QString::fromLatin1(value.toByteArray().toHex().toUpper());
    default: return value.toString();
    }
}

// Decides right-justification. Bool is not counted, so 1 and 0 are left-justified.
bool IsNumber(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<vb::Decimal>() || value.metaType() == QMetaType::fromType<vb::Currency>())
        return true;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Double: return true;
    default: return false;
    }
}

void PrintCount(QTextStream& out, qint64 count)
{
    out << "(" << count << " rows affected)\n";
}

} // namespace

void PrintResult(QTextStream& out, const ado::Result& result)
{
    // A negative rowsAffected means no count is known, and nothing is printed.
    if (!result.hasRows) {
        if (result.rowsAffected >= 0) {
            PrintCount(out, result.rowsAffected);
            out << "\n";
        }
        return;
    }
    const ado::RowSet& rows = result.rowSet;
    QList<QStringList> cells;
    QList<qsizetype> widths;
    // Widths start at each column name's length and grow to the widest cell.
    for (const ado::Column& column : rows.columns)
        widths.append(column.name.size());
    for (const QVector<QVariant>& row : rows.rows) {
        QStringList texts;
        for (int c = 0; c < row.size(); ++c) {
            texts.append(CellText(row[c], rows.columns[c].type));
            // Assumes every row has as many values as there are columns.
            widths[c] = qMax(widths[c], texts.last().size());
        }
        cells.append(texts);
    }
    QStringList header;
    QStringList dashes;
    for (int c = 0; c < rows.columns.size(); ++c) {
        header.append(rows.columns[c].name.leftJustified(widths[c]));
        dashes.append(QString(widths[c], u'-'));
    }
    out << header.join(u' ') << "\n" << dashes.join(u' ') << "\n";
    for (int r = 0; r < cells.size(); ++r) {
        QStringList line;
        for (int c = 0; c < cells[r].size(); ++c)
            line.append(IsNumber(rows.rows[r][c]) ? cells[r][c].rightJustified(widths[c]) : cells[r][c].leftJustified(widths[c]));
        out << line.join(u' ') << "\n";
    }
    out << "\n";
    // The row count follows the table only when the server sent one.
    if (!result.countSent)
        return;
    PrintCount(out, rows.rows.size());
    out << "\n";
}

void PrintError(QTextStream& err, const sqlsrv::SqlError& error, int line)
{
    // The caller supplies the line number reported with the error.
    err << "Msg " << error.number() << ", Level " << error.severity() << ", State " << error.state() << ", Line " << line << "\n"
        << error.message() << "\n";
}

} // namespace rzsql

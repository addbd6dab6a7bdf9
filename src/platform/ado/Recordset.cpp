// The client-side static recordset: navigation over the rows the filter shows, fields of
// the current record, detaching, and the following results of a batch.
#include "ado/Recordset.h"

#include "ado/AdoError.h"
#include "ado/Connection.h"
#include "ado/TypeInfo.h"

#include <algorithm>

namespace ado {
namespace {

// Length of a text in the ANSI code page's units: a character from 256 on counts two.
qint32 AnsiLength(const QString& text)
{
    qint32 length = 0;
    for (const QChar c : text)
        length += c.unicode() >= 256 ? 2 : 1;
    return length;
}

} // namespace

// ---- Field and Fields ----

const Column& Field::column() const
{
    return m_recordset->m_columns.at(m_index);
}

const QString& Field::Name() const
{
    return column().name;
}

int Field::Type() const
{
    return column().type;
}

qint32 Field::DefinedSize() const
{
    return column().definedSize;
}

int Field::Precision() const
{
    return column().precision;
}

int Field::NumericScale() const
{
    return column().numericScale;
}

vb::Variant Field::Value() const
{
    // CurrentRow raises NoCurrentRecord at BOF or EOF; a row shorter than the column list yields
    // Null for the missing columns.
    return m_recordset->CurrentRow().value(m_index, vb::Null());
}

qint32 Field::ActualSize() const
{
    // Null and Empty measure 0 whatever the type; the checks below go binary, wide text, narrow
    // text, then everything else.
    const vb::Variant value = Value();
    if (vb::IsNull(value) || vb::IsEmpty(value))
        return 0;
    const int type = Type();
    if (type::IsBinary(type))
        return qint32(value.toByteArray().size());
    if (type::IsWideText(type))
        return qint32(value.toString().size() * 2);
    if (type::IsNarrowText(type))
        return AnsiLength(value.toString());
    return DefinedSize();
}

int Fields::Count() const
{
    return int(m_recordset->m_columns.size());
}

Field::Field(const Recordset& recordset, int index)
    : m_owner(recordset.weak_from_this().lock()), m_recordset(&recordset), m_index(index)
{}

Fields::Fields(const Recordset& recordset) : m_owner(recordset.weak_from_this().lock()), m_recordset(&recordset)
{}

Field Fields::Item(int index) const
{
    if (index < 0 || index >= Count())
        Raise(err::ItemNotFound, progid::Recordset());
    return Field(*m_recordset, index);
}

Field Fields::Item(const QString& name) const
{
    for (int i = 0; i < Count(); ++i) {
        // The first column whose name matches without regard to case wins when names repeat.
        if (m_recordset->m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return Field(*m_recordset, i);
    }
    Raise(err::ItemNotFound, progid::Recordset());
}

// ---- Recordset ----

RecordsetPtr Recordset::FromRowSet(RowSet rows)
{
    auto recordset = std::make_shared<Recordset>();
    QList<Result> results;
    // One result that has rows and no count (-1); Load with no connection leaves ActiveConnection
    // empty.
    results.append(Result{true, std::move(rows), -1});
    recordset->Load(nullptr, std::move(results), nullptr);
    return recordset;
}

void Recordset::Open(const QString& source, const ConnectionPtr& activeConnection, int cursorType, int lockType, int options)
{
    if (m_open)
        Raise(err::ObjectOpen, progid::Recordset());
    // A connection passed in takes the place of ActiveConnection for this open.
    OpenOn(activeConnection ? activeConnection : m_connection, source, options);
}

void Recordset::Open(const QString& source, const QString& connectionString, int cursorType, int lockType, int options)
{
    if (m_open)
        Raise(err::ObjectOpen, progid::Recordset());
    // Load stores this connection as ActiveConnection, so the recordset keeps it alive.
    auto connection = std::make_shared<Connection>();
    connection->Open(connectionString);
    OpenOn(connection, source, options);
}

void Recordset::OpenOn(const ConnectionPtr& connection, const QString& source, int options)
{
    if (!connection)
        Raise(err::InvalidConnection, progid::Recordset());
    // No parameters; the time-out is the connection's CommandTimeout.
    QList<Result> results = connection->Run(source, {}, options, connection->CommandTimeout(), progid::Recordset());
    Load(connection, std::move(results), nullptr);
    // Track runs even when Load left the recordset closed; it gets a weak reference, empty if this
    // recordset is not shared.
    connection->Track(weak_from_this());
}

void Recordset::Load(const ConnectionPtr& connection, QList<Result> results, qint64* recordsAffected)
{
    // Any earlier rows, filter and pending results go before the new ones load.
    CloseRows();
    m_connection = connection;
    const auto firstRows = std::find_if(results.cbegin(), results.cend(), [](const Result& r) { return r.hasRows; });
    // For results [count 3, count -1, rows A, count 2, rows B], passedOver is 2, recordsAffected
    // gets 3, A opens and [count 2, rows B] waits in m_pending.
    const qsizetype passedOver = firstRows - results.cbegin();
    if (recordsAffected)
        *recordsAffected = RowsAffected(results, passedOver);
    results.remove(0, passedOver);
    // No result with rows: the recordset stays closed, but m_connection is already set.
    if (results.isEmpty())
        return;
    RowSet rows = results.takeFirst().rowSet;
    m_columns = std::move(rows.columns);
    m_rows = std::move(rows.rows);
    m_pending = std::move(results);
    m_open = true;
    // With m_criteria just reset, every row shows and the first is current.
    ApplyFilter();
}

qint64 Recordset::RowsAffected(const QList<Result>& results, qsizetype count)
{
    qint64 total = -1;
    for (qsizetype i = 0; i < count; ++i) {
        if (results.at(i).rowsAffected >= 0)
            total = qMax<qint64>(total, 0) + results.at(i).rowsAffected;
    }
    return total;
}

void Recordset::Close()
{
    RequireOpen();
    CloseRows();
}

void Recordset::CloseRows()
{
    // The connection and the cursor location survive; only rows, filter and pending results go.
    m_open = false;
    m_columns.clear();
    m_rows.clear();
    m_visible.clear();
    m_position = -1;
    m_criteria.reset();
    m_filterText.clear();
    m_pending.clear();
}

void Recordset::RequireOpen() const
{
    if (!m_open)
        Raise(err::ObjectClosed, progid::Recordset());
}

void Recordset::ApplyFilter()
{
    m_visible.clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!m_criteria || m_criteria->Matches(m_rows.at(i)))
            m_visible.append(i);
    }
    // Position 0 even with nothing visible, so an empty recordset is both Eof and Bof.
    m_position = 0;
}

bool Recordset::Eof() const
{
    RequireOpen();
    return m_position >= VisibleCount();
}

bool Recordset::Bof() const
{
    RequireOpen();
    // With visible rows, BOF only after MovePrevious from the first row (-1).
    return m_position < 0 || VisibleCount() == 0;
}

const QVector<QVariant>& Recordset::CurrentRow() const
{
    if (Eof() || Bof())
        Raise(err::NoCurrentRecord, progid::Field());
    return m_rows.at(m_visible.at(m_position));
}

void Recordset::MoveFirst()
{
    RequireOpen();
    // An empty recordset raises here rather than sitting at EOF.
    if (VisibleCount() == 0)
        Raise(err::NoCurrentRecord, progid::Recordset());
    m_position = 0;
}

void Recordset::MoveLast()
{
    RequireOpen();
    if (VisibleCount() == 0)
        Raise(err::NoCurrentRecord, progid::Recordset());
    m_position = VisibleCount() - 1;
}

void Recordset::MoveNext()
{
    // From the last row this goes to EOF (position = count); only from EOF does it raise.
    if (Eof())
        Raise(err::NoCurrentRecord, progid::Recordset());
    ++m_position;
}

void Recordset::MovePrevious()
{
    // From the first row this goes to -1, BOF; raising happens at BOF or when nothing is visible.
    if (Bof())
        Raise(err::NoCurrentRecord, progid::Recordset());
    --m_position;
}

qint32 Recordset::RecordCount() const
{
    RequireOpen();
    return VisibleCount();
}

qint32 Recordset::AbsolutePosition() const
{
    RequireOpen();
    // Checked before the ends, so an empty recordset reports adPosUnknown rather than BOF or EOF;
    // with 3 visible rows and m_position 2 the result is 3.
    if (VisibleCount() == 0)
        return adPosUnknown;
    if (m_position < 0)
        return adPosBOF;
    if (m_position >= VisibleCount())
        return adPosEOF;
    return m_position + 1;
}

void Recordset::setAbsolutePosition(qint32 position)
{
    RequireOpen();
    // Valid values are 1 to the visible count: with 3 rows, 3 sets m_position to 2.
    if (position < 1 || position > VisibleCount())
        Raise(err::InvalidArgument, progid::Recordset());
    m_position = position - 1;
}

ado::Fields Recordset::Fields() const
{
    RequireOpen();
    return ado::Fields(*this);
}

QVariant Recordset::Filter() const
{
    // The text as it was given, before trimming.
    if (m_criteria)
        return m_filterText;
    return adFilterNone;
}

// A new criterion is parsed in full before it replaces the old one, so a refused filter
// leaves the recordset as it was.
void Recordset::setFilter(const QVariant& criteria)
{
    RequireOpen();
    const bool isText = criteria.metaType().id() == QMetaType::QString;
    // Only a string, or a value whose integer is adFilterNone, is taken; 1 or a date raises
    // InvalidArgument.
    if (!isText && (!criteria.canConvert<int>() || criteria.toInt() != adFilterNone))
        Raise(err::InvalidArgument, progid::Recordset());
    const QString text = isText ? criteria.toString().trimmed() : QString();
    // Text of only spaces clears the filter just as "" or 0 does.
    if (text.isEmpty()) {
        m_criteria.reset();
        m_filterText.clear();
    } else {
        m_criteria.emplace(text, m_columns);
        m_filterText = criteria.toString();
    }
    // Every change of filter moves to the first row it shows.
    ApplyFilter();
}

RecordsetPtr Recordset::NextRecordset(qint64* recordsAffected)
{
    RequireOpen();
    // Taken before CloseRows, which would clear m_pending.
    QList<Result> rest = std::move(m_pending);
    const ConnectionPtr connection = m_connection;
    CloseRows();
    auto next = std::make_shared<Recordset>();
    // Load skips the count-only results at the front and reports their counts through
    // recordsAffected.
    next->Load(connection, std::move(rest), recordsAffected);
    // Nothing with rows remains; this recordset is closed all the same.
    if (!next->m_open)
        return nullptr;
    if (connection)
        connection->Track(next);
    return next;
}

} // namespace ado

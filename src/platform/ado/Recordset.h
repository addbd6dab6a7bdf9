// ADO's Recordset as the system uses it: client-side and static, every row fetched when it
// opens, so RecordCount is true and the rows stay readable after the recordset is cut off
// from its connection (ActiveConnection = Nothing). Fields are reached by 0-based index or
// by name without regard to case. Filter hides the rows that fail its criteria; the
// remaining results of a batch come with NextRecordset. ADO's EOF and BOF are Eof() and
// Bof() here (EOF is a C macro). Navigation, fields and filters of a closed recordset raise
// 3704; moving past an end, or reading a value with no current record, raises 3021.
#pragma once

#include "ado/Constants.h"
#include "ado/FilterCriteria.h"
#include "ado/Provider.h"
#include "vb/Variant.h"

#include <memory>
#include <optional>

namespace ado {

class Connection;
class Recordset;
using ConnectionPtr = std::shared_ptr<Connection>;
using RecordsetPtr = std::shared_ptr<Recordset>;

// One column of the current record.
class Field
{
public:
    const QString& Name() const;
    int Type() const;
    qint32 DefinedSize() const;
    // A number's digits and places (decimal(20,2): 20 and 2; money: 19 and 4); 255 where
    // the type has none.
    int Precision() const;
    int NumericScale() const;
    // The value of the current record; 3021 when there is none (BOF or EOF).
    vb::Variant Value() const;
    // The length of the current value as stored: bytes for binaries and wide texts (two a
    // character), characters for the others' texts (a character from 256 on counts two, as
    // in the ANSI code page), the defined size for fixed-size types, 0 for Null.
    qint32 ActualSize() const;

private:
    friend class Fields;
    Field(const Recordset& recordset, int index);
    const Column& column() const;

    // A field keeps its recordset alive, as a COM reference does (where the recordset is
    // shared; one of a caller's own lives as long as the caller keeps it).
    std::shared_ptr<const Recordset> m_owner;
    const Recordset* m_recordset;
    int m_index;
};

class Fields
{
public:
    int Count() const;
    // By 0-based position or by name; 3265 when there is no such field.
    Field Item(int index) const;
    Field Item(const QString& name) const;
    Field operator[](int index) const { return Item(index); }
    Field operator[](const QString& name) const { return Item(name); }

private:
    friend class Recordset;
    explicit Fields(const Recordset& recordset);

    std::shared_ptr<const Recordset> m_owner; // as Field's
    const Recordset* m_recordset;
};

class Recordset : public std::enable_shared_from_this<Recordset>
{
public:
    // An open recordset over rows built in memory, with no connection: what a component
    // hands back when it produces its rows itself.
    static RecordsetPtr FromRowSet(RowSet rows);

    // Runs source (a command text, a table name with adCmdTable, a procedure with
    // adCmdStoredProc) on the given connection, or on ActiveConnection when none is given.
    // A source that yields no rows leaves the recordset closed.
    void Open(const QString& source, const ConnectionPtr& activeConnection = nullptr, int cursorType = adOpenUnspecified,
              int lockType = adLockUnspecified, int options = adOptionUnspecified);
    // The same on a connection of its own, opened with the connection string.
    void Open(const QString& source, const QString& connectionString, int cursorType = adOpenUnspecified,
              int lockType = adLockUnspecified, int options = adOptionUnspecified);
    void Close();
    int State() const { return m_open ? adStateOpen : adStateClosed; }

    bool Eof() const;
    bool Bof() const;
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    qint32 RecordCount() const;
    // 1-based among the rows the filter shows; adPosBOF / adPosEOF off the ends.
    qint32 AbsolutePosition() const;
    void setAbsolutePosition(qint32 position);

    ado::Fields Fields() const;

    // The criteria text, or adFilterNone (0) when no filter is set. "" or 0 clears it.
    QVariant Filter() const;
    void setFilter(const QVariant& criteria);

    // The next result of the batch that has rows, or nullptr when there is none; this
    // recordset is closed. recordsAffected receives the counts passed over (-1 for none).
    RecordsetPtr NextRecordset(qint64* recordsAffected = nullptr);

    ConnectionPtr ActiveConnection() const { return m_connection; }
    // nullptr detaches: the rows stay readable.
    void setActiveConnection(const ConnectionPtr& connection) { m_connection = connection; }

    // Kept for the system's settings; every recordset here is client-side.
    int CursorLocation() const { return m_cursorLocation; }
    void setCursorLocation(int location) { m_cursorLocation = location; }

private:
    friend class Connection;
    friend class Command;
    friend class Field;
    friend class Fields;

    // Opens on the first result of results that has rows; the rest stay for NextRecordset.
    void Load(const ConnectionPtr& connection, QList<Result> results, qint64* recordsAffected);
    // The rows that the first count results changed, -1 when none reported a count.
    static qint64 RowsAffected(const QList<Result>& results, qsizetype count);
    void OpenOn(const ConnectionPtr& connection, const QString& source, int options);
    void CloseRows();
    void ApplyFilter();
    void RequireOpen() const;
    const QVector<QVariant>& CurrentRow() const;
    int VisibleCount() const { return int(m_visible.size()); }

    bool m_open = false;
    QVector<Column> m_columns;
    QVector<QVector<QVariant>> m_rows;
    QVector<int> m_visible; // the rows the filter shows, in order
    int m_position = -1;    // index into m_visible; -1 before the first, size after the last
    std::optional<FilterCriteria> m_criteria;
    QString m_filterText;
    QList<Result> m_pending;
    ConnectionPtr m_connection;
    int m_cursorLocation = adUseServer;
};

} // namespace ado

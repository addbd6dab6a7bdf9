// The detail-function store of VOPDataFlow.DatasUpdate: records checked first, then written
// to the account set's t_DetailFunc in one transaction, so a bad record leaves the table as
// it was; values go in as parameters, never joined into the statements.
#include "suite/DatasUpdate.h"
#include "suite/ShareProps.h"

#include "ado/Command.h"
#include "ado/Connection.h"
#include "runtime/ItemList.h"
#include "vb/vb.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace suite {

namespace {

// The source named in every error this store raises.
const QString Source = u"VOPDataFlow.DatasUpdate"_s;

// A writable column: type and size go into each parameter, isFlag marks a column written as 0 or 1
// from a Boolean and read back as a Boolean, and defaultValue is the literal the create statement
// puts after default.
struct Column
{
    const char* name;
    int type;
    qint32 size;
    bool isFlag;
    const char* defaultValue;
};

// The columns a record may carry, with the values a new row takes for those it omits.
// FFuncID, the function a detail function belongs to, is derived from FDetailFuncID.
const Column Columns[] = {
    {"FFuncName", ado::type::VarWChar, 80, false, ""},    {"FFuncName_CHT", ado::type::VarWChar, 80, false, ""},
    {"FFuncName_EN", ado::type::VarWChar, 80, false, ""}, {"FClassName", ado::type::VarWChar, 80, false, ""},
    {"FClassParam", ado::type::VarWChar, 255, false, ""}, {"FEnable", ado::type::Integer, 4, true, "1"},
    {"FVisible", ado::type::Integer, 4, true, "1"},       {"FFuncType", ado::type::Integer, 4, false, "0"},
    {"FHelpCode", ado::type::VarWChar, 30, false, ""},
};

// The id and function columns are kept out of Columns, so FindColumn never matches them and a
// record cannot set them as fields.
const QString IdColumn = u"FDetailFuncID"_s;
const QString FuncColumn = u"FFuncID"_s;

// Every rejected input raises ErrBadArgument with Source.
[[noreturn]] void Refuse(const QString& reason)
{
    throw vb::Error(DatasUpdate::ErrBadArgument, Source, reason);
}

// The connection string between "ConnectString={" and its closing brace.
QString ConnectStringOf(const QString& propsText)
{
    const QString connectString = PropsConnectString(propsText);
    if (connectString.isEmpty())
        Refuse(u"The property text holds no connection string: \"%1\"."_s.arg(propsText));
    return connectString;
}

// Names match case-insensitively, so "ffuncname" finds FFuncName; null for any name not in
// Columns.
const Column* FindColumn(const QString& name)
{
    for (const Column& column : Columns)
        if (name.compare(QLatin1String(column.name), Qt::CaseInsensitive) == 0)
            return &column;
    return nullptr;
}

// A record as the store writes it: its id and its known fields.
struct Record
{
    qint32 id = 0;
    QList<std::pair<const Column*, vb::Variant>> fields;
};

// Checks one item and raises on the first fault: not a KeyDict, a non-numeric or non-positive
// FDetailFuncID, an unknown field, or a non-numeric value for a plain integer column.
Record ReadRecord(const vb::Variant& item)
{
    const auto dict = ObjectAs<KeyDict>(item);
    if (!dict)
        Refuse(u"A detail-function record is not a record."_s);
    const vb::Variant id = dict->Item(IdColumn);
    if (!vb::IsNumeric(id))
        Refuse(u"A detail-function record has no numeric %1."_s.arg(IdColumn));
    Record record;
    record.id = vb::CLng(id);
    if (record.id <= 0)
        Refuse(u"The detail function %1 is not a valid id."_s.arg(record.id));
    for (int i = 1; i <= dict->Count(); ++i) {
        const QString key = dict->Key(i);
        // FFuncID follows from the id; records the store gave back carry it.
        if (key.compare(IdColumn, Qt::CaseInsensitive) == 0 || key.compare(FuncColumn, Qt::CaseInsensitive) == 0)
            continue;
        const Column* column = FindColumn(key);
        if (!column)
            Refuse(u"The detail function %1 has the unknown field \"%2\"."_s.arg(record.id).arg(key));
        const vb::Variant value = dict->Item(key);
        // Flag and text columns take any value, since CBool and CStr convert it when the parameter
        // is built.
        if (column->type == ado::type::Integer && !column->isFlag && !vb::IsNumeric(value))
            Refuse(u"The field %1 of the detail function %2 is not a number."_s.arg(key).arg(record.id));
        record.fields.append({column, value});
    }
    return record;
}

QVariant ParameterValue(const Column& column, const vb::Variant& value)
{
    if (column.isFlag)
        return vb::CBool(value) ? 1 : 0;
    if (column.type == ado::type::Integer)
        return vb::CLng(value);
    return vb::CStr(value);
}

// "name type not null default value" of the table's create statement.
QString ColumnDefinition(const Column& column)
{
    // For example FEnable gives "FEnable int not null default 1" and FFuncName gives "FFuncName
    // nvarchar(80) not null default ''".
    const QString name = QLatin1String(column.name);
    const QString value = QString::fromLatin1(column.defaultValue);
    if (column.type == ado::type::Integer)
        return name + u" int not null default " + value;
    return name + u" nvarchar(" + QString::number(column.size) + u") not null default '" + value + u"'";
}

class Table
{
public:
    // Opens the set and creates t_DetailFunc when absent; this runs before RefreshDetailFunc
    // begins its transaction, so a created table stays even if the writes roll back.
    explicit Table(const QString& connectString) : m_connection(std::make_shared<ado::Connection>())
    {
        m_connection->Open(connectString);
        QString columns;
        for (const Column& column : Columns)
            columns += u", " + ColumnDefinition(column);
        m_connection->Execute(u"if not exists (select 1 from sysobjects where xtype = 'U' and name = "
                              "'t_DetailFunc') create table t_DetailFunc (FDetailFuncID int not null "
                              "primary key, FFuncID int not null"_s
                              + columns + u")");
    }

    ado::Connection& Connection() { return *m_connection; }

    bool Exists(qint32 id) { return !Run(u"select 1 from t_DetailFunc where FDetailFuncID = ?"_s, {IdParameter(id)})->Eof(); }

    // Inserts a new row, where omitted columns take their defaults, or updates only the fields the
    // record carries; parameters follow the order of names.
    void Write(const Record& record)
    {
        QList<ado::Parameter> parameters;
        QStringList names;
        for (const auto& [column, value] : record.fields) {
            names.append(QLatin1String(column->name));
            parameters.append(ado::Parameter{QString(), column->type, 1, column->size, ParameterValue(*column, value)});
        }
        if (!Exists(record.id)) {
            QString columns;
            QString markers;
            for (const QString& name : names) {
                columns += u", " + name;
                markers += u", ?"_s;
            }
            // Prepended in reverse so the id comes first, then FFuncID as id / 100: the detail
            // function 1203 belongs to function 12.
            parameters.prepend(IdParameter(record.id / 100));
            parameters.prepend(IdParameter(record.id));
            Run(u"insert into t_DetailFunc (FDetailFuncID, FFuncID" + columns + u") values (?, ?" + markers + u")", parameters);
        } else if (!names.isEmpty()) {
            parameters.append(IdParameter(record.id));
            // Joining FFuncName and FEnable gives "set FFuncName = ?, FEnable = ? where
            // FDetailFuncID = ?", with the id's parameter appended last.
            Run(u"update t_DetailFunc set " + names.join(u" = ?, ") + u" = ? where FDetailFuncID = ?", parameters);
        }
    }

    // Deletes the rows not written in this call: those of funcId when it is nonzero, otherwise of
    // every function; the ids are plain numbers joined into the text.
    void RemoveOthers(qint32 funcId, const QList<qint32>& keptIds)
    {
        QStringList conditions;
        if (funcId != 0)
            conditions.append(FuncColumn + u" = " + QString::number(funcId));
        if (!keptIds.isEmpty()) {
            QStringList ids;
            for (qint32 id : keptIds)
                ids.append(QString::number(id));
            conditions.append(IdColumn + u" not in (" + ids.join(u", ") + u")");
        }
        // With funcId 0 and no kept ids there is no where clause and the whole table is emptied.
        Run(u"delete from t_DetailFunc" + (conditions.isEmpty() ? QString() : u" where " + conditions.join(u" and ")), {});
    }

    // The stored row as a record with every column; null when there is none.
    std::shared_ptr<KeyDict> Stored(qint32 id)
    {
        const ado::RecordsetPtr rows = Run(u"select * from t_DetailFunc where FDetailFuncID = ?"_s, {IdParameter(id)});
        if (rows->Eof())
            return nullptr;
        auto record = std::make_shared<KeyDict>();
        const ado::Fields fields = rows->Fields();
        for (int i = 0; i < fields.Count(); ++i) {
            const QString name = fields.Item(i).Name();
            const Column* column = FindColumn(name);
            const vb::Variant value = fields.Item(i).Value();
            // Flag columns come back as Booleans, so a stored 0 reads False; other values pass
            // through as read.
            record->SetItem(name, column && column->isFlag ? vb::Variant(vb::CLng(value) != 0) : value);
        }
        return record;
    }

private:
    static ado::Parameter IdParameter(qint32 id) { return ado::Parameter{QString(), ado::type::Integer, 1, 4, id}; }

    // Every statement runs as a text command with ? markers bound to the parameters in order.
    ado::RecordsetPtr Run(const QString& text, const QList<ado::Parameter>& parameters)
    {
        ado::Command command;
        command.setActiveConnection(m_connection);
        command.setCommandType(ado::adCmdText);
        command.setCommandText(text);
        for (const ado::Parameter& parameter : parameters)
            command.Parameters().Append(parameter);
        return command.Execute();
    }

    ado::ConnectionPtr m_connection;
};

} // namespace

// Validates every record, writes them in one transaction, optionally deletes the rows not written,
// then replaces details with the rows as stored.
void DatasUpdate::RefreshDetailFunc(QString& propsText, qint32 funcId, std::shared_ptr<ItemList>& details, bool removeOthers)
{
    if (!details)
        Refuse(u"No list of detail functions was given."_s);
    // All records are checked before the connection opens, so a bad record raises with nothing
    // written.
    QList<Record> records;
    for (const vb::Variant& item : *details)
        records.append(ReadRecord(item));

    Table table(ConnectStringOf(propsText));
    table.Connection().BeginTrans();
    try {
        QList<qint32> keptIds;
        for (const Record& record : records) {
            // With a nonzero funcId, records of other functions are neither written nor kept;
            // RemoveOthers then only touches funcId's rows, so theirs stay.
            if (funcId != 0 && record.id / 100 != funcId)
                continue;
            table.Write(record);
            keptIds.append(record.id);
        }
        if (removeOthers)
            table.RemoveOthers(funcId, keptIds);
        table.Connection().CommitTrans();
    } catch (...) {
        // Any failure undoes every write and delete of this call before the error goes back to the
        // caller.
        table.Connection().RollbackTrans();
        throw;
    }

    // The returned list follows the input order: each record's stored row, or its original item
    // when no row exists, as for a skipped record never stored.
    auto stored = std::make_shared<ItemList>();
    for (qsizetype i = 0; i < records.size(); ++i) {
        const std::shared_ptr<KeyDict> row = table.Stored(records.at(i).id);
        if (row)
            stored->Add(row);
        else
            stored->Add(details->Item(int(i) + 1));
    }
    // The caller's list is replaced rather than changed, so other holders of the old list still
    // see the input items.
    details = stored;
}

} // namespace suite

// The command and its parameters.
#include "ado/Command.h"

#include "ado/AdoError.h"
#include "ado/Connection.h"
#include "ado/TypeInfo.h"

namespace ado {
namespace {

// The length of a value in its parameter's unit: characters for texts, bytes for binaries.
qsizetype LengthOf(const Parameter& parameter)
{
    // Null and Empty measure 0, so they never fail CheckValues' size test.
    if (vb::IsNull(parameter.value) || vb::IsEmpty(parameter.value))
        return 0;
    // Texts are measured in QString's UTF-16 units, not in bytes.
    if (type::IsText(parameter.type))
        return parameter.value.toString().size();
    if (type::IsBinary(parameter.type))
        return parameter.value.toByteArray().size();
    // Types that are neither text nor binary measure 0. A number or a date is therefore never
    // refused for its length.
    return 0;
}

} // namespace

void Parameters::Append(const Parameter& parameter)
{
    // Only types for which type::NeedsSize holds must have a positive size. Other types may be
    // appended with size 0.
    if (type::NeedsSize(parameter.type) && parameter.size <= 0)
        Raise(err::ImproperParameter, progid::Parameters());
    m_items.append(parameter);
}

int Parameters::IndexOf(const QString& name) const
{
    // The first match in append order wins, so with duplicate names the earlier parameter is found
    // and deleted.
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    // Raises when no name matches, so callers never get -1 and can index with the result directly.
    Raise(err::ItemNotFound, progid::Parameters());
}

void Parameters::Delete(int index)
{
    // Called only for its range check: an out-of-range index raises 3265 before removeAt is
    // reached.
    Item(index);
    m_items.removeAt(index);
}

void Parameters::Delete(const QString& name)
{
    m_items.removeAt(IndexOf(name));
}

Parameter& Parameters::Item(int index)
{
    if (index < 0 || index >= m_items.size())
        Raise(err::ItemNotFound, progid::Parameters());
    return m_items[index];
}

Parameter& Parameters::Item(const QString& name)
{
    return m_items[IndexOf(name)];
}

void Command::setActiveConnection(const QString& connectionString)
{
    // The new connection replaces the old one only after Open succeeds. If Open throws, the
    // command keeps its previous connection.
    auto connection = std::make_shared<Connection>();
    connection->Open(connectionString);
    m_connection = std::move(connection);
}

Parameter Command::CreateParameter(const QString& name, int type, int direction, qint32 size, const QVariant& value) const
{
    return Parameter{name, type, direction, size, value};
}

void Command::CheckValues() const
{
    for (const Parameter& parameter : m_parameters.list()) {
        // A size of 0 or less means no limit. With size 10, a 12-character text raises 3421.
        if (parameter.size > 0 && LengthOf(parameter) > parameter.size)
            Raise(err::DataConversion, progid::Command());
    }
}

RecordsetPtr Command::Execute(qint64* recordsAffected, int options)
{
    // Checked before the values, so a command without a connection reports 3709 even when a value
    // is too long.
    if (!m_connection)
        Raise(err::InvalidConnection, progid::Command());
    CheckValues();
    // The command's own type, not Execute's options, chooses text, table or procedure. The options
    // reach only Answer, where adExecuteNoRecords takes effect.
    QList<Result> results =
        m_connection->Run(m_commandText, m_parameters.list(), m_commandType, m_commandTimeout, progid::Command());
    return m_connection->Answer(std::move(results), options, recordsAffected);
}

} // namespace ado

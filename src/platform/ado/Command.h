// ADO's Command: a command text or a stored procedure's name run on a connection, with
// parameters handed to the provider in the order they were appended ("?" markers of a
// text take them by position). ActiveConnection may be given as a connection string, in
// which case the command opens a connection of its own.
#pragma once

#include "ado/Constants.h"
#include "ado/Provider.h"
#include "ado/Recordset.h"

namespace ado {

class Command;
using CommandPtr = std::shared_ptr<Command>;

class Parameters
{
public:
    // A variable-length parameter (texts and binaries other than the long ones) must have
    // its size: without one it is refused with 3708.
    void Append(const Parameter& parameter);
    // By 0-based position or by name (without regard to case); 3265 when absent.
    void Delete(int index);
    void Delete(const QString& name);
    int Count() const { return int(m_items.size()); }
    Parameter& Item(int index);
    Parameter& Item(const QString& name);
    Parameter& operator[](int index) { return Item(index); }
    Parameter& operator[](const QString& name) { return Item(name); }
    const QList<Parameter>& list() const { return m_items; }

private:
    int IndexOf(const QString& name) const;

    QList<Parameter> m_items;
};

class Command
{
public:
    ConnectionPtr ActiveConnection() const { return m_connection; }
    void setActiveConnection(const ConnectionPtr& connection) { m_connection = connection; }
    // Opens a connection of the command's own with the string.
    void setActiveConnection(const QString& connectionString);

    QString CommandText() const { return m_commandText; }
    void setCommandText(const QString& text) { m_commandText = text; }
    // adCmdText (1), adCmdTable (2), adCmdStoredProc (4) or adCmdUnknown (8, run as text).
    int CommandType() const { return m_commandType; }
    void setCommandType(int type) { m_commandType = type; }
    int CommandTimeout() const { return m_commandTimeout; }
    void setCommandTimeout(int seconds) { m_commandTimeout = seconds; }

    ado::Parameters& Parameters() { return m_parameters; }
    Parameter CreateParameter(const QString& name = QString(), int type = type::Empty, int direction = adParamInput,
                              qint32 size = 0, const QVariant& value = QVariant()) const;

    // Gives the first result that has rows, or a closed recordset; nothing at all with
    // adExecuteNoRecords. A text or binary value longer than its parameter's size is
    // refused with 3421 rather than cut.
    RecordsetPtr Execute(qint64* recordsAffected = nullptr, int options = adOptionUnspecified);

private:
    void CheckValues() const;

    ConnectionPtr m_connection;
    QString m_commandText;
    int m_commandType = adCmdUnknown;
    int m_commandTimeout = 30;
    ado::Parameters m_parameters;
};

} // namespace ado

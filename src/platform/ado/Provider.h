// The seam between ADO and the data sources behind it. A provider (named in the
// connection string's "Provider=" entry, e.g. "SQLOLEDB.1") opens sessions; a session runs
// command texts and gives back every result of a batch in order: row sets with their
// column descriptions, and the counts of rows that statements changed. ADO's Connection,
// Command and Recordset sit on top; the embedded SQL Server and the recording provider sit
// below.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace ado {

// ADO's DataTypeEnum values the system meets.
namespace type {
constexpr int Empty = 0;
constexpr int SmallInt = 2;
constexpr int Integer = 3;
constexpr int Single = 4;
constexpr int Double = 5;
constexpr int Currency = 6;
constexpr int Date = 7;
constexpr int Boolean = 11;
constexpr int Variant = 12;
constexpr int Decimal = 14;
constexpr int TinyInt = 16;
constexpr int BigInt = 20;
constexpr int Guid = 72;
constexpr int Binary = 128;
constexpr int Char = 129;
constexpr int WChar = 130;
constexpr int Numeric = 131;
constexpr int DBTimeStamp = 135;
constexpr int VarChar = 200;
constexpr int LongVarChar = 201;
constexpr int VarWChar = 202;
constexpr int LongVarWChar = 203;
constexpr int VarBinary = 204;
constexpr int LongVarBinary = 205;
} // namespace type

// One error record as the provider reports it; ADO copies these into Connection.Errors and
// raises the first as the run-time error (Number = the HRESULT, Description, Source).
struct ErrorRecord
{
    qint32 number = 0;      // OLE DB HRESULT, e.g. 0x80040E14
    qint32 nativeError = 0; // the server's own error number, e.g. 208
    QString sqlState;       // e.g. "42S02"
    QString source;         // e.g. "Microsoft OLE DB Provider for SQL Server"
    QString description;    // the server's message text
};

// Raised by providers and sessions; carries every record of the failure.
class ProviderError : public std::exception
{
public:
    explicit ProviderError(QList<ErrorRecord> records) : m_records(std::move(records)) {}
    explicit ProviderError(ErrorRecord record) : m_records{std::move(record)} {}
    const QList<ErrorRecord>& records() const { return m_records; }
    const char* what() const noexcept override
    {
        if (m_what.empty() && !m_records.isEmpty())
            m_what = m_records.first().description.toStdString();
        return m_what.c_str();
    }

private:
    QList<ErrorRecord> m_records;
    mutable std::string m_what;
};

struct Column
{
    QString name;
    int type = type::VarWChar; // ADO DataTypeEnum
    qint32 definedSize = 0;    // declared size (characters for texts, bytes otherwise)
    // Digits and places of a number; 255 where the type has none, as ADO reports it.
    int precision = 255;
    int numericScale = 255;
};

// One row set: column descriptions and the rows' values (Null is vb::Null()). A decimal or
// numeric value is a vb::Decimal, a money value a vb::Currency.
struct RowSet
{
    QVector<Column> columns;
    QVector<QVector<QVariant>> rows;
};

// One result of a batch: a row set, or the count of rows a statement changed (-1 when the
// statement reports none). `countSent` tells whether the server told the count of a row
// set's rows too, as it does unless SET NOCOUNT is ON.
struct Result
{
    bool hasRows = false;
    RowSet rowSet;
    qint64 rowsAffected = -1;
    bool countSent = true;
};

// A parameter of a command: ADO's type (130, 200, 205, ...), direction, size and value.
struct Parameter
{
    QString name;
    int type = type::VarWChar;
    int direction = 1; // adParamInput
    qint32 size = 0;
    QVariant value;
};

// Properties of an opening connection: the parsed connection string (keys lower-cased, as
// ADO's are case-insensitive), plus the user and password given to Open.
struct ConnectProperties
{
    QMap<QString, QString> entries;
    QString userId;
    QString password;
    int connectionTimeout = 15;
    QString value(const QString& key) const { return entries.value(key.toLower()); }
};

class Session
{
public:
    virtual ~Session() = default;
    // Runs a command text (a batch) with positional parameters for its "?" markers.
    virtual QList<Result> Execute(const QString& text, const QList<Parameter>& parameters, int timeoutSeconds) = 0;
    // Runs a stored procedure by name with its parameters.
    virtual QList<Result> ExecuteProcedure(const QString& name, const QList<Parameter>& parameters, int timeoutSeconds) = 0;
    virtual void BeginTrans() = 0;
    virtual void CommitTrans() = 0;
    virtual void RollbackTrans() = 0;
    // The database the session is in (ADO's DefaultDatabase); changing it is "USE".
    virtual QString currentDatabase() const = 0;
    virtual void setCurrentDatabase(const QString& name) = 0;
};

using ProviderFactory = std::function<std::unique_ptr<Session>(const ConnectProperties&)>;

// Binds a provider name (compared without regard to case, with or without its version
// suffix as written in the string) to the factory that opens its sessions.
void RegisterProvider(const QString& name, ProviderFactory factory);
void UnregisterProvider(const QString& name);
// Opens a session; a provider that is not registered fails with ADO's
// "Provider cannot be found" (3706, HRESULT 0x800A0E7A).
std::unique_ptr<Session> OpenSession(const ConnectProperties& properties);

} // namespace ado

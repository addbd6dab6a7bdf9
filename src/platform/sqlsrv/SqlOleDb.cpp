// The "SQLOLEDB.1" provider and its error records (see SqlOleDb.h).
#include "sqlsrv/SqlOleDb.h"
#include "sqlsrv/Session.h"

using namespace Qt::StringLiterals;

namespace sqlsrv {

namespace {

// HRESULTs as signed 32-bit values: each hex constant is above the largest qint32, so the cast
// keeps its bits as a negative number.
constexpr qint32 ErrorsInCommand = qint32(0x80040E14);
constexpr qint32 NoTable = qint32(0x80040E37);
constexpr qint32 AuthenticationFailed = qint32(0x80040E4D);
constexpr qint32 IntegrityViolation = qint32(0x80040E2F);
constexpr qint32 DataOverflow = qint32(0x80040E57);
constexpr qint32 Failed = qint32(0x80004005);

// One row of the table: a server message number and the HRESULT and SQLState it is reported with.
struct Mapping
{
    qint32 number;
    qint32 hresult;
    const char* sqlState;
};

// Errors whose HRESULT or SQLState is not the common 0x80040E14 / "42000".
constexpr Mapping Mappings[] = {
    {17, Failed, "08001"},
    {4060, Failed, "42000"},
    {927, Failed, "42000"},
    {18456, AuthenticationFailed, "28000"},
    {208, NoTable, "42S02"},
    {207, ErrorsInCommand, "42S22"},
    {2714, ErrorsInCommand, "42S01"},
    {515, IntegrityViolation, "23000"},
    {547, IntegrityViolation, "23000"},
    {2601, IntegrityViolation, "23000"},
    {2627, IntegrityViolation, "23000"},
    {8152, DataOverflow, "22001"},
    {8115, DataOverflow, "22003"},
    {8134, ErrorsInCommand, "22012"},
};

} // namespace

// Starts from the common 0x80040E14 / "42000" and scans the whole table, so a number with no row
// keeps them. For example, 208 becomes NoTable with "42S02", while 102 stays 0x80040E14 with
// "42000".
ado::ErrorRecord ToErrorRecord(const SqlError& error)
{
    ado::ErrorRecord record;
    record.number = ErrorsInCommand;
    record.sqlState = u"42000"_s;
    for (const Mapping& mapping : Mappings) {
        if (mapping.number == error.number()) {
            record.number = mapping.hresult;
            record.sqlState = QLatin1String(mapping.sqlState);
        }
    }
    // The server's severity and state are not carried into the record; only its number and message
    // text are.
    record.nativeError = error.number();
    record.source = QLatin1String(ProviderSource);
    record.description = error.message();
    return record;
}

// One record per error, in the list's order, so the cause stays first as SqlErrors keeps it.
ado::ProviderError ToProviderError(const QList<SqlError>& errors)
{
    QList<ado::ErrorRecord> records;
    for (const SqlError& error : errors)
        records.append(ToErrorRecord(error));
    return ado::ProviderError(records);
}

void RegisterProvider()
{
    // Only SqlError and SqlErrors thrown while the Session is built are turned into a
    // ProviderError; any other exception passes out unchanged.
    ado::RegisterProvider(QLatin1String(ProviderName),
                          [](const ado::ConnectProperties& properties) -> std::unique_ptr<ado::Session> {
                              try {
                                  return std::make_unique<Session>(ConnectionSettings::From(properties));
                              } catch (const SqlError& error) {
                                  throw ToProviderError({error});
                              } catch (const SqlErrors& errors) {
                                  throw ToProviderError(errors.errors());
                              }
                          });
}

} // namespace sqlsrv

// The connection and the command: what reaches the provider, what comes back, and how a
// provider's failure becomes the error VB code sees.
#include "AdoTesting.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using adotest::ErrorNumberOf;
using Kind = ado::RecordingProvider::CallKind;

namespace {

// This source is put on the scripted error records and is expected back on the raised error and on
// each collected error.
const QString ServerSource = u"Microsoft OLE DB Provider for SQL Server"_s;

// The provider is constructed fresh for each test. Open sets read-write mode, client cursors, a
// connection timeout of 0 and a command timeout of 3600 before it opens, so tests can look for
// these values in the provider's recorded calls.
class AdoSession : public ::testing::Test
{
protected:
    ado::RecordingProvider provider{u"SQLOLEDB"_s};
    const QString connectString = u"Provider=SQLOLEDB.1;Data Source=(local);User ID=sa;Password=;Initial Catalog=AIS2026"_s;

    ado::ConnectionPtr Open()
    {
        auto cn = std::make_shared<ado::Connection>();
        cn->setMode(ado::adModeReadWrite);
        cn->setCursorLocation(ado::adUseClient);
        cn->setConnectionString(connectString);
        cn->setConnectionTimeout(0);
        cn->setCommandTimeout(3600);
        cn->Open();
        return cn;
    }
};

} // namespace

// The provider fails with two records. The raised error takes its number, source and description
// from the first record; -2147217900 is the signed 32-bit form of 0x80040E14. Errors keeps both
// records in order, indexed from 0, so index 2 is past the end. A later Execute that succeeds
// empties the collection.
TEST_F(AdoSession, AProviderFailureRaisesItsFirstRecordAndKeepsAllInErrors)
{
    const ado::ErrorRecord missingTable{qint32(0x80040E37u), 208, u"42S02"_s, ServerSource,
                                        u"Invalid object name 't_Missing'."_s};
    const ado::ErrorRecord notPrepared{qint32(0x80040E14u), 8180, u"42000"_s, ServerSource,
                                       u"Statement(s) could not be prepared."_s};
    provider.On(u"select * from t_Missing"_s).Fail({notPrepared, missingTable});
    provider.On(u"select 1"_s).Return(adotest::Rows({{u"x"_s, ado::type::Integer, 4}}, {{1}}));
    auto cn = Open();

    try {
        cn->Execute(u"select * from t_Missing"_s);
        FAIL() << "no error raised";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), -2147217900);
        EXPECT_EQ(e.source(), ServerSource);
        EXPECT_EQ(e.description(), u"Statement(s) could not be prepared."_s);
    }
    ASSERT_EQ(cn->Errors().Count(), 2);
    const ado::Error& second = cn->Errors().Item(1);
    EXPECT_EQ(second.Number(), qint32(0x80040E37u));
    EXPECT_EQ(second.NativeError(), 208);
    EXPECT_EQ(second.SQLState(), u"42S02"_s);
    EXPECT_EQ(second.Source(), ServerSource);
    EXPECT_EQ(second.Description(), u"Invalid object name 't_Missing'."_s);
    EXPECT_EQ(ErrorNumberOf([&] { cn->Errors().Item(2); }), ado::HResult(3265));

    cn->Execute(u"select 1"_s);
    EXPECT_EQ(cn->Errors().Count(), 0);
}

// OnMatch with an empty pattern and Kind::Connect scripts a failure for the login itself. Open
// raises the record's own number, leaves the connection closed and still fills Errors.
TEST_F(AdoSession, ARefusedLoginLeavesTheConnectionClosedWithItsErrors)
{
    provider.OnMatch(QString(), Kind::Connect)
        .Fail(ado::ErrorRecord{qint32(0x80040E4Du), 18456, u"42000"_s, ServerSource, u"Login failed for user 'sa'."_s});
    auto cn = std::make_shared<ado::Connection>();
    EXPECT_EQ(ErrorNumberOf([&] { cn->Open(connectString); }), qint32(0x80040E4Du));
    EXPECT_EQ(cn->State(), ado::adStateClosed);
    ASSERT_EQ(cn->Errors().Count(), 1);
    EXPECT_EQ(cn->Errors().Item(0).NativeError(), 18456);
}

// The three scripts differ. The first gives a count and then rows, so Execute reports 1 and
// returns the rows. The second gives only a count, so Execute reports 12 and returns a closed
// recordset. The third gives nothing, so Execute reports -1 and returns a closed recordset.
TEST_F(AdoSession, ExecuteGivesTheFirstRowsOrAClosedRecordset)
{
    provider.On(u"insert t values(1) select @@identity"_s)
        .Affect(1)
        .Return(adotest::Rows({{u"id"_s, ado::type::Numeric, 19}}, {{7}}));
    provider.On(u"delete from t_Log"_s).Affect(12);
    provider.On(u"if 1=0 select 1"_s);
    auto cn = Open();

    qint64 affected = 0;
    auto rs = cn->Execute(u"insert t values(1) select @@identity"_s, &affected);
    EXPECT_EQ(affected, 1);
    EXPECT_EQ(rs->Fields()[u"id"_s].Value().toInt(), 7);

    rs = cn->Execute(u"delete from t_Log"_s, &affected);
    EXPECT_EQ(affected, 12);
    EXPECT_EQ(rs->State(), ado::adStateClosed);

    // With adExecuteNoRecords, Execute returns no recordset at all but still reports the count.
    EXPECT_EQ(cn->Execute(u"delete from t_Log"_s, &affected, ado::adCmdText | ado::adExecuteNoRecords), nullptr);
    EXPECT_EQ(affected, 12);

    rs = cn->Execute(u"if 1=0 select 1"_s, &affected);
    EXPECT_EQ(affected, -1);
    EXPECT_EQ(rs->State(), ado::adStateClosed);

    // All four Executes reach the provider as statements, and the first carries the connection's
    // 3600-second command timeout.
    const auto statements = provider.Calls(Kind::Statement);
    ASSERT_EQ(statements.size(), 4);
    EXPECT_EQ(statements[0].timeoutSeconds, 3600);
}

// Text that has no script fails with an error that names it, and the provider lists it under
// Unscripted for diagnosis.
TEST_F(AdoSession, AnUnscriptedStatementFailsAndIsListed)
{
    auto cn = Open();
    try {
        cn->Execute(u"select * from t_Unknown"_s);
        FAIL() << "an unscripted statement ran";
    } catch (const vb::Error& e) {
        EXPECT_TRUE(e.description().contains(u"select * from t_Unknown"_s));
    }
    EXPECT_EQ(provider.Unscripted(), QStringList{u"select * from t_Unknown"_s});
}

// Both scripts match the query. The exact one is marked Once, so it answers the first run with one
// row. After that, the case-insensitive regular expression answers with an empty set. Statements
// records both runs in order.
TEST_F(AdoSession, ScriptedAnswersAreTakenInOrderAndOnceOnlyWhenMarked)
{
    const QString query = u"Select FValue From t_SystemProfile Where FCategory='Base' and FKey ='ServicePack'"_s;
    provider.On(query).Return(adotest::Rows({{u"FValue"_s, ado::type::VarChar, 255}}, {{u"5.0"_s}})).Once();
    provider.OnMatch(u"(?i)^select fvalue from t_systemprofile"_s)
        .Return(adotest::Rows({{u"FValue"_s, ado::type::VarChar, 255}}, {}));
    auto cn = Open();
    EXPECT_EQ(cn->Execute(query)->RecordCount(), 1);
    EXPECT_EQ(cn->Execute(query)->RecordCount(), 0);
    EXPECT_EQ(provider.Statements(), (QStringList{query, query}));
}

TEST_F(AdoSession, StateTransactionsAndDefaultDatabase)
{
    auto cn = Open();
    EXPECT_EQ(cn->State(), ado::adStateOpen);
    EXPECT_EQ(cn->Provider(), u"SQLOLEDB.1"_s);
    EXPECT_EQ(cn->DefaultDatabase(), u"AIS2026"_s);
    cn->setDefaultDatabase(u"Master"_s);
    EXPECT_EQ(cn->DefaultDatabase(), u"Master"_s);
    // BeginTrans returns 1 after a commit and after a rollback alike, since each transaction ends
    // before the next begins.
    EXPECT_EQ(cn->BeginTrans(), 1);
    cn->CommitTrans();
    EXPECT_EQ(cn->BeginTrans(), 1);
    cn->RollbackTrans();
    // Opening again, or changing the string of an open connection, raises 3705 and sends nothing,
    // as the list of recorded kinds below confirms.
    EXPECT_EQ(ErrorNumberOf([&] { cn->Open(); }), ado::HResult(3705));
    EXPECT_EQ(ErrorNumberOf([&] { cn->setConnectionString(u"x=1"_s); }), ado::HResult(3705));
    cn->Close();

    QList<Kind> kinds;
    for (const auto& call : provider.Calls())
        kinds.append(call.kind);
    EXPECT_EQ(kinds, (QList<Kind>{Kind::Connect, Kind::UseDatabase, Kind::BeginTrans, Kind::CommitTrans, Kind::BeginTrans,
                                  Kind::RollbackTrans}));
    EXPECT_EQ(provider.Calls(Kind::Connect).first().properties.connectionTimeout, 0);

    // After Close, every operation listed here, including a second Close, raises 3704 and leaves
    // the state closed.
    const std::pair<const char*, std::function<void()>> closedOperations[] = {
        {"Execute", [&] { cn->Execute(u"select 1"_s); }},
        {"BeginTrans", [&] { cn->BeginTrans(); }},
        {"DefaultDatabase", [&] { cn->DefaultDatabase(); }},
        {"Close", [&] { cn->Close(); }},
    };
    for (const auto& [name, operation] : closedOperations)
        EXPECT_EQ(ErrorNumberOf(operation), ado::HResult(3704)) << name;
    EXPECT_EQ(cn->State(), ado::adStateClosed);
}

// The parameters must reach the provider in the order they were appended, with their declared
// types and sizes. The binary one must arrive byte for byte, leading zero included. The command's
// own timeout of 0 replaces the connection's 3600, and the recordset shares the command's
// connection.
TEST_F(AdoSession, CommandParametersReachTheProviderInOrder)
{
    const QString text = u"Select FValue From t_SystemProfile Where FCategory = ? And FKey = ?"_s;
    provider.On(text).Return(adotest::Rows({{u"FValue"_s, ado::type::VarChar, 255}}, {{u"2026"_s}}));
    ado::Command cmd;
    cmd.setActiveConnection(Open());
    cmd.setCommandType(ado::adCmdText);
    cmd.setCommandTimeout(0);
    cmd.setCommandText(text);
    cmd.Parameters().Append(cmd.CreateParameter(u"FCategory"_s, ado::type::VarChar, ado::adParamInput, 30, u"GL"_s));
    cmd.Parameters().Append(cmd.CreateParameter(u"FKey"_s, ado::type::WChar, ado::adParamInput, 128, u"CurrentYear"_s));
    cmd.Parameters().Append(
        cmd.CreateParameter(u"FileName1"_s, ado::type::LongVarBinary, ado::adParamInput, 3, QByteArray("\x00\x01\x02", 3)));
    auto rs = cmd.Execute();
    EXPECT_EQ(rs->Fields()[u"FValue"_s].Value().toString(), u"2026"_s);
    EXPECT_EQ(rs->ActiveConnection(), cmd.ActiveConnection());

    const auto calls = provider.Calls(Kind::Statement);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].timeoutSeconds, 0);
    const QList<ado::Parameter>& sent = calls[0].parameters;
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].type, ado::type::VarChar);
    EXPECT_EQ(sent[0].size, 30);
    EXPECT_EQ(sent[0].value.toString(), u"GL"_s);
    EXPECT_EQ(sent[1].type, ado::type::WChar);
    EXPECT_EQ(sent[1].value.toString(), u"CurrentYear"_s);
    EXPECT_EQ(sent[2].type, ado::type::LongVarBinary);
    EXPECT_EQ(sent[2].value.toByteArray(), QByteArray("\x00\x01\x02", 3));

    // The system clears a command's parameters by deleting the first until none is left.
    while (cmd.Parameters().Count() != 0)
        cmd.Parameters().Delete(0);
    // Once the parameters are all gone, deleting at index 0 raises 3265 instead of doing nothing.
    EXPECT_EQ(ErrorNumberOf([&] { cmd.Parameters().Delete(0); }), ado::HResult(3265));
}

// A stored-procedure command is recorded as a Procedure call, not as a statement, and returns a
// closed recordset. Given a connection string, the command opens one connection of its own.
// Passing adCmdStoredProc to Execute also records a Procedure call, and adCmdTable turns a table
// name into "select * from" that table.
TEST_F(AdoSession, CommandTypesChooseProcedureTableOrText)
{
    provider.On(u"q9Reindex"_s, Kind::Procedure);
    provider.On(u"select * from t_SubSys"_s).Return(adotest::Rows({{u"FNumber"_s, ado::type::VarChar, 20}}, {{u"GL"_s}}));
    ado::Command cmd;
    cmd.setActiveConnection(connectString); // a connection of the command's own
    cmd.setCommandType(ado::adCmdStoredProc);
    cmd.setCommandText(u"q9Reindex"_s);
    EXPECT_EQ(cmd.Execute()->State(), ado::adStateClosed);
    EXPECT_EQ(provider.Calls(Kind::Connect).size(), 1);

    auto cn = Open();
    cn->Execute(u"q9Reindex"_s, nullptr, ado::adCmdStoredProc);
    EXPECT_EQ(provider.Calls(Kind::Procedure).size(), 2);
    EXPECT_TRUE(provider.Statements().isEmpty());

    ado::Recordset rs;
    rs.Open(u"t_SubSys"_s, cn, ado::adOpenStatic, ado::adLockReadOnly, ado::adCmdTable);
    EXPECT_EQ(rs.Fields()[u"FNumber"_s].DefinedSize(), 20);
    EXPECT_EQ(rs.Fields()[u"FNumber"_s].Type(), ado::type::VarChar);
    EXPECT_EQ(provider.Statements(), QStringList{u"select * from t_SubSys"_s});
}

// A command with no connection raises 3709 before anything is sent. A VarChar parameter created
// without a size is refused at Append with 3708.
TEST_F(AdoSession, ParametersAreCheckedBeforeAnythingIsSent)
{
    ado::Command cmd;
    EXPECT_EQ(ErrorNumberOf([&] { cmd.Execute(); }), ado::HResult(3709));

    cmd.setActiveConnection(Open());
    cmd.setCommandText(u"Select * from Sysdatabases Where name = ?"_s);
    EXPECT_EQ(ErrorNumberOf([&] { cmd.Parameters().Append(cmd.CreateParameter(u"n"_s, ado::type::VarChar)); }),
              ado::HResult(3708));
    cmd.Parameters().Append(cmd.CreateParameter(u"Name"_s, ado::type::VarChar, ado::adParamInput, 5, u"ABC"_s));
    // The value is replaced by name in a different case, with 7 characters against the declared
    // size of 5. Execute then raises 3421, and no statement reaches the provider.
    cmd.Parameters()[u"name"_s].value = u"TOOLONG"_s;
    EXPECT_EQ(ErrorNumberOf([&] { cmd.Execute(); }), ado::HResult(3421));
    EXPECT_TRUE(provider.Calls(Kind::Statement).isEmpty());

    // Delete also matches the name without regard to case, and afterwards looking that name up
    // raises 3265.
    cmd.Parameters().Delete(u"NAME"_s);
    EXPECT_EQ(cmd.Parameters().Count(), 0);
    EXPECT_EQ(ErrorNumberOf([&] { cmd.Parameters()[u"Name"_s]; }), ado::HResult(3265));
}

// BaseTransact's carry of balances and periods into the new year: once the new database is
// a copy of the source, the closing balances of its current period become the opening
// balances of the new year and period, the set's start and every subsystem move to the new
// period, and the carry-forward marks of category "Ambervale" record where the new set
// begins; bill settlement and the carry-forward scripts read those marks.
#include "carry/BaseTransact.h"

#include "runtime/KeyDict.h"
#include "shared/Publics.h"
#include "shared/mdlLanguage.h"
#include "vb/vb.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace BaseTransact {

namespace {

// A command without time limit on a connection of the new database.
ado::Command NewDatabaseCommand(const QString& newDBName)
{
    ado::Command command;
    command.setActiveConnection(OpenConnection(BuildConnectString(vb::Trim(newDBName), ConTypeSqlLogin)));
    // A timeout of 0 lets long inserts over whole balance tables run without ADO cancelling them.
    command.setCommandTimeout(0);
    return command;
}

void Run(ado::Command& command, const QString& text)
{
    // The command is reused, so each call replaces the previous statement's text before executing.
    command.setCommandText(text);
    command.Execute();
}

// Runs a statement with one text parameter (adVarChar, 255), then clears the parameters.
void RunWithValue(ado::Command& command, const QString& text, const QString& value)
{
    command.Parameters().Append(command.CreateParameter(QString(), ado::type::VarChar, ado::adParamInput, 255, value));
    Run(command, text);
    ClearCommandParameters(command);
}

// A transaction on the step's connection, rolled back unless committed; a connection
// broken by the failure has none left to roll back.
class Transaction
{
public:
    // The transaction begins here, so it covers every statement run on this connection until
    // Commit or destruction.
    explicit Transaction(ado::ConnectionPtr connection) : m_connection(std::move(connection)) { m_connection->BeginTrans(); }
    ~Transaction()
    {
        // After a commit the destructor does nothing, so a committed step is never rolled back.
        if (m_committed)
            return;
        // Rollback errors are swallowed because the destructor runs while a vb::Error is
        // unwinding, and a second exception escaping a destructor then would call std::terminate.
        try {
            m_connection->RollbackTrans();
        } catch (const vb::Error&) {
        }
    }
    // Copying is forbidden: two copies would each commit or roll back the same transaction.
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit()
    {
        m_connection->CommitTrans();
        // The flag is set only after CommitTrans returns, so a failing commit still leads the
        // destructor to try a rollback.
        m_committed = true;
    }

private:
    ado::ConnectionPtr m_connection;
    bool m_committed = false;
};

// A year-to-date column of the new rows: zeroed when the new period starts a year.
QString YearToDate(const QString& column)
{
    // With new period 1 the literal 0 is inserted and the year restarts. With new period 5 the
    // source column is copied, so year-to-date totals continue.
    return g_lngNewPeriod == 1 ? u"0"_s : column;
}

// The three balance tables' rows of the new period.
QStringList CarryStatements(qint32 currentYear, qint32 currentPeriod)
{
    const QString y = QString::number(g_lngNewYear);
    const QString p = QString::number(g_lngNewPeriod);
    // Only the rows of the source's current period are copied. For example, year 10 period 12
    // becomes the new year 11 period 1.
    const QString from = u" where FYear = " + QString::number(currentYear) + u" And FPeriod = " + QString::number(currentPeriod);
    // In each row, opening balances take the source's closing ones, period debits, credits and
    // amounts start at 0, and closing balances equal the opening ones.
    return {
        u"insert into t_Balance( FYear, FPeriod, FAccountID, FDetailID, FCurrencyID,"
        u" FBeginBalanceFor, FDebitFor, FCreditFor, FYtdDebitFor, FYtdCreditFor, FEndBalanceFor,"
        u" FBeginBalance, FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBalance)"
        u" SELECT "
            + y + u", " + p
            + u", FAccountID, FDetailID, FCurrencyID, "
              u" FEndBalanceFor, 0, 0, "
            + YearToDate(u"FYtdDebitFor"_s) + u", " + YearToDate(u"FYtdCreditFor"_s) + u", FEndBalanceFor, FEndBalance, 0, 0, "
            + YearToDate(u"FYtdDebit"_s) + u", " + YearToDate(u"FYtdCredit"_s)
            + u", FEndBalance "
              u" FROM t_Balance"
            + from,
        u"insert into t_QuantityBalance( FYear, FPeriod, FAccountID, FDetailID, FCurrencyID,"
        u" FBeginQty, FDebitQty, FCreditQty, FYtdDebitQty, FYtdCreditQty, FEndQty)"
        u" Select "
            + y + u", " + p
            + u", FAccountID, FDetailID,FCurrencyID, "
              u" FEndQty, 0, 0, "
            + YearToDate(u"FYtdDebitQty"_s) + u", " + YearToDate(u"FYtdCreditQty"_s)
            + u", FEndQty "
              u" From t_QuantityBalance"
            + from,
        u"insert into t_ProfitAndLoss( FYear, FPeriod, FAccountID, FDetailID, FCurrencyID,"
        u" FAmountFor, FYtdAmountFor, FAmount, FYtdAmount)"
        u" SELECT "
            + y + u", " + p
            + u", FAccountID, FDetailID, FCurrencyID, "
              u" 0, "
            + YearToDate(u"FYtdAmountFor"_s) + u", 0, " + YearToDate(u"FYtdAmount"_s) + u" FROM t_ProfitAndLoss" + from,
    };
}

// A period calendar's start date, stored as a date or as its ISO text.
QDate StartDate(const vb::Variant& value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    // A value that is neither a date nor a datetime is read as text. It is parsed as an ISO
    // datetime first, else its first 10 characters as an ISO date, else an invalid QDate results.
    const QString text = vb::Trim(vb::CStr(value));
    const QDateTime dateTime = QDateTime::fromString(text, Qt::ISODate);
    return dateTime.isValid() ? dateTime.date() : QDate::fromString(vb::Left(text, 10), Qt::ISODate);
}

} // namespace

bool CarryBalances(const QString& newDBName, QString& failureText)
{
    try {
        const QString connectString = BuildConnectString(vb::Trim(newDBName), ConTypeSqlLogin);
        // The current year and period are read from the new database, which is still a copy of the
        // source. The read uses its own connection, outside the transaction below.
        const qint32 currentYear = vb::CLng(GetSystemProfileValue(connectString, u"GL"_s, u"CurrentYear"_s));
        const qint32 currentPeriod = vb::CLng(GetSystemProfileValue(connectString, u"GL"_s, u"CurrentPeriod"_s));

        ado::Command command = NewDatabaseCommand(newDBName);
        // The three inserts and both profile updates commit together. On any vb::Error the
        // Transaction is destroyed before the catch runs, rolling back so no partial balances
        // remain. It is declared after the command, so it is destroyed while the connection still
        // exists.
        Transaction transaction(command.ActiveConnection());
        for (const QString& statement : CarryStatements(currentYear, currentPeriod))
            Run(command, statement);
        RunWithValue(command,
                     u"Update t_SystemProfile set FValue = ? where  FKey = 'CurrentPeriod' "
                     u" AND ( FCategory In ( 'GL') )"_s,
                     QString::number(g_lngNewPeriod));
        RunWithValue(command,
                     u"Update t_SystemProfile Set FValue = ? Where  FKey = 'CurrentYear' "
                     u" AND ( FCategory In ( 'GL') ) "_s,
                     QString::number(g_lngNewYear));
        // Commit must precede the return; leaving the scope uncommitted would roll everything
        // back.
        transaction.Commit();
        return true;
    } catch (const vb::Error& e) {
        failureText = FailureText(u"结转数据失败！"_s, e.description());
        return false;
    }
}

bool SetNewAccountInfo(const QString& newDBName, QString& failureText)
{
    try {
        ado::Command command = NewDatabaseCommand(newDBName);
        const QString y = QString::number(g_lngNewYear);
        const QString p = QString::number(g_lngNewPeriod);
        // These three profile updates run outside any transaction.
        RunWithValue(command, u"Update t_SystemProfile set FValue = ? where FCategory = 'GL' and FKey = 'InitClosed'"_s, u"0"_s);
        RunWithValue(command, u"Update t_SystemProfile set FValue = ? where ( FCategory In ( 'GL') ) and FKey = 'StartYear'"_s,
                     y);
        RunWithValue(command, u"Update t_SystemProfile set FValue = ? where ( FCategory In ( 'GL') ) and FKey = 'StartPeriod'"_s,
                     p);

        // Each subsystem's earliest open period, as year * 1000 + period.
        auto openPeriods = std::make_shared<ado::Recordset>();
        openPeriods->setCursorLocation(ado::adUseClient);
        // For each subsystem number, the subquery finds its earliest unchecked-out period as
        // year*1000+period. The join brings back that row's FName for the failure message.
        openPeriods->Open(
            u"Select b.FName,a.*"
            u" From (SELECT Fnumber, min(fyear* 1000 + fperiod) AS MaxYear FROM t_SubSys where fcheckout=0 group by Fnumber) a"
            u" Left join t_SubSys b on a.FNumber=b.FNumber And (b.fyear* 1000 + b.fperiod)=a.MaxYear"_s,
            command.ActiveConnection(), ado::adOpenStatic, ado::adLockReadOnly);
        for (; !openPeriods->Eof(); openPeriods->MoveNext()) {
            const ado::Fields fields = openPeriods->Fields();
            const QString yearPeriod = vb::CStr(fields.Item(u"MaxYear"_s).Value());
            // For a four-digit year Y and period 5, the value is Y*1000+5. Its first four
            // characters give Y, and its last two ("05") give 5.
            const qint32 openYear = vb::CLng(vb::Left(yearPeriod, 4));
            const qint32 openPeriod = vb::CLng(vb::Right(yearPeriod, 2));
            // A subsystem already open past the new year and period refuses the carry. The
            // recordset is closed before returning.
            if (openYear > g_lngNewYear || (openYear == g_lngNewYear && openPeriod > g_lngNewPeriod)) {
                failureText = mdlLanguage::FormatLangText(u"%1的当前业务期间大于结转账套会计期间,不能结转新账套,请检查。"_s,
                                                          vb::CStr(fields.Item(u"FName"_s).Value()));
                openPeriods->Close();
                return false;
            }
            // The number is escaped with SqlText because it is spliced into the statement as a
            // quoted literal.
            const QString number = Publics::SqlText(vb::CStr(fields.Item(u"Fnumber"_s).Value()));
            // If the subsystem has no row at the new period yet, its earliest open row moves there
            // and is reopened with Fcheckout=0. An existing row at the new period is left
            // untouched.
            Run(command, u"If NOT Exists(select * from t_SubSys where Fnumber = '" + number + u"' And Fyear = " + y
                             + u" and Fperiod=" + p + u") " + u" Update t_SubSys set Fyear = " + y + u",Fperiod=" + p
                             + u" ,Fcheckout=0 " + u" where Fnumber = '" + number + u"'  AND Fyear = " + QString::number(openYear)
                             + u" AND Fperiod=" + QString::number(openPeriod));
        }
        openPeriods->Close();
        // This runs after the loop so the moved rows survive. Afterwards t_SubSys holds only rows
        // of the new year and period.
        Run(command, u"DELETE FROM t_SubSys WHERE Fyear <> " + y + u" OR  Fperiod <>" + p);
        return true;
    } catch (const vb::Error& e) {
        failureText = FailureText(u"设置信息失败！"_s, e.description());
        return false;
    }
}

bool EditNewDataBaseIncludeFin(const QString& newDBName, QString& failureText, KeyDict& DctTransact)
{
    try {
        ado::Command command = NewDatabaseCommand(newDBName);
        // The year and period come from the dictionary, defaulting to 0, not from the globals the
        // other steps use.
        const QString year = QString::number(vb::CLng(DctTransact.GetValue(u"NewYear"_s, 0)));
        const QString period = QString::number(vb::CLng(DctTransact.GetValue(u"NewPeriod"_s, 0)));

        command.setCommandText(u"select * from t_Perioddate where FYear=" + year + u" and FPeriod=" + period);
        // The new period's calendar row must exist; without it error 1000 is raised and reported
        // through the catch below.
        const ado::RecordsetPtr calendar = command.Execute();
        if (calendar->Eof())
            throw vb::Error(1000, u"EditNewDataBaseIncludeFin"_s, mdlLanguage::GetLangText(u"取结转日期失败"_s));
        const QDate startDate = StartDate(calendar->Fields().Item(u"FStartDate"_s).Value());
        // The calendar recordset is closed before the transaction starts on the same connection.
        calendar->Close();

        // The delete and four inserts are atomic, so the "Ambervale" marks are either fully
        // replaced or left as they were, never duplicated.
        Transaction transaction(command.ActiveConnection());
        const QString insert = u"insert into t_Systemprofile( FCategory, FKey, FValue, FDescription)"_s;
        Run(command, u" DELETE FROM t_SystemProFile WHERE FCategory='Ambervale'"_s);
        // Year and period are inserted as unquoted numbers, while the later marks are quoted text.
        Run(command, insert + u" values('Ambervale','Year'," + year + u",'For Amber Vale Ulvan')");
        Run(command, insert + u" values('Ambervale','Period'," + period + u",'For Amber Vale Ulvan') ");
        // The "0#" format pads the period to two digits, so year Y period 3 gives "Y-03".
        Run(command, insert + u" values('Ambervale','YearPeriod','" + year + u"-" + vb::Format(period.toInt(), u"0#"_s)
                         + u"','For Amber Vale Ulvan') ");
        // The start date is written as yyyy-MM-dd text. An invalid date from StartDate would give
        // an empty string here.
        Run(command,
            insert + u" values('Ambervale','Date','" + startDate.toString(u"yyyy-MM-dd"_s) + u"','For Amber Vale Ulvan') ");
        transaction.Commit();
        return true;
    } catch (const vb::Error& e) {
        failureText = FailureText(u"结转数据失败！"_s, e.description());
        return false;
    }
}

} // namespace BaseTransact

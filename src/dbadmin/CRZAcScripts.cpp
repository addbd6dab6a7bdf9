// CRZAc's script side: one statement typed by a person run with its outcome (or a query's
// rows drawn as a text table) left in strMsg; a script's batches run one by one, where a
// guard query may cancel a batch and an "insertfile" batch loads files into binary
// parameters; the upgrade of an account set by the scripts Upgrade.Lst lists; and the
// replacement of a database's log file.
#include "dbadmin/CRZAc.h"

#include "ado/Command.h"
#include "shared/Publics.h"
#include "vb/vb.h"
#include "win32/Win32.h"
#include "winfs/FileSystemObject.h"
#include "winfs/Paths.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Joins the rows of a drawn table, the lines of a batch and the parts of a message.
const QString CrLf = u"\r\n"_s;
// Text after this marker in a batch is run first as a guard query, and any row it returns cancels
// the batch.
const QString GuardMarker = u"---?"_s;
// The list read from AppSqlDir: its second line holds the target version, and bracketed sections
// such as "[3.1]" are followed by the names of the scripts to run.
const QString UpgradeList = u"Upgrade.Lst"_s;

// Columns wider than this (long texts and binaries) are not padded.
constexpr qint32 WidestPadded = 32767;

// The text trimmed, then padded with padChar to width; a longer text is kept whole.
QString PadText(const QString& text, QChar padChar, qint32 width)
{
    const QString trimmed = vb::Trim(text);
    // The max with 0 keeps a text that is too long from being cut: "ab " at width 5 gives "ab"
    // plus three pad characters, while at width 1 it gives "ab".
    return trimmed + QString(std::max<qint32>(0, width - qint32(trimmed.size())), padChar);
}

qint32 ColumnWidth(const ado::Field& field)
{
    const qint32 size = field.DefinedSize();
    const qint32 name = qint32(vb::Trim(field.Name()).size());
    // The wider of the defined size and the trimmed name. A field named "FName" with size 80 gives
    // 80, and the same field with size 40000 gives 5 because it is not padded.
    return size > WidestPadded ? name : std::max(name, size);
}

// One cell: the value's text, "NULL" for Null, one space when it has no text.
QString FieldText(const ado::Field& field)
{
    // Stays one space when Value() or CStr raises, since the catch below leaves it untouched.
    QString text = u" "_s;
    try {
        const vb::Variant value = field.Value();
        text = vb::IsNull(value) ? u"NULL"_s : vb::CStr(value);
    } catch (const vb::Error&) {
    }
    // The cell is padded to the same width as its header cell, so the columns line up unless a
    // value is longer than that width.
    return PadText(text, u' ', ColumnWidth(field));
}

bool IsFileInsert(const QString& statement)
{
    // Case-insensitive test on the first ten characters. "INSERTFILE into t ..." matches, but
    // "insert into" does not, because its first ten characters are "insert int".
    return vb::LCase(vb::Trim(vb::Left(statement, 10))) == u"insertfile";
}

std::unique_ptr<winfs::TextStream> OpenText(const QString& path)
{
    // Opened for reading only; the false argument means a missing file is not created.
    return winfs::FileSystemObject().OpenTextFile(path, winfs::ForReading, false, winfs::TristateUseDefault);
}

} // namespace

QString CRZAc::AppSqlDir()
{
    // Callers append a file name straight after the trailing backslash.
    return winfs::ToWindowsPath(win32::AppPath()) + u"\\SqlSrv\\"_s;
}

void CRZAc::ExecSql(const QString& strSql)
{
    // Cleared first, so an empty statement leaves an empty message.
    strMsg.clear();
    if (strSql.isEmpty())
        return;
    const QString statement = vb::Trim(strSql);

    // A result table is drawn only for text that starts with SELECT (in any case) once trimmed.
    // Execute still receives the untrimmed text.
    if (vb::UCase(vb::Left(statement, 6)) == u"SELECT") {
        try {
            mRecordset = Connection().Execute(strSql);
            const ado::Fields fields = mRecordset->Fields();
            QStringList header;
            for (int i = 0; i < fields.Count(); ++i)
                header.append(PadText(fields.Item(i).Name(), u' ', ColumnWidth(fields.Item(i))));
            const QString headerLine = header.join(u'\t');
            // The dashed rule is as long as the whole header line, tabs included.
            QString table = headerLine + CrLf + PadText(QString(), u'-', qint32(headerLine.size()));
            // Skipped on an empty result, where there is no first row to move to.
            if (!mRecordset->Eof())
                mRecordset->MoveFirst();
            for (; !mRecordset->Eof(); mRecordset->MoveNext()) {
                QStringList cells;
                for (int i = 0; i < fields.Count(); ++i)
                    cells.append(FieldText(fields.Item(i)));
                table += CrLf + cells.join(u'\t');
            }
            // Any failure before this point goes to the catch, so strMsg never holds a half-drawn
            // table.
            mRecordset->Close();
            strMsg = table;
        } catch (const vb::Error& e) {
            strMsg = LangText(u"语句 "_s) + strSql + LangText(u" 无法执行,"_s) + CrLf + LangText(u"原因: "_s) + e.description();
        }
        return;
    }

    // Keeps a thrown error's description so that it can be reported after the connection's error
    // records are checked.
    QString raised;
    try {
        if (vb::UCase(vb::Left(statement, 10)) == u"INSERTFILE") {
            // Set before the call because ExecStatement overwrites strMsg when a guard cancels the
            // batch or a file is missing, and its return value is not checked here.
            strMsg = LangText(u"语句成功执行"_s);
            ExecStatement(strSql, Connection());
        } else {
            Connection().Execute(strSql);
            strMsg = LangText(u"语句成功执行"_s);
        }
    } catch (const vb::Error& e) {
        raised = e.description();
    }
    // Any error record left on the connection counts as a failure, even when nothing was thrown.
    ado::Errors& errors = Connection().Errors();
    if (errors.Count() == 0 && raised.isEmpty())
        return;
    // Replaces any message set above; each error record's description then follows on its own
    // line.
    strMsg = LangText(u"语句"_s) + strSql + LangText(u"无法执行,"_s) + CrLf + LangText(u"原因: "_s);
    // A failure that never reached the server (no connection, a bad file token) has no
    // error record of its own.
    if (errors.Count() == 0)
        strMsg += CrLf + raised;
    for (int i = 0; i < errors.Count(); ++i)
        strMsg += CrLf + errors.Item(i).Description();
}

bool CRZAc::ExecStatement(const QString& statement, ado::Connection& cn)
{
    QString s = vb::Trim(statement);
    // InStr is 1-based, and 0 means the marker is absent.
    const int marker = vb::InStr(s, GuardMarker, vb::Compare::Text);
    if (marker > 0) {
        // The guard is everything after the marker. For "delete from t ---?select 1 from t where
        // x=1" the guard is "select 1 from t where x=1". The batch itself keeps that text, and
        // because the marker starts with "--" SQL reads the rest of that line as a comment.
        const ado::RecordsetPtr guard = cn.Execute(vb::Mid(s, marker + GuardMarker.size()));
        // Only an open recordset with at least one row cancels the batch. A guard that returns
        // nothing, or no rows, lets the batch run.
        const bool cancel = guard && guard->State() == ado::adStateOpen && !guard->Eof();
        if (guard && guard->State() == ado::adStateOpen)
            guard->Close();
        if (cancel) {
            strMsg = LangText(u"根据设置取消执行"_s);
            // A cancelled batch reports success, so RunBatchScript carries on with the next batch.
            return true;
        }
    }

    ado::Command command;
    // cn must be owned by a shared_ptr for shared_from_this to work.
    command.setActiveConnection(cn.shared_from_this());
    command.setCommandType(ado::adCmdText);
    // 0 means ADO waits without a time limit, which long upgrade batches need.
    command.setCommandTimeout(0);
    if (IsFileInsert(s)) {
        // Replaces the ten characters of "insertfile" with "insert" and keeps the rest from
        // character 11 onward.
        s = u"insert" + vb::Mid(s, 11);
        QStringList files;
        const QString folder = FormatPath(winfs::ToWindowsPath(win32::AppPath()));
        // Each "<name>" is replaced in turn by a "?" placeholder, so the k-th file becomes the
        // k-th parameter. For example, "values(<a.bin>)" has p1=8 and p2=14, names a.bin, and
        // becomes "values(?)".
        while (s.contains(u'<')) {
            const int p1 = vb::InStr(s, u"<"_s);
            const int p2 = vb::InStr(s, u">"_s);
            // This catches a missing '>' (p2 is 0), a '>' that comes before the '<', and an empty
            // name such as "<>".
            if (p2 <= p1 + 1)
                throw vb::Error(vb::err::InvalidCall, u"CRZAc.ExecStatement"_s, LangText(u"语句中的文件名没有以\">\"结束"_s));
            const QString path = folder + vb::Trim(vb::Mid(s, p1 + 1, p2 - p1 - 1));
            // A missing file stops the batch before anything is sent, returning false with strMsg
            // set.
            if (!winfs::FileSystemObject().FileExists(path)) {
                strMsg = LangText(u"文件"_s) + path + LangText(u"不存在，执行出错"_s);
                return false;
            }
            s = vb::Left(s, p1 - 1) + u"?" + vb::Mid(s, p2 + 1);
            files.append(path);
        }
        for (int k = 0; k < files.size(); ++k) {
            QFile file(winfs::ToHostPath(files[k]));
            if (!file.open(QIODevice::ReadOnly))
                vb::Raise(vb::err::PathFileAccessError, u"CRZAc.ExecStatement"_s);
            const QByteArray bytes = file.readAll();
            // Parameters are named FileName1, FileName2 and so on, each sized to the bytes read
            // from its file.
            command.Parameters().Append(command.CreateParameter(u"FileName" + QString::number(k + 1), ado::type::LongVarBinary,
                                                                ado::adParamInput, qint32(bytes.size()), bytes));
        }
    }
    command.setCommandText(s);
    command.Execute();
    return true;
}

void CRZAc::RunBatchScript(const QString& path, ado::Connection& cn, QString& batch)
{
    // Separator lines are compared after trimming and lowercasing, so "GO" and " go " both end a
    // batch.
    const QString separator = isOracle() ? u"/"_s : u"go"_s;
    // The batch is the caller's string, so after a failure UpgradeDB still sees the text of the
    // batch that failed.
    batch.clear();
    const auto script = OpenText(path);
    while (!script->AtEndOfStream()) {
        const QString line = script->ReadLine();
        // Only truly empty lines are dropped; lines holding only spaces are kept in the batch.
        if (line.isEmpty())
            continue;
        if (vb::LCase(vb::Trim(line)) != separator) {
            batch += batch.isEmpty() ? line : CrLf + line;
            continue;
        }
        // Blank batches are skipped. A false result (a missing file) is turned into a thrown error
        // carrying strMsg.
        if (!vb::Trim(batch).isEmpty() && !ExecStatement(batch, cn))
            throw vb::Error(1, u"CRZAc.RunBatchScript"_s, strMsg);
        // Cleared only after the batch succeeds, so a throw leaves the failing text in batch.
        batch.clear();
    }
    // Text after the last separator is not a finished batch and is not run.
    script->Close();
}

QString CRZAc::GetVersion()
{
    const auto list = OpenText(AppSqlDir() + UpgradeList);
    // Skips the first line; the second line, trimmed, is the version.
    list->ReadLine();
    return vb::Trim(list->ReadLine());
}

bool CRZAc::UpgradeDB(const QString& sDB, const QString& sVer, const QString& StrPWD)
{
    // Declared outside the try so the catch can add the failing batch to its message.
    QString batch;
    try {
        if (IsOpen())
            mConnection->Close();
        mConnection.reset();
        // Connects to the account set that sDB names, using the given password.
        Connection().Open(GetConnectString(vb::Trim(sDB), StrPWD), QString(), QString(), ado::adOptionUnspecified);

        // A version " 3.1 " becomes the section header "[3.1]".
        const QString section = u"[" + vb::Trim(sVer) + u"]";
        bool running = false;
        const auto list = OpenText(AppSqlDir() + UpgradeList);
        while (!list->AtEndOfStream()) {
            const QString line = vb::Trim(list->ReadLine());
            if (!running)
                running = line.compare(section, Qt::CaseInsensitive) == 0;
            else if (vb::UCase(line).endsWith(u".SQL"))
                RunBatchScript(AppSqlDir() + line, *mConnection, batch);
        }
        list->Close();
        // Cleared so that a failure in the version updates below reports no script text.
        batch.clear();

        // A version without a section of its own has nothing to change: no script runs and
        // the set still moves on to the list's version.
        const QString version = GetVersion();
        mConnection->Execute(u"update t_SystemProfile Set FValue = '" + Publics::SqlText(version)
                             + u"' Where FCategory = 'Base' And FKey = 'Version'");
        mConnection->Close();
        // Reconnects with mConnectString to record the new version against sDB in t_RZAccount_gl.
        mConnection->Open(mConnectString, QString(), QString(), ado::adOptionUnspecified);
        mConnection->Execute(u"update t_RZAccount_gl  set cdbversion ='" + Publics::SqlText(version) + u"' Where cdbname='"
                             + Publics::SqlText(vb::Trim(sDB)) + u"'");
        mConnection->Close();
        mConnection.reset();
        return true;
    } catch (const vb::Error&) {
        mConnection.reset();
        // The message ends with the failing batch, which is empty when the failure happened
        // outside a script.
        strMsg = LangText(u"数据库升级失败！SQL文件不全或SQL语句有误!"_s) + batch;
        return false;
    }
}

bool CRZAc::ResetDbLogFile(const QString& name)
{
    constexpr qint32 LogDevice = 0x40;
    constexpr qint32 MadeWithDatabase = ~0x7FFF; // 0x8000 and every bit above it
    try {
        // A connection of its own, separate from mConnection.
        const auto connection = std::make_shared<ado::Connection>();
        connection->Open(mConnectString, QString(), QString(), ado::adOptionUnspecified);
        QString dataFile, logFile;
        for (ado::RecordsetPtr files = connection->Execute(u"select * from " + Bracketed(name) + u".dbo.sysfiles"); !files->Eof();
             files->MoveNext()) {
            const qint32 status = vb::CLng(files->Fields().Item(u"Status"_s).Value());
            const QString file = vb::Trim(vb::CStr(files->Fields().Item(u"FileName"_s).Value()));
            // The log bit is tested first, so a file with both bits counts as the log. When
            // several files match, the last one of each kind wins.
            if (status & LogDevice)
                logFile = file;
            else if (status & MadeWithDatabase)
                dataFile = file;
        }
        bool reset = false;
        // Without a data file nothing is changed and false is returned.
        if (!dataFile.isEmpty()) {
            // The database is detached, its log is renamed to the same name with "_bak" added, and
            // the database is attached again from the data file alone, so the server builds a new
            // log.
            connection->Execute(u"EXEC sp_detach_db @dbname = '" + Publics::SqlText(name) + u"'");
            if (!logFile.isEmpty())
                connection->Execute(u"xp_cmdshell 'move " + Publics::SqlText(logFile) + u' ' + Publics::SqlText(logFile)
                                    + u"_bak'");
            connection->Execute(u"EXEC sp_attach_single_file_db @dbname = '" + Publics::SqlText(name) + u"', @physname = '"
                                + Publics::SqlText(dataFile) + u"'");
            reset = true;
        }
        connection->Close();
        return reset;
    } catch (const vb::Error&) {
        // Any error gives false; the connection is released together with its shared_ptr.
        return false;
    }
}

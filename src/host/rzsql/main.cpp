// rzsql: the command-line client of the embedded SQL Server. It creates a server with its
// first login, and runs T-SQL against a server as sqlcmd does: a query (-Q) or a script
// (-i) cut into batches at GO lines, results as text tables, errors as SQL Server's
// messages on stderr.
#include "Options.h"
#include "Output.h"
#include "sqlsrv/Logins.h"
#include "sqlsrv/Server.h"
#include "sqlsrv/Session.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace {

constexpr int Succeeded = 0;
constexpr int Failed = 1;
constexpr int BadArguments = 2;

void PrintErrors(QTextStream& err, const QList<sqlsrv::SqlError>& errors, int line)
{
    for (const sqlsrv::SqlError& error : errors)
        rzsql::PrintError(err, error, line);
}

int CreateServer(const rzsql::Options& options, QTextStream& out, QTextStream& err)
{
    try {
        sqlsrv::Server::Create(options.createServer, options.login, options.password);
        if (options.trusted)
            sqlsrv::Server(options.createServer).master().admitOsUser(sqlsrv::OsUserName());
    } catch (const sqlsrv::SqlError& error) {
        PrintErrors(err, {error}, 1);
        return Failed;
    }
    out << "Server " << sqlsrv::Server::CanonicalName(options.createServer) << " created in "
        << sqlsrv::Server::DataFolder(options.createServer) << ".\n";
    return Succeeded;
}

// The batches of a script, each read when the one before it has run: a batch ends at a line
// holding only GO (any case), so that a script of any length is held one batch at a time.
// The script ends where a read gives nothing: a pipe has nothing to hand before its writer
// has written, so asking it whether it is at its end would end a script before it starts.
class ScriptReader
{
public:
    explicit ScriptReader(QIODevice& script) : m_script(script) {}

    // The next batch holding more than blanks; nullopt after the last.
    std::optional<QString> next()
    {
        QString batch;
        bool first = true;
        for (QByteArray line = m_script.readLine(); !line.isEmpty(); line = m_script.readLine()) {
            if (line.endsWith('\n'))
                line.chop(1);
            if (line.endsWith('\r'))
                line.chop(1);
            const QString text = QString::fromUtf8(line);
            if (text.trimmed().compare(u"go", Qt::CaseInsensitive) == 0) {
                if (!IsBlank(batch))
                    return batch;
                batch.clear();
                first = true;
                continue;
            }
            if (!first)
                batch += u'\n';
            batch += text;
            first = false;
        }
        if (!IsBlank(batch))
            return batch;
        return std::nullopt;
    }

private:
    static bool IsBlank(QStringView text)
    {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
    }

    QIODevice& m_script;
};

int RunBatches(const rzsql::Options& options, const std::function<std::optional<QString>()>& nextBatch, QTextStream& out,
               QTextStream& err)
{
    sqlsrv::ConnectionSettings settings;
    settings.server = options.server;
    if (!options.database.isEmpty())
        settings.database = options.database;
    settings.login = {options.login, options.password, options.trusted};
    std::unique_ptr<sqlsrv::Session> session;
    try {
        session = std::make_unique<sqlsrv::Session>(settings);
    } catch (const sqlsrv::SqlError& error) {
        PrintErrors(err, {error}, 1);
        return Failed;
    } catch (const sqlsrv::SqlErrors& errors) {
        PrintErrors(err, errors.errors(), 1);
        return Failed;
    }
    int status = Succeeded;
    while (const std::optional<QString> batch = nextBatch()) {
        try {
            for (const ado::Result& result : session->run(*batch, {}))
                rzsql::PrintResult(out, result);
        } catch (const sqlsrv::BatchError& error) {
            for (const ado::Result& result : error.completed())
                rzsql::PrintResult(out, result);
            out.flush();
            PrintErrors(err, error.errors(), error.line());
            err.flush();
            status = Failed;
            if (options.abortOnError)
                break;
        }
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString problem;
    const std::optional<rzsql::Options> options = rzsql::ParseOptions(app.arguments().mid(1), problem);
    if (!options) {
        err << "rzsql: " << problem << "\n" << rzsql::Usage();
        return BadArguments;
    }
    if (options->help) {
        out << rzsql::Usage();
        return Succeeded;
    }
    if (!options->createServer.isEmpty())
        return CreateServer(*options, out, err);

    if (!options->query.isEmpty()) {
        std::optional<QString> query = options->query;
        return RunBatches(*options, [&] { return std::exchange(query, std::nullopt); }, out, err);
    }
    QFile file(options->inputFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        err << "rzsql: cannot open the input file '" << options->inputFile << "'.\n";
        return BadArguments;
    }
    ScriptReader script(file);
    return RunBatches(*options, [&] { return script.next(); }, out, err);
}

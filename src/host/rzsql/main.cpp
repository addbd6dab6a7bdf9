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

int RunBatches(const rzsql::Options& options, const QStringList& batches, QTextStream& out, QTextStream& err)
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
    for (const QString& batch : batches) {
        try {
            for (const ado::Result& result : session->run(batch, {}))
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

    QStringList batches;
    if (!options->query.isEmpty()) {
        batches = {options->query};
    } else {
        QFile file(options->inputFile);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            err << "rzsql: cannot open the input file '" << options->inputFile << "'.\n";
            return BadArguments;
        }
        batches = rzsql::SplitBatches(QString::fromUtf8(file.readAll()));
    }
    return RunBatches(*options, batches, out, err);
}

// The engine's statement runner (being written): every entry point refuses for now.
#include "sqlsrv/Engine.h"
#include "sqlsrv/SqlError.h"

namespace sqlsrv {

namespace {
SqlError NotImplemented()
{
    return SqlError(50000, QStringLiteral("The T-SQL engine is not available yet."));
}
} // namespace

struct Engine::Private
{
    Catalog& catalog;
    QString database;
};

QList<Statement> ParseBatch(const QString&) { throw NotImplemented(); }

Engine::Engine(Catalog& catalog, const QString& database) : d(new Private{catalog, database}) {}
Engine::~Engine() = default;
QString Engine::currentDatabase() const { return d->database; }
void Engine::use(const QString& database) { d->database = database; }
QList<ado::Result> Engine::execute(const Statement&, const QList<ado::Parameter>&) { throw NotImplemented(); }
QList<ado::Result> Engine::executeProcedure(const QString&, const QList<ado::Parameter>&) { throw NotImplemented(); }
void Engine::beginTrans() { throw NotImplemented(); }
void Engine::commitTrans() { throw NotImplemented(); }
void Engine::rollbackTrans() { throw NotImplemented(); }
bool Engine::holds(const QString&) const { return false; }
void Engine::release(const QString&) {}
void Engine::InitializeDatabaseFile(const QString&) { throw NotImplemented(); }

} // namespace sqlsrv

// The fuzz target's run of one input (see TsqlInput.h).
#include "TsqlInput.h"

#include "sqlsrv/Catalog.h"
#include "sqlsrv/Engine.h"

using namespace Qt::StringLiterals;

namespace sqlsrv::fuzz {

namespace {

// Every database of the scratch server is a new, empty one in memory: nothing an input
// does reaches a file, and no input sees what another left.
class ScratchCatalog : public Catalog
{
public:
    // Only "master" and "scratch" exist; any other name throws DatabaseDoesNotExist, and each open
    // of a known one gets a fresh SQLite-style ":memory:" store.
    QString hostDataFile(const QString& database) override
    {
        if (database.compare(u"master"_s, Qt::CaseInsensitive) != 0 && database.compare(u"scratch"_s, Qt::CaseInsensitive) != 0)
            throw DatabaseDoesNotExist(database);
        return u":memory:"_s;
    }
    QList<DatabaseFile> databaseFiles(const QString& database) override
    {
        // Called for its throw alone, so an unknown name fails here just as in hostDataFile.
        hostDataFile(database);
        return {DatabaseFile{1, database, u"C:\\Data\\"_s + database + u".mdf"_s, false}};
    }
    QString loginName() const override { return u"sa"_s; }
};

// Long enough for any honest input; a loop without end fails with the timeout instead.
constexpr int TimeoutSeconds = 2;

// The cap on the expanded input, 4 << 20 = 4194304 bytes (4 MiB).
constexpr qsizetype LongestExpansion = 4 << 20;

} // namespace

QByteArray ExpandRepeats(const QByteArray& input)
{
    static const QByteArray open = "/*repeat ", close = "*/", end = "/*end*/";
    QByteArray expanded;
    qsizetype from = 0;
    while (true) {
        const qsizetype mark = input.indexOf(open, from);
        const qsizetype text = mark < 0 ? -1 : input.indexOf(close, mark + open.size());
        const qsizetype stop = text < 0 ? -1 : input.indexOf(end, text + close.size());
        bool counted = false;
        const qint64 count = stop < 0 ? 0 : input.mid(mark + open.size(), text - mark - open.size()).toLongLong(&counted);
        if (!counted || count < 0) {
            expanded += input.mid(from);
            return expanded;
        }
        expanded += input.mid(from, mark - from);
        const QByteArray unit = input.mid(text + close.size(), stop - text - close.size());
        // How many more units fit: 10 bytes left with a 4-byte unit gives 2; an empty unit divides
        // by 1, and an input already past the cap gives a negative room that qBound turns into 0.
        const qint64 room = (LongestExpansion - expanded.size()) / qMax<qsizetype>(unit.size(), 1);
        expanded += unit.repeated(qBound<qint64>(0, qMin(count, room), LongestExpansion));
        from = stop + end.size();
    }
}

QList<qint32> RunTsqlInput(const QByteArray& input)
{
    QList<qint32> numbers;
    const auto note = [&](const QList<SqlError>& errors) {
        for (const SqlError& error : errors)
            numbers.append(error.number());
    };
    QList<Statement> statements;
    try {
        statements = ParseBatch(QString::fromUtf8(ExpandRepeats(input)));
    } catch (const SqlError& error) {
        note({error});
        return numbers;
    }
    ScratchCatalog catalog;
    Engine engine(catalog, u"scratch"_s);
    engine.setTimeout(TimeoutSeconds);
    for (const Statement& statement : statements) {
        bool aborted = false;
        try {
            engine.execute(statement, {});
        } catch (const BatchAborted&) {
            aborted = true;
        }
        note(engine.takeErrors());
        if (aborted)
            break;
    }
    return numbers;
}

} // namespace sqlsrv::fuzz

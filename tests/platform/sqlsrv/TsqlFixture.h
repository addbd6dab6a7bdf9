// A T-SQL engine on temporary database files, with a catalogue of its own (a map of
// database names to files), so that the engine's tests need no server.
#pragma once

#include "sqlsrv/Catalog.h"
#include "sqlsrv/Engine.h"
#include "sqlsrv/SqlError.h"
#include "vb/Variant.h"

#include <QDateTime>
#include <QDir>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace sqlsrv::testing {

class MapCatalog : public Catalog
{
public:
    explicit MapCatalog(const QString& folder) : m_folder(folder) {}

    QString add(const QString& database)
    {
        const QString path = QDir(m_folder).filePath(database + u".mdf"_s);
        Engine::InitializeDatabaseFile(path);
        m_files.insert(database.toLower(), path);
        return path;
    }
    QString hostDataFile(const QString& database) override
    {
        if (!m_files.contains(database.toLower()))
            throw DatabaseDoesNotExist(database);
        return m_files.value(database.toLower());
    }
    QList<DatabaseFile> databaseFiles(const QString& database) override
    {
        hostDataFile(database);
        return {DatabaseFile{1, database + u"_Data"_s, u"D:\\Data\\"_s + database + u"_Data.mdf"_s, false},
                DatabaseFile{2, database + u"_Log"_s, u"D:\\Data\\"_s + database + u"_Log.ldf"_s, true}};
    }
    QString loginName() const override { return u"sa"_s; }

private:
    QString m_folder;
    QMap<QString, QString> m_files;
};

class TsqlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        catalog = std::make_unique<MapCatalog>(dir.path());
        catalog->add(u"master"_s);
        catalog->add(u"AIS2026"_s);
        engine = std::make_unique<Engine>(*catalog, u"AIS2026"_s);
    }

    // Runs a batch checked whole, then compiled and run statement by statement; the first
    // failed statement ends it here and its first message is raised.
    QList<ado::Result> run(const QString& batch, const QList<ado::Parameter>& parameters = {})
    {
        QList<ado::Result> results;
        BatchReader reader(batch);
        while (const std::optional<Statement> statement = reader.next()) {
            try {
                results += engine->execute(*statement, parameters);
            } catch (const BatchAborted&) {
            }
            if (const QList<SqlError> errors = engine->takeErrors(); !errors.isEmpty())
                throw errors.first();
        }
        return results;
    }

    // The rows of the batch's last row set, each row's values joined by "|" (Null: "NULL").
    QStringList rows(const QString& batch, const QList<ado::Parameter>& parameters = {})
    {
        const QList<ado::Result> results = run(batch, parameters);
        QStringList lines;
        for (auto it = results.crbegin(); it != results.crend(); ++it) {
            if (!it->hasRows)
                continue;
            for (const auto& row : it->rowSet.rows) {
                QStringList values;
                for (const QVariant& v : row)
                    values.append(vb::IsNull(v)                        ? u"NULL"_s
                                  : v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s)
                                                                       : v.toString());
                lines.append(values.join(u'|'));
            }
            break;
        }
        return lines;
    }

    // The steps of SQLite's plan for the one statement of `sql`, joined.
    QString plan(const QString& sql)
    {
        const QList<Statement> statements = ParseBatch(sql);
        return engine->queryPlan(statements.value(0)).join(u"; "_s);
    }

    // The SQL Server error number a batch fails with (0 when it runs).
    int errorOf(const QString& batch)
    {
        try {
            run(batch);
        } catch (const SqlError& error) {
            lastError = error.message();
            return error.number();
        }
        return 0;
    }

    QTemporaryDir dir;
    std::unique_ptr<MapCatalog> catalog;
    std::unique_ptr<Engine> engine;
    QString lastError;
};

} // namespace sqlsrv::testing

// A database file for benchmarks: its tables created by the engine (the declared types and
// collations it gives them), then filled by SQLite in one transaction with the engine's
// functions at hand, so that exact amounts can be written in the engine's stored form. No
// fill leaves the tables empty.
#pragma once

#include "FileCatalog.h"
#include "sqlsrv/Engine.h"
#include "sqlsrv/Functions.h"

#include <QString>
#include <cstdlib>
#include <iostream>
#include <sqlite3.h>
#include <string>

inline void CheckSqlite(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK) {
        std::cerr << sqlite3_errmsg(db) << '\n';
        std::exit(1);
    }
}

inline void GenerateDatabase(const QString& path, const QString& definitions, const std::string& fill)
{
    sqlsrv::Engine::InitializeDatabaseFile(path);
    FileCatalog catalog;
    catalog.path = path;
    {
        sqlsrv::Engine engine(catalog, QStringLiteral("Bench"));
        for (const auto& statement : sqlsrv::ParseBatch(definitions))
            engine.execute(statement, {});
    }
    if (fill.empty())
        return;
    sqlite3* db = nullptr;
    CheckSqlite(sqlite3_open(path.toUtf8().constData(), &db), db);
    sqlsrv::RegisterFunctions(db);
    CheckSqlite(sqlite3_exec(db, ("BEGIN;" + fill + "COMMIT;").c_str(), nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// A catalog for benchmarks that run the engine straight on one database file.
#pragma once

#include "sqlsrv/Catalog.h"

class FileCatalog : public sqlsrv::Catalog
{
public:
    QString path;
    QString hostDataFile(const QString&) override { return path; }
    QList<sqlsrv::DatabaseFile> databaseFiles(const QString&) override { return {}; }
    QString loginName() const override { return QStringLiteral("sa"); }
};

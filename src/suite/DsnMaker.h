// Dsnmaker.dsn, the suite's ODBC data-source maker: lists the system data sources and
// creates one, kept where ODBC keeps them in the registry ("ODBC Data Sources" names each
// source and its driver; the source's own key holds its settings).
#pragma once

#include "com/Com.h"

#include <QString>
#include <QStringList>

namespace suite {

inline constexpr auto OdbcIniKey = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBC.INI";

class IDsnMaker : public com::Object
{
public:
    // Fills names with the data sources' names (a 0-based array; empty when none).
    virtual void GetDataSourceList(QStringList& names) = 0;
    // Creates (or replaces) a data source for the driver: server, user and password to
    // connect with, a description. database and options are written as given; asDefault
    // marks it the default source of its driver.
    virtual bool CreateDsn(QString& name, const QString& driver, const QString& database, const QString& options,
                           const QString& user, const QString& password, const QString& description, bool asDefault,
                           const QString& attributes) = 0;
};

class DsnMaker : public IDsnMaker
{
public:
    static constexpr auto ProgId = u"Dsnmaker.dsn";

    void GetDataSourceList(QStringList& names) override;
    // A blank name or driver raises error 5 and creates nothing.
    bool CreateDsn(QString& name, const QString& driver, const QString& database, const QString& options, const QString& user,
                   const QString& password, const QString& description, bool asDefault, const QString& attributes) override;
};

} // namespace suite

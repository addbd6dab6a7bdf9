// SQL Server's texts for the errors raised in more than one place.
#include "sqlsrv/SqlError.h"

namespace sqlsrv {

SqlError SyntaxErrorNear(const QString& token)
{
    return SqlError(102, QStringLiteral("Incorrect syntax near '%1'.").arg(token), 15);
}

SqlError NestedTooDeeply()
{
    return SqlError(191, QStringLiteral("Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller queries."), 15);
}

SqlError QueryTimeout()
{
    // Not a server message: the client gives up, and the batch ends with it.
    return SqlError(0, QStringLiteral("Query timeout expired."), 20);
}

SqlError InvalidObjectName(const QString& name)
{
    return SqlError(208, QStringLiteral("Invalid object name '%1'.").arg(name));
}

SqlError CouldNotFindProcedure(const QString& name)
{
    return SqlError(2812, QStringLiteral("Could not find stored procedure '%1'.").arg(name));
}

SqlError DatabaseDoesNotExist(const QString& name)
{
    return SqlError(911, QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.").arg(name));
}

SqlError CannotOpenDatabase(const QString& name, const QString& login)
{
    return SqlError(4060, QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.").arg(name), 11);
}

} // namespace sqlsrv

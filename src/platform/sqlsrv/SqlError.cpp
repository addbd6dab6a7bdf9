// SQL Server's texts for the errors raised in more than one place.
#include "sqlsrv/SqlError.h"

using namespace Qt::StringLiterals;

namespace sqlsrv {

// Message 102, raised at severity 15 rather than the default 16; the token is quoted as given, so
// "FROM" reads "Incorrect syntax near 'FROM'.".
SqlError SyntaxErrorNear(const QString& token)
{
    return SqlError(102, u"Incorrect syntax near '%1'."_s.arg(token), 15);
}

// Message 191 at severity 15, with no argument, so every nesting failure reads the same.
SqlError NestedTooDeeply()
{
    return SqlError(
        191, u"Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller queries."_s,
        15);
}

// Message 701 at severity 17, the highest of the server's own numbers here.
SqlError OutOfMemory()
{
    return SqlError(701, u"There is insufficient system memory in resource pool 'default' to run this query."_s, 17);
}

SqlError QueryTimeout()
{
    // Not a server message: the client gives up, and the batch ends with it.
    return SqlError(0, u"Query timeout expired."_s, 20);
}

// Message 1222 keeps the default severity 16 and state 1.
SqlError LockTimeout()
{
    return SqlError(1222, u"Lock request time out period exceeded."_s);
}

SqlError InvalidObjectName(const QString& name)
{
    return SqlError(208, u"Invalid object name '%1'."_s.arg(name));
}

SqlError AggregateOfAggregate()
{
    return SqlError(130, u"Cannot perform an aggregate function on an expression containing an aggregate or a subquery."_s);
}

SqlError CouldNotFindProcedure(const QString& name)
{
    return SqlError(2812, u"Could not find stored procedure '%1'."_s.arg(name));
}

SqlError DatabaseDoesNotExist(const QString& name)
{
    return SqlError(911, u"Database '%1' does not exist. Make sure that the name is entered correctly."_s.arg(name));
}

// Message 4060 at severity 11; only `name` goes into the text, and `login` does not appear in it.
SqlError CannotOpenDatabase(const QString& name, const QString& login)
{
    return SqlError(4060, u"Cannot open database \"%1\" requested by the login. The login failed."_s.arg(name), 11);
}

} // namespace sqlsrv

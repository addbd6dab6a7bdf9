// How rzsql shows what the server answers: result sets as aligned text tables (header, a
// line of dashes, the rows, then "(n rows affected)") and errors as SQL Server's message
// header ("Msg 208, Level 16, State 1, Line 1") followed by the text.
#pragma once

#include "ado/Provider.h"
#include "sqlsrv/SqlError.h"

#include <QString>
#include <QTextStream>

namespace rzsql {

void PrintResult(QTextStream& out, const ado::Result& result);
void PrintError(QTextStream& err, const sqlsrv::SqlError& error, int line);

} // namespace rzsql

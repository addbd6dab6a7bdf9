// One input of the T-SQL front end's fuzz target, run as a session runs a batch: lexed,
// split, parsed and rewritten whole, then each statement carried out on a scratch database
// held in memory. The fuzz target and the regression tests share it.
#pragma once

#include <QByteArray>
#include <QList>

namespace sqlsrv::fuzz {

// The SQL Server numbers of the input's failures, in order (empty when it ran cleanly).
// Anything but an SQL Server error escapes as the fault it is. The input is run as
// ExpandRepeats makes it.
QList<qint32> RunTsqlInput(const QByteArray& input);

// An input may ask for a long repeat without spelling it out, so that deep nesting and long
// chains reach the front end from the fuzzer's short inputs: "/*repeat N*/text/*end*/" stands
// for the text written N times (unexpanded, the marks are comments and the text is there
// once). The whole expanded input stays within a few MiB.
QByteArray ExpandRepeats(const QByteArray& input);

} // namespace sqlsrv::fuzz

// One input of the T-SQL front end's fuzz target, run as a session runs a batch: lexed,
// split, parsed and rewritten whole, then each statement carried out on a scratch database
// held in memory. The fuzz target and the regression tests share it.
#pragma once

#include <QByteArray>
#include <QList>

namespace sqlsrv::fuzz {

// The SQL Server numbers of the input's failures, in order (empty when it ran cleanly).
// Anything but an SQL Server error escapes as the fault it is.
QList<qint32> RunTsqlInput(const QByteArray& input);

} // namespace sqlsrv::fuzz

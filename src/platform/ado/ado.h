// The ADO layer in one include: Connection, Recordset, Command, their constants and errors,
// and the connection-string helpers.
#pragma once

#include "ado/AdoError.h"
#include "ado/Command.h"
#include "ado/Connection.h"
#include "ado/ConnectionString.h"
#include "ado/Constants.h"
#include "ado/Errors.h"
#include "ado/Recordset.h"

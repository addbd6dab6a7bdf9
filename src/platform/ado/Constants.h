// ADO's named constants as the system writes them (adUseClient, adCmdStoredProc, ...).
// Data types are in ado::type (Provider.h).
#pragma once

namespace ado {

// ObjectStateEnum
constexpr int adStateClosed = 0;
constexpr int adStateOpen = 1;

// ConnectModeEnum
constexpr int adModeUnknown = 0;
constexpr int adModeRead = 1;
constexpr int adModeWrite = 2;
constexpr int adModeReadWrite = 3;

// CursorLocationEnum: every recordset here is client-side whatever is asked.
constexpr int adUseServer = 2;
constexpr int adUseClient = 3;

// CursorTypeEnum and LockTypeEnum, accepted for the system's calls.
constexpr int adOpenUnspecified = -1;
constexpr int adOpenForwardOnly = 0;
constexpr int adOpenKeyset = 1;
constexpr int adOpenDynamic = 2;
constexpr int adOpenStatic = 3;
constexpr int adLockUnspecified = -1;
constexpr int adLockReadOnly = 1;
constexpr int adLockPessimistic = 2;
constexpr int adLockOptimistic = 3;
constexpr int adLockBatchOptimistic = 4;

// CommandTypeEnum and ExecuteOptionEnum
constexpr int adOptionUnspecified = -1;
constexpr int adCmdText = 1;
constexpr int adCmdTable = 2;
constexpr int adCmdStoredProc = 4;
constexpr int adCmdUnknown = 8;
constexpr int adExecuteNoRecords = 128;

// ParameterDirectionEnum
constexpr int adParamUnknown = 0;
constexpr int adParamInput = 1;
constexpr int adParamOutput = 2;
constexpr int adParamInputOutput = 3;
constexpr int adParamReturnValue = 4;

// FilterGroupEnum
constexpr int adFilterNone = 0;

// PositionEnum
constexpr int adPosUnknown = -1;
constexpr int adPosBOF = -2;
constexpr int adPosEOF = -3;

} // namespace ado

// The few Windows services the system asks of the operating system itself: who and where
// this process is (computer name, process id, module file, App.Path), the machine's network
// address, the Windows system folder, and running a command line to its exit code.
#pragma once

#include <QString>

namespace win32 {

// The folder of this component (VB's App.Path) as a host path: $MIROVANE_APP_PATH when set,
// else the folder of the shared object or executable that contains this code.
QString AppPath();

// This computer's name, upper case as Windows' NetBIOS name; $MIROVANE_COMPUTERNAME
// overrides it.
QString ComputerName();

} // namespace win32

// The few Windows services the system asks of the operating system itself: who and where
// this process is (computer name, process id, module file, App.Path), the machine's network
// address, the Windows system folder, and running a command line to its exit code.
#pragma once

#include <QString>
#include <QStringList>

namespace win32 {

// The folder of this component (VB's App.Path) as a host path: $MIROVANE_APP_PATH when set,
// else the folder of the shared object or executable that contains this code.
QString AppPath();

// This computer's name, upper case as Windows' NetBIOS name; $MIROVANE_COMPUTERNAME
// overrides it.
QString ComputerName();

qint32 GetCurrentProcessId();

// The full file name of the process's main executable, as a Windows path.
QString GetModuleFileName();

// The first IPv4 address of a network interface that is up and not the loopback, else
// "127.0.0.1".
QString HostAddress();

// The Windows system folder, "C:\WINDOWS\system32", created on disk when missing.
QString SystemDirectory();

// ShowWindow's styles as VB's Shell takes them.
enum WindowStyle { Hide = 0, NormalFocus = 1, MinimizedFocus = 2, MaximizedFocus = 3 };

// Splits a command line into its program and arguments as CommandLineToArgv does.
QStringList SplitCommandLine(const QString& commandLine);

// Runs a command line and waits, without time limit, for the process to end; gives its exit
// code (-1 when it crashed). The program may be a Windows path (resolved through winfs) or a
// bare name looked up in the Windows system folder and then on the host's PATH, with or
// without ".exe". The style is accepted as Shell takes it: the programs run here open no
// window to show or hide. Error 53 when the program is not found, 70 when it cannot start.
int RunAndWait(const QString& commandLine, WindowStyle windowStyle = Hide);

} // namespace win32

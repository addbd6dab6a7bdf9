// Running a command line to its exit code: the line is split the Windows way, the program
// found as Windows finds it (its path through winfs, a bare name in the system folder and
// then on the PATH), and the process waited for synchronously, as the system expects.
#include "win32/Win32.h"

#include "winfs/Errors.h"
#include "winfs/Paths.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace win32 {

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The program name: up to the closing quote when quoted, else up to the first blank; no
// backslash escapes apply to it.
QString TakeProgram(const QString& line, qsizetype& i)
{
    QString program;
    if (line[i] == u'"') {
        const qsizetype close = line.indexOf(u'"', i + 1);
        const qsizetype end = close < 0 ? line.size() : close;
        program = line.mid(i + 1, end - i - 1);
        i = close < 0 ? end : end + 1;
    } else {
        while (i < line.size() && !IsBlank(line[i]))
            program += line[i++];
    }
    return program;
}

// One argument: 2n backslashes before a quote give n and the quote opens or closes a quoted
// part; 2n+1 give n and a literal quote; "" inside a quoted part is a literal quote.
QString TakeArgument(const QString& line, qsizetype& i)
{
    QString argument;
    bool quoted = false;
    while (i < line.size() && (quoted || !IsBlank(line[i]))) {
        if (line[i] == u'\\') {
            qsizetype slashes = 0;
            while (i < line.size() && line[i] == u'\\') {
                ++slashes;
                ++i;
            }
            if (i < line.size() && line[i] == u'"') {
                argument += QString(slashes / 2, u'\\');
                if (slashes % 2 == 1) {
                    argument += u'"';
                    ++i;
                }
            } else {
                argument += QString(slashes, u'\\');
            }
        } else if (line[i] == u'"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                argument += u'"';
                ++i;
            }
            quoted = !quoted;
            ++i;
        } else {
            argument += line[i++];
        }
    }
    return argument;
}

// The names a Windows program may have here: as written, and without a Windows extension.
QStringList CandidateNames(const QString& name)
{
    QStringList names{name};
    for (const QString& extension : {u".exe"_s, u".com"_s, u".bat"_s}) {
        if (name.endsWith(extension, Qt::CaseInsensitive))
            names.append(name.chopped(extension.size()));
    }
    return names;
}

bool IsProgram(const QString& hostPath)
{
    const QFileInfo info(hostPath);
    return info.isFile() && info.isExecutable();
}

QString FindProgram(const QString& program)
{
    const bool isPath = program.contains(u'\\') || program.contains(u'/') || program.contains(u':');
    for (const QString& name : CandidateNames(program)) {
        if (isPath) {
            const QString host = winfs::ToHostPath(name);
            if (IsProgram(host))
                return host;
            continue;
        }
        const QString inSystem = winfs::ToHostPath(SystemDirectory() + u'\\' + name);
        if (IsProgram(inSystem))
            return inSystem;
        for (const QString& spelling : {name, name.toLower()}) {
            const QString onPath = QStandardPaths::findExecutable(spelling);
            if (!onPath.isEmpty())
                return onPath;
        }
    }
    winfs::RaiseFor(vb::err::FileNotFound, program);
}

} // namespace

QStringList SplitCommandLine(const QString& commandLine)
{
    QStringList parts;
    qsizetype i = 0;
    while (i < commandLine.size() && IsBlank(commandLine[i]))
        ++i;
    if (i == commandLine.size())
        return parts;
    parts.append(TakeProgram(commandLine, i));
    while (true) {
        while (i < commandLine.size() && IsBlank(commandLine[i]))
            ++i;
        if (i == commandLine.size())
            break;
        parts.append(TakeArgument(commandLine, i));
    }
    return parts;
}

int RunAndWait(const QString& commandLine, WindowStyle windowStyle)
{
    QStringList parts = SplitCommandLine(commandLine);
    if (parts.isEmpty() || parts.first().isEmpty())
        winfs::RaiseFor(vb::err::FileNotFound, commandLine);
    const QString program = FindProgram(parts.takeFirst());
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, parts, QIODevice::WriteOnly);
    if (!process.waitForStarted(-1))
        winfs::RaiseFor(vb::err::PermissionDenied, commandLine);
    // A hidden process has no console to read from.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace win32

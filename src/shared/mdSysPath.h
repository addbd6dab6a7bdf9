// Where the accounting suite is installed and which edition it is: found by walking up from
// the host executable's folder to an edition folder, else read from the registry. Gives the
// install folder, the product's working folder (RZSYSTEM\RZCOM) and the per-edition
// registry key. Every path is a Windows path.
#pragma once

#include <QString>

namespace mdSysPath {

// The install path (the edition folder, no trailing backslash) and the edition folder's
// name. Once the edition is cached (GetEdition), both come from the registry instead.
void GetProductPathAndEdition(QString& path, QString& edition);
// GetProductPathAndEdition's path with a trailing backslash.
QString ReadInstallPath();
// ReadInstallPath, cached for the process.
QString GetInstallPath();
// The working folder: the install path followed by "RZSYSTEM\RZCOM", cached.
QString GetRZComPath();
QString AddBackslash(const QString& path);
// "QEE", "QSE" or "QUE" for the edition found, cached.
QString GetEdition();
// The base followed by "\QEE" or "\QSE" for those editions, else the base; an empty edition
// means GetEdition's.
QString GetEditionPath(const QString& base, const QString& edition);

// For tests: forgets the three caches and walks from the given executable (a Windows path)
// instead of this process's own; an empty name walks from this process's executable again.
void ResetForTest(const QString& moduleFileName = QString());

} // namespace mdSysPath

// Windows paths on the host's file system. "Z:" is the host's root; other drive letters and
// "\\server\share" names map to host folders kept in the registry store; "C:" defaults to
// a folder of the product home so that the Windows folders exist. Names resolve without
// regard to case, component by component, because the system upper-cases paths it opens
// later; a path no mapping covers fails rather than reaching some other place.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace winfs {

using namespace Qt::StringLiterals;

// Where the mappings live: values "D:" -> host folder, and "\\SERVER\SHARE" -> host folder.
inline const QString DrivesKey = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Mirovane\\Drives"_s;
inline const QString SharesKey = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Mirovane\\Shares"_s;

// The path ending in one backslash, so that a name can be appended directly; a path that
// ends in one already is returned as it is.
QString EndWithBackslash(const QString& path);
// A folder typed or stored with blanks around it: trimmed, then ended with one separator
// of its own form, so that a name appended stays in that form: "/" for a host path written
// with slashes alone (a POSIX absolute path), a backslash for any other; an empty folder
// stays empty.
QString FolderWithSeparator(const QString& folder);

// One Windows root and the host folder it stands for.
struct Mapping
{
    QString root;       // "C:", "Z:" or "\\SERVER\SHARE", upper case
    QString hostFolder; // absolute, without a trailing slash except for "/"
    bool isShare = false;
};

// Every drive letter (Z:, C: and the mapped ones, by letter) and every share.
std::vector<Mapping> Mappings();

// The mapping a drive ("D", "D:", "D:\") or share ("\\SERVER\SHARE") names; nullopt when none.
std::optional<Mapping> MappingOf(const QString& driveSpec);

// Maps a drive letter ("D", "D:" or "D:\") or a share ("\\SERVER\SHARE") to a host folder.
// Z: is the host's root and cannot be remapped; a relative host folder is refused.
void MapDrive(const QString& letter, const QString& hostFolder);
void MapShare(const QString& unc, const QString& hostFolder);

// The host path of a Windows path ("\" and "/" both separate), or a POSIX absolute path as
// it stands but for its backslashes, which separate there too. Existing names are found
// without regard to case; names that do not exist yet keep their spelling so that they can
// be created. Error 76 for a path no mapping covers.
QString ToHostPath(const QString& windowsPath);

// The Windows form of a host path: under the longest mapping that covers it, else "Z:\...".
QString ToWindowsPath(const QString& hostPath);

} // namespace winfs

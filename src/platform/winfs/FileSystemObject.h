// The scripting file-system object with VB's member names, over Windows paths resolved by
// winfs. Tests of existence answer False for a path that cannot be resolved; everything
// else raises VB's file errors (53, 58, 62, 70, 76) naming the path.
#pragma once

#include "winfs/TextStream.h"

#include <QString>
#include <memory>

namespace winfs {

// GetSpecialFolder's folders.
enum SpecialFolder { WindowsFolder = 0, SystemFolder = 1, TemporaryFolder = 2 };

class FileSystemObject
{
public:
    bool FileExists(const QString& fileSpec) const;
    bool FolderExists(const QString& folderSpec) const;
    bool DriveExists(const QString& driveSpec) const;

    void CreateFolder(const QString& folderSpec) const;
    // The last component may hold the wildcards "*" and "?". A read-only file is deleted
    // only with force.
    void DeleteFile(const QString& fileSpec, bool force = false) const;
    void DeleteFolder(const QString& folderSpec, bool force = false) const;
    // A destination ending in a separator names the folder to copy or move into.
    void CopyFile(const QString& source, const QString& destination, bool overwrite = true) const;
    void MoveFile(const QString& source, const QString& destination) const;

    // Text operations on the path, as VB's: nothing is looked up on disk.
    static QString GetFileName(const QString& path);
    static QString GetParentFolderName(const QString& path);
    static QString GetExtensionName(const QString& path);
    static QString BuildPath(const QString& path, const QString& name);

    // "C:\WINDOWS", "C:\WINDOWS\system32" (both created when missing) or the temporary folder.
    QString GetSpecialFolder(int folder) const;
    // A file name for a temporary file, "radXXXXX.tmp".
    static QString GetTempName();

    std::unique_ptr<TextStream> OpenTextFile(const QString& fileSpec, int ioMode = ForReading, bool create = false,
                                             int format = TristateFalse) const;
    std::unique_ptr<TextStream> CreateTextFile(const QString& fileSpec, bool overwrite = true, bool unicode = false) const;
};

} // namespace winfs

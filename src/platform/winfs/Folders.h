// Folder listing with the Windows attributes the system filters on (VB's Dir, a folder's
// Files and SubFolders): read-only is a missing owner write bit, hidden a name starting
// with ".", system anything that is neither a plain file nor a folder.
#pragma once

#include <QFileInfo>
#include <QString>
#include <vector>

namespace winfs {

struct DirEntry
{
    QString name;
    bool isDirectory = false;
    qint64 size = 0;
    bool readOnly = false;
    bool hidden = false;
    bool system = false;
};

// The entry of one host file or folder.
DirEntry EntryOf(const QFileInfo& info);

// The entries of a folder ("." and ".." left out), by name without regard to case.
// Error 76 when the folder does not exist.
std::vector<DirEntry> ListFolder(const QString& windowsPath);

} // namespace winfs

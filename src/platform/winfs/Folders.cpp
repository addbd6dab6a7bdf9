// Folder listing over QDir, with the attributes of Folders.h.
#include "winfs/Folders.h"

#include "winfs/Errors.h"
#include "winfs/Paths.h"

#include <QDir>

namespace winfs {

DirEntry EntryOf(const QFileInfo& info)
{
    DirEntry entry;
    entry.name = info.fileName();
    entry.isDirectory = info.isDir();
    // Folders and other entries that are not plain files report a size of 0.
    entry.size = info.isFile() ? info.size() : 0;
    // Only the owner's write bit decides read-only; the group's and others' bits are not
    // consulted.
    entry.readOnly = !(info.permissions() & QFileDevice::WriteOwner);
    entry.hidden = entry.name.startsWith(u'.');
    // isFile and isDir follow symbolic links, so a link to a file counts as a file, while pipes,
    // sockets, devices and broken links count as system.
    entry.system = !info.isDir() && !info.isFile();
    return entry;
}

std::vector<DirEntry> ListFolder(const QString& windowsPath)
{
    const QDir folder(ToHostPath(windowsPath));
    if (!folder.exists())
        RaiseFor(vb::err::PathNotFound, windowsPath);
    std::vector<DirEntry> entries;
    // Hidden and system entries are kept so that callers can filter on the flags; the sort is by
    // name without regard to case.
    const QFileInfoList infos = folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                     QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& info : infos)
        entries.push_back(EntryOf(info));
    return entries;
}

} // namespace winfs

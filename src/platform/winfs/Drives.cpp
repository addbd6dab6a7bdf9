// Drives from the mapping table, space from statvfs on the mapped host folder.
#include "winfs/Drives.h"

#include "winfs/Errors.h"
#include "winfs/Paths.h"

#include <QFile>
#include <sys/statvfs.h>

namespace winfs {

// Only folders that are not shares become drive roots, each with a backslash added, in the order
// Mappings() gives them.
QStringList LogicalDriveStrings()
{
    QStringList roots;
    for (const Mapping& m : Mappings()) {
        if (!m.isShare)
            roots.append(m.root + u'\\');
    }
    return roots;
}

DriveType GetDriveType(const QString& driveSpec)
{
    // A spec that no mapping covers counts as having no root at all, not as an unknown drive.
    const std::optional<Mapping> mapping = MappingOf(driveSpec);
    if (!mapping)
        return DriveNoRootDir;
    return mapping->isShare ? DriveRemote : DriveFixed;
}

DiskSpace GetDiskSpace(const QString& windowsPath)
{
    struct statvfs fs
    {};
    // Any failure of statvfs, such as a folder that is missing on the host, becomes error 76
    // naming the Windows path.
    if (statvfs(QFile::encodeName(ToHostPath(windowsPath)).constData(), &fs) != 0)
        RaiseFor(vb::err::PathNotFound, windowsPath);
    // Block counts are in units of f_frsize: 1000 available blocks of 4096 bytes give 4,096,000
    // bytes available to the user.
    const qint64 unit = qint64(fs.f_frsize);
    return {qint64(fs.f_bavail) * unit, qint64(fs.f_bfree) * unit, qint64(fs.f_blocks) * unit};
}

} // namespace winfs

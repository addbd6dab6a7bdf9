// The drives as Windows reports them: the list of drive roots, each drive's type, and the
// space on the host file system under a path.
#pragma once

#include <QString>
#include <QStringList>

namespace winfs {

// GetDriveType's codes.
enum DriveType {
    DriveUnknown = 0,
    DriveNoRootDir = 1,
    DriveRemovable = 2,
    DriveFixed = 3,
    DriveRemote = 4,
    DriveCdRom = 5,
};

// The roots of all drives by letter, as GetLogicalDriveStrings gives them: "C:\", ..., "Z:\".
QStringList LogicalDriveStrings();

// A mapped folder is a fixed drive, a share a remote one; anything else has no root.
DriveType GetDriveType(const QString& driveSpec);

struct DiskSpace
{
    qint64 availableToUser = 0; // what this user may still write
    qint64 free = 0;            // including what is reserved for the administrator
    qint64 total = 0;
};

// The space of the file system that holds the path. Error 76 when it cannot be reached.
DiskSpace GetDiskSpace(const QString& windowsPath);

} // namespace winfs

// Product path discovery. The folder walk stops at the first edition folder, or at RZSYSTEM
// whose parent is then the edition folder; a host outside any edition tree falls back to
// the product key in the registry, then to this component's own folder. Paths found by the
// walk are upper case; paths read from the registry keep their case.
#include "shared/mdSysPath.h"

#include "runtime/LibTools.h"
#include "vb/vb.h"
#include "win32/Win32.h"
#include "winfs/Paths.h"

#include <mutex>

using namespace Qt::StringLiterals;

namespace mdSysPath {

namespace {

const QString ProductKey = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\SARNOVA\\RZPRODUCT"_s;

struct Caches
{
    QString editionKey;
    QString installPath;
    QString rzComPath;
    QString moduleFileNameForTest;
};

Caches& Cached()
{
    static Caches caches;
    return caches;
}

// Held while the caches are read or filled: a carry's steps ask for the paths on a worker
// thread while the window's thread may. Recursive, as one cached value is made from another.
std::recursive_mutex& CacheLock()
{
    static std::recursive_mutex lock;
    return lock;
}

QString ReadProductPath(const QString& keyPath)
{
    return vb::CStr(GetLibTools().NewRegEditor().Read(keyPath, u"Path"_s, u""_s));
}

QString HostFileName()
{
    const QString& forTest = Cached().moduleFileNameForTest;
    return forTest.isEmpty() ? win32::GetModuleFileName() : forTest;
}

// This component's own folder, upper case.
QString UpperAppPath()
{
    return winfs::ToWindowsPath(win32::AppPath()).toUpper();
}

bool IsEditionFolder(const QString& name)
{
    return name == u"Z9IZUZEDUR"_s || name == u"R9IRODIZUR"_s || name == u"Z9AVOVEZI"_s;
}

QString LastFolderName(const QString& path)
{
    return path.mid(path.lastIndexOf(u'\\') + 1);
}

QString EditionKeyOf(const QString& editionName)
{
    const QString name = editionName.toUpper();
    if (name == u"Z9AVOVEZI"_s)
        return u"QEE"_s;
    if (name == u"R9IRODIZUR"_s)
        return u"QSE"_s;
    return u"QUE"_s;
}

// The edition key already known: its own product key holds the path.
void ReadCachedEdition(const QString& key, QString& path, QString& edition)
{
    if (key == u"QEE"_s) {
        path = ReadProductPath(ProductKey + u"\\QEE"_s);
        edition = u"Z9AVOVEZI"_s;
    } else if (key == u"QSE"_s) {
        path = ReadProductPath(ProductKey + u"\\QSE"_s);
        edition = u"R9IRODIZUR"_s;
    } else {
        path = ReadProductPath(ProductKey);
        edition = u"Z9IZUZEDUR"_s;
    }
}

// Walks up from the folder to an edition folder; false when the walk runs out of folders.
bool WalkToEdition(QString& path, QString& edition)
{
    while (path.contains(u'\\')) {
        edition = LastFolderName(path);
        if (IsEditionFolder(edition))
            return true;
        path = path.left(path.lastIndexOf(u'\\'));
        if (edition == u"RZSYSTEM"_s) {
            edition = LastFolderName(path);
            return true;
        }
    }
    return false;
}

} // namespace

void GetProductPathAndEdition(QString& path, QString& edition)
{
    const std::scoped_lock lock(CacheLock());
    if (!Cached().editionKey.isEmpty())
        return ReadCachedEdition(Cached().editionKey, path, edition);

    // The whole name, however long: a fixed-size buffer would cut a deep install path.
    const QString fileName = HostFileName().toUpper();
    const int slash = fileName.lastIndexOf(u'\\');
    path = slash < 0 ? QString() : fileName.left(slash);
    const QString exeName = fileName.mid(slash + 1);
    // Under the development environment or the COM+ surrogate the host says nothing of the
    // product; this component's own folder does.
    if (exeName == u"VB6.EXE"_s || exeName == u"DLLHOST.EXE"_s)
        path = UpperAppPath();

    if (WalkToEdition(path, edition))
        return;
    path = ReadProductPath(ProductKey + u'\\');
    if (path.isEmpty())
        path = UpperAppPath();
    edition = u"Z9IZUZEDUR"_s;
}

QString ReadInstallPath()
{
    QString path;
    QString edition;
    GetProductPathAndEdition(path, edition);
    return AddBackslash(path);
}

QString GetInstallPath()
{
    const std::scoped_lock lock(CacheLock());
    QString& cached = Cached().installPath;
    if (cached.isEmpty())
        cached = ReadInstallPath();
    return cached;
}

QString GetRZComPath()
{
    const std::scoped_lock lock(CacheLock());
    QString& cached = Cached().rzComPath;
    if (cached.isEmpty())
        cached = AddBackslash(GetInstallPath()) + u"RZSYSTEM"_s + u"\\RZCOM"_s;
    return cached;
}

QString AddBackslash(const QString& path)
{
    return winfs::EndWithBackslash(path);
}

QString GetEdition()
{
    const std::scoped_lock lock(CacheLock());
    QString& cached = Cached().editionKey;
    if (cached.isEmpty()) {
        QString path;
        QString edition;
        GetProductPathAndEdition(path, edition);
        cached = EditionKeyOf(edition);
    }
    return cached;
}

QString GetEditionPath(const QString& base, const QString& edition)
{
    const QString key = edition.isEmpty() ? GetEdition() : edition;
    if (key == u"QEE"_s)
        return base + u"\\QEE"_s;
    if (key == u"QSE"_s)
        return base + u"\\QSE"_s;
    return base;
}

void ResetForTest(const QString& moduleFileName)
{
    const std::scoped_lock lock(CacheLock());
    Cached() = Caches{QString(), QString(), QString(), moduleFileName};
}

} // namespace mdSysPath

// The file system the server's SQLite files go through (see ServerSqlite.h): the default one
// of SQLite, with the errno of each failed call kept for the thread, and the fault steps of
// master's own files and of the temporary copies of BACKUP and RESTORE.
#include "sqlsrv/Durable.h"
#include "sqlsrv/Master.h"
#include "sqlsrv/ServerSqlite.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>
#include <sqlite3.h>

namespace sqlsrv {

namespace {

thread_local int LastErrno = 0;

sqlite3_vfs*& Base()
{
    static sqlite3_vfs* base = nullptr;
    return base;
}

// Our file: which of the files with fault steps it is, then SQLite's own file.
struct File
{
    sqlite3_file header;
    const char* steps; // "master", "master-journal" or "partial"; nullptr for any other file
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

File* Of(sqlite3_file* file)
{
    return reinterpret_cast<File*>(file);
}

const char* StepsOf(const char* name)
{
    if (!name)
        return nullptr;
    const QByteArray path(name);
    const QByteArray master = '/' + QByteArray(Master::FileName);
    if (path.endsWith(master))
        return "master";
    if (path.endsWith(QByteArray(master + "-journal")))
        return "master-journal";
    if (path.endsWith(".partial"))
        return "partial";
    return nullptr;
}

// The errno a test injects at the operation of one of those files.
int Injected(const char* steps, const char* operation)
{
    if (!steps)
        return 0;
    const QByteArray step = QByteArray(steps) + '-' + operation;
    return InjectedFault(step.constData());
}

// Keeps the errno of a failed call on the file: SQLite's own file has it, or errno does.
int Kept(sqlite3_file* real, int result)
{
    if (result != SQLITE_OK && result != SQLITE_IOERR_SHORT_READ) {
        int error = 0;
        if (real->pMethods->xFileControl(real, SQLITE_FCNTL_LAST_ERRNO, &error) != SQLITE_OK || error == 0)
            error = errno;
        LastErrno = error;
    }
    return result;
}

// A failure a test injects, as SQLite's own file reports the operating system's.
int InjectedFailure(int error, int result)
{
    errno = LastErrno = error;
    return error == ENOSPC && result == SQLITE_IOERR_WRITE ? SQLITE_FULL : result;
}

// Our calls, of the version of SQLite's own file's: a file without the shared memory or
// mapping calls is offered none.
const sqlite3_io_methods* Methods(int version)
{
    static const sqlite3_io_methods all = {
        3,
        [](sqlite3_file* f) { return Of(f)->real()->pMethods->xClose(Of(f)->real()); },
        [](sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
            return Kept(Of(f)->real(), Of(f)->real()->pMethods->xRead(Of(f)->real(), buffer, amount, offset));
        },
        [](sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
            if (const int error = Injected(Of(f)->steps, "write"))
                return InjectedFailure(error, SQLITE_IOERR_WRITE);
            return Kept(Of(f)->real(), Of(f)->real()->pMethods->xWrite(Of(f)->real(), buffer, amount, offset));
        },
        [](sqlite3_file* f, sqlite3_int64 size) {
            return Kept(Of(f)->real(), Of(f)->real()->pMethods->xTruncate(Of(f)->real(), size));
        },
        [](sqlite3_file* f, int flags) {
            if (const int error = Injected(Of(f)->steps, "sync"))
                return InjectedFailure(error, SQLITE_IOERR_FSYNC);
            return Kept(Of(f)->real(), Of(f)->real()->pMethods->xSync(Of(f)->real(), flags));
        },
        [](sqlite3_file* f, sqlite3_int64* size) { return Of(f)->real()->pMethods->xFileSize(Of(f)->real(), size); },
        [](sqlite3_file* f, int lock) { return Of(f)->real()->pMethods->xLock(Of(f)->real(), lock); },
        [](sqlite3_file* f, int lock) { return Of(f)->real()->pMethods->xUnlock(Of(f)->real(), lock); },
        [](sqlite3_file* f, int* reserved) { return Of(f)->real()->pMethods->xCheckReservedLock(Of(f)->real(), reserved); },
        [](sqlite3_file* f, int operation, void* argument) {
            return Of(f)->real()->pMethods->xFileControl(Of(f)->real(), operation, argument);
        },
        [](sqlite3_file* f) { return Of(f)->real()->pMethods->xSectorSize(Of(f)->real()); },
        [](sqlite3_file* f) { return Of(f)->real()->pMethods->xDeviceCharacteristics(Of(f)->real()); },
        [](sqlite3_file* f, int region, int size, int extend, void volatile** mapped) {
            return Of(f)->real()->pMethods->xShmMap(Of(f)->real(), region, size, extend, mapped);
        },
        [](sqlite3_file* f, int offset, int n, int flags) {
            return Of(f)->real()->pMethods->xShmLock(Of(f)->real(), offset, n, flags);
        },
        [](sqlite3_file* f) { Of(f)->real()->pMethods->xShmBarrier(Of(f)->real()); },
        [](sqlite3_file* f, int remove) { return Of(f)->real()->pMethods->xShmUnmap(Of(f)->real(), remove); },
        [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** page) {
            return Of(f)->real()->pMethods->xFetch(Of(f)->real(), offset, amount, page);
        },
        [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
            return Of(f)->real()->pMethods->xUnfetch(Of(f)->real(), offset, page);
        },
    };
    static const std::array<sqlite3_io_methods, 3> versions = [] {
        std::array<sqlite3_io_methods, 3> made = {all, all, all};
        made[0].iVersion = 1;
        made[0].xShmMap = nullptr;
        made[0].xShmLock = nullptr;
        made[0].xShmBarrier = nullptr;
        made[0].xShmUnmap = nullptr;
        made[1].iVersion = 2;
        for (int v = 0; v < 2; ++v) {
            made[v].xFetch = nullptr;
            made[v].xUnfetch = nullptr;
        }
        return made;
    }();
    return &versions[std::clamp(version, 1, 3) - 1];
}

// The errno of the first open() that failed within SQLite's open of a file: SQLite retries a
// failed open read-only, and the retry's own errno (a journal not there) hides the cause.
thread_local int FirstOpenErrno = 0;
using OpenCall = int (*)(const char*, int, int);
OpenCall RealOpen = nullptr;

int Open(const char* path, int flags, int mode)
{
    int fd;
    if (const int error = Injected(StepsOf(path), "open")) {
        errno = error;
        fd = -1;
    } else {
        fd = RealOpen(path, flags, mode);
    }
    if (fd < 0 && errno != EINTR && FirstOpenErrno == 0)
        FirstOpenErrno = errno;
    return fd;
}

sqlite3_vfs MakeFileSystem()
{
    Base() = sqlite3_vfs_find(nullptr);
    RealOpen = reinterpret_cast<OpenCall>(Base()->xGetSystemCall(Base(), "open"));
    Base()->xSetSystemCall(Base(), "open", reinterpret_cast<sqlite3_syscall_ptr>(&Open));
    sqlite3_vfs files = *Base();
    files.zName = "sqlsrv";
    files.szOsFile = int(sizeof(File)) + Base()->szOsFile;
    files.pNext = nullptr;
    files.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        File* ours = Of(file);
        ours->header.pMethods = nullptr;
        ours->steps = StepsOf(name);
        FirstOpenErrno = 0;
        const int result = Base()->xOpen(Base(), name, ours->real(), flags, outFlags);
        if (result != SQLITE_OK) {
            LastErrno = FirstOpenErrno != 0 ? FirstOpenErrno : errno;
            return result;
        }
        ours->header.pMethods = Methods(ours->real()->pMethods->iVersion);
        return result;
    };
    files.xDelete = [](sqlite3_vfs*, const char* name, int syncFolder) {
        const char* steps = StepsOf(name);
        if (const int error = steps && std::strcmp(steps, "master-journal") == 0 ? InjectedFault("master-journal-delete") : 0)
            return InjectedFailure(error, SQLITE_IOERR_DELETE);
        const int result = Base()->xDelete(Base(), name, syncFolder);
        if (result != SQLITE_OK && result != SQLITE_IOERR_DELETE_NOENT)
            LastErrno = errno;
        return result;
    };
    return files;
}

} // namespace

const char* FileSystemName()
{
    static sqlite3_vfs files = MakeFileSystem();
    static const bool registered = sqlite3_vfs_register(&files, 0) == SQLITE_OK;
    return registered ? files.zName : nullptr;
}

int TakeLastFileErrno()
{
    return std::exchange(LastErrno, 0);
}

} // namespace sqlsrv

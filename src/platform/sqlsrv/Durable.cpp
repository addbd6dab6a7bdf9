// Private, durable files and claims on temporary ones (see Durable.h).
#include "sqlsrv/Durable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace sqlsrv {

namespace {

constexpr mode_t FileMode = 0600;
constexpr mode_t FolderMode = 0700;

FaultHook& Hook()
{
    static FaultHook hook;
    return hook;
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

[[noreturn]] void Raise(const char* step, const QString& path, int error)
{
    throw OsFailure{QString::fromLatin1(step), path, error};
}

// Makes the call unless a test fails the step instead; raises when either failed.
void Attempt(const char* step, const QString& path, const std::function<bool()>& call)
{
    if (const int injected = InjectedFault(step))
        Raise(step, path, injected);
    if (!call())
        Raise(step, path, errno);
}

// The kernel's copy of one descriptor into another; sendfile where the file systems
// cannot copy between each other. Returns 0 or an errno. Only async-signal-safe calls, as a
// child forked from a threaded process may make.
int CopyDescriptor(int in, int out)
{
    // Copied a stretch at a time, each stretch's write to the disk started as soon as it is
    // copied: the disk writes while the next is copied, and the one flush of the whole file
    // after finds little left to wait for. Starting a write is only a hint; the flush is what
    // makes the copy durable.
    constexpr off_t Stretch = off_t(32) << 20;
    struct stat status;
    if (::fstat(in, &status) != 0)
        return errno;
    bool kernelCopy = true;
    for (off_t done = 0; done < status.st_size;) {
        const size_t wanted = size_t(std::min(Stretch, status.st_size - done));
        ssize_t copied =
            kernelCopy ? ::copy_file_range(in, nullptr, out, nullptr, wanted, 0) : ::sendfile(out, in, nullptr, wanted);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied < 0 && kernelCopy && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
            kernelCopy = false;
            continue;
        }
        if (copied <= 0)
            return copied < 0 ? errno : EIO;
        ::sync_file_range(out, done, copied, SYNC_FILE_RANGE_WRITE);
        done += copied;
    }
    return 0;
}

int CopyFileContents(const char* from, const char* to)
{
    const int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    const int out = ::open(to, O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0)
        return errno;
    const int failure = CopyDescriptor(in, out);
    if (::close(out) != 0 && failure == 0)
        return errno;
    return failure;
}

// The folder and its missing parents, each new one 0700; existing ones stay as they are.
void MakeMissingFolders(const QString& path)
{
    if (QFileInfo::exists(path))
        return;
    MakeMissingFolders(QFileInfo(path).path());
    if (::mkdir(Native(path).constData(), FolderMode) != 0 && errno != EEXIST)
        Raise("mkdir", path, errno);
}

// fsync of a file or, with O_DIRECTORY, a folder; false with errno set when it failed.
bool Flush(const QString& path, int flags)
{
    const int descriptor = ::open(Native(path).constData(), flags | O_CLOEXEC);
    const bool flushed = descriptor >= 0 && ::fsync(descriptor) == 0;
    const int error = errno;
    if (descriptor >= 0)
        ::close(descriptor);
    errno = error;
    return flushed;
}

// Hands a claim (or a pending one) to `abandon` when no process holds it any more, with
// its descriptor locked; one renamed or removed meanwhile was released and is left alone.
void ForAbandoned(const QString& path, const std::function<void(int descriptor, const QString& path)>& abandon)
{
    const int descriptor = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    struct stat opened
    {
    }, current{};
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::fstat(descriptor, &opened) == 0
        && ::stat(Native(path).constData(), &current) == 0 && opened.st_ino == current.st_ino)
        abandon(descriptor, path);
    ::close(descriptor);
}

QByteArray ReadAll(int descriptor)
{
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return bytes;
        bytes.append(buffer, got);
    }
}

} // namespace

void MakePrivateFolder(const QString& hostPath)
{
    const QString path = QDir::cleanPath(hostPath);
    MakeMissingFolders(path);
    ::chmod(Native(path).constData(), FolderMode);
}

void CreatePrivateFile(const QString& hostPath)
{
    int descriptor = -1;
    Attempt("create", hostPath, [&] {
        descriptor = ::open(Native(hostPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, FileMode);
        return descriptor >= 0;
    });
    // The umask may have taken bits away, never added any: this only restores the owner's.
    ::fchmod(descriptor, FileMode);
    const int closed = ::close(descriptor) == 0 ? InjectedFault("create-close") : errno;
    if (closed != 0) {
        // Made by this call: it goes with the failure, as the claim naming it does.
        ::unlink(Native(hostPath).constData());
        Raise("close", hostPath, closed);
    }
}

void SyncFile(const QString& hostPath)
{
    Attempt("fsync", hostPath, [&] { return Flush(hostPath, O_RDONLY); });
}

void SyncFolderOf(const QString& hostPath)
{
    const QString folder = QFileInfo(hostPath).absolutePath();
    Attempt("fsync-folder", folder, [&] { return Flush(folder, O_RDONLY | O_DIRECTORY); });
}

void ReplaceFile(const QString& temporaryHostPath, const QString& targetHostPath)
{
    SyncFile(temporaryHostPath);
    Attempt("rename", targetHostPath,
            [&] { return ::rename(Native(temporaryHostPath).constData(), Native(targetHostPath).constData()) == 0; });
    SyncFolderOf(targetHostPath);
}

void SetFileAside(const QString& hostPath, const QString& asideHostPath)
{
    Attempt("set-aside", asideHostPath,
            [&] { return ::link(Native(hostPath).constData(), Native(asideHostPath).constData()) == 0; });
}

bool SameFile(const QString& oneHostPath, const QString& otherHostPath)
{
    struct stat one
    {
    }, other{};
    return ::stat(Native(oneHostPath).constData(), &one) == 0 && ::stat(Native(otherHostPath).constData(), &other) == 0
           && one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

void WriteInPlace(const QString& hostPath, qint64 offset, const QByteArray& bytes)
{
    const int descriptor = ::open(Native(hostPath).constData(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
        Raise("write", hostPath, errno);
    int written = InjectedFault("write");
    if (written == 0) {
        errno = EIO; // a short write sets none
        if (::pwrite(descriptor, bytes.constData(), size_t(bytes.size()), offset) != bytes.size())
            written = errno;
    }
    const int closed = ::close(descriptor) == 0 ? InjectedFault("close") : errno;
    if (written != 0)
        Raise("write", hostPath, written);
    if (closed != 0)
        Raise("close", hostPath, closed);
}

int RunApart(const std::function<int()>& work, const std::function<int(pid_t)>& started)
{
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // The child's work is this process's: it must not go on once this process is gone.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(ESRCH);
        ::_exit(work());
    }
    if (child < 0)
        return errno;
    const int injected = started ? started(child) : 0;
    if (injected)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (injected)
        return injected;
    return WIFEXITED(status) ? WEXITSTATUS(status) : EINTR;
}

void CopyFileApart(const QString& sourceHostPath, const QString& targetHostPath)
{
    const QByteArray from = Native(sourceHostPath);
    const QByteArray to = Native(targetHostPath);
    const FaultHook& hook = Hook(); // settled here: the child may take no lock to initialise it
    const int failure = RunApart(
        [&] {
            if (const int injected = hook ? hook("copy-child", ::getpid()) : 0)
                return injected;
            return CopyFileContents(from.constData(), to.constData());
        },
        [](pid_t child) { return InjectedFault("copy", child); });
    if (failure != 0)
        Raise("copy", targetHostPath, failure);
}

void SetFaultHook(FaultHook hook)
{
    Hook() = std::move(hook);
}

int InjectedFault(const char* step, pid_t pid)
{
    const FaultHook& hook = Hook();
    return hook ? hook(step, pid) : 0;
}

Claim::Claim(const QString& folder, const QStringList& lines)
    : Claim(folder, QString::number(QRandomGenerator::system()->generate64(), 16), lines)
{
}

Claim::Claim(const QString& folder, const QString& name, const QStringList& lines)
{
    MakePrivateFolder(folder);
    // Made under another name, locked, filled and only then linked as the claim, so that no
    // sweep ever sees it unlocked or half-written, and a claim already there is never
    // replaced. A process killed before the link leaves a few bytes that name no file yet
    // (the files come only after their claim). The pending name carries this process's id:
    // the sweep removes it once the process is gone, never while it is still on its way to
    // becoming a claim.
    const QString pending = folder + u'/' + QString::number(QRandomGenerator::system()->generate64(), 16) + u'.'
                            + QString::number(::getpid()) + u".pending";
    m_path = folder + u'/' + name + u".claim";
    m_descriptor = ::open(Native(pending).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, FileMode);
    if (m_descriptor < 0)
        Raise("claim", pending, errno);
    const QByteArray content = lines.join(u'\n').toUtf8();
    errno = EIO; // a short write sets none
    const int injected = InjectedFault("claim");
    if (injected != 0 || ::flock(m_descriptor, LOCK_EX) != 0
        || ::write(m_descriptor, content.constData(), size_t(content.size())) != content.size() || ::fsync(m_descriptor) != 0
        || ::link(Native(pending).constData(), Native(m_path).constData()) != 0) {
        const int error = injected != 0 ? injected : errno;
        ::unlink(Native(pending).constData());
        ::close(m_descriptor);
        Raise("claim", m_path, error);
    }
    ::unlink(Native(pending).constData());
    // Flushed with its folder entry, so that files a power failure cuts short are found too.
    if (!Flush(folder, O_RDONLY | O_DIRECTORY)) {
        const int error = errno;
        ::unlink(Native(m_path).constData());
        ::close(m_descriptor);
        Raise("claim", folder, error);
    }
}

Claim::~Claim()
{
    if (m_descriptor < 0)
        return;
    ::unlink(Native(m_path).constData());
    ::close(m_descriptor);
}

void Claim::leave()
{
    ::close(m_descriptor); // lets go of the lock
    m_descriptor = -1;
}

void SweepClaims(const QString& folder, const std::function<bool(const QStringList&)>& cleanUp)
{
    for (const QString& name : QDir(folder).entryList({u"*.claim"_s}, QDir::Files)) {
        ForAbandoned(folder + u'/' + name, [&](int descriptor, const QString& path) {
            const QString content = QString::fromUtf8(ReadAll(descriptor));
            if (cleanUp(content.split(u'\n', Qt::SkipEmptyParts)))
                ::unlink(Native(path).constData());
        });
    }
    // A claim its process never finished names no file yet: it only goes, once that
    // process is gone (the id in its name), so as not to take one still being made.
    for (const QString& name : QDir(folder).entryList({u"*.pending"_s}, QDir::Files)) {
        bool numbered = false;
        const pid_t maker = pid_t(name.section(u'.', -2, -2).toLongLong(&numbered));
        if (numbered && maker > 0 && (::kill(maker, 0) == 0 || errno == EPERM))
            continue;
        ForAbandoned(folder + u'/' + name, [](int, const QString& path) { ::unlink(Native(path).constData()); });
    }
}

bool NamedByAnotherLiveClaim(const QStringList& folders, const QString& hostPath, const Claim& own)
{
    const QString wanted = QFileInfo(hostPath).absoluteFilePath();
    for (const QString& folder : folders) {
        for (const QString& name : QDir(folder).entryList({u"*.claim"_s}, QDir::Files)) {
            const QString path = folder + u'/' + name;
            if (path == own.path())
                continue;
            const int descriptor = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC);
            if (descriptor < 0)
                continue;
            // Held locked while its process lives.
            const bool live = ::flock(descriptor, LOCK_SH | LOCK_NB) != 0;
            const QStringList files = live ? QString::fromUtf8(ReadAll(descriptor)).split(u'\n', Qt::SkipEmptyParts) : QStringList();
            ::close(descriptor);
            for (const QString& file : files) {
                if (QFileInfo(file).absoluteFilePath() == wanted)
                    return true;
            }
        }
    }
    return false;
}

DatabaseLock::DatabaseLock(const QString& lockFile, Mode mode, int waitMs)
{
    MakePrivateFolder(QFileInfo(lockFile).absolutePath());
    m_descriptor = ::open(Native(lockFile).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, FileMode);
    if (m_descriptor < 0)
        Raise("lock", lockFile, errno);
    const int operation = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    // flock has no timeout of its own: try again every few milliseconds until the time is up.
    for (int waited = 0;; waited += 5) {
        if (::flock(m_descriptor, operation) == 0) {
            m_held = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            const int error = errno;
            ::close(m_descriptor);
            Raise("lock", lockFile, error);
        }
        if (waited >= waitMs)
            return;
        ::usleep(5000);
    }
}

DatabaseLock::~DatabaseLock()
{
    ::close(m_descriptor); // lets go of the lock
}

} // namespace sqlsrv

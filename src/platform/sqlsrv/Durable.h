// How the server writes files so that they survive a crash and stay the owner's alone.
// Folders of the product are 0700 and every file the server makes is 0600, whatever the
// umask. A file that takes another's place is written whole under a temporary name beside
// it, flushed, renamed over the other and its folder flushed, so a crash leaves the old file
// or the new one. Before a temporary file exists a claim names it: a small file locked for
// as long as the process that wrote it lives. Whoever next finds a claim whose process is
// gone cleans up what it names (the server on its next use, the carry-forward when the
// wizard or host starts). Tests make any step fail or stop through the fault hook.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <sys/types.h>

namespace sqlsrv {

// A failed call of the operating system: the step ("fsync", "rename", ...), the file and
// errno. Callers turn it into SQL Server's message for what they were doing.
struct OsFailure
{
    QString step;
    QString path;
    int error = 0;
};

// The folder and its missing parents, each new one 0700; the folder itself is made 0700
// even when it was there.
void MakePrivateFolder(const QString& hostPath);
// A new empty file, 0600; OsFailure (EEXIST when it is there) otherwise.
void CreatePrivateFile(const QString& hostPath);
// Forces the file's data, or a folder's entries, to the disk.
void SyncFile(const QString& hostPath);
void SyncFolderOf(const QString& hostPath);
// Puts a whole temporary file in the target's place: flush, rename, flush of the folder.
// An OsFailure of the step "fsync-folder" comes after the rename: the new file is in place.
void ReplaceFile(const QString& temporaryHostPath, const QString& targetHostPath);
// Keeps a file under a second name too (a hard link), so that it can be put back once
// another file has been renamed over it; the step "set-aside".
void SetFileAside(const QString& hostPath, const QString& asideHostPath);
// Whether the two paths name one file.
bool SameFile(const QString& oneHostPath, const QString& otherHostPath);
// Writes the bytes into an existing file at the offset; every step checked, the close too.
void WriteInPlace(const QString& hostPath, qint64 offset, const QByteArray& bytes);
// Runs `work` in a child process that dies with this one and returns what the work returned
// (an errno, 0 when it succeeded), EINTR when the child was killed, or the errno `started`
// gives once the child runs (the child is then killed). In the child, closing a descriptor
// leaves this process's locks alone and a fault (SIGBUS from a mapped file cut short) takes
// only the child down. A child forked from a threaded process may make async-signal-safe
// calls only.
int RunApart(const std::function<int()>& work, const std::function<int(pid_t)>& started = {});
// Copies a file's bytes with the kernel's copy in a child process that dies with this one
// (closing a descriptor here would drop this process's locks on the source, SQLite's
// included). The target must exist; it is truncated first.
void CopyFileApart(const QString& sourceHostPath, const QString& targetHostPath);

// The steps a test may make fail (the hook gives an errno; the step is then not made) or
// stop (the hook kills the process), each asked just before it is made: "copy-child" in the
// copying child, with its pid as `pid`; the others in the process itself, "copy" with the
// child's pid once it runs, "claim" as a claim is written, "create" as a new file is made and
// "create-close" as it is closed, "write" and "close" of a write in place, then "set-aside" of
// the file a restore replaces, "fsync", "rename" and "fsync-folder" of a replacement and, in
// RESTORE, "register"; "history" as master's backup history is written.
using FaultHook = std::function<int(const char* step, pid_t pid)>;
void SetFaultHook(FaultHook hook);
// The errno a test injects at the step; 0 in normal running.
int InjectedFault(const char* step, pid_t pid = 0);

// A claim on files that only this process may be writing. Made before the files, released
// (and its claim file removed) when the work is done; a process that dies leaves it for
// SweepClaims. Claims live in a folder of their own, one file each.
class Claim
{
public:
    Claim(const QString& folder, const QStringList& lines);
    // The claim of a name: made only while no claim of that name is in the folder, live or
    // left, so that of processes claiming one name at once a single one gets it; OsFailure
    // with EEXIST for the others.
    Claim(const QString& folder, const QString& name, const QStringList& lines);
    ~Claim();
    // Lets go of the claim but leaves its file, for the next sweep to clean up what it names.
    void leave();
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    const QString& path() const { return m_path; }

private:
    QString m_path;
    int m_descriptor = -1;
};

// A lock on a database by name, across processes: every connection that has the database
// open holds it shared, and whoever drops, detaches or restores over the database takes it
// whole, so that a database another process uses is refused as in use instead of being
// removed under it. One lock file a database, in the product home; a second one beside it
// is the name's owner, taken whole by whoever creates, restores, drops, attaches or
// detaches a database of that name (see Server::ownName).
class DatabaseLock
{
public:
    enum class Mode { Shared, Exclusive };
    // Waits up to `waitMs` for a conflicting lock to be let go. held() tells whether the
    // lock was taken; OsFailure when the file cannot be made.
    DatabaseLock(const QString& lockFile, Mode mode, int waitMs = 0);
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;
    bool held() const { return m_held; }

private:
    int m_descriptor = -1;
    bool m_held = false;
};

// Hands the lines of each claim in the folder whose process is gone to `cleanUp`, and
// removes the claim once cleanUp returns true; removes the pending claims whose process
// is gone. Live claims are left alone.
void SweepClaims(const QString& folder, const std::function<bool(const QStringList& lines)>& cleanUp);
// Whether a claim in the folders other than `own`, held by a live process, names the file:
// a temporary file that none names is a killed run's leftover.
bool NamedByAnotherLiveClaim(const QStringList& folders, const QString& hostPath, const Claim& own);

} // namespace sqlsrv

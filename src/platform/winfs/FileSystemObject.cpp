// The file-system object's members. Every path goes through ToHostPath first, so a path
// outside the mappings fails before anything on disk is touched; checks that decide
// between VB's errors come before the change they guard, so a refused call changes nothing.
#include "winfs/FileSystemObject.h"

#include "winfs/Errors.h"
#include "winfs/Folders.h"
#include "winfs/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace winfs {

namespace {

bool IsSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

bool EndsWithSeparator(const QString& path)
{
    return !path.isEmpty() && IsSeparator(path.back());
}

qsizetype LastSeparator(const QString& path)
{
    // Either separator counts; -1 when the path holds neither.
    return std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
}

// Trailing separators go, but a drive root and a lone separator stay: "C:\Data\\" gives "C:\Data",
// "C:\" stays "C:\", and "\" stays because the size must exceed 1.
QString WithoutTrailingSeparators(QString path)
{
    while (path.size() > 1 && EndsWithSeparator(path) && !path.endsWith(u":\\") && !path.endsWith(u":/"))
        path.chop(1);
    return path;
}

bool IsReadOnly(const QString& hostPath)
{
    return EntryOf(QFileInfo(hostPath)).readOnly;
}

// A path whose own folder must exist for the path to be created: error 76 otherwise.
void RequireParentFolder(const QString& hostPath, const QString& windowsPath)
{
    // The parent is taken from the host path, so the check sees the folder on disk that the
    // mapping resolves to.
    if (!QFileInfo(QFileInfo(hostPath).absolutePath()).isDir())
        RaiseFor(vb::err::PathNotFound, windowsPath);
}

bool HasWildcards(const QString& name)
{
    return name.contains(u'*') || name.contains(u'?');
}

// Windows' wildcards, without regard to case: "*" stands for any run of characters and "?"
// for one, and nothing else is special ("[x].txt" is a name). A pattern ending in ".*"
// also takes names without an extension, so "*.*" is every name.
QRegularExpression WildcardExpression(const QString& pattern)
{
    QString expression;
    // Each other character is escaped on its own, so "." or "[" in a name matches only itself.
    for (const QChar c : pattern) {
        if (c == u'*')
            expression += u".*"_s;
        else if (c == u'?')
            expression += u'.';
        else
            expression += QRegularExpression::escape(QString(c));
    }
    // The recursion on the pattern without ".*" adds the no-extension case: "*.*" becomes
    // "(?:.*\..*)|(?:.*)", which every name matches, and "a.*" takes both "a.txt" and "a".
    if (pattern.endsWith(u".*"_s))
        expression = u"(?:" + expression + u")|(?:" + WildcardExpression(pattern.chopped(2)).pattern() + u')';
    // Anchoring makes the whole name match, so "*.txt" does not take "x.txt.bak".
    return QRegularExpression(QRegularExpression::anchoredPattern(expression), QRegularExpression::CaseInsensitiveOption);
}

// The host files (or folders) that a path pattern names; its last component may hold wildcards.
// None found: error 53 for files, 76 for folders.
QStringList Matches(const QString& pattern, bool folders)
{
    const qint32 notFound = folders ? vb::err::PathNotFound : vb::err::FileNotFound;
    const QString trimmed = WithoutTrailingSeparators(pattern);
    const QString name = FileSystemObject::GetFileName(trimmed);
    QStringList found;
    if (HasWildcards(name)) {
        // The folder part keeps its separator: "C:\Logs\*.txt" gives "C:\Logs\".
        const QString folder = trimmed.left(LastSeparator(trimmed) + 1);
        const QDir dir(ToHostPath(folder));
        // A missing folder is 76 whether files or folders are sought.
        if (!dir.exists())
            RaiseFor(vb::err::PathNotFound, pattern);
        // Hidden is included so that names starting with "." can match too.
        const QDir::Filters kind = (folders ? QDir::Dirs : QDir::Files) | QDir::Hidden | QDir::NoDotAndDotDot;
        const QRegularExpression wildcard = WildcardExpression(name);
        for (const QFileInfo& info : dir.entryInfoList(kind)) {
            if (wildcard.match(info.fileName()).hasMatch())
                found.append(info.filePath());
        }
    } else {
        const QFileInfo info(ToHostPath(trimmed));
        // Without wildcards the path must exist and be of the kind asked for: a folder passed to
        // DeleteFile counts as not found (53).
        if (info.exists() && info.isDir() == folders)
            found.append(info.filePath());
    }
    // An empty result raises the 53 or 76 chosen above, so callers never receive an empty list.
    if (found.isEmpty())
        RaiseFor(notFound, pattern);
    return found;
}

bool HoldsReadOnlyEntries(const QString& hostFolder)
{
    // The folder itself being read-only already counts.
    if (IsReadOnly(hostFolder))
        return true;
    // Walks every descendant, hidden and system ones included, and stops at the first read-only
    // one.
    QDirIterator it(hostFolder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (IsReadOnly(it.next()))
            return true;
    }
    return false;
}

// The host file a copy or move writes: into the folder when the destination ends in a
// separator, else the destination itself.
QString TargetFile(const QString& sourceHost, const QString& destination)
{
    QString target = ToHostPath(destination);
    // A trailing separator means into this folder, which must already exist (76); the source's
    // file name is then appended.
    if (EndsWithSeparator(destination)) {
        if (!QFileInfo(target).isDir())
            RaiseFor(vb::err::PathNotFound, destination);
        target += u'/' + QFileInfo(sourceHost).fileName();
    }
    // The parent must exist (76) and the target may not be a folder (70), so a folder named
    // without a trailing separator is refused rather than written into.
    RequireParentFolder(target, destination);
    if (QFileInfo(target).isDir())
        RaiseFor(vb::err::PermissionDenied, destination);
    return target;
}

// Copies a file over an existing one through a new file that replaces it in one step
// once complete, so that a failed copy leaves the old file as it was.
bool CopyOver(const QString& from, const QString& to)
{
    QFile source(from);
    QSaveFile target(to);
    // Either open failing returns false before anything is written.
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        return false;
    while (!source.atEnd()) {
        // Reads 1 << 20 = 1,048,576 bytes at a time, so memory stays bounded for any file size.
        const QByteArray chunk = source.read(1 << 20);
        // An empty chunk before the end is a read error; cancelWriting makes commit return false
        // and discard the new file, leaving the old one untouched.
        if (chunk.isEmpty() || target.write(chunk) != chunk.size()) {
            target.cancelWriting();
            break;
        }
    }
    // An empty source writes nothing and commit then replaces the target with an empty file.
    return target.commit();
}

QString ExistingFile(const QString& fileSpec)
{
    const QString host = ToHostPath(fileSpec);
    if (!QFileInfo(host).isFile())
        RaiseFor(vb::err::FileNotFound, fileSpec);
    return host;
}

} // namespace

bool FileSystemObject::FileExists(const QString& fileSpec) const
{
    // Any vb::Error from ToHostPath, such as a path outside the mappings, gives False instead of
    // raising.
    try {
        const QFileInfo info(ToHostPath(fileSpec));
        return info.exists() && !info.isDir();
    } catch (const vb::Error&) {
        return false;
    }
}

bool FileSystemObject::FolderExists(const QString& folderSpec) const
{
    try {
        return QFileInfo(ToHostPath(folderSpec)).isDir();
    } catch (const vb::Error&) {
        return false;
    }
}

bool FileSystemObject::DriveExists(const QString& driveSpec) const
{
    // Only the mapping table is consulted; nothing on disk is looked at.
    return MappingOf(driveSpec).has_value();
}

void FileSystemObject::CreateFolder(const QString& folderSpec) const
{
    const QString host = ToHostPath(folderSpec);
    // Any existing entry, file or folder, gives 58 before the parent is checked; mkdir creates one
    // level only, so a missing parent is 76.
    if (QFileInfo::exists(host))
        RaiseFor(vb::err::FileAlreadyExists, folderSpec);
    RequireParentFolder(host, folderSpec);
    if (!QDir().mkdir(host))
        RaiseFor(vb::err::PermissionDenied, folderSpec);
}

void FileSystemObject::DeleteFile(const QString& fileSpec, bool force) const
{
    const QStringList files = Matches(fileSpec, false);
    // Every match is checked before any is removed, so without force one read-only match stops the
    // call with nothing deleted.
    if (!force && std::any_of(files.begin(), files.end(), IsReadOnly))
        RaiseFor(vb::err::PermissionDenied, fileSpec);
    for (const QString& file : files) {
        if (!QFile::remove(file))
            RaiseFor(vb::err::PermissionDenied, fileSpec);
    }
}

void FileSystemObject::DeleteFolder(const QString& folderSpec, bool force) const
{
    const QStringList folders = Matches(folderSpec, true);
    // Each matched folder's whole tree is walked before any folder is removed.
    if (!force && std::any_of(folders.begin(), folders.end(), HoldsReadOnlyEntries))
        RaiseFor(vb::err::PermissionDenied, folderSpec);
    for (const QString& folder : folders) {
        if (!QDir(folder).removeRecursively())
            RaiseFor(vb::err::PermissionDenied, folderSpec);
    }
}

void FileSystemObject::CopyFile(const QString& source, const QString& destination, bool overwrite) const
{
    // The source must be one existing file (53); a folder or a wildcard pattern is not a file
    // here.
    const QString from = ExistingFile(source);
    const QString to = TargetFile(from, destination);
    if (QFileInfo::exists(to)) {
        if (!overwrite)
            RaiseFor(vb::err::FileAlreadyExists, destination);
        // Overwriting a read-only file, or copying a file onto itself (compared by canonical path,
        // so links and other spellings count), is refused with 70 before any byte is written.
        if (IsReadOnly(to) || QFileInfo(to).canonicalFilePath() == QFileInfo(from).canonicalFilePath())
            RaiseFor(vb::err::PermissionDenied, destination);
        // An existing target goes through CopyOver, since QFile::copy does not replace an existing
        // file.
        if (!CopyOver(from, to))
            RaiseFor(vb::err::PermissionDenied, destination);
        return;
    }
    if (!QFile::copy(from, to))
        RaiseFor(vb::err::PermissionDenied, destination);
}

void FileSystemObject::MoveFile(const QString& source, const QString& destination) const
{
    const QString from = ExistingFile(source);
    const QString to = TargetFile(from, destination);
    // Moving never replaces a file: an existing target is 58.
    if (QFileInfo::exists(to))
        RaiseFor(vb::err::FileAlreadyExists, destination);
    if (!QFile::rename(from, to))
        RaiseFor(vb::err::PermissionDenied, destination);
}

QString FileSystemObject::GetFileName(const QString& path)
{
    const QString trimmed = WithoutTrailingSeparators(path);
    // A drive or root has no file name: "C:" and "C:\" give "", while "C:\Data\" gives "Data".
    if (trimmed.endsWith(u':') || EndsWithSeparator(trimmed))
        return QString();
    return trimmed.mid(LastSeparator(trimmed) + 1);
}

QString FileSystemObject::GetParentFolderName(const QString& path)
{
    const QString trimmed = WithoutTrailingSeparators(path);
    const qsizetype separator = LastSeparator(trimmed);
    // A name with no separator, or a root kept by the trim, has no parent: "Data" and "C:\" both
    // give "".
    if (separator < 0 || separator == trimmed.size() - 1)
        return QString();
    // For "C:\Data\Log.txt" this is "C:\Data"; for "C:\Data" it is "C:", which becomes "C:\"
    // below.
    const QString parent = trimmed.left(separator);
    // The parent of a name at a drive's root is the root itself.
    return parent.endsWith(u':') || parent.isEmpty() ? trimmed.left(separator + 1) : parent;
}

QString FileSystemObject::GetExtensionName(const QString& path)
{
    const QString name = GetFileName(path);
    // The last dot decides: "a.tar.gz" gives "gz", while "name." and "README" give "".
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString FileSystemObject::BuildPath(const QString& path, const QString& name)
{
    // No backslash is added after an empty path, a separator or a drive ("C:" and "x" give "C:x"),
    // or before a name starting with a separator; otherwise "C:\Data" and "Log.txt" give
    // "C:\Data\Log.txt".
    if (path.isEmpty() || EndsWithSeparator(path) || path.endsWith(u':') || (!name.isEmpty() && IsSeparator(name[0])))
        return path + name;
    return path + u'\\' + name;
}

QString FileSystemObject::GetSpecialFolder(int folder) const
{
    QString windowsPath;
    switch (folder) {
    case WindowsFolder: windowsPath = u"C:\\WINDOWS"_s; break;
    case SystemFolder: windowsPath = u"C:\\WINDOWS\\system32"_s; break;
    // The host's temporary folder is returned as a Windows path and is not created.
    case TemporaryFolder: return ToWindowsPath(QDir::tempPath());
    // Any other folder number is an invalid call.
    default: vb::Raise(vb::err::InvalidCall);
    }
    // Creates the folder and any missing parents on the host on each call; the Windows path is
    // returned either way.
    QDir().mkpath(ToHostPath(windowsPath));
    return windowsPath;
}

QString FileSystemObject::GetTempName()
{
    // bounded(0x100000) gives 0 to 1,048,575, at most five hex digits, padded with zeros: 0xA3
    // gives "rad000A3.tmp". Nothing checks that the name is unused.
    return u"rad"_s + QString::number(QRandomGenerator::global()->bounded(0x100000), 16).toUpper().rightJustified(5, u'0')
           + u".tmp"_s;
}

std::unique_ptr<TextStream> FileSystemObject::OpenTextFile(const QString& fileSpec, int ioMode, bool create, int format) const
{
    // Mode and format are checked before the path is resolved, so a bad argument is an invalid
    // call even for a path outside the mappings.
    if ((ioMode != ForReading && ioMode != ForWriting && ioMode != ForAppending)
        || (format != TristateFalse && format != TristateTrue && format != TristateUseDefault))
        vb::Raise(vb::err::InvalidCall);
    const QString host = ToHostPath(fileSpec);
    const QFileInfo info(host);
    if (info.isDir())
        RaiseFor(vb::err::PermissionDenied, fileSpec);
    if (!info.exists()) {
        // A missing parent is 76 before the create flag is looked at, so it wins over 53 even
        // without create.
        RequireParentFolder(host, fileSpec);
        if (!create)
            RaiseFor(vb::err::FileNotFound, fileSpec);
    } else if (ioMode != ForReading && IsReadOnly(host)) {
        RaiseFor(vb::err::PermissionDenied, fileSpec);
    }
    // For writing and appending no file is made here.
    if (!info.exists() && ioMode == ForReading) {
        // Reading with create makes an empty file, as VB does.
        QFile empty(host);
        if (!empty.open(QIODevice::WriteOnly))
            RaiseFor(vb::err::PermissionDenied, fileSpec);
    }
    // The checks above ensure the casts give valid enumerators.
    return std::make_unique<TextStream>(host, fileSpec, IOMode(ioMode), Tristate(format));
}

std::unique_ptr<TextStream> FileSystemObject::CreateTextFile(const QString& fileSpec, bool overwrite, bool unicode) const
{
    const QString host = ToHostPath(fileSpec);
    const QFileInfo info(host);
    if (info.isDir())
        RaiseFor(vb::err::PermissionDenied, fileSpec);
    // The order decides the error: a folder is 70, an existing file without overwrite 58, an
    // existing read-only file 70, then a missing parent 76.
    if (info.exists() && !overwrite)
        RaiseFor(vb::err::FileAlreadyExists, fileSpec);
    if (info.exists() && IsReadOnly(host))
        RaiseFor(vb::err::PermissionDenied, fileSpec);
    RequireParentFolder(host, fileSpec);
    // The format is TristateTrue or TristateFalse, never the default.
    return std::make_unique<TextStream>(host, fileSpec, ForWriting, unicode ? TristateTrue : TristateFalse);
}

} // namespace winfs

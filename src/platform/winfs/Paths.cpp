// Path translation between the Windows names the system writes and the host's file system:
// the mapping table from the registry store, case-insensitive resolution of each component,
// and the reverse naming under the longest covering mapping.
#include "winfs/Paths.h"

#include "registry/Registry.h"
#include "vb/Strings.h"
#include "winfs/Errors.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace winfs {

namespace {

// "d", "D:", "d:\" -> "D:"; empty when the text is no drive letter.
QString DriveRoot(const QString& letter)
{
    // Trimmed first so that a letter typed with blanks still names a drive; one trailing separator
    // is dropped, then one colon, so "d:\" becomes "d".
    QString s = letter.trimmed();
    if (s.endsWith(u'\\') || s.endsWith(u'/'))
        s.chop(1);
    if (s.endsWith(u':'))
        s.chop(1);
    // Only one ASCII letter passes: isLetter also accepts other alphabets, and the test above 'z'
    // turns those away, so "é:" gives empty.
    if (s.size() != 1 || !s[0].isLetter() || s[0].unicode() > 'z')
        return QString();
    return s.toUpper() + u':';
}

// "\\server\share" (either separator, trailing separator allowed) -> "\\SERVER\SHARE".
QString ShareRoot(const QString& unc)
{
    QString s = unc.trimmed();
    s.replace(u'/', u'\\');
    if (!s.startsWith(u"\\\\"))
        return QString();
    // Empty parts are skipped, so a trailing or doubled separator still leaves exactly server and
    // share; "\\srv" or "\\srv\data\sub" give another count and are refused.
    const QStringList parts = s.mid(2).split(u'\\', Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return QString();
    return (u"\\\\" + parts[0] + u'\\' + parts[1]).toUpper();
}

QString AbsoluteFolder(const QString& hostFolder)
{
    // A relative folder is taken against the process's current directory; cleanPath removes "."
    // and ".." and any trailing slash, which keeps Mapping's rule of no trailing slash except for
    // "/".
    return QDir::cleanPath(QFileInfo(hostFolder).absoluteFilePath());
}

QString DefaultDriveC()
{
    const QString folder = registry::ProductHome() + u"/drive_c";
    // mkpath creates the folder and any missing parents, and does nothing when it already exists.
    QDir().mkpath(folder);
    return folder;
}

QString Child(const QString& folder, const QString& name)
{
    // The root gets no second slash: Child("/", "tmp") is "/tmp", and Child("/tmp", "a") is
    // "/tmp/a".
    return folder == u"/" ? QString(u'/' + name) : QString(folder + u'/' + name);
}

// The existing entry of `folder` named `name` without regard to case; empty when none.
QString ExistingSpelling(const QString& folder, const QString& name)
{
    // The name as given is kept when it exists; only otherwise is the folder listed. A missing
    // folder lists nothing, so the result is empty.
    if (QFileInfo::exists(Child(folder, name)))
        return name;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    const auto match =
        std::find_if(entries.begin(), entries.end(), [&](const QString& e) { return e.compare(name, Qt::CaseInsensitive) == 0; });
    return match == entries.end() ? QString() : *match;
}

// Walks the components below a mapping's folder. "." and ".." are settled first and ".."
// stops at the mapping's root, as Windows does at a drive's root, so no path leaves it.
QString ResolveBelow(const QString& hostFolder, const QStringList& components)
{
    QStringList names;
    // "." and ".." are settled on names alone, before any lookup: "a\..\..\b" gives [b], because
    // the extra ".." stops at the mapping's folder. Empty components from doubled or trailing
    // separators are dropped.
    for (const QString& c : components) {
        if (c.isEmpty() || c == u".")
            continue;
        if (c == u"..") {
            if (!names.isEmpty())
                names.removeLast();
            continue;
        }
        names.append(c);
    }
    QString current = hostFolder;
    // After one component is missing, each later one keeps its spelling without a lookup:
    // "C:\NEW\Sub" with NEW absent gives the C: folder + "/NEW/Sub".
    bool existing = true;
    for (const QString& name : names) {
        const QString spelling = existing ? ExistingSpelling(current, name) : QString();
        existing = !spelling.isEmpty();
        current = Child(current, existing ? spelling : name);
    }
    return current;
}

} // namespace

std::vector<Mapping> Mappings()
{
    // Z: comes first and is never replaced, because registry values naming Z: are skipped below.
    // ToWindowsPath relies on this entry being present.
    std::vector<Mapping> drives{{u"Z:"_s, u"/"_s, false}};
    // Values that normalize to one root, such as "d" and "D:\", keep a single entry, and the
    // folder read last wins.
    auto setDrive = [&](const QString& root, const QString& folder) {
        auto it = std::find_if(drives.begin(), drives.end(), [&](const Mapping& m) { return m.root == root; });
        if (it == drives.end())
            drives.push_back({root, folder, false});
        else
            it->hostFolder = folder;
    };
    bool haveC = false;
    for (const QString& name : registry::ValueNames(DrivesKey)) {
        const QString root = DriveRoot(name);
        const QString folder = registry::Read(DrivesKey, name).value_or(QVariant()).toString();
        if (root.isEmpty() || root == u"Z:" || folder.isEmpty())
            continue;
        setDrive(root, AbsoluteFolder(folder));
        haveC = haveC || root == u"C:";
    }
    // C: falls back to the product home's folder only when the registry maps no C:.
    if (!haveC)
        setDrive(u"C:"_s, DefaultDriveC());
    // Drives sort by root, so "C:" comes before "D:" and "D:" before "Z:". Shares are appended
    // after the sort in registry order, and duplicates among them are kept.
    std::sort(drives.begin(), drives.end(), [](const Mapping& a, const Mapping& b) { return a.root < b.root; });

    for (const QString& name : registry::ValueNames(SharesKey)) {
        const QString root = ShareRoot(name);
        const QString folder = registry::Read(SharesKey, name).value_or(QVariant()).toString();
        if (!root.isEmpty() && !folder.isEmpty())
            drives.push_back({root, AbsoluteFolder(folder), true});
    }
    return drives;
}

std::optional<Mapping> MappingOf(const QString& driveSpec)
{
    QString root = DriveRoot(driveSpec);
    if (root.isEmpty())
        root = ShareRoot(driveSpec);
    if (root.isEmpty())
        return std::nullopt;
    // The list is rebuilt from the registry on each call, so a value written by MapDrive or
    // MapShare is seen at once. The first entry with the root wins.
    for (const Mapping& m : Mappings()) {
        if (m.root == root)
            return m;
    }
    return std::nullopt;
}

void MapDrive(const QString& letter, const QString& hostFolder)
{
    const QString root = DriveRoot(letter);
    if (root.isEmpty() || root == u"Z:" || !QDir::isAbsolutePath(hostFolder))
        throw vb::Error(vb::err::InvalidCall, u"MapDrive"_s, u"Cannot map drive \"" + letter + u"\" to \"" + hostFolder + u"\"");
    // The value is stored under the normalized root, so "d" and "D:\" write the same value.
    registry::Write(DrivesKey, root, AbsoluteFolder(hostFolder));
}

void MapShare(const QString& unc, const QString& hostFolder)
{
    const QString root = ShareRoot(unc);
    if (root.isEmpty() || !QDir::isAbsolutePath(hostFolder))
        throw vb::Error(vb::err::InvalidCall, u"MapShare"_s, u"Cannot map share \"" + unc + u"\" to \"" + hostFolder + u"\"");
    registry::Write(SharesKey, root, AbsoluteFolder(hostFolder));
}

QString ToHostPath(const QString& windowsPath)
{
    // A host path stays as it is, but for its backslashes, which separate here as well: a
    // name joined to it with a backslash is a file in that folder, not a name holding one.
    if (windowsPath.startsWith(u'/') && !windowsPath.startsWith(u"//"))
        return QString(windowsPath).replace(u'\\', u'/');
    QString s = windowsPath;
    s.replace(u'/', u'\\');
    QString root;
    QStringList rest;
    // Empty parts are kept, so "\\srv\data\a" gives [srv, data, a]. "\\srv" alone leaves root
    // empty and fails below.
    if (s.startsWith(u"\\\\")) {
        QStringList parts = s.mid(2).split(u'\\');
        if (parts.size() >= 2) {
            root = ShareRoot(u"\\\\" + parts[0] + u'\\' + parts[1]);
            rest = parts.mid(2);
        }
    } else if (s.size() >= 2 && s[1] == u':') {
        root = DriveRoot(s.left(1));
        rest = s.mid(2).split(u'\\');
    }
    // A relative Windows path such as "foo\bar" sets no root and fails with error 76, like an
    // unmapped drive.
    const std::optional<Mapping> mapping = root.isEmpty() ? std::nullopt : MappingOf(root);
    if (!mapping)
        RaiseFor(vb::err::PathNotFound, windowsPath);
    return ResolveBelow(mapping->hostFolder, rest);
}

QString ToWindowsPath(const QString& hostPath)
{
    const QString path = AbsoluteFolder(hostPath);
    const std::vector<Mapping> mappings = Mappings();
    const Mapping* best = nullptr;
    for (const Mapping& m : mappings) {
        // "/" is tested on its own, since "/" plus "/" prefixes nothing; appending the slash keeps
        // "/data" from covering "/database".
        const bool covers = m.hostFolder == u"/" || path == m.hostFolder || path.startsWith(m.hostFolder + u'/');
        // A strictly longer folder wins, so a tie keeps the earlier mapping: drives before shares.
        // Z:'s "/" covers every absolute path, so best is always set. Example: C: at
        // "/opt/p/drive_c" and path "/opt/p/drive_c/Windows" give "C:\Windows".
        if (covers && (!best || m.hostFolder.size() > best->hostFolder.size()))
            best = &m;
    }
    // The mapping's own folder gives an empty rest, so the C: folder itself becomes "C:\".
    QString rest = best->hostFolder == u"/" ? path.mid(1) : path.mid(best->hostFolder.size() + 1);
    rest.replace(u'/', u'\\');
    return best->root + u'\\' + rest;
}

QString EndWithBackslash(const QString& path)
{
    return path.endsWith(u'\\') ? path : path + u'\\';
}

QString FolderWithSeparator(const QString& folder)
{
    const QString trimmed = vb::Trim(folder);
    // " /tmp " gives "/tmp/", while "/tmp\x" and "C:\Data" end with a backslash.
    if (trimmed.startsWith(u'/') && !trimmed.contains(u'\\'))
        return trimmed.endsWith(u'/') ? trimmed : trimmed + u'/';
    // An empty folder is returned as it is, not the lone "\" that EndWithBackslash would give.
    return trimmed.isEmpty() ? trimmed : EndWithBackslash(trimmed);
}

} // namespace winfs

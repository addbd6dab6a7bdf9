// CRZAc's file members: drives, folders, free space, the default backup folder and the
// backup description file, over Windows paths resolved by winfs.
#include "suite/RZAcFiles.h"

#include "runtime/RegEditor.h"
#include "runtime/RegReader.h"
#include "vb/vb.h"
#include "win32/Win32.h"
#include "winfs/Drives.h"
#include "winfs/FileSystemObject.h"
#include "winfs/Folders.h"
#include "winfs/Paths.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace suite {

namespace {

// Labels of the description file, written and read as the system writes them.
const QString AccNameLabel = u"账套名称:"_s;
const QString DbNameLabel = u"数据库实体:"_s;
const QString DataFileLabel = u"数据库文件名:"_s;
const QString LogFileLabel = u"数据库日志文件名:"_s;
const QString DomainLabel = u"域名:"_s;
const QString DateLabel = u"备份时间:"_s;
const QString VersionLabel = u"数据库版本:"_s;
const QString DbmsLabel = u"数据库类型:"_s;
// Both the line written for backup type 0 and the StrIncDup given when a file carries no
// backup-type line.
const QString FullBackup = u"完全备份"_s;
// Used as StrDBMSName when a file has no database-type line.
const QString DefaultDbms = u"Microsoft Sql Server"_s;

// The backup-type line of a SQL Server description: none for an unknown type.
QString BackupTypeWord(qint32 type)
{
    // Only types 0, 1 and 2 have a word; any other type returns empty, and RWriteFile then writes
    // no type line, which is how an eight-line file arises.
    switch (type) {
    case 0: return FullBackup;
    case 1: return u"增量备份"_s;
    case 2: return u"日志备份"_s;
    default: return QString();
    }
}

// The value of a labelled line: what follows the first ":", else the whole line; trimmed.
QString LineValue(const QString& line)
{
    // InStr is 1-based: for "域名: srv" the colon is at 3, Mid from 4 gives " srv" and Trim gives
    // "srv". A line with no colon (0) is returned whole.
    const int colon = vb::InStr(line, u":"_s, vb::Compare::Text);
    return vb::Trim(colon > 0 ? vb::Mid(line, colon + 1) : line);
}

QString ReadRegistry(const QString& keyPath, const QString& valueName)
{
    vb::Variant value;
    // Reads from HKEY_LOCAL_MACHINE; a value that cannot be read becomes "", never an error.
    if (!RegReader().Read(hkey::LocalMachine, keyPath, valueName, value))
        return QString();
    return vb::Trim(vb::CStr(value));
}

// Appends one found name as element n of a 0-based array whose element 0 stays as it was.
void AppendFound(QStringList& vArr, QStringList& found, const QString& name)
{
    // vArr is rebuilt on each call from its original element 0 plus every name found so far: vArr
    // {"x"} with "C:\" then "D:\" ends as {"x","C:\","D:\"}, and an empty vArr gets "" as element
    // 0.
    found.append(vb::Trim(name));
    const QString first = vArr.isEmpty() ? QString() : vArr.first();
    vArr = QStringList{first} + found;
}

} // namespace

void RZAcFiles::setDBMSName(const QString& sName)
{
    mDBMSName = sName;
    // Only the first six characters count, in any case: "oracle9i" selects Oracle, "Ora" does not.
    bIsOracle = vb::UCase(vb::Left(sName, 6)) == u"ORACLE";
}

bool RZAcFiles::ExistFile(QString& sSpec) const
{
    // A single character is never chopped; "C:\Data\" becomes "C:\Data", and "C:\" becomes "C:".
    // The caller sees the shortened text.
    if (sSpec.size() >= 2 && sSpec.endsWith(u'\\'))
        sSpec.chop(1);
    try {
        // A path that cannot be turned into a host path counts as not existing.
        return QFileInfo::exists(winfs::ToHostPath(sSpec));
    } catch (const vb::Error&) {
        return false;
    }
}

bool RZAcFiles::ExistFolder(QString& sSpec) const
{
    // Unlike ExistFile, the text is passed on unchanged.
    return winfs::FileSystemObject().FolderExists(sSpec);
}

bool RZAcFiles::RReadFile(QString& StrFileName)
{
    // Cleared first, so a file that fails to open or is too short leaves no values from an earlier
    // read; StrIncDup is not among them.
    StrAccName.clear();
    StrDbName.clear();
    strDbDataFileName.clear();
    strDbLogFileName.clear();
    StrDBVersion.clear();
    strDomainName.clear();
    Strdupdate.clear();
    StrDBMSName.clear();

    std::unique_ptr<winfs::TextStream> file;
    try {
        file = winfs::FileSystemObject().OpenTextFile(StrFileName, winfs::ForReading, false, winfs::TristateUseDefault);
    } catch (const vb::Error&) {
        return false;
    }
    QStringList lines;
    // The whole file is read before any line is parsed, because the layout is chosen from its
    // third line.
    while (!file->AtEndOfStream())
        lines.append(file->ReadLine());
    file->Close();

    // Fields in line order; the four first lines and the fifth are required.
    QString* const sqlServerFields[] = {&StrAccName,    &StrDbName,  &strDbDataFileName, &strDbLogFileName,
                                        &strDomainName, &Strdupdate, &StrDBVersion};
    // An Oracle writer leaves out the file names and the backup type: its third line is
    // the domain. Read by its labels, so that no field receives another's value.
    const bool oracleLayout = lines.size() >= 3 && lines[2].startsWith(DomainLabel);
    if (oracleLayout) {
        QString* const oracleFields[] = {&StrAccName, &StrDbName, &strDomainName, &Strdupdate, &StrDBVersion, &StrDBMSName};
        // Fields are filled from whatever lines exist before the length check, so a short file
        // still returns false with its first lines taken.
        for (int i = 0; i < 6 && i < lines.size(); ++i)
            *oracleFields[i] = LineValue(lines[i]);
        if (lines.size() < 5)
            return false;
        // An Oracle file has no backup-type line, so every Oracle backup counts as full.
        StrIncDup = LangText(FullBackup);
        if (StrDBMSName.isEmpty())
            StrDBMSName = DefaultDbms;
        return true;
    }

    for (int i = 0; i < 7 && i < lines.size(); ++i)
        *sqlServerFields[i] = LineValue(lines[i]);
    if (lines.size() < 5)
        return false;
    StrIncDup = lines.size() >= 8 ? lines[7] : LangText(FullBackup);
    StrDBMSName = lines.size() >= 9 ? LineValue(lines[8]) : DefaultDbms;
    return true;
}

bool RZAcFiles::RWriteFile(const QString& StrFileName, const QString& StrAccName, const QString& StrDbName,
                           const QString& StrServerDomainName, const QString& Strdupdate, const QString& StrDBVersion,
                           const QString& strDbDataFileName, const QString& strDbLogFileName, qint32 lBackType)
{
    try {
        // Overwrites any existing file and writes it as Unicode, the UTF-16 layout RReadFile
        // expects.
        const auto file = winfs::FileSystemObject().CreateTextFile(StrFileName, true, true);
        file->WriteLine(AccNameLabel + StrAccName);
        file->WriteLine(DbNameLabel + StrDbName);
        // Oracle leaves out both file-name lines, which puts its domain on the third line;
        // RReadFile recognises Oracle by exactly that.
        if (!bIsOracle) {
            file->WriteLine(DataFileLabel + strDbDataFileName);
            file->WriteLine(LogFileLabel + strDbLogFileName);
        }
        file->WriteLine(DomainLabel + StrServerDomainName);
        file->WriteLine(DateLabel + Strdupdate);
        file->WriteLine(VersionLabel + StrDBVersion);
        const QString backupType = BackupTypeWord(lBackType);
        if (!bIsOracle && !backupType.isEmpty())
            file->WriteLine(backupType);
        file->WriteLine(DbmsLabel + mDBMSName);
        file->Close();
        return true;
    } catch (const vb::Error&) {
        return false;
    }
}

void RZAcFiles::GetDriverList(const QString& CurrPath, QStringList& vArr, const QString& FileExtName) const
{
    if (CurrPath.isEmpty()) {
        GetFixedDriveList(vArr);
        return;
    }
    std::vector<winfs::DirEntry> entries;
    try {
        // A folder that cannot be listed leaves vArr as passed.
        entries = winfs::ListFolder(CurrPath);
    } catch (const vb::Error&) {
        return;
    }
    QStringList found;
    for (const winfs::DirEntry& entry : entries) {
        // Hidden and system entries are not listed, as Dir with read-only, folder and
        // archive attributes does not list them.
        if (entry.hidden || entry.system)
            continue;
        // Folders are always listed; files match on their last four characters,
        // case-insensitively, so "a.dbb" matches ".DBB". This only fits a four-character
        // extension.
        if (entry.isDirectory || vb::Right(entry.name, 4).compare(FileExtName, Qt::CaseInsensitive) == 0)
            AppendFound(vArr, found, entry.name);
    }
}

void RZAcFiles::GetFixedDriveList(QStringList& vArr) const
{
    QStringList found;
    for (const QString& root : winfs::LogicalDriveStrings()) {
        // Blank roots are skipped, and only drives reported as fixed are kept.
        if (!vb::Trim(root).isEmpty() && winfs::GetDriveType(root) == winfs::DriveFixed)
            AppendFound(vArr, found, root);
    }
}

QString RZAcFiles::GetServerDomainName() const
{
    return ReadRegistry(u"SoftWare\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon"_s, u"CachePrimaryDomain"_s);
}

QString RZAcFiles::GetSQLPath() const
{
    if (bIsOracle)
        return ReadRegistry(u"SOFTWARE\\ORACLE"_s, u"ORACLE_HOME"_s);
    // Checked in order: the folder SetSQLPath recorded, then SQL Server's own setup path; the
    // first non-empty one wins.
    const QString target = ReadRegistry(u"SOFTWARE\\Sarnova\\BKPath"_s, u"TargetDBPath"_s);
    if (!target.isEmpty())
        return target;
    return ReadRegistry(u"SoftWare\\Microsoft\\MSSQLServer\\Setup"_s, u"SQLPath"_s);
}

bool RZAcFiles::SetSQLPath(const QString& sPath) const
{
    try {
        RegEditor().Write(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Sarnova\\BKPath"_s, u"TargetDBPath"_s, vb::Trim(sPath));
    } catch (const vb::Error& e) {
        // The number and description are kept, and only the source changes, so callers see the
        // error as coming from CRZAc.SetSQLPath.
        throw vb::Error(e.number(), u"CRZAc.SetSQLPath"_s, e.description());
    }
    return true;
}

QString RZAcFiles::FormatPath(const QString& StrPath)
{
    return winfs::FolderWithSeparator(StrPath);
}

QString RZAcFiles::GetSystemPath()
{
    return FormatPath(win32::SystemDirectory());
}

QString RZAcFiles::PathListFile()
{
    // GetSystemPath ends in a separator, so the subfolder can be appended directly.
    return GetSystemPath() + u"rzsql\\path.lst"_s;
}

void RZAcFiles::RReadPath()
{
    QString first;
    try {
        const auto file = winfs::FileSystemObject().OpenTextFile(PathListFile(), winfs::ForReading);
        // An empty list file is filled from GetSQLPath and written back, so the next read finds a
        // line.
        if (file->AtEndOfStream()) {
            file->Close();
            StrPath = GetSQLPath();
            RWritePath();
            return;
        }
        first = file->ReadLine();
        file->Close();
    } catch (const vb::Error&) {
        // A missing file or folder leaves StrPath as it was and nothing is created.
        return;
    }
    StrPath = vb::Trim(first);
}

void RZAcFiles::RWritePath() const
{
    try {
        const auto file = winfs::FileSystemObject().CreateTextFile(PathListFile(), true, false);
        // Written without the Unicode flag, unlike the description file; any error while writing
        // is ignored.
        file->WriteLine(StrPath);
        file->Close();
    } catch (const vb::Error&) {
    }
}

qint32 RZAcFiles::GetDiskInformation(const QString& CurrDrive, qint32 lDiskType) const
{
    const winfs::DiskSpace space = winfs::GetDiskSpace(CurrDrive);
    // A non-zero lDiskType takes space.free; zero takes space.availableToUser.
    const double bytes = double(lDiskType != 0 ? space.free : space.availableToUser);
    // Bytes are divided down to megabytes and rounded half to even: 1.5 MB gives 2, and 2.5 MB
    // also gives 2.
    return vb::CLng(vb::RoundHalfEven(bytes / 1024 / 1024));
}

} // namespace suite

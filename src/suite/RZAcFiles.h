// The file members of the account-set database class CRZAc: what a machine that holds
// backups tells about its own drives, folders and files, and the backup description file
// (".dbb") written beside every backup. The class runs either in this process or, as its
// remote twin FarFolder.CRZAc, on the database server; both copies are this one class, so
// the member names, argument orders and the fields they fill are one contract.
//
// Description file: UTF-16 little-endian with a byte-order mark, every line ended by CR LF,
// a labelled line being the label, ":" and the value. A SQL Server writer gives nine lines
// (eight when the backup type is not 0, 1 or 2), an Oracle writer six.
#pragma once

#include "com/Com.h"

#include <QString>
#include <QStringList>

namespace suite {

using namespace Qt::StringLiterals;

class RZAcFiles : public com::Object
{
public:
    // Filled by RReadFile from a description file.
    QString StrAccName;
    QString StrDbName;
    QString strDbDataFileName;
    QString strDbLogFileName;
    QString StrDBVersion;
    QString StrDBMSName;
    // The default backup folder (RReadPath).
    QString StrPath;
    QString strDomainName;
    QString Strdupdate;
    // The last failure text.
    QString strMsg;
    QString StrIncDup;

    // The database system; a name whose first six letters are "ORACLE" in any case selects
    // Oracle's layouts and folders.
    QString DBMSName() const { return mDBMSName; }
    void setDBMSName(const QString& sName);

    // True when the file (or folder) exists; a trailing backslash is first taken off the
    // caller's text.
    bool ExistFile(QString& sSpec) const;
    bool ExistFolder(QString& sSpec) const;
    // Reads a description file into the fields; False when it cannot be opened or ends
    // before its fifth line.
    bool RReadFile(QString& StrFileName);
    // Writes a description file in this instance's layout; False on any error.
    bool RWriteFile(const QString& StrFileName, const QString& StrAccName, const QString& StrDbName,
                    const QString& StrServerDomainName, const QString& Strdupdate, const QString& StrDBVersion,
                    const QString& strDbDataFileName, const QString& strDbLogFileName, qint32 lBackType);
    // An empty path lists the roots of the fixed drives; otherwise the folders of the path
    // and its files whose name ends in FileExtName. Found names go to elements 1..n, element
    // 0 staying as it was; when nothing is found vArr is left as passed.
    void GetDriverList(const QString& CurrPath, QStringList& vArr, const QString& FileExtName = u".DBB"_s) const;
    QString GetServerDomainName() const;
    // The default folder for backups and data files, "" when none is recorded.
    QString GetSQLPath() const;
    // Records the SQL Server default backup folder; errors are raised again with the source
    // "CRZAc.SetSQLPath".
    bool SetSQLPath(const QString& sPath) const;
    // The trimmed path ending in one separator of its form (a backslash, or "/" for a host
    // path written with slashes); "" stays "".
    static QString FormatPath(const QString& StrPath);
    // StrPath from path.lst in the Windows system folder (an empty file is filled from
    // GetSQLPath); a missing file or folder leaves StrPath as it is.
    void RReadPath();
    void RWritePath() const;
    // Free megabytes (halves to even): of the drive named, or with lDiskType not 0 of the
    // drive holding the folder named. Errors go to the caller.
    qint32 GetDiskInformation(const QString& CurrDrive, qint32 lDiskType = 0) const;

protected:
    bool isOracle() const { return bIsOracle; }
    // The translation of a text shown to the user; each copy of the class translates in
    // the language of the machine it runs on.
    virtual QString LangText(const QString& text) const = 0;

private:
    void GetFixedDriveList(QStringList& vArr) const;
    static QString GetSystemPath();
    static QString PathListFile();

    QString mDBMSName;
    bool bIsOracle = false;
};

} // namespace suite

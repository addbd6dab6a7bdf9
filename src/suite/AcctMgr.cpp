// The account-set manager's store and answers. Account sets live in one SQLite table of
// acctmgr.db in the product home; every registration is checked before it is written, in
// one transaction, so a refused one leaves the store as it was. The store holds the sets'
// database logins, so its file is readable by its owner only.
#include "suite/AcctMgr.h"

#include "ado/ConnectionString.h"
#include "registry/Registry.h"
#include "suite/SuiteText.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace suite {

namespace {

// The source named in every vb::Error this file throws.
const QString Source = u"ZoRazuzu.AcctMgr"_s;

// Each registration refusal goes through here with ErrRegistrationRefused. AddAccount's field
// checks raise it before the store is opened, and its duplicate checks raise it inside the
// transaction, where the rollback handler catches it.
[[noreturn]] void Refuse(const QString& reason)
{
    throw vb::Error(AcctMgr::ErrRegistrationRefused, Source, reason);
}

// One open store; the table is made on first use.
class Store
{
public:
    // Opening a store creates the file when missing, sets a lock wait and makes sure the table
    // exists. GetAccountList, GetSuperPropString and AddAccount each open their own Store, and the
    // destructor closes it on every path out.
    Store()
    {
        const QString path = AcctMgr::StorePath();
        // Checked before opening, because opening with SQLITE_OPEN_CREATE makes the file. Only a
        // file made by this call gets its permissions narrowed.
        const bool isNew = !QFile::exists(path);
        // A constructor that throws runs no destructor: the handle is closed here.
        try {
            // A failed open can still leave a handle in m_db. Fail reads its error code and the
            // catch below closes it; a null m_db is reported as out of memory.
            if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
                != SQLITE_OK)
                Fail();
            // While another connection holds the lock, statements retry for up to 5000
            // milliseconds before SQLITE_BUSY reaches Fail.
            sqlite3_busy_timeout(m_db, 5000);
            if (isNew)
                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            // "if not exists" lets this run on every open. With autoincrement, ids of deleted rows
            // are not handed out again, and FCreated is filled by the database.
            Exec("create table if not exists t_Account ("
                 " FAcctID integer primary key autoincrement,"
                 " FAcctNumber text not null, FAcctName text not null, FDBName text not null,"
                 " FConnectString text not null, FAcctType integer not null, FDBType integer not null,"
                 " FServer text not null, FSysUser text not null, FSysPwd text not null,"
                 " FVersion text not null, FCreated text not null default (datetime('now')))");
        } catch (...) {
            // sqlite3_close accepts a null handle, so this works whether or not the open produced
            // one.
            sqlite3_close(m_db);
            throw;
        }
    }
    ~Store() { sqlite3_close(m_db); }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Used for statements without parameters or rows, such as the transaction commands.
    void Exec(const char* sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            Fail();
    }

    // Runs a statement with text parameters; calls onRow for each row it gives.
    void Query(const char* sql, const QVariantList& parameters, const std::function<void(sqlite3_stmt*)>& onRow = {})
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            Fail();
        // Parameters bind by position from 1. Int and LongLong values go as 64-bit integers and
        // everything else as UTF-16 text. SQLITE_TRANSIENT makes SQLite copy the text, so the
        // temporary from toString() may end at once.
        for (int i = 0; i < parameters.size(); ++i) {
            const QVariant& value = parameters.at(i);
            if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
                sqlite3_bind_int64(statement, i + 1, value.toLongLong());
            else
                sqlite3_bind_text16(statement, i + 1, value.toString().utf16(), -1, SQLITE_TRANSIENT);
        }
        int step;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW)
            if (onRow)
                onRow(statement);
        // The statement is finalized before the last step result is checked, so a throwing Fail
        // leaves no statement open. Any end other than SQLITE_DONE throws.
        sqlite3_finalize(statement);
        if (step != SQLITE_DONE)
            Fail();
    }

    // True when the query gives at least one row.
    bool Exists(const char* sql, const QVariantList& parameters)
    {
        bool found = false;
        Query(sql, parameters, [&](sqlite3_stmt*) { found = true; });
        return found;
    }

    // The rowid of the last insert on this connection. AddAccount reads it before commit.
    qint64 LastId() const { return sqlite3_last_insert_rowid(m_db); }

    // Undoes the open transaction. Called while an error is on its way to the caller, so it
    // raises nothing of its own: that error is the one to report.
    void Rollback() noexcept { sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr); }

private:
    [[noreturn]] void Fail()
    {
        // Every store failure becomes PathFileAccessError naming the store's path and a reason the
        // user can read.
        const QString reason = Reason(m_db ? sqlite3_errcode(m_db) : SQLITE_NOMEM);
        throw vb::Error(vb::err::PathFileAccessError, Source,
                        LangText(u"账套管理库%1无法使用：%2。"_s).arg(AcctMgr::StorePath(), reason));
    }

    // Why the store cannot be used, in the words of the machine's language.
    static QString Reason(int code)
    {
        // Extended result codes keep the primary code in the low byte, so masking maps, for
        // example, SQLITE_IOERR_READ to SQLITE_IOERR.
        switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT: return LangText(u"文件已损坏或不是账套管理库"_s);
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_AUTH:
        case SQLITE_IOERR: return LangText(u"无法读写该文件"_s);
        case SQLITE_FULL: return LangText(u"磁盘已满"_s);
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return LangText(u"文件正被其他程序使用"_s);
        case SQLITE_NOMEM: return LangText(u"内存不足"_s);
        // Any other code is shown by its number in the generic message.
        default: return LangText(u"内部错误%1"_s).arg(code);
        }
    }

    sqlite3* m_db = nullptr;
};

QString ColumnText(sqlite3_stmt* statement, int column)
{
    // A NULL column gives a null QString. SQLite returns the text as zero-terminated UTF-16.
    const void* text = sqlite3_column_text16(statement, column);
    return text ? QString::fromUtf16(static_cast<const char16_t*>(text)) : QString();
}

// The sizes match the lengths AddAccount enforces for the fields it checks: 30 for the number and
// version, 80 for the name, 128 for the database and server.
ado::Column TextColumn(const QString& name, qint32 size)
{
    return ado::Column{name, ado::type::VarWChar, size};
}

ado::Column IntegerColumn(const QString& name)
{
    return ado::Column{name, ado::type::Integer, 4};
}

// Name and version of one database system, held in ReadDbmsList's map under its type id.
struct Dbms
{
    QString name;
    QString version;
};

QString DbmsKey()
{
    return QString::fromUtf16(AcctMgr::RegistryKey) + u"\\DBMS"_s;
}

// The database systems from the registry store. The suite's set-up lists them there; a
// home without the list gets the systems this suite serves, written as the set-up would.
QMap<qint32, Dbms> ReadDbmsList()
{
    // Only a missing DBMS key is seeded. A key that exists but has no subkeys stays empty, and
    // then no dbmsType passes AddAccount's check.
    if (!registry::KeyExists(DbmsKey())) {
        const struct
        {
            qint32 id;
            const char* name;
            const char* version;
        } standard[] = {
            {1, "SQL Server", "2000"},
            {2, "Oracle", "8i"},
        };
        for (const auto& system : standard) {
            const QString key = DbmsKey() + QLatin1Char('\\') + QString::number(system.id);
            registry::Write(key, u"FName"_s, QString::fromLatin1(system.name));
            registry::Write(key, u"FVersion"_s, QString::fromLatin1(system.version));
            registry::Write(key, u"FTypeID"_s, system.id);
        }
    }
    QMap<qint32, Dbms> systems;
    for (const QString& subKey : registry::SubKeys(DbmsKey())) {
        const QString key = DbmsKey() + QLatin1Char('\\') + subKey;
        bool ok = false;
        // The id comes from FTypeID, or from the subkey's name when that value is missing. A
        // subkey whose id is not a number is skipped, and a later subkey with the same id replaces
        // an earlier one in the map.
        const qint32 id = registry::Read(key, u"FTypeID"_s).value_or(QVariant(subKey)).toInt(&ok);
        if (!ok)
            continue;
        systems.insert(id, Dbms{registry::Read(key, u"FName"_s).value_or(QVariant()).toString(),
                                registry::Read(key, u"FVersion"_s).value_or(QVariant()).toString()});
    }
    return systems;
}

// The connection string must open the database being registered on the server named.
void CheckConnectString(const QString& connectString, const QString& server, const QString& dbName)
{
    QMap<QString, QString> entries;
    try {
        // Any parse error becomes a refusal carrying the parser's description.
        entries = ado::ParseConnectionString(connectString);
    } catch (const vb::Error& error) {
        Refuse(LangText(u"连接字符串无法读取：%1"_s).arg(error.description()));
    }
    if (entries.value(u"provider"_s).trimmed().isEmpty())
        Refuse(LangText(u"连接字符串没有指明提供程序。"_s));
    // "initial catalog" is used when present, else "database". The value is trimmed and compared
    // ignoring case, so " Books " matches dbName "books".
    const QString database = entries.value(u"initial catalog"_s, entries.value(u"database"_s));
    if (database.trimmed().compare(dbName, Qt::CaseInsensitive) != 0)
        Refuse(LangText(u"连接字符串打开的是数据库“%1”，而不是“%2”。"_s).arg(database, dbName));
    // The server follows the same rule: "data source" when present, else "server".
    const QString host = entries.value(u"data source"_s, entries.value(u"server"_s));
    if (host.trimmed().compare(server, Qt::CaseInsensitive) != 0)
        Refuse(LangText(u"连接字符串指明的是服务器“%1”，而不是“%2”。"_s).arg(host, server));
}

// Each refusal is a whole sentence of its own, so that every language can word it.
void RequireText(const QString& value, int maxLength, const QString& emptyText, const QString& tooLongText)
{
    // A blank value gets the empty-text refusal. The length is counted on the untrimmed value, so
    // surrounding spaces count toward maxLength.
    if (value.trimmed().isEmpty())
        Refuse(LangText(emptyText));
    if (value.size() > maxLength)
        Refuse(LangText(tooLongText).arg(maxLength));
}

// Names are looked up with filters written "FDBNAME='...' AND FACCTNAME='...'", which a
// quote would break: such a set could be registered but never chosen.
void RequireNoQuote(const QString& value, const QString& quoteText)
{
    // Only the account name and database name are checked this way, and the refusal shows the
    // whole value.
    if (value.contains(QLatin1Char('\'')))
        Refuse(LangText(quoteText).arg(value));
}

} // namespace

QString AcctMgr::StorePath()
{
    // The store lives in the product home read from the registry; each Store opens this path
    // again.
    return QDir(registry::ProductHome()).filePath(u"acctmgr.db"_s);
}

ado::RecordsetPtr AcctMgr::GetAccountList()
{
    // The DBMS list is read first so that its name and version can be joined to each account row
    // by FDBType.
    const QMap<qint32, Dbms> systems = ReadDbmsList();
    ado::RowSet rows;
    // This column order is the order of AcctInfoFields in GetAcctInfo, and each row appended below
    // follows it.
    rows.columns = {TextColumn("FAcctName", 80),
                    TextColumn("FAcctNumber", 30),
                    TextColumn("FDBName", 128),
                    IntegerColumn("FAcctID"),
                    IntegerColumn("FDBType"),
                    TextColumn("FDBMSName", 50),
                    TextColumn("FConnectString", 1024),
                    TextColumn("FVersion", 30),
                    TextColumn("FServer", 128),
                    TextColumn("FDBVersion", 30),
                    TextColumn("FSysUser", 128),
                    TextColumn("FSysPwd", 128),
                    IntegerColumn("FNodeID")};
    Store store;
    // The select's positions differ from the record set's: index 4 is FDBType, and index 10,
    // FAcctType, fills FNodeID.
    store.Query("select FAcctName, FAcctNumber, FDBName, FAcctID, FDBType, FConnectString, FVersion, FServer,"
                " FSysUser, FSysPwd, FAcctType from t_Account order by FAcctID",
                {}, [&](sqlite3_stmt* row) {
                    const qint32 dbmsType = sqlite3_column_int(row, 4);
                    // A type missing from the registry list gives an empty name and version, not
                    // an error.
                    const Dbms system = systems.value(dbmsType);
                    rows.rows.append({ColumnText(row, 0), ColumnText(row, 1), ColumnText(row, 2), sqlite3_column_int(row, 3),
                                      dbmsType, system.name, ColumnText(row, 5), ColumnText(row, 6), ColumnText(row, 7),
                                      system.version, ColumnText(row, 8), ColumnText(row, 9), sqlite3_column_int(row, 10)});
                });
    return ado::Recordset::FromRowSet(std::move(rows));
}

QString AcctMgr::GetProfile(const QString& key, const QString& section, const QString& defaultValue)
{
    const QString sectionKey = QString::fromUtf16(RegistryKey) + QLatin1Char('\\') + section;
    // Reads the key under RegistryKey\section. A missing or invalid value gives defaultValue.
    const QVariant value = registry::Read(sectionKey, key).value_or(QVariant());
    return value.isValid() ? value.toString() : defaultValue;
}

ado::RecordsetPtr AcctMgr::GetDBMSList()
{
    ado::RowSet rows;
    rows.columns = {TextColumn("FName", 50), TextColumn("FVersion", 30), IntegerColumn("FTypeID")};
    const QMap<qint32, Dbms> systems = ReadDbmsList();
    // Rows come in ascending type id, the QMap's order.
    for (auto it = systems.cbegin(); it != systems.cend(); ++it)
        rows.rows.append({it->name, it->version, it.key()});
    return ado::Recordset::FromRowSet(std::move(rows));
}

QString AcctMgr::GetSuperPropString(const vb::Variant& acctId)
{
    bool ok = false;
    // An id that does not convert and an id with no row both end in ErrUnknownAccount, with the id
    // shown as text.
    const qint64 id = acctId.toLongLong(&ok);
    QString connectString;
    bool found = false;
    if (ok) {
        Store store;
        store.Query("select FConnectString from t_Account where FAcctID = ?", {id}, [&](sqlite3_stmt* row) {
            connectString = ColumnText(row, 0);
            found = true;
        });
    }
    if (!found)
        throw vb::Error(ErrUnknownAccount, Source, LangText(u"没有以编号“%1”登记的账套。"_s).arg(acctId.toString()));
    // The stored connection string goes inside braces, followed by fixed entries and the id. For
    // id 7 the result ends with ";AcctID=7".
    return u"ConnectString={%1};UserName=Administrator;UserID=16394;AcctID=%2"_s.arg(connectString).arg(id);
}

vb::Variant AcctMgr::AddAccount(const QString& acctNumber, const QString& acctName, const QString& connectString, qint32 acctType,
                                qint32 dbmsType, const QString& server, const QString& login, const QString& password,
                                const QString& dbName, const QString& dbVersion)
{
    // Every check that needs no store runs first, so these refusals come before the file is
    // opened.
    RequireText(acctNumber, 30, u"账套号为空。"_s, u"账套号超过%1个字符。"_s);
    RequireText(acctName, 80, u"账套名称为空。"_s, u"账套名称超过%1个字符。"_s);
    RequireText(dbName, 128, u"数据库名为空。"_s, u"数据库名超过%1个字符。"_s);
    RequireText(server, 128, u"服务器名为空。"_s, u"服务器名超过%1个字符。"_s);
    RequireText(dbVersion, 30, u"数据库版本为空。"_s, u"数据库版本超过%1个字符。"_s);
    RequireNoQuote(acctName, u"账套名称“%1”含有单引号。"_s);
    RequireNoQuote(dbName, u"数据库名“%1”含有单引号。"_s);
    // Only a negative type is refused; any other value is stored as given.
    if (acctType < 0)
        Refuse(LangText(u"账套类型%1不是有效的类型。"_s).arg(acctType));
    // On first use ReadDbmsList may seed the registry here.
    if (!ReadDbmsList().contains(dbmsType))
        Refuse(LangText(u"账套管理不认识数据库系统%1。"_s).arg(dbmsType));
    // Server and database are compared trimmed, the same form in which they are stored below.
    CheckConnectString(connectString, server.trimmed(), dbName.trimmed());

    Store store;
    // "begin immediate" takes the write lock now, so no other writer can register between these
    // checks and the insert. Waiting for the lock is bounded by the busy timeout.
    store.Exec("begin immediate");
    try {
        // Account numbers are compared exactly, case included, unlike the name checks below.
        if (store.Exists("select 1 from t_Account where FAcctNumber = ?", {acctNumber.trimmed()}))
            Refuse(LangText(u"账套号“%1”已经登记。"_s).arg(acctNumber.trimmed()));
        // One database on one server holds one set at most. SQLite's lower() folds ASCII letters
        // only.
        if (store.Exists("select 1 from t_Account where lower(FServer) = lower(?) and lower(FDBName) = lower(?)",
                         {server.trimmed(), dbName.trimmed()}))
            Refuse(LangText(u"服务器“%2”上的数据库“%1”已经登记。"_s).arg(dbName.trimmed(), server.trimmed()));
        // The wizard finds a set by a filter on both names, which ignores case.
        if (store.Exists("select 1 from t_Account where lower(FDBName) = lower(?) and lower(FAcctName) = lower(?)",
                         {dbName.trimmed(), acctName.trimmed()}))
            Refuse(LangText(u"数据库“%2”上已经登记了名为“%1”的账套。"_s).arg(acctName.trimmed(), dbName.trimmed()));
        // Number, names, server and version are stored trimmed; the connection string, login and
        // password are stored as given.
        store.Query("insert into t_Account (FAcctNumber, FAcctName, FDBName, FConnectString, FAcctType, FDBType,"
                    " FServer, FSysUser, FSysPwd, FVersion) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {acctNumber.trimmed(), acctName.trimmed(), dbName.trimmed(), connectString, acctType, dbmsType,
                     server.trimmed(), login, password, dbVersion.trimmed()});
        // Read before commit on the same connection, so it is this insert's id.
        const qint64 id = store.LastId();
        store.Exec("commit");
        return vb::Variant(qint32(id));
    } catch (...) {
        // A refusal or a store error rolls back, so nothing of this registration remains. The
        // Store destructor then closes the file as the error leaves.
        store.Rollback();
        throw;
    }
}

} // namespace suite

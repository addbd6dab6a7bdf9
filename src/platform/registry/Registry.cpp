// The registry store in $MIROVANE_HOME/registry.json. The file is read again whenever
// another process has changed it and written atomically, so rzsql, the demo and the
// component see one registry.
#include "registry/Registry.h"

#include "vb/Error.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace registry {

namespace {

struct Value
{
    QString name; // as first written
    QVariant data;
};

struct Key
{
    QString path;                    // as first written
    std::map<QString, Value> values; // by lower-case name
};

// What tells one version of the file from another. Every save replaces the file by a new
// one (a new inode), so a change by another process is seen even when it keeps the size
// and lands within the same clock tick.
struct FileStamp
{
    bool exists = false;
    ino_t inode = 0;
    qint64 modifiedNs = 0;
    qint64 size = 0;

    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const QString& file)
{
    struct stat st
    {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return {};
    return {true, st.st_ino, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, qint64(st.st_size)};
}

struct Store
{
    QString file;
    FileStamp loaded;
    std::map<QString, Key> keys; // by lower-case normalized path
};

Store& TheStore()
{
    static Store store;
    return store;
}

std::mutex& StoreLock()
{
    static std::mutex lock;
    return lock;
}

QString StoreFile()
{
    return ProductHome() + u"/registry.json"_s;
}

QVariant FromJson(const QJsonValue& v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole numbers come back as the integers they were written from.
        if (std::abs(d) < 9.0e18 && d == std::trunc(d)) {
            const qint64 n = qint64(d);
            return n >= INT32_MIN && n <= INT32_MAX ? QVariant(int(n)) : QVariant(n);
        }
        return d;
    }
    if (v.isBool())
        return v.toBool();
    return v.toString();
}

[[noreturn]] void RaiseAccessError(Store& s, QString file, const QString& reason)
{
    // Nothing of the store is trusted any more: the next call reads the file again.
    s.file.clear();
    s.keys.clear();
    throw vb::Error(vb::err::PathFileAccessError, ErrorSource,
                    vb::ErrorText(vb::err::PathFileAccessError) + u": " + file + u" (" + reason + u')');
}

void Load(Store& s)
{
    const QString file = StoreFile();
    const FileStamp stamp = StampOf(file);
    if (s.file == file && stamp.exists && stamp == s.loaded)
        return;
    s.file = file;
    s.keys.clear();
    s.loaded = stamp;
    if (!stamp.exists || stamp.size == 0)
        return;
    // A store that cannot be read is an error, never an empty registry: the next change
    // would write the empty one over it.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        RaiseAccessError(s, file, f.errorString());
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(f.readAll(), &parseError);
    if (!document.isObject())
        RaiseAccessError(s, file, parseError.error == QJsonParseError::NoError ? u"not a registry"_s : parseError.errorString());
    const QJsonObject root = document.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        Key key;
        key.path = it.key();
        const QJsonObject values = it.value().toObject();
        for (auto v = values.begin(); v != values.end(); ++v)
            key.values[v.key().toLower()] = Value{v.key(), FromJson(v.value())};
        s.keys[key.path.toLower()] = std::move(key);
    }
}

void Save(Store& s)
{
    QJsonObject root;
    for (const auto& [lower, key] : s.keys) {
        QJsonObject values;
        for (const auto& [vlower, value] : key.values)
            values.insert(value.name, QJsonValue::fromVariant(value.data));
        root.insert(key.path, values);
    }
    QSaveFile f(s.file);
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || f.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) < 0 || !f.commit()) {
        // The change never reached the file: forget it, so that nobody reads a value that
        // is not stored.
        RaiseAccessError(s, s.file, f.errorString());
    }
    s.loaded = StampOf(s.file);
}

// The store, read again when another process has changed the file, for the caller alone
// while it holds it: a carry's steps use the registry on a worker thread, and the window's
// thread may use it meanwhile.
struct HeldStore
{
    HeldStore() : lock(StoreLock()) { Load(store); }

    std::scoped_lock<std::mutex> lock;
    Store& store = TheStore();
};

Key& EnsureKey(Store& s, const QString& path)
{
    // Parents exist implicitly through their children; only the key itself is stored.
    Key& key = s.keys[path.toLower()];
    if (key.path.isEmpty())
        key.path = path;
    return key;
}

} // namespace

QString ProductHome()
{
    QString home = qEnvironmentVariable("MIROVANE_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + u"/.local/share/mirovane"_s;
    home = QDir::cleanPath(home);
    // Made private once per process and home: a home made before it was private becomes so.
    thread_local QString secured;
    if (home != secured) {
        QDir().mkpath(home);
        ::chmod(QFile::encodeName(home).constData(), 0700);
        secured = home;
    }
    return home;
}

QString NormalizeKey(const QString& keyPath)
{
    QString p = keyPath;
    p.replace(u'/', u'\\');
    const QStringList parts = p.split(u'\\', Qt::SkipEmptyParts);
    return parts.join(u'\\');
}

std::optional<QVariant> Read(const QString& keyPath, const QString& valueName)
{
    HeldStore held;
    Store& s = held.store;
    const auto key = s.keys.find(NormalizeKey(keyPath).toLower());
    if (key == s.keys.end())
        return std::nullopt;
    const auto value = key->second.values.find(valueName.toLower());
    if (value == key->second.values.end())
        return std::nullopt;
    return value->second.data;
}

void Write(const QString& keyPath, const QString& valueName, const QVariant& value)
{
    HeldStore held;
    Store& s = held.store;
    Key& key = EnsureKey(s, NormalizeKey(keyPath));
    Value& v = key.values[valueName.toLower()];
    if (v.name.isEmpty())
        v.name = valueName;
    v.data = value;
    Save(s);
}

bool KeyExists(const QString& keyPath)
{
    HeldStore held;
    Store& s = held.store;
    const QString lower = NormalizeKey(keyPath).toLower();
    if (s.keys.count(lower))
        return true;
    const QString prefix = lower + u'\\';
    for (const auto& [k, key] : s.keys)
        if (k.startsWith(prefix))
            return true;
    return false;
}

void CreateKey(const QString& keyPath)
{
    HeldStore held;
    Store& s = held.store;
    EnsureKey(s, NormalizeKey(keyPath));
    Save(s);
}

bool DeleteValue(const QString& keyPath, const QString& valueName)
{
    HeldStore held;
    Store& s = held.store;
    const auto key = s.keys.find(NormalizeKey(keyPath).toLower());
    if (key == s.keys.end() || !key->second.values.erase(valueName.toLower()))
        return false;
    Save(s);
    return true;
}

bool DeleteKey(const QString& keyPath)
{
    HeldStore held;
    Store& s = held.store;
    const QString lower = NormalizeKey(keyPath).toLower();
    const QString prefix = lower + u'\\';
    bool removed = false;
    for (auto it = s.keys.begin(); it != s.keys.end();) {
        if (it->first == lower || it->first.startsWith(prefix)) {
            it = s.keys.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed)
        Save(s);
    return removed;
}

QStringList SubKeys(const QString& keyPath)
{
    HeldStore held;
    Store& s = held.store;
    const QString prefix = NormalizeKey(keyPath).toLower() + u'\\';
    QStringList names;
    QStringList seen;
    for (const auto& [lower, key] : s.keys) {
        if (!lower.startsWith(prefix))
            continue;
        const QString rest = key.path.mid(prefix.size());
        const QString child = rest.section(u'\\', 0, 0);
        if (!seen.contains(child.toLower())) {
            seen << child.toLower();
            names << child;
        }
    }
    // Windows lists subkeys by name, without regard to case.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

QStringList ValueNames(const QString& keyPath)
{
    HeldStore held;
    Store& s = held.store;
    const auto key = s.keys.find(NormalizeKey(keyPath).toLower());
    QStringList names;
    if (key != s.keys.end())
        for (const auto& [lower, value] : key->second.values)
            names << value.name;
    return names;
}

} // namespace registry

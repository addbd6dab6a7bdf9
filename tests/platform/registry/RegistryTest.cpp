// The registry store: keys and values without regard to case, key trees, values of each
// type kept across processes, changes made by another process, and a store that cannot
// be written; one store used by two threads at once.
#include "registry/Registry.h"
#include "support/ErrorNumber.h"
#include "support/TwoThreads.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testing_support::ErrorNumberOf;

namespace {

// Key path used by most tests below. The store keeps this spelling because it is the first one
// written.
const QString Sarnova = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Sarnova"_s;

QString StoreFile()
{
    // The store is one JSON file under registry::ProductHome, which the last test moves by
    // changing MIROVANE_HOME.
    return registry::ProductHome() + u"/registry.json"_s;
}

QJsonObject StoredKeys()
{
    QFile f(StoreFile());
    // A missing or unreadable file gives an empty object, and so does text that is not a JSON
    // object.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Replaces the store file as another process does: a new file renamed over the old one.
void WriteStoreAsAnotherProcess(const QJsonObject& keys)
{
    // QSaveFile writes a temporary file and renames it over the store on commit, so the file is
    // replaced, not edited in place. The ASSERTs return from this void helper on failure.
    QSaveFile f(StoreFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(keys).toJson(QJsonDocument::Indented));
    ASSERT_TRUE(f.commit());
}

} // namespace

TEST(Registry, KeysAndValuesIgnoreLetterCaseAndKeepTheirFirstSpelling)
{
    registry::Write(Sarnova + u"\\BKPath"_s, u"SRV1"_s, u"D:\\Backup\\"_s);
    // Lowercase letters, forward slashes with a trailing separator, and a leading or doubled
    // backslash all name the same key.
    const QString spellings[] = {u"hkey_local_machine\\software\\sarnova\\bkpath"_s,
                                 u"HKEY_LOCAL_MACHINE/SOFTWARE/SARNOVA/BKPATH/"_s,
                                 u"\\HKEY_LOCAL_MACHINE\\\\SOFTWARE\\Sarnova\\BKPath"_s};
    for (const QString& key : spellings)
        EXPECT_EQ(registry::Read(key, u"srv1"_s).value_or(QVariant()).toString(), u"D:\\Backup\\"_s) << key.toStdString();

    // Writing through another spelling changes the existing value instead of adding one. Names
    // keep the spelling they were first written with: SRV1 and BKPath.
    registry::Write(Sarnova + u"\\bkpath"_s, u"srv1"_s, u"E:\\Bak\\"_s);
    EXPECT_EQ(registry::ValueNames(Sarnova + u"\\BKPATH"_s), QStringList{u"SRV1"_s});
    EXPECT_EQ(registry::SubKeys(Sarnova.toLower()), QStringList{u"BKPath"_s});
    EXPECT_TRUE(StoredKeys().contains(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Sarnova\\BKPath"_s));
    // Read returns an empty optional, not an error, for a missing value or a missing key.
    EXPECT_FALSE(registry::Read(Sarnova + u"\\BKPath"_s, u"SRV2"_s));
    EXPECT_FALSE(registry::Read(Sarnova + u"\\Missing"_s, u"SRV1"_s));
}

TEST(Registry, KeyTreesExistThroughTheirChildrenAndAreDeletedWhole)
{
    const QString tree = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Tree"_s;
    // Tree itself is never written; it exists only through its children.
    registry::Write(tree + u"\\RZPRODUCT\\Sub"_s, u"a"_s, 1);
    registry::Write(tree + u"\\RZPRODUCT2"_s, u"b"_s, 2);
    registry::CreateKey(tree + u"\\Empty"_s);

    EXPECT_TRUE(registry::KeyExists(tree));
    EXPECT_TRUE(registry::KeyExists(tree + u"\\Empty"_s));
    EXPECT_FALSE(registry::KeyExists(tree + u"\\RZPROD"_s));
    // Sub-keys come back sorted, not in the order they were made.
    EXPECT_EQ(registry::SubKeys(tree), (QStringList{u"Empty"_s, u"RZPRODUCT"_s, u"RZPRODUCT2"_s}));

    // DeleteKey matches without regard to case and removes the whole subtree. The second call
    // returns false because nothing is left to delete.
    EXPECT_TRUE(registry::DeleteKey(tree + u"\\rzproduct"_s));
    EXPECT_FALSE(registry::KeyExists(tree + u"\\RZPRODUCT\\Sub"_s));
    // A key whose name merely starts the same is another key.
    EXPECT_EQ(registry::Read(tree + u"\\RZPRODUCT2"_s, u"b"_s).value_or(QVariant()).toInt(), 2);
    EXPECT_FALSE(registry::DeleteKey(tree + u"\\RZPRODUCT"_s));

    // Value names match without regard to case. Removing the last value leaves the key itself in
    // place.
    EXPECT_TRUE(registry::DeleteValue(tree + u"\\RZPRODUCT2"_s, u"B"_s));
    EXPECT_FALSE(registry::DeleteValue(tree + u"\\RZPRODUCT2"_s, u"b"_s));
    EXPECT_TRUE(registry::KeyExists(tree + u"\\RZPRODUCT2"_s));
}

TEST(Registry, ValuesKeepTheirTypeInTheFile)
{
    const QString key = Sarnova + u"\\Types"_s;
    // 5000000000 exceeds qint32, so Large checks that a 64-bit integer is not narrowed. Empty
    // checks that an empty text is stored as a value.
    const std::pair<QString, QVariant> values[] = {
        {u"Text"_s, u"账套"_s}, {u"Number"_s, 16394}, {u"Large"_s, qint64(5000000000)},
        {u"Fraction"_s, 2.5},   {u"Flag"_s, true},    {u"Empty"_s, u""_s},
    };
    for (const auto& [name, value] : values)
        registry::Write(key, name, value);
    // Another process's first read parses the file itself.
    WriteStoreAsAnotherProcess(StoredKeys());
    for (const auto& [name, value] : values) {
        const QVariant read = registry::Read(key, name).value_or(QVariant());
        EXPECT_EQ(read, value) << name.toStdString();
        // Equal values are not enough: typeId must match too, so Number read back as a double, or
        // Flag as an integer, would fail.
        EXPECT_EQ(read.typeId(), value.typeId()) << name.toStdString();
    }
}

TEST(Registry, SeesWhatAnotherProcessWrote)
{
    registry::Write(Sarnova + u"\\Shared"_s, u"Value"_s, u"ours"_s);
    const QFileInfo before(StoreFile());

    // The same size and the same time stamp: only the file itself is new.
    QJsonObject keys = StoredKeys();
    // them has as many characters as ours, so the rewritten file keeps the old size. Once the old
    // modification time is set back below, neither size nor time stamp shows the change.
    keys[u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Sarnova\\Shared"_s] = QJsonObject{{u"Value"_s, u"them"_s}};
    WriteStoreAsAnotherProcess(keys);
    QFile file(StoreFile());
    // The file is opened only to set its modification time back to its value before the rewrite.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(before.lastModified(), QFileDevice::FileModificationTime));
    file.close();
    ASSERT_EQ(QFileInfo(StoreFile()).size(), before.size());

    EXPECT_EQ(registry::Read(Sarnova + u"\\Shared"_s, u"Value"_s).value_or(QVariant()).toString(), u"them"_s);
    // Our next change keeps theirs.
    registry::Write(Sarnova + u"\\Shared"_s, u"Other"_s, 1);
    // The write applies to the file as it now stands, so Value stays them next to the new Other.
    EXPECT_EQ(StoredKeys()[u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Sarnova\\Shared"_s].toObject()[u"Value"_s].toString(), u"them"_s);
}

// A carry's steps read the registry on a worker thread while the window's thread may write it.
TEST(Registry, TwoThreadsUseTheStoreAtOnce)
{
    registry::Write(Sarnova, u"Kept"_s, u"kept"_s);
    // Counts reads of Kept that return anything else while Counter is being rewritten.
    int misread = 0;
    testing_support::RunWhileAnotherThreadRepeats(
        [&] {
            if (registry::Read(Sarnova, u"Kept"_s).value_or(QVariant()).toString() != u"kept"_s)
                ++misread;
        },
        [] {
            // i % 7 cycles through Value0 to Value6. The last i with remainder 1 is 99, so Value1
            // ends as 99 only if later writes win over earlier ones.
            for (int i = 0; i < 100; ++i)
                registry::Write(Sarnova + u"\\Counter"_s, u"Value"_s + QString::number(i % 7), i);
        });
    EXPECT_EQ(misread, 0);
    EXPECT_EQ(registry::Read(Sarnova + u"\\Counter"_s, u"Value1"_s).value_or(QVariant()).toInt(), 99);
}

TEST(Registry, AStoreThatCannotBeReadIsRaisedAndNeverWrittenOver)
{
    registry::Write(Sarnova + u"\\Kept"_s, u"Value"_s, 1);
    // The JSON stops before its closing braces, so it cannot be parsed.
    const QByteArray damaged = "{ \"HKEY_LOCAL_MACHINE\\\\SOFTWARE\": { \"Value\": 1 ";
    {
        // The inner scope closes the file before the registry reads it.
        QFile f(StoreFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    // Two passes show that the failure is raised every time, not turned into an empty store after
    // the first attempt.
    for (int pass = 0; pass < 2; ++pass) {
        try {
            registry::Read(Sarnova + u"\\Kept"_s, u"Value"_s);
            ADD_FAILURE() << "read a damaged store";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.number(), 75);
            // The description names the store's path, so the damaged file can be found.
            EXPECT_TRUE(e.description().contains(StoreFile())) << e.description().toStdString();
        }
    }
    // Writing fails with 75 as well, and the file's bytes stay exactly as they were written.
    EXPECT_EQ(ErrorNumberOf([] { registry::Write(Sarnova + u"\\New"_s, u"Value"_s, 2); }), 75);
    QFile f(StoreFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), damaged);
}

TEST(Registry, AnEmptyStoreFileIsAnEmptyRegistry)
{
    // Opening for writing truncates the file to zero bytes. An empty file reads as a registry with
    // no keys and can be written afterwards.
    QFile(StoreFile()).open(QIODevice::WriteOnly);
    EXPECT_FALSE(registry::Read(Sarnova, u"Value"_s));
    registry::Write(Sarnova, u"Value"_s, 1);
    EXPECT_EQ(registry::Read(Sarnova, u"Value"_s).value_or(QVariant()).toInt(), 1);
}

TEST(Registry, AChangeThatCannotBeStoredIsRaised)
{
    // The product home is a plain file, so no store can be written inside it.
    const QString home = qEnvironmentVariable("MIROVANE_HOME");
    // blocked is created as an ordinary file, so blocked/registry.json cannot be created inside
    // it.
    const QString blocked = home + u"/blocked"_s;
    QFile(blocked).open(QIODevice::WriteOnly);
    qputenv("MIROVANE_HOME", blocked.toUtf8());

    try {
        registry::Write(Sarnova + u"\\Lost"_s, u"Value"_s, 2);
        ADD_FAILURE() << "stored a change nowhere";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 75);
        EXPECT_TRUE(e.description().contains(blocked + u"/registry.json"_s)) << e.description().toStdString();
    }
    // The failed change is not kept in memory either.
    EXPECT_FALSE(registry::Read(Sarnova + u"\\Lost"_s, u"Value"_s));
    // MIROVANE_HOME is set back so later tests use the original store.
    qputenv("MIROVANE_HOME", home.toUtf8());
}

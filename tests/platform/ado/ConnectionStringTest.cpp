// Connection strings as ADO reads them, the quoting of values by the system's builders,
// and the provider registry's name matching.
#include "AdoTesting.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using adotest::ErrorNumberOf;

// Each case gives a string, a lower-case key and the value expected under it. Looking up "initial
// catalog" in a string that says "Initial Catalog" shows that the parser folds the case of keys.
TEST(ConnectionString, ReadsEntriesByAdosRules)
{
    struct Case
    {
        QString text;
        QString key;
        QString value;
    };
    // In order, the cases cover trimmed keys and unquoted values, a double-quoted value with a
    // semicolon, a single-quoted value with a doubled apostrophe, doubled double quotes, spaces
    // kept inside quotes, an apostrophe inside an unquoted value, a repeated key where the last
    // one wins, empty entries between semicolons, "==" giving one "=" in a key, and an empty
    // value.
    const Case cases[] = {
        {u"Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=AIS2026"_s, u"initial catalog"_s, u"AIS2026"_s},
        {u"  PROVIDER = sqloledb.1 ;  User ID =  sa  "_s, u"user id"_s, u"sa"_s},
        {u"Password=\"a;b\";User ID=sa"_s, u"password"_s, u"a;b"_s},
        {u"Password='it''s';User ID=sa"_s, u"password"_s, u"it's"_s},
        {u"Password=\"say \"\"hi\"\"\""_s, u"password"_s, u"say \"hi\""_s},
        {u"Password=\" padded \" ;x=1"_s, u"password"_s, u" padded "_s},
        {u"Password=ab'c;x=1"_s, u"password"_s, u"ab'c"_s},
        {u"Database=first;DATABASE=second"_s, u"database"_s, u"second"_s},
        {u";;Server=x;;"_s, u"server"_s, u"x"_s},
        {u"a==b=c"_s, u"a=b"_s, u"c"_s},
        {u"Password=;User ID=sa"_s, u"password"_s, u""_s},
    };
    for (const Case& c : cases) {
        const QMap<QString, QString> entries = ado::ParseConnectionString(c.text);
        // contains is checked apart from the value, because value() on a missing key would also
        // give the empty string that the last case expects.
        EXPECT_TRUE(entries.contains(c.key)) << c.text.toStdString();
        EXPECT_EQ(entries.value(c.key), c.value) << c.text.toStdString();
    }
}

TEST(ConnectionString, RefusesMalformedStrings)
{
    // These inputs are a key without "=", an empty key, an unclosed quote and text after a closing
    // quote. Each one must raise the same error number.
    const QString cases[] = {u"Server"_s, u"Server=x;Database"_s, u"=x"_s, u"Password=\"abc"_s, u"Password=\"abc\"def;x=1"_s};
    for (const QString& text : cases)
        EXPECT_EQ(ErrorNumberOf([&] { ado::ParseConnectionString(text); }), qint32(0x80040E73u)) << text.toStdString();
}

TEST(ConnectionString, QuotedValuesComeBackUnchanged)
{
    // Each value is quoted and placed between two other entries, then parsed back. This shows the
    // quoting keeps the value intact and leaves the following Server entry whole, even for
    // semicolons, both quote kinds, a leading space, the empty string and non-ASCII text.
    const QString values[] = {u"plain"_s,           u"a;b"_s,   u"it's"_s, u"say \"hi\""_s,
                              u"both ' and \" ;"_s, u" lead"_s, u""_s,     u"密码;1"_s};
    for (const QString& value : values) {
        const QString text = u"User ID=sa;Password="_s + ado::QuoteConnectionValue(value) + u";Server=x"_s;
        const QMap<QString, QString> entries = ado::ParseConnectionString(text);
        EXPECT_EQ(entries.value(u"password"_s), value) << text.toStdString();
        EXPECT_EQ(entries.value(u"server"_s), u"x"_s) << text.toStdString();
    }
    EXPECT_EQ(ado::QuoteConnectionValue(u"plain"_s), u"plain"_s);
}

TEST(ConnectionString, TheSessionReceivesTheExactLogin)
{
    ado::RecordingProvider provider(u"MSDAORA.1"_s);
    const QString password = u"p;w'd\"x"_s;
    auto cn = std::make_shared<ado::Connection>();
    cn->Open(u"Provider=MSDAORA.1;Data Source=orcl;User ID=scott;Password="_s + ado::QuoteConnectionValue(password));
    EXPECT_EQ(cn->State(), ado::adStateOpen);
    EXPECT_EQ(cn->Provider(), u"MSDAORA.1"_s);

    auto other = std::make_shared<ado::Connection>();
    // A user and password passed to Open take the place of the User ID and Password in the string,
    // as the second recorded Connect shows.
    other->Open(u"Provider=MSDAORA.1;Data Source=orcl;User ID=scott;Password=old"_s, u"system"_s, u"new;pw"_s);

    const auto connects = provider.Calls(ado::RecordingProvider::CallKind::Connect);
    ASSERT_EQ(connects.size(), 2);
    EXPECT_EQ(connects[0].properties.userId, u"scott"_s);
    EXPECT_EQ(connects[0].properties.password, password);
    EXPECT_EQ(connects[0].properties.value(u"Data Source"_s), u"orcl"_s);
    EXPECT_EQ(connects[1].properties.userId, u"system"_s);
    EXPECT_EQ(connects[1].properties.password, u"new;pw"_s);
}

// A registered name without a version takes any version of that name, so "SQLOLEDB" accepts
// "SQLOLEDB.1". A registered version refuses a different one ("MSDAORA.2") but accepts a bare
// name. A longer name never matches. ErrorNumberOf gives 0 when nothing is raised.
TEST(ProviderRegistry, MatchesNamesWithoutCaseAndWithOptionalVersion)
{
    struct Case
    {
        QString registered;
        QString requested;
        bool found;
    };
    const Case cases[] = {
        {u"SQLOLEDB"_s, u"SQLOLEDB.1"_s, true}, {u"SQLOLEDB"_s, u"sqloledb"_s, true},    {u"MSDAORA.1"_s, u"msdaora"_s, true},
        {u"MSDAORA.1"_s, u"MSDAORA.1"_s, true}, {u"MSDAORA.1"_s, u"MSDAORA.2"_s, false}, {u"SQLOLEDB"_s, u"SQLOLEDBX"_s, false},
    };
    for (const Case& c : cases) {
        ado::RecordingProvider provider(c.registered);
        auto cn = std::make_shared<ado::Connection>();
        const qint32 number = ErrorNumberOf([&] { cn->Open(u"Provider="_s + c.requested + u";Data Source=x"_s); });
        EXPECT_EQ(number, c.found ? 0 : ado::HResult(3706)) << c.registered.toStdString() << " / " << c.requested.toStdString();
    }
}

// With no Provider entry, the open fails and the connection stays closed. Once a provider named
// "MSDASQL" is registered, the argument-less Open that follows succeeds.
TEST(ProviderRegistry, AStringWithoutProviderAsksForTheOdbcDefault)
{
    auto cn = std::make_shared<ado::Connection>();
    try {
        cn->Open(u"Data Source=x;Initial Catalog=y"_s);
        FAIL() << "opened without a provider";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), -2146824582); // 0x800A0E7A
        EXPECT_EQ(e.description(), u"Provider cannot be found. It may not be properly installed."_s);
    }
    EXPECT_EQ(cn->State(), ado::adStateClosed);
    ado::RecordingProvider odbc(u"MSDASQL"_s);
    cn->Open();
    EXPECT_EQ(cn->State(), ado::adStateOpen);
}

// The result has the provider first, then the login part, then the entries in the order given.
// Only values that need it are double-quoted, such as the password with ";" and "'" and the
// catalog with its surrounding spaces. Parsing the string gives both back unchanged.
TEST(SqlOleDbConnectString, KeepsTheLoginPartAndEntryOrderAndQuotesWhatMustBe)
{
    EXPECT_EQ(ado::SqlOleDbConnectString(ado::SqlOleDbLoginPart(true, {}, {}), {{u"Server"_s, u"DB1"_s}}),
              u"Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Server=DB1"_s);
    const QString text = ado::SqlOleDbConnectString(ado::SqlOleDbLoginPart(false, u"sa"_s, u"a;b'c"_s),
                                                    {{u"Data Source"_s, u"DB1"_s}, {u"Initial Catalog"_s, u" x "_s}});
    EXPECT_EQ(text, u"Provider=SQLOLEDB.1;User ID=sa;Password=\"a;b'c\";Data Source=DB1;Initial Catalog=\" x \""_s);
    const QMap<QString, QString> entries = ado::ParseConnectionString(text);
    EXPECT_EQ(entries.value(u"password"_s), u"a;b'c"_s);
    EXPECT_EQ(entries.value(u"initial catalog"_s), u" x "_s);
}

// master's logins: PBKDF2 against published known answers, and the stored hashes.
#include "sqlsrv/Master.h"
#include "sqlsrv/Pbkdf2.h"
#include "ServerFixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sqlsrv::test {

// Each case derives a key of `length` bytes and compares its hex form; a SHA-256 block is 32
// bytes, so the 40- and 64-byte cases need a second block, and the 40-byte case keeps only part of
// it.
TEST(MasterPbkdf2, GivesTheKnownAnswers)
{
    struct Case
    {
        const char* password;
        const char* salt;
        int iterations;
        // Length of the output in bytes; `hex` holds twice that many characters.
        int length;
        const char* hex;
    };
    const Case cases[] = {
        {"passwd", "salt", 1, 64,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000, 64,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
        {"password", "salt", 2, 32, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
        // A key longer than the hash's block is hashed first.
        {"a password longer than one block of the hash, which HMAC hashes before it keys with it: 0123456789", "NaCl salt", 1000,
         32, "0ab66b073bb356ffec577131b4dd38c3ac841ef5a8ddf0dee2e6c7a929c12dbb"},
    };
    // The password is streamed with a failure so the trace names the case that differs.
    for (const Case& c : cases)
        EXPECT_EQ(Pbkdf2HmacSha256(c.password, c.salt, c.iterations, c.length).toHex(), QByteArray(c.hex)) << c.password;
}

TEST(MasterPasswordHash, IsSaltedAndMatchesOnlyItsPassword)
{
    // Two hashes of one password must differ in both salt and hash, so each Make call salts
    // afresh.
    const PasswordHash first = PasswordHash::Make(u"Secret-1"_s);
    const PasswordHash second = PasswordHash::Make(u"Secret-1"_s);
    EXPECT_NE(first.salt, second.salt);
    EXPECT_NE(first.hash, second.hash);
    EXPECT_TRUE(first.matches(u"Secret-1"_s));
    // A case difference and an empty password must both fail against the stored hash.
    EXPECT_FALSE(first.matches(u"secret-1"_s));
    EXPECT_FALSE(first.matches(QString()));
}

// No members of its own; `server`, `Login` and `Password` come from ServerFixture.
class MasterLogins : public ServerFixture
{};

TEST_F(MasterLogins, KeepsHashesAndAdmitsListedOsUsers)
{
    Master& master = server->master();
    EXPECT_TRUE(master.checkPassword(u"SA"_s, Password)); // login names ignore case
    EXPECT_FALSE(master.checkPassword(Login, u"wrong"_s));
    // An unknown login fails even with a password that is valid for another login.
    EXPECT_FALSE(master.checkPassword(u"nobody"_s, Password));
    master.addLogin(u"clerk"_s, u"pw"_s);
    EXPECT_TRUE(master.checkPassword(u"clerk"_s, u"pw"_s));

    // The file is read directly rather than through master. Exactly one sysxlogins row must exist
    // for clerk, and its password column must not contain the plain text.
    SqliteFile file(server->dataFolder() + u"/master.mdf", SqliteFile::Mode::ReadOnly);
    const auto stored = file.query(u"SELECT password FROM sysxlogins WHERE name = 'clerk'"_s);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_FALSE(stored[0][0].toByteArray().contains("pw"));

    // OS users are matched without regard to case (admitted as HOST\someone, found as
    // host\SOMEONE), and admitting one gives it no password login.
    EXPECT_FALSE(master.admits(u"HOST\\someone"_s));
    master.admitOsUser(u"HOST\\someone"_s);
    EXPECT_TRUE(master.admits(u"host\\SOMEONE"_s));
    EXPECT_FALSE(master.checkPassword(u"HOST\\someone"_s, QString())); // no password login for it
}

// A password verified once is recognised without the derivation, but only against the hash it
// was verified with: a password changed here or by another process is checked afresh.
TEST_F(MasterLogins, RemembersAVerifiedPasswordOnlyUntilItChanges)
{
    Master& master = server->master();
    master.addLogin(u"clerk"_s, u"first"_s);
    EXPECT_TRUE(master.checkPassword(u"clerk"_s, u"first"_s));
    EXPECT_TRUE(master.checkPassword(u"clerk"_s, u"first"_s));
    EXPECT_FALSE(master.checkPassword(u"clerk"_s, u"First"_s));

    // Adding the same login again replaces its password. The remembered check of "first" must not
    // outlive the hash it was made against.
    master.addLogin(u"clerk"_s, u"second"_s);
    EXPECT_FALSE(master.checkPassword(u"clerk"_s, u"first"_s));
    EXPECT_TRUE(master.checkPassword(u"clerk"_s, u"second"_s));

    {
        // The block closes the file before the checks below. The new salt, iterations and hash
        // reach sysxlogins without going through master, so master must notice a change it did not
        // make.
        SqliteFile file(server->dataFolder() + u"/master.mdf", SqliteFile::Mode::ReadWrite);
        const PasswordHash third = PasswordHash::Make(u"third"_s);
        file.exec(u"UPDATE sysxlogins SET salt = ?, iterations = ?, password = ? WHERE name = 'clerk'"_s,
                  {third.salt, third.iterations, third.hash});
    }
    EXPECT_FALSE(master.checkPassword(u"clerk"_s, u"second"_s));
    EXPECT_TRUE(master.checkPassword(u"clerk"_s, u"third"_s));

    // Once the name is admitted as an OS user, even the current password is refused.
    master.admitOsUser(u"clerk"_s); // the name is an operating system user's now
    EXPECT_FALSE(master.checkPassword(u"clerk"_s, u"third"_s));
}

TEST_F(MasterLogins, ListsMasterAndCreatedDatabasesInSysdatabases)
{
    // After this, sysdatabases must hold exactly master (dbid 1) and Ledger. Ledger's filename is
    // a Windows-style path, and the lookup by "LEDGER" shows database names ignore case.
    createDatabase(u"Ledger"_s);
    SqliteFile file(server->dataFolder() + u"/master.mdf", SqliteFile::Mode::ReadOnly);
    const auto rows = file.query(u"SELECT name, dbid, filename FROM sysdatabases ORDER BY dbid"_s);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0].toString(), u"master");
    EXPECT_EQ(rows[0][1].toInt(), 1);
    EXPECT_EQ(rows[1][0].toString(), u"Ledger");
    EXPECT_TRUE(rows[1][2].toString().endsWith(u"\\Ledger.mdf")) << rows[1][2].toString().toStdString();
    EXPECT_TRUE(server->master().database(u"LEDGER"_s).has_value());
}

} // namespace sqlsrv::test

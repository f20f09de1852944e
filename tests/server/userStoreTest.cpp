/*
 * Checks how logins are decided and how version strings are ordered. The login tests each fill a
 * fresh schema database through putUser and setSetting, then hand it to checkLogin and compare the
 * result and, on success, the level. Settings are read from that same database, so they have to be
 * in place before the call they should affect. The version test needs no database and pins down
 * the ordering behind the two version limits.
 */
#include "userStore.h"

#include <gtest/gtest.h>

#include "quoteDatabase.h"
#include "serverTestDb.h"

using namespace quoteserver;

TEST(UserStore, LoginResults) {
    servertest::SchemaDb t;
    putUser(t.db, "alice", "Alice", "s3cret", 8, 1000);
    putUser(t.db, "bob", "Bob", "pw", 16, 1000);
    // A disabled account answers like an unknown one, even with its right password.
    t.exec("UPDATE users SET enabled = 0 WHERE user_id = 'bob'");
    setSetting(t.db, "min_update_version", "2.0");
    // Two limits, two answers: 1.9.9 is below 2.0 and too old, 2.4.9 lies between them and is
    // refused, 2.10 passes because 10 is more than 5.
    setSetting(t.db, "min_version", "2.5.0");
    struct Case {
        const char* user;
        const char* password;
        const char* version;
        LoginResult result;
    } cases[] = {
        {"alice", "s3cret", "2.5.0.0", lrAccepted},     {"alice", "s3cret", "2.10", lrAccepted},
        {"alice", "S3cret", "2.5", lrWrongPassword},    {"alice", "", "2.5", lrWrongPassword},
        {"nobody", "x", "2.5", lrNoSuchUser},           {"bob", "pw", "2.5", lrNoSuchUser},
        {"alice", "s3cret", "2.4.9", lrVersionRefused}, {"alice", "s3cret", "1.9.9", lrVersionTooOld},
        {"alice", "s3cret", "", lrVersionTooOld},
    };
    for (const auto& c : cases) {
        auto out = checkLogin(t.db, c.user, c.password, c.version);
        EXPECT_EQ(out.result, c.result) << c.user << "/" << c.password << "/" << c.version;
        if (c.result == lrAccepted) {
            EXPECT_EQ(out.level, 8);
            EXPECT_EQ(out.userName, "Alice");
        }
    }
}

TEST(UserStore, PasswordIsNotStoredInClear) {
    servertest::SchemaDb t;
    putUser(t.db, "carol", "", "plain-password", 16, 1000);
    TDBQuery st(&t.db);
    st.SQL = "SELECT salt, pw_hash FROM users WHERE user_id = 'carol'";
    st.Open();
    ASSERT_FALSE(st.Eof());
    EXPECT_EQ(st.AsString(0).size(), 16u);
    EXPECT_EQ(st.AsString(1).size(), 32u);
    EXPECT_EQ(st.AsString(1).find("plain-password"), std::string::npos);
    // A second account with the same password gets another salt and digest.
    putUser(t.db, "dave", "", "plain-password", 16, 1000);
    // Two accounts with one password must give two digests; without a salt the count would be 1.
    EXPECT_EQ(t.scalar("SELECT count(DISTINCT pw_hash) FROM users"), 2);
}

TEST(UserStore, FreeLoginIsAnExplicitSetting) {
    servertest::SchemaDb t;
    // Before the setting exists, an unknown user is turned away.
    EXPECT_EQ(checkLogin(t.db, "001122334455", "", "1.0").result, lrNoSuchUser);
    setSetting(t.db, "free_login", "1");
    setSetting(t.db, "free_login_level", "4");
    auto out = checkLogin(t.db, "001122334455", "", "1.0");
    EXPECT_EQ(out.result, lrAccepted);
    EXPECT_EQ(out.level, 4);
    // Known accounts still need their password.
    putUser(t.db, "erin", "", "pw", 16, 1000);
    EXPECT_EQ(checkLogin(t.db, "erin", "wrong", "1.0").result, lrWrongPassword);
}

TEST(UserStore, VersionOrder) {
    EXPECT_LT(compareVersions("1.9", "1.10"), 0);
    // Absent parts count as zero.
    EXPECT_EQ(compareVersions("2.0", "2.0.0.0"), 0);
    EXPECT_GT(compareVersions("3", "2.99.99"), 0);
    EXPECT_LT(compareVersions("", "0.0.1"), 0);
    // Within a part, what follows the leading digits is ignored: "2b3" counts as 2.
    EXPECT_EQ(compareVersions("1.2b3", "1.2"), 0);
}

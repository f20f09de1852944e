/*
 * Passwords are sealed with protectPassword and read back under good, damaged, foreign and missing
 * keys. The first sealing creates the key file and later calls use it again, so a stored text can
 * be read only with the key file it was sealed under. readStoredPassword tells sealed, older
 * clear, unreadable and empty values apart, and the other readers are checked against its answer.
 */
#include "protectedPassword.h"

#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <fstream>
#include <set>

namespace fs = std::filesystem;
using namespace platform;

// Gives each test its own folder, named after the process and the test, so tests running side by
// side do not share a key. Only the paths are set: protectPassword has to create the missing
// folders itself.
class ProtectedPassword : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("velmora-pw-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process number may have left, since an old key
        // file would defeat the checks on creation.
        fs::remove_all(dir);
        keyFile = dir / "cfg" / "Velmora" / "password.key";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir, keyFile;
};

TEST_F(ProtectedPassword, RoundTripCreatesAPrivateKeyFileOnce) {
    // 7 ASCII bytes and 6 more make 13. With nonce and tag that is 53 bytes, or 18 Base64 groups
    // and 72 characters, the size checked below.
    const std::string clear = "s3cret:\xe5\xaf\x86\xe7\xa0\x81";  // UTF-8 bytes go through unchanged
    std::string stored = protectPassword(clear, keyFile);
    ASSERT_TRUE(fs::exists(keyFile));
    struct stat st {};
    ASSERT_EQ(::stat(keyFile.c_str(), &st), 0);
    // The mask removes the file type bits; 0600 leaves reading and writing to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(fs::file_size(keyFile), 32u);
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    EXPECT_EQ(unprotectPassword(stored, keyFile), clear);
    EXPECT_TRUE(isProtectedPassword(stored, keyFile));

    // Stored form: Base64 of a 24-byte nonce and the box (16-byte tag + the bytes).
    EXPECT_EQ(stored.size(), (24 + 16 + clear.size() + 2) / 3 * 4);

    // The same key is used again; a fresh nonce makes each stored form different.
    std::string again = protectPassword(clear, keyFile);
    EXPECT_NE(again, stored);
    EXPECT_EQ(unprotectPassword(again, keyFile), clear);
    // The first form must still open, which shows that the second call did not write a new key.
    EXPECT_EQ(unprotectPassword(stored, keyFile), clear);
}

TEST_F(ProtectedPassword, EmptyStaysEmpty) {
    EXPECT_EQ(protectPassword("", keyFile), "");
    // An empty password is returned without a key being made.
    EXPECT_FALSE(fs::exists(keyFile));
    EXPECT_EQ(unprotectPassword("", keyFile), "");
}

TEST_F(ProtectedPassword, OnlyValuesThatCannotBeSealedOnesAreOlderClearTextPasswords) {
    std::string stored = protectPassword("pw", keyFile);
    std::string tampered = stored;
    // Swapping in A or B always changes the character and keeps the text valid Base64. The 42
    // sealed bytes give 56 characters, so this is character 50, which lies behind the nonce.
    tampered[tampered.size() - 6] = tampered[tampered.size() - 6] == 'A' ? 'B' : 'A';
    struct Case {
        std::string stored;
        TStoredPasswordKind kind;
    };
    // The dividing line is 40 bytes, the nonce plus the tag: a text that decodes to less, or not
    // at all, cannot be a sealed value.
    const Case cases[] = {
        {"hunter2", TStoredPasswordKind::OlderClearText},   // not Base64
        {"YWJjZA==", TStoredPasswordKind::OlderClearText},  // Base64, too short for a box
        {"abc d===", TStoredPasswordKind::OlderClearText},  // broken padding
        // 39 bytes: one short of a nonce and a tag
        {"QUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFB", TStoredPasswordKind::OlderClearText},
        // Base64 of a box-sized value that does not unseal: reported, never used as a password
        {"QUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUE=", TStoredPasswordKind::Unreadable},
        {tampered, TStoredPasswordKind::Unreadable},  // one byte of the box changed
        {"", TStoredPasswordKind::Empty},
        {stored, TStoredPasswordKind::Sealed},
    };
    for (const Case& c : cases) {
        TStoredPassword r = readStoredPassword(c.stored, keyFile);
        EXPECT_EQ(int(r.Kind), int(c.kind)) << c.stored;
        // Unreadable and empty values both give an empty password, so only Kind tells them apart.
        const std::string expected = c.kind == TStoredPasswordKind::OlderClearText ? c.stored
                                     : c.kind == TStoredPasswordKind::Sealed       ? std::string("pw")
                                                                                   : std::string();
        EXPECT_EQ(r.Clear, expected) << c.stored;
        EXPECT_EQ(unprotectPassword(c.stored, keyFile), expected) << c.stored;
        EXPECT_EQ(isProtectedPassword(c.stored, keyFile), c.kind == TStoredPasswordKind::Sealed) << c.stored;
    }
}

TEST_F(ProtectedPassword, AnotherUsersKeyDoesNotUnsealAndIsNotTakenForAPassword) {
    std::string stored = protectPassword("pw", keyFile);
    fs::path other = dir / "other" / "password.key";
    // Called for its side effect: it creates a second key file.
    protectPassword("x", other);
    EXPECT_EQ(int(readStoredPassword(stored, other).Kind), int(TStoredPasswordKind::Unreadable));
    EXPECT_EQ(unprotectPassword(stored, other), "");
    // No key at all: nothing unseals, nothing is created.
    fs::path none = dir / "none" / "password.key";
    EXPECT_EQ(int(readStoredPassword(stored, none).Kind), int(TStoredPasswordKind::Unreadable));
    EXPECT_EQ(unprotectPassword(stored, none), "");
    EXPECT_FALSE(fs::exists(none));
}

TEST_F(ProtectedPassword, DamagedKeyFileIsRefusedNotReplaced) {
    fs::create_directories(keyFile.parent_path());
    std::ofstream(keyFile) << "short";
    EXPECT_THROW(protectPassword("pw", keyFile), EPasswordKeyError);
    // The file must keep its 5 bytes. A new key in its place would make everything sealed under
    // the old one unreadable for good.
    EXPECT_EQ(fs::file_size(keyFile), 5u);
}

TEST_F(ProtectedPassword, ProcessesStartingAtOnceShareOneKey) {
    // Several processes create the key at the same moment; every stored form unseals afterwards.
    const int kProcs = 6;
    std::vector<fs::path> outs;
    std::vector<pid_t> pids;
    for (int i = 0; i < kProcs; ++i) {
        outs.push_back(dir / ("out" + std::to_string(i)));
        fs::create_directories(dir);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string s;
            try {
                s = protectPassword("same", keyFile);
            } catch (...) {
                // _exit ends the child at once, so it never returns into the test runner or
                // reaches TearDown, which would delete the folder the others are using.
                _exit(2);
            }
            // The temporary stream is closed at the end of this statement, so the text is in the
            // file before _exit.
            std::ofstream(outs.back()) << s;
            _exit(0);
        }
        pids.push_back(pid);
    }
    // All children must have ended before their output and the key folder are looked at.
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (const fs::path& o : outs) {
        std::ifstream in(o);
        std::string s;
        in >> s;
        // Had two processes sealed under different keys, the forms made with the key that was not
        // kept would come back empty here.
        EXPECT_EQ(unprotectPassword(s, keyFile), "same");
    }
    for (const auto& e : fs::directory_iterator(keyFile.parent_path()))
        EXPECT_EQ(e.path().filename(), "password.key") << "temporary file left behind";
}

TEST_F(ProtectedPassword, KeyFileFollowsTheConfigurationFolder) {
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    std::string saved = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    ::setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);
    EXPECT_EQ(passwordKeyFile(), dir / "xdg" / "Velmora" / "password.key");
    // Without a path argument, both calls must use the file that passwordKeyFile names.
    std::string stored = protectPassword("pw");
    EXPECT_TRUE(fs::exists(dir / "xdg" / "Velmora" / "password.key"));
    EXPECT_EQ(unprotectPassword(stored), "pw");
    if (saved.empty())
        ::unsetenv("XDG_CONFIG_HOME");
    else
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

/*
 * Loads the shared library at QUILLON_PATH at run time and drives its three exported functions
 * through pointers looked up by name. Each test gets its own fresh directory, writes small XML
 * files there, calls an entry point and checks the returned bool, the output buffers and sometimes
 * the file's bytes. XDG_CONFIG_HOME points into that directory before the library is loaded, so
 * passwords sealed by a test and unsealed by the library depend on the same per-test
 * configuration.
 */
#include "Quillon.h"
#include "VersionFile.h"
#include "protectedPassword.h"

#include <dlfcn.h>

#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <memory>
#include <sstream>
#include "testDir.h"

namespace fs = std::filesystem;

namespace {

class Quillon : public ::testing::Test {
protected:
    void SetUp() override {
        dir = freshTestDir("velmora-quillon-");
        ::setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
        // RTLD_NOW resolves the library's undefined functions at load, so a missing dependency
        // fails here and not in the middle of a test. RTLD_LOCAL keeps its symbols from serving
        // libraries loaded later.
        lib = ::dlopen(QUILLON_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << ::dlerror();
        change = reinterpret_cast<TFnVerUpdate>(::dlsym(lib, "HD_ChangeVersion"));
        get = reinterpret_cast<TFnVerGet>(::dlsym(lib, "HD_GetVersion"));
        proxy = reinterpret_cast<TFnGetProxyConfig>(::dlsym(lib, "HD_GetProxyConfig"));
        ASSERT_TRUE(change && get && proxy);
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when lib may still be null.
        if (lib) ::dlclose(lib);
        fs::remove_all(dir);
    }
    fs::path write(const std::string& name, const std::string& text) {
        fs::path p = dir / name;
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before a caller passes the path on.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // The starting values differ from the defaults the reader writes (0, empty, false), so a test
    // can tell a field that was never written from one that was set to its default.
    struct Proxy {
        int32_t type = -7;
        char host[256] = "unchanged";
        uint16_t port = 7;
        bool auth = true;
        char user[256] = "unchanged";
        char pass[256] = "unchanged";
    };
    // len counts characters without the closing zero, hence 255 for the 256-byte arrays. The same
    // limit goes to host, user and password.
    bool readProxy(const fs::path& file, Proxy& p, int32_t len = 255) {
        return proxy(file.c_str(), &p.type, p.host, len, &p.port, &p.auth, p.user, len, p.pass, len);
    }

    fs::path dir;
    void* lib = nullptr;
    TFnVerUpdate change = nullptr;
    TFnVerGet get = nullptr;
    TFnGetProxyConfig proxy = nullptr;
};

const char* kVersion =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<lastversion>\n  <version>V3.0a</version>\n  <update>2012-05-01</update>\n</lastversion>\n";

TEST_F(Quillon, OnlyTheThreeEntriesAreExported) {
    // nm sorts by name, which fixes the order of the expected string below; awk keeps the third
    // column, the symbol name.
    FILE* p =
        ::popen(("nm -D --defined-only " + std::string(QUILLON_PATH) + " | awk '{print $3}'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string names;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        // Mangled C++ names start with _Z, so a leaked C++ symbol would show up in the comparison.
        // fgets keeps the newline, which separates the names.
        if (s.rfind("HD_", 0) == 0 || s.find("_Z") == 0) names += s;
    }
    ::pclose(p);
    EXPECT_EQ(names, "HD_ChangeVersion\nHD_GetProxyConfig\nHD_GetVersion\n");
}

TEST_F(Quillon, GetVersionCopiesAtMostTheGivenLengthAndAZero) {
    fs::path f = write("Version.xml", kVersion);
    char buf[256];
    std::memset(buf, 'x', sizeof buf);
    ASSERT_TRUE(get(f.c_str(), buf, 255));
    EXPECT_STREQ(buf, "V3.0a");
    std::memset(buf, 'x', sizeof buf);
    ASSERT_TRUE(get(f.c_str(), buf, 3));
    // With length 3, "V3." fills bytes 0 to 2, the zero lands in byte 3, and byte 4 must still
    // hold the x from memset. The explicit 5 is needed because the literal contains a zero.
    EXPECT_EQ(std::string(buf, 5), std::string("V3.\0x", 5));
}

TEST_F(Quillon, FailuresAnswerFalse) {
    char buf[256] = "";
    const std::pair<const char*, std::string> cases[] = {
        {"missing file", ""},
        {"malformed", "<lastversion><version>1</version>"},
        {"no version element", "<lastversion><update>x</update></lastversion>"},
        {"empty file", " "},
    };
    for (const auto& [what, text] : cases) {
        // Empty text marks the case where no file is created, which is why the "empty file" case
        // holds a single space.
        fs::path f = text.empty() ? dir / "nothing.xml" : write("v.xml", text);
        EXPECT_FALSE(get(f.c_str(), buf, 255)) << what;
        EXPECT_FALSE(change(f.c_str(), "2", "d")) << what;
    }
    fs::path f = write("Version.xml", kVersion);
    EXPECT_FALSE(get(nullptr, buf, 255));
    EXPECT_FALSE(get(f.c_str(), nullptr, 255));
    EXPECT_FALSE(change(f.c_str(), nullptr, "d"));
    // The refused change with a null version must leave the file byte for byte as it was.
    EXPECT_EQ(readWholeFile(f), kVersion);
}

TEST_F(Quillon, ChangeVersionWritesBothElements) {
    fs::path f = write("Version.xml", kVersion);
    ASSERT_TRUE(change(f.c_str(), "V3.1", "2013-01-02"));
    EXPECT_EQ(versionfile::ReadVersion(f), "V3.1");
    EXPECT_NE(readWholeFile(f).find("<update>2013-01-02</update>"), std::string::npos);
    // A null date is written empty.
    ASSERT_TRUE(change(f.c_str(), "V3.2", nullptr));
    char buf[256];
    ASSERT_TRUE(get(f.c_str(), buf, 255));
    EXPECT_STREQ(buf, "V3.2");
    EXPECT_EQ(readWholeFile(f).find("2013-01-02"), std::string::npos);
    // GBK texts in, GBK texts out; the file itself holds UTF-8.
    ASSERT_TRUE(change(f.c_str(),
                       "\xb0\xe6\xb1\xbe"
                       "2",
                       "d"));  // "版本2" in GBK
    // The two Chinese characters grow from two bytes each in GBK to three each in UTF-8. The
    // literals are split before the 2 because a hex escape would otherwise swallow that digit.
    EXPECT_EQ(versionfile::ReadVersion(f),
              "\xe7\x89\x88\xe6\x9c\xac"
              "2");
    ASSERT_TRUE(get(f.c_str(), buf, 255));
    EXPECT_STREQ(buf,
                 "\xb0\xe6\xb1\xbe"
                 "2");
}

TEST_F(Quillon, ChangeVersionWithoutUpdateElementLeavesTheFile) {
    const std::string text = "<lastversion><version>V1</version></lastversion>";
    fs::path f = write("Version.xml", text);
    EXPECT_FALSE(change(f.c_str(), "V2", "d"));
    EXPECT_EQ(readWholeFile(f), text);
    // Only the original may remain in the directory, so a temporary file left by the failed change
    // would be caught here.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename(), "Version.xml") << "left behind: " << e.path();
}

TEST_F(Quillon, ProxyConfigOfTheFirstUser) {
    const std::string stored = platform::protectPassword("p@ss");
    // The User element is found although Server comes first, and the second User, with type 1,
    // must not replace the 4. The odd spelling of "tRuE" checks that case is ignored.
    fs::path f = write("LoginInfo.xml",
                       "<LoginInfo><Server/><User ProxyType=\"4\" ProxyHost=\"127.0.0.1\" ProxyPort=\"1080\" "
                       "ProxyAuth=\"tRuE\" ProxyUser=\"bob\" ProxyPassword=\"" +
                           stored + "\"/><User ProxyType=\"1\"/></LoginInfo>");
    Proxy p;
    ASSERT_TRUE(readProxy(f, p));
    EXPECT_EQ(p.type, 4);
    EXPECT_STREQ(p.host, "127.0.0.1");
    EXPECT_EQ(p.port, 1080);
    EXPECT_TRUE(p.auth);
    EXPECT_STREQ(p.user, "bob");
    EXPECT_STREQ(p.pass, "p@ss");
    // Short buffers cut the texts.
    Proxy s;
    ASSERT_TRUE(readProxy(f, s, 2));
    EXPECT_STREQ(s.host, "12");
    // The cut applies to the unsealed text: "p@" is the start of "p@ss", not of the stored form.
    EXPECT_STREQ(s.pass, "p@");
}

TEST_F(Quillon, ProxyConfigDefaultsAndOlderClearTextPassword) {
    fs::path f = write("LoginInfo.xml", "<LoginInfo><User Name=\"a\"/></LoginInfo>");
    Proxy p;
    // Absent attributes are no failure: the call succeeds and overwrites the starting values with
    // zero, false or empty text.
    ASSERT_TRUE(readProxy(f, p));
    EXPECT_EQ(p.type, 0);
    EXPECT_STREQ(p.host, "");
    EXPECT_EQ(p.port, 0);
    EXPECT_FALSE(p.auth);
    EXPECT_STREQ(p.user, "");
    EXPECT_STREQ(p.pass, "");

    fs::path old =
        write("Old.xml", "<LoginInfo><User ProxyPassword=\"plain pw\" ProxyAuth=\"False\"/></LoginInfo>");
    Proxy q;
    ASSERT_TRUE(readProxy(old, q));
    // A password that is not in sealed form is handed out as it stands.
    EXPECT_STREQ(q.pass, "plain pw");
}

TEST_F(Quillon, ProxyConfigFailuresKeepWhatWasWrittenBefore) {
    // "80a" must be rejected as a whole, not read as 80. Type and host come before the port and
    // are already written by then.
    fs::path f = write(
        "LoginInfo.xml",
        "<LoginInfo><User ProxyType=\"2\" ProxyHost=\"h\" ProxyPort=\"80a\" ProxyUser=\"u\"/></LoginInfo>");
    Proxy p;
    EXPECT_FALSE(readProxy(f, p));
    EXPECT_EQ(p.type, 2);
    EXPECT_STREQ(p.host, "h");
    EXPECT_EQ(p.port, 7);  // the failing value and those after it are not written
    EXPECT_TRUE(p.auth);
    EXPECT_STREQ(p.user, "unchanged");

    // One struct serves all three failing calls; its type is checked after the first, where no
    // User element exists to read from.
    Proxy none;
    EXPECT_FALSE(readProxy(write("NoUser.xml", "<LoginInfo><Server/></LoginInfo>"), none));
    EXPECT_EQ(none.type, -7);
    EXPECT_FALSE(readProxy(dir / "missing.xml", none));
    EXPECT_FALSE(readProxy(write("BadAuth.xml", "<L><User ProxyAuth=\"yes\"/></L>"), none));
}

TEST_F(Quillon, ProxyPasswordThatDoesNotUnsealIsNotHandedOut) {
    // Sealed under a key that is gone: refused, not passed on as if it were a clear password.
    const std::string stored = platform::protectPassword("p@ss");
    // This must come after sealing and before reading, so that the stored password exists but its
    // key does not.
    fs::remove_all(dir / "cfg");
    fs::path f = write("LoginInfo.xml",
                       "<UserInfo><User ProxyType=\"1\" ProxyPassword=\"" + stored + "\"/></UserInfo>");
    Proxy p;
    EXPECT_FALSE(readProxy(f, p));
    // The type is written before the password is tried, so it shows that the User element was
    // found, here under a UserInfo root, and that the failure came later.
    EXPECT_EQ(p.type, 1);
    EXPECT_STREQ(p.pass, "unchanged");
}

}  // namespace

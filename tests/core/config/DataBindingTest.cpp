// The configuration files through their bindings: the exact text of a new login file, round
// trips of every value, the protected passwords with the older clear-text rule, and files that
// are damaged in the ways users and crashes damage them.
#include "DataBindingLoginInfo.h"
#include "DataBindingServers.h"
#include "DataBindingVersion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "testDir.h"

namespace fs = std::filesystem;
using namespace databinding;
using platform::TStoredPasswordKind;

namespace {

// Gives each test its own folder and points XDG_CONFIG_HOME inside it. The password key that
// sealing creates therefore lands in dir/cfg, apart from the user's real configuration, and
// TearDown removes it with everything else.
class ConfigFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 1 replaces a value already in the environment. The cfg folder is only
        // named here, not created, so a test can tell from its existence whether a key was stored.
        // This has to run before a test seals its first password.
        dir = freshTestDir("velmora-config-");
        ::setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Binary mode keeps NUL bytes and line ends exactly as given. The unnamed stream closes at the
    // end of its statement, so the text is on disk before the path is returned. Writing the same
    // name again replaces the old content.
    fs::path write(const std::string& name, const std::string& text) {
        fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    fs::path dir;
};

TEST_F(ConfigFiles, NewLoginFileHoldsExactlyTheDefaults) {
    auto info = NewDefaultUserInfo();
    const fs::path f = dir / "LoginInfo.xml";
    info->SaveToFile(f);
    // Compared byte for byte, so attribute order, indentation and the "True"/"False" spelling are
    // all fixed. LastUser and ProxyUser are left out entirely, while other empty values such as ID
    // are written as "".
    EXPECT_EQ(
        readWholeFile(f),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<UserInfo LastServer=\"0\">\n"
        "  <User ID=\"\" SavePassword=\"False\" RelaMarrowby=\"0\" RelaMarrowbyExec=\"\" ProxyType=\"0\" "
        "ProxyHost=\"\" ProxyPort=\"0\" ProxyAuth=\"True\" ProxyPassword=\"\" />\n"
        "</UserInfo>\n");
    auto back = LoadUserInfo(f);
    EXPECT_FALSE(back->Root().attribute("LastUser"));
    ASSERT_EQ(back->Count(), 1);
    EXPECT_FALSE(back->User(0).HasAttribute("ProxyUser"));
    EXPECT_TRUE(back->User(0).ProxyAuth());
    EXPECT_EQ(back->User(0).StoredPassword(), "");
    EXPECT_FALSE(fs::exists(dir / "cfg")) << "an empty password needs no key";
}

TEST_F(ConfigFiles, LoginFileRoundTripKeepsEveryValueAndSealsBothPasswords) {
    auto info = NewUserInfo();
    IXMLUserType u = info->Add();
    // A hex escape takes in every hex digit that follows it. The path works because "/" comes
    // after \x85; a letter from a to f there would change the last byte.
    const std::string exec = "/opt/\xe8\xa1\x8c\xe6\x83\x85/run";  // UTF-8 path
    u.SetID("Mac_001A2B3C4D5E");
    u.SetSavePassword(true);
    u.SetPassword("user pw");
    u.SetRelaMarrowby(19);
    u.SetRelaMarrowbyExec(exec);
    u.SetProxyType(4);
    u.SetProxyHost("127.0.0.1");
    u.SetProxyPort(65535);
    u.SetProxyAuth(false);
    u.SetProxyUser("bob");
    u.SetProxyPassword("proxy \xe5\xaf\x86");
    info->SetLastServer(2);
    info->SetLastUser(0);
    const fs::path f = dir / "LoginInfo.xml";
    info->SaveToFile(f);

    const std::string text = readWholeFile(f);
    // Neither password may show up in the file. The search is case-sensitive, so "proxy" finds the
    // start of the proxy password but not attribute names such as ProxyHost. No other value in
    // this test may contain that lower-case word.
    EXPECT_EQ(text.find("user pw"), std::string::npos);
    EXPECT_EQ(text.find("proxy"), std::string::npos);
    EXPECT_NE(text.find("SavePassword=\"True\""), std::string::npos);

    auto back = LoadUserInfo(f);
    EXPECT_EQ(back->FileName(), f);
    // Checking values is a step separate from loading. Port 65535 passes here, while the
    // damaged-file test has 70000 refused.
    EXPECT_NO_THROW(CheckUserInfo(*back));
    EXPECT_EQ(back->LastServer(), 2);
    EXPECT_EQ(back->LastUser(), 0);
    IXMLUserType b = back->User(0);
    EXPECT_EQ(b.ID(), "Mac_001A2B3C4D5E");
    EXPECT_TRUE(b.SavePassword());
    EXPECT_EQ(b.RelaMarrowby(), 19);
    EXPECT_EQ(b.RelaMarrowbyExec(), exec);
    EXPECT_EQ(b.ProxyType(), 4);
    EXPECT_EQ(b.ProxyHost(), "127.0.0.1");
    EXPECT_EQ(b.ProxyPort(), 65535);
    EXPECT_FALSE(b.ProxyAuth());
    EXPECT_EQ(b.ProxyUser(), "bob");
    EXPECT_EQ(int(b.Password().Kind), int(TStoredPasswordKind::Sealed));
    EXPECT_EQ(b.Password().Clear, "user pw");
    EXPECT_EQ(int(b.ProxyPassword().Kind), int(TStoredPasswordKind::Sealed));
    EXPECT_EQ(b.ProxyPassword().Clear, "proxy \xe5\xaf\x86");

    // Saving again under its own name changes nothing that was read.
    back->Save();
    auto again = LoadUserInfo(f);
    EXPECT_EQ(again->User(0).ProxyPassword().Clear, "proxy \xe5\xaf\x86");
    // Saving must leave nothing extra behind: only the login file and the folder holding the key
    // may be in dir.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_TRUE(e.path().filename() == "LoginInfo.xml" || e.path().filename() == "cfg") << e.path();
}

TEST_F(ConfigFiles, OlderClearTextPasswordsAreUsedAndSealedAtTheNextSave) {
    // The two passwords are stored in different places: the proxy password is an attribute, the
    // user's own password is the text inside the User element. Both have to follow the clear-text
    // rule.
    const fs::path f = write("LoginInfo.xml",
                             "<?xml version=\"1.0\"?><UserInfo LastServer=\"1\" LastUser=\"0\">"
                             "<User ID=\"x\" SavePassword=\"true\" ProxyPassword=\"plain pw\">hunter2</User>"
                             "</UserInfo>");
    auto info = LoadUserInfo(f);
    IXMLUserType u = info->User(0);
    platform::TStoredPassword proxy = u.ProxyPassword(), pw = u.Password();
    EXPECT_EQ(int(proxy.Kind), int(TStoredPasswordKind::OlderClearText));
    EXPECT_EQ(proxy.Clear, "plain pw");
    EXPECT_EQ(int(pw.Kind), int(TStoredPasswordKind::OlderClearText));
    EXPECT_EQ(pw.Clear, "hunter2");
    // Passing the clear text back through the setters before Save is what this test relies on to
    // get it sealed. Both values were read beforehand, so neither read sees a changed entry.
    u.SetProxyPassword(proxy.Clear);
    u.SetPassword(pw.Clear);
    info->Save();
    const std::string text = readWholeFile(f);
    EXPECT_EQ(text.find("plain pw"), std::string::npos);
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    auto back = LoadUserInfo(f);
    EXPECT_EQ(int(back->User(0).ProxyPassword().Kind), int(TStoredPasswordKind::Sealed));
    EXPECT_EQ(back->User(0).ProxyPassword().Clear, "plain pw");
    EXPECT_EQ(back->User(0).Password().Clear, "hunter2");
}

TEST_F(ConfigFiles, SealedPasswordOfAnotherKeyIsReportedNotUsed) {
    auto info = NewDefaultUserInfo();
    info->User(0).SetProxyPassword("secret");
    const fs::path f = dir / "LoginInfo.xml";
    info->SaveToFile(f);
    // The key is gone (another machine, a new account): the value looks sealed and does not open.
    fs::remove_all(dir / "cfg");
    platform::TStoredPassword r = LoadUserInfo(f)->User(0).ProxyPassword();
    // Unreadable is kept apart from OlderClearText. Otherwise the sealed text itself would be
    // taken for the password; here the caller gets an empty one instead.
    EXPECT_EQ(int(r.Kind), int(TStoredPasswordKind::Unreadable));
    EXPECT_EQ(r.Clear, "");
}

TEST_F(ConfigFiles, CollectionsAddAndInsertInOrder) {
    auto info = NewUserInfo();
    info->Add().SetID("b");
    info->Insert(0).SetID("a");
    // A position past the end appends. With "a" and "b" present, Insert(5) puts "c" at index 2,
    // whereas reading with an index outside 0 to 2 throws.
    info->Insert(5).SetID("c");
    ASSERT_EQ(info->Count(), 3);
    EXPECT_EQ(info->User(0).ID(), "a");
    EXPECT_EQ(info->User(2).ID(), "c");
    EXPECT_THROW(info->User(3), EConfigError);
    EXPECT_THROW(info->User(-1), EConfigError);
}

TEST_F(ConfigFiles, DamagedLoginFilesAreReportedWithTheirFault) {
    struct Case {
        const char* what;
        std::string text;
        bool loads;  // false: the load itself fails
    };
    // The first three texts are not well-formed XML and fail at load; the rest load and fail only
    // in CheckUserInfo. The binary case passes its length of 10 because a string built from the
    // bare literal would stop at the leading NUL and merely repeat the empty case.
    const Case cases[] = {
        {"cut short", "<UserInfo LastServer=\"0\"><User ID=\"a\"", false},
        {"empty", "", false},
        {"binary", std::string("\0\x01\x02garbage", 10), false},
        {"text in LastServer", "<UserInfo LastServer=\"x\"><User/></UserInfo>", true},
        {"text in SavePassword", "<UserInfo><User SavePassword=\"maybe\"/></UserInfo>", true},
        {"port out of range", "<UserInfo><User ProxyPort=\"70000\"/></UserInfo>", true},
        {"proxy type out of range", "<UserInfo><User ProxyType=\"9\"/></UserInfo>", true},
        {"negative linked program", "<UserInfo><User RelaMarrowby=\"-1\"/></UserInfo>", true},
    };
    for (const Case& c : cases) {
        const fs::path f = write("LoginInfo.xml", c.text);
        if (!c.loads) {
            EXPECT_THROW(LoadUserInfo(f), EConfigError) << c.what;
            continue;
        }
        // This load stands outside the expectation on purpose: a bad value must not stop the file
        // from loading, and an exception here fails the test.
        auto info = LoadUserInfo(f);
        EXPECT_THROW(CheckUserInfo(*info), EConfigError) << c.what;
    }
    // EXPECT_THROW checks only the type, so the message is caught by hand to see that it names the
    // file. FAIL is reached only when nothing was thrown.
    try {
        LoadUserInfo(write("LoginInfo.xml", "<UserInfo><User></UserInfo>"));
        FAIL();
    } catch (const EConfigError& e) {
        EXPECT_NE(std::string(e.what()).find("LoginInfo.xml"), std::string::npos) << e.what();
    }
    EXPECT_THROW(LoadUserInfo(dir / "missing.xml"), EConfigError);
}

TEST_F(ConfigFiles, ServerListAreasInFileOrderAndTheFirstServerOfEach) {
    const fs::path f =
        write("Servers.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Servers>\n"
              "  <area name=\"\xe7\x94\xb5\xe4\xbf\xa1\"><Srv host=\"10.0.0.1\" port=\"8001\"/></area>\n"
              "  <area name=\"b\"><Srv host=\"h2\" port=\"8002\"/><Srv host=\"unused\" port=\"1\"/></area>\n"
              "  <area name=\"c\"><Srv host=\"h3\" port=\"80a\"/></area>\n"
              "  <area name=\"empty\"/>\n"
              "</Servers>\n");
    auto s = LoadServers(f);
    ASSERT_EQ(s->Count(), 4);
    EXPECT_EQ(s->area(0).name(), "\xe7\x94\xb5\xe4\xbf\xa1");
    EXPECT_EQ(s->area(1).Count(), 2);
    // Area "b" has two servers, and the first one in file order is taken. Its port text comes back
    // as a number.
    TServerAddress a = FirstServer(s->area(1));
    EXPECT_EQ(a.host, "h2");
    EXPECT_EQ(a.port, 8002);
    // A bad port or a missing server fails when that area is used, not when the file is read.
    EXPECT_THROW(FirstServer(s->area(2)), EConfigError);
    EXPECT_THROW(FirstServer(s->area(3)), EConfigError);
    EXPECT_THROW(s->area(4), EConfigError);

    auto n = NewServers();
    // The first Add makes an area, the second a server inside it. srv stays tied to the document,
    // so what is set through it appears in n->Text().
    IXMLSrvType srv = n->Add().Add();
    srv.Sethost("127.0.0.1");
    srv.Setport(40000);
    n->area(0).Setname("local");
    EXPECT_EQ(
        n->Text(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Servers>\n"
        "  <area name=\"local\">\n    <Srv host=\"127.0.0.1\" port=\"40000\" />\n  </area>\n</Servers>\n");
    // The texts are put straight into the attribute, bypassing Setport, so that the reading side
    // is tested. 0 and 65536 are the nearest numbers outside 1 to 65535.
    for (const char* bad : {"0", "65536", "-1", ""}) {
        srv.Node().attribute("port").set_value(bad);
        EXPECT_THROW(srv.port(), EConfigError) << bad;
    }
}

TEST_F(ConfigFiles, VersionFileReadChangedAndSaved) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lastversion>\n  <version>V3.0a</version>\n"
        "  <update>2012-05-01</update>\n</lastversion>\n";
    const fs::path f = write("Version.xml", text);
    auto v = LoadLastversion(f);
    EXPECT_EQ(v->version(), "V3.0a");
    EXPECT_EQ(v->update(), "2012-05-01");
    v->Setversion("V3.1");
    v->Setupdate("2013-01-02");
    v->Save();
    EXPECT_EQ(readWholeFile(f),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lastversion>\n  <version>V3.1</version>\n"
              "  <update>2013-01-02</update>\n</lastversion>\n");

    // A missing version reads empty and is not added to the file by reading.
    const std::string bare = "<lastversion><update>x</update></lastversion>";
    const fs::path g = write("Bare.xml", bare);
    EXPECT_EQ(LoadLastversion(g)->version(), "");
    EXPECT_FALSE(LoadLastversion(g)->HasChild("version"));
    // The file has no XML declaration and no line breaks, so a rewrite in the layout seen above
    // would show up as a difference.
    EXPECT_EQ(readWholeFile(g), bare);

    EXPECT_THROW(LoadLastversion(write("Bad.xml", "<lastversion><version>1</version>")), EConfigError);
}

TEST_F(ConfigFiles, FailedSaveLeavesTheOldFileAndNoTemporaryFile) {
    const fs::path f = write("Version.xml", "<lastversion><version>V1</version><update/></lastversion>");
    auto v = LoadLastversion(f);
    // V2 exists only in memory: the document is never saved to f, so reloading f below must still
    // give V1.
    v->Setversion("V2");
    // The target is a folder: the rename fails after the temporary file was written.
    fs::create_directories(dir / "Taken.xml" / "x");
    EXPECT_THROW(v->Document().SaveToFile(dir / "Taken.xml"), EConfigError);
    // Fails for another reason than the case before: the parent folder "no" does not exist.
    EXPECT_THROW(v->Document().SaveToFile(dir / "no" / "folder.xml"), EConfigError);
    EXPECT_EQ(LoadLastversion(f)->version(), "V1");
    // Lists only the top level of dir, the folder that holds Taken.xml, and looks for ".tmp"
    // anywhere in a name.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

}  // namespace

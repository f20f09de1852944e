// The feature-plug-in pattern across the library border: a test plug-in loaded by class name
// from its library, its requests caught by a recording send hook, cached replies laid out by
// hand in a scratch cache folder, replies delivered through WriteData as the dispatcher does.
#include "TestFeaturePlugin.h"
#include "TestSupport.h"

#include "Global.h"
#include "JMWData.h"
#include "PluginBase.h"
#include "gbkText.h"
#include "pluginHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

struct TSent {
    int Tag, ID;
    QString SQL;
};

// One list serves all tests of the program, so SetUp empties it. The send hook adds to it and the
// tests read it back.
std::vector<TSent>& sent() {
    static std::vector<TSent> v;
    return v;
}

void journalProc(const char* event) {
    journalAdd(event);
}

// The clock counts in days: two minutes are 2.0 / 1440.0, and .25 is a quarter of a day. It stands
// outside the fixture because the plug-in takes a plain function pointer, which can carry no
// state; a test moves time by assigning to it.
double g_now = 46000.25;
double fixedNow() {
    return g_now;
}

std::string gbk(const char* utf8) {
    return platform::utf8ToGbk(utf8);
}

class FeaturePlugin : public ::testing::Test {
protected:
    // The list must exist before Add, and the journal procedure can only be handed over once the
    // plug-in is there. An ASSERT that fails here ends SetUp early, but TearDown still runs.
    void SetUp() override {
        testApp();
        savedCache = Global().G_Path_Cache;
        Global().G_Path_Cache = QString::fromStdString((scratch.path() / "Cache").string()) + "/";
        sent().clear();
        journalLines().clear();
        // Copies the three fields out of the packet at once and notes "hook" with the request
        // number. The plug-in writes to the same journal, so one list shows the order of its steps
        // and the host's.
        TPluginBase::FSendData = [](QObject*, int protocol, const void* data, int, const void*, int) {
            EXPECT_EQ(protocol, 1);
            const auto* r = static_cast<const TJMWData_V1*>(data);
            sent().push_back({r->Tag, r->ID, r->SQL});
            journalAdd(("hook " + std::to_string(r->ID)).c_str());
        };
        Plugins = new TPluginList();
        // A first entry that failed to load keeps its place: the plug-in's tag is then 2.
        Plugins->Add(TPluginLib::Unloaded(QStringLiteral("Missing")));
        // Items counts from 0 and tags from 1, so this second entry is Items(1) but sends with tag
        // 2.
        Plugins->Add(
            TPluginLib::Create(QStringLiteral("TestFeaturePlugin"), QStringLiteral("TTestFeaturePlugin")));
        ASSERT_EQ(Plugins->Count(), 2);
        plugin = Plugins->Items(1)->Plugin();
        ASSERT_NE(plugin, nullptr);
        plugin->CallCmd(C_CMD_SET_JOURNAL, reinterpret_cast<void*>(&journalProc), 0);
    }
    void TearDown() override {
        // The plug-in may be null when SetUp stopped early. The journal pointer is taken back
        // before the list is deleted, while the plug-in can still answer a command.
        if (plugin) plugin->CallCmd(C_CMD_SET_JOURNAL, nullptr, 0);
        delete Plugins;
        Plugins = nullptr;
        TPluginBase::FSendData = nullptr;
        Global().G_Path_Cache = savedCache;
    }
    void cache(const char* sql, const char* textUtf8) {
        pluginhost::cacheReply(QString::fromUtf8(sql), QString::fromUtf8(textUtf8));
    }
    void reply(int id, const char* textUtf8) {
        const std::string t = gbk(textUtf8);  // the server's text comes without its zero
        plugin->WriteData(id, t.data(), int(t.size()));
    }
    // The plug-in fills the list through the pointer. Its return value is dropped here, so an
    // empty list means either no rows or no window; a test that must tell them apart calls
    // C_CMD_ROWS itself.
    QStringList rows() {
        QStringList out;
        plugin->CallCmd(C_CMD_ROWS, &out, 0);
        return out;
    }

    ScratchDir scratch{"featureplugin"};
    QString savedCache;
    TPluginBase* plugin = nullptr;
};

}  // namespace

// The cached reply comes back into PluginProc while SendRequest is still running, so "reply 1
// shown" stands between "send 1" and the hook. Swapping the two would let an old cached reply
// follow the request.
TEST_F(FeaturePlugin, CachedReplyIsShownBeforeTheRequestGoesOut) {
    cache("sp_jmw_Free 1", "7Г缓存标题ГΕ");
    plugin->CallCmd(C_CMD_OPEN, nullptr, 0);
    EXPECT_EQ(plugin->CallCmd(C_CMD_LIST, nullptr, 0), 1);
    EXPECT_EQ(journalLines(), (std::vector<std::string>{"send 1", "reply 1 shown", "hook 1"}));
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].Tag, 2) << "the plug-in's 1-based place in the plug-in list";
    EXPECT_EQ(sent()[0].ID, C_CMD_LIST);
    EXPECT_EQ(sent()[0].SQL, QStringLiteral("sp_jmw_Free 1"));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("7|缓存标题")});
}

// Going from three rows to one proves that a reply replaces the list: appending would give four
// rows, and overwriting in place would leave rows 2 and 3 behind.
TEST_F(FeaturePlugin, ServerRowsReplaceTheCachedOnes) {
    cache("sp_jmw_Free 1", "1Г旧一ГΕ2Г旧二ГΕ3Г旧三ГΕ");
    plugin->CallCmd(C_CMD_OPEN, nullptr, 0);
    plugin->CallCmd(C_CMD_LIST, nullptr, 0);
    EXPECT_EQ(rows().size(), 3);
    reply(C_CMD_LIST, "9Г新ГΕ");
    EXPECT_EQ(rows(), QStringList{QStringLiteral("9|新")});
    // The same reply twice leaves exactly its rows.
    reply(C_CMD_LIST, "9Г新ГΕ");
    EXPECT_EQ(rows(), QStringList{QStringLiteral("9|新")});
}

// The cache file is laid down for exactly the text this command sends. The empty window therefore
// comes from the plug-in passing false to SendRequest, not from a file that could not be found.
TEST_F(FeaturePlugin, NoCacheOfferedWhenThePluginAsksWithout) {
    cache("sp_jmw_Free 5", "1Г不该出现ГΕ");
    plugin->CallCmd(C_CMD_OPEN, nullptr, 0);
    plugin->CallCmd(C_CMD_LIST_NOCACHE, nullptr, 0);
    EXPECT_EQ(journalLines(), (std::vector<std::string>{"send 2", "hook 2"}));
    EXPECT_TRUE(rows().isEmpty());
}

// With no hook SendRequest answers false, which the plug-in turns into 0, yet the cached reply has
// already been delivered to the window.
TEST_F(FeaturePlugin, DisconnectedShowsTheCacheAndSendsNothing) {
    TPluginBase::FSendData = nullptr;
    cache("sp_jmw_Free 1", "4Г离线ГΕ");
    plugin->CallCmd(C_CMD_OPEN, nullptr, 0);
    EXPECT_EQ(plugin->CallCmd(C_CMD_LIST, nullptr, 0), 0) << "nothing sent";
    EXPECT_EQ(rows(), QStringList{QStringLiteral("4|离线")});
    EXPECT_TRUE(sent().empty());
}

// Closing deletes the window between request and reply. The plug-in then passes no data source to
// DeliverRows, which answers false, and the journal says "dropped".
TEST_F(FeaturePlugin, ReplyForAClosedWindowIsDropped) {
    plugin->CallCmd(C_CMD_OPEN, nullptr, 0);
    plugin->CallCmd(C_CMD_LIST, nullptr, 0);
    plugin->CallCmd(C_CMD_CLOSE, nullptr, 0);
    reply(C_CMD_LIST, "1Г迟到ГΕ");
    EXPECT_EQ(journalLines().back(), "reply 1 dropped");
    QStringList out;
    EXPECT_EQ(plugin->CallCmd(C_CMD_ROWS, &out, 0), -2);
    // Opening again starts empty: the late rows went nowhere.
    plugin->CallCmd(C_CMD_OPEN, nullptr, 0);
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(FeaturePlugin, RepliesStopAtTheFirstBadRecord) {
    // Each case first delivers one good row with ID 5. If a bad reply left the old rows standing,
    // that row would show up in the comparison, even where no rows are expected.
    plugin->CallCmd(C_CMD_OPEN, nullptr, 0);
    struct Case {
        const char* text;
        QStringList rows;
    } cases[] = {
        {"", {}},
        {"Ε", {}},
        {"1Ga", {}},
        {"1Г一ГΕ2Г二ГΕ余下", {"1|一", "2|二"}},
        {"1Г一ГΕ2Г二Ε3Г三ГΕ", {"1|一"}},                   // a record without "ГΕ" ends the list
        {"1Г一ГΕ2Г二ГΕbadГ三ГΕ4Г四ГΕ", {"1|一", "2|二"}},  // the parser fails on the third
    };
    for (const auto& c : cases) {
        reply(C_CMD_LIST, "5Г先前ГΕ");
        reply(C_CMD_LIST, c.text);
        EXPECT_EQ(rows(), c.rows) << c.text;
    }
}

// The command adds up the answers of one CallPluginCmd and one WritePluginData, so this covers
// both ways into a class that is not there.
TEST_F(FeaturePlugin, CallsIntoAClassThatIsNotLoadedReadAsZero) {
    EXPECT_EQ(plugin->CallCmd(C_CMD_CALL_MISSING, nullptr, 0), 0);
}

// No window is opened: the timed command sends its request all the same. The next run is the clock
// plus two minutes, here 46000.25 + 0.00138889.
TEST_F(FeaturePlugin, TimerRunsItsCommandAndSetsTheNextRun) {
    plugin->CallCmd(C_CMD_SET_CLOCK, reinterpret_cast<void*>(&fixedNow), 0);
    plugin->CallCmd(C_CMD_TIMER, nullptr, 0);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].SQL, QStringLiteral("sp_jmw_Free 1"));
    double next = 0;
    plugin->CallCmd(C_CMD_NEXT_TIMER, &next, 0);
    EXPECT_DOUBLE_EQ(next, 46000.25 + 2.0 / 1440.0);
    // A failing send still schedules the next run.
    TPluginBase::FSendData = [](QObject*, int, const void*, int, const void*, int) {
        throw std::runtime_error("not connected");
    };
    // Moving the clock makes the second expected time differ from the first, so a next run left
    // over from the earlier call cannot pass.
    g_now = 46001.0;
    plugin->CallCmd(C_CMD_TIMER, nullptr, 0);
    plugin->CallCmd(C_CMD_NEXT_TIMER, &next, 0);
    EXPECT_DOUBLE_EQ(next, 46001.0 + 2.0 / 1440.0);
    plugin->CallCmd(C_CMD_SET_CLOCK, nullptr, 0);
}

// Plug-in libraries across the library border: loading by name from the program folder,
// registration from static initialisers, lookup, calls, type information, unloading.
#include "PluginBase.h"
#include "TestPlugin.h"
#include "TestSupport.h"
#include "cxGridExt.h"
#include "programPath.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// Gives the full path in the program folder, so the loader does not search its own library
// directories.
std::string libPath(const char* name) {
    return (platform::programDir() / name).string();
}

// RTLD_NOLOAD returns a handle only if the library is already loaded, but that handle counts as
// one more holder. Without the dlclose the check itself would keep the library mapped.
bool isMapped(const char* name) {
    void* h = ::dlopen(libPath(name).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (h) ::dlclose(h);
    return h != nullptr;
}

class PluginLib : public ::testing::Test {
protected:
    // Each test gets an empty journal and its own plug-in list.
    void SetUp() override {
        testApp();
        journalLines().clear();
        Plugins = new TPluginList;
    }
    // Deleting the list unloads what a test left loaded. A test that deletes it itself must set
    // Plugins to null, which makes the delete here do nothing. The send hook is static and would
    // otherwise carry over into the next test.
    void TearDown() override {
        delete Plugins;
        Plugins = nullptr;
        TPluginBase::FSendData = nullptr;
    }

    // Create hands over an owning pointer and the list takes it. The result is only borrowed and
    // ends with Plugins->Clear() or the deletion of the list.
    TPluginLib* load(const char* lib, const char* cls) {
        int at = Plugins->Add(TPluginLib::Create(lib, cls));
        return Plugins->Items(at);
    }
};

// A window of the test program itself, to be looked at from inside the plug-in library.
class TfmProgramWindow : public TPluginForm, public IPluginMDIChild {
    Q_OBJECT
public:
    using TPluginForm::TPluginForm;
};

}  // namespace

TEST_F(PluginLib, LoadsRegistersFindsAndCalls) {
    // Classes register while the library is loaded, so a library left over from an earlier test
    // would make the following checks meaningless.
    ASSERT_FALSE(isMapped("libTestPlugin.so"));
    EXPECT_EQ(GetPluginClass("TPluginTest"), nullptr);

    TPluginLib* entry = load("TestPlugin", "TPluginTest");
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->PluginClass, nullptr);
    ASSERT_NE(entry->Plugin(), nullptr);
    EXPECT_TRUE(isMapped("libTestPlugin.so"));
    EXPECT_EQ(ModuleFileName(entry->Handle), "libTestPlugin.so");
    EXPECT_EQ(entry->GetPluginName(), "TestPlugin");
    EXPECT_EQ(GetPluginClass("TPluginTest"), entry->PluginClass);
    EXPECT_EQ(entry->PluginClass->Version(), "2.5");
    EXPECT_EQ(entry->PluginClass->PluginName(), "TPluginTest");

    // Class names with regard to case, library names without.
    EXPECT_EQ(Plugins->FindPlugin("TPluginTest"), entry);
    EXPECT_EQ(Plugins->FindPlugin("tplugintest"), nullptr);
    EXPECT_EQ(GetPluginClass("TPLUGINTEST"), nullptr);
    EXPECT_EQ(CheckPluginLoaded("TESTPLUGIN"), entry);
    // The whole library name has to match; a loaded name that is merely its beginning is not
    // enough.
    EXPECT_EQ(CheckPluginLoaded("TestPlugin2"), nullptr);

    IPluginBase* plugin = entry->Plugin();
    // Passes a function of the test program into the library, which then reports its events
    // through it. Nothing is written to the journal before this call.
    ASSERT_EQ(plugin->CallCmd(C_CMD_SET_JOURNAL, reinterpret_cast<void*>(&journalAdd), 0), 0);
    EXPECT_EQ(plugin->CallCmd(C_CMD_ECHO, nullptr, 21), 42);
    EXPECT_EQ(plugin->CallCmd(C_CMD_GET_INDEX, nullptr, 0), 1);
    EXPECT_TRUE(plugin->GetSupport(pstGrid));
    EXPECT_FALSE(plugin->GetSupport(pstThreadExec));

    // Data goes through PluginProc with send = false, then StyleChanged.
    plugin->WriteData(9, "abc", 3);
    EXPECT_EQ(journalLines(), (std::vector<std::string>{"data 9 abc", "style changed"}));
}

TEST_F(PluginLib, SecondEntryOfTheSameClassSharesTheOneInstance) {
    TPluginLib* first = load("TestPlugin", "TPluginTest");
    ASSERT_NE(first, nullptr);
    first->Plugin()->CallCmd(C_CMD_SET_JOURNAL, reinterpret_cast<void*>(&journalAdd), 0);
    // The lower-case name leads to the same library. Both entries point to one plug-in, while
    // searches by class and by library return the earlier entry.
    TPluginLib* second = load("testplugin", "TPluginTest");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Plugin(), first->Plugin());
    EXPECT_EQ(Plugins->FindPlugin("TPluginTest"), first);
    EXPECT_EQ(CheckPluginLoaded("TestPlugin"), first);
    // The shared plug-in keeps the number it got through the first entry.
    EXPECT_EQ(second->Plugin()->CallCmd(C_CMD_GET_INDEX, nullptr, 0), 1);
    EXPECT_TRUE(journalLines().empty()) << "no second instance may be created";

    Plugins->Clear();
    // Two entries held the plug-in and the library, yet each event appears once: neither may be
    // released twice, nor while the other entry still needs it.
    EXPECT_EQ(journalLines(), (std::vector<std::string>{"plugin destroyed", "library finalised"}));
    EXPECT_FALSE(isMapped("libTestPlugin.so"));
}

TEST_F(PluginLib, UnloadFreesPluginAndItsWindowsBeforeTheLibrary) {
    TPluginLib* entry = load("TestPlugin", "TPluginTest");
    ASSERT_NE(entry, nullptr);
    IPluginBase* plugin = entry->Plugin();
    plugin->CallCmd(C_CMD_SET_JOURNAL, reinterpret_cast<void*>(&journalAdd), 0);
    ASSERT_EQ(plugin->CallCmd(C_CMD_MAKE_GRID_FORM, nullptr, 0), 1);

    delete Plugins;
    // Needed because TearDown deletes Plugins again; the old address would be freed twice.
    Plugins = nullptr;
    // The code of the plug-in and of its window lies in the library, destructors included. Both
    // must therefore be gone before the library is unmapped.
    EXPECT_EQ(journalLines(),
              (std::vector<std::string>{"plugin destroyed", "grid form destroyed", "library finalised"}));
    EXPECT_FALSE(isMapped("libTestPlugin.so"));
    EXPECT_EQ(GetPluginClass("TPluginTest"), nullptr);
}

TEST_F(PluginLib, TypeInformationIsSharedAcrossLibraries) {
    TPluginLib* entry = load("TestPlugin", "TPluginTest");
    ASSERT_NE(entry, nullptr);
    IPluginBase* plugin = entry->Plugin();

    // The command fills the array with addresses from inside the library and returns how many it
    // wrote.
    const std::type_info* seen[4] = {};
    ASSERT_EQ(plugin->CallCmd(C_CMD_TYPEIDS, seen, 0), 4);
    // Compares addresses and not the type_info objects with ==, which could also be equal for two
    // copies with the same name. Equal addresses prove that both sides use one object.
    EXPECT_EQ(seen[0], &typeid(IPluginGrid));
    EXPECT_EQ(seen[1], &typeid(TPluginForm));
    EXPECT_EQ(seen[2], &typeid(TPluginBase));
    EXPECT_EQ(seen[3], &typeid(EPluginError));

    // A window of this program, cast inside the plug-in library.
    auto* window = new TfmProgramWindow;
    // The window has several base classes, and a pointer to another base may hold a different
    // address. A void pointer keeps no type, so both sides must agree on the one used, here
    // QWidget.
    int bits = plugin->CallCmd(C_CMD_PROBE_CASTS, static_cast<QWidget*>(window), 0);
    EXPECT_EQ(bits, C_PROBE_IS_PLUGIN_FORM | C_PROBE_IS_MDI_CHILD | C_PROBE_QOBJECT_CAST);
    FreeForm(window);

    // A window of the plug-in library, cast in this program.
    EXPECT_EQ(plugin->GetGridForm(), nullptr);
    ASSERT_EQ(plugin->CallCmd(C_CMD_MAKE_GRID_FORM, nullptr, 0), 1);
    IPluginGrid* grid = plugin->GetGridForm();
    ASSERT_NE(grid, nullptr);
    // Casts sideways from the interface to the form class. This works only if the library and this
    // program agree on the type information.
    EXPECT_NE(dynamic_cast<TPluginForm*>(grid), nullptr);
    EXPECT_EQ(dynamic_cast<IPluginMDIChild*>(grid), nullptr);
    EXPECT_EQ(Supports<IPluginKeyWizzard>(grid), nullptr);
    EXPECT_EQ(plugin->GetListForm(), nullptr);
    EXPECT_EQ(plugin->GetTableForm(), nullptr);
    EXPECT_EQ(plugin->GetDetailForm(), nullptr);
    EXPECT_EQ(dynamic_cast<TPluginBase*>(plugin), entry->Plugin());
    // Property access by name on the plug-in's window from here.
    EXPECT_TRUE(grid->SetProperty("windowTitle", QStringLiteral("网格")));
    EXPECT_EQ(grid->GetProperty("windowTitle").toString(), QStringLiteral("网格"));
}

TEST_F(PluginLib, NoExceptionLeavesThePlugin) {
    LogCapture log;
    TPluginLib* entry = load("TestPlugin", "TPluginTest");
    ASSERT_NE(entry, nullptr);
    // The exception is turned into a return code inside the call, and the log names the class, the
    // command number and the text.
    EXPECT_EQ(entry->Plugin()->CallCmd(C_CMD_THROW, nullptr, 0), C_PLUGIN_CALL_FAILED);
    EXPECT_TRUE(log.contains("TPluginTest command 3: boom"));
}

TEST_F(PluginLib, FailuresAreLoggedAndLeaveNothingBehind) {
    struct Case {
        const char* lib;
        const char* cls;
        const char* logged;
    } cases[] = {
        {"NoSuchLib", "TPluginTest", "libNoSuchLib.so"},
        {"../bin/Tessel", "TPluginTest", "refused plug-in library name: ../bin/Tessel"},
        {"/usr/lib/libc.so", "TPluginTest", "refused plug-in library name"},
        {"", "TPluginTest", "refused plug-in library name"},
        {"TestPlugin", "TPluginNoMyself", "未override 方法 class function TPluginBase.Myself: PPluginBase; "},
        {"TestPlugin", "TPluginThrowing", "constructor failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lib) + " " + c.cls);
        // Made anew for each case, because its constructor empties the lines. The count of 1 below
        // therefore belongs to this case alone.
        LogCapture log;
        EXPECT_EQ(TPluginLib::Create(c.lib, c.cls), nullptr);
        // Must stop the test on failure, as the next lines read the first element.
        ASSERT_EQ(log.lines().size(), 1u);
        // rfind with position 0 tries only the start of the line, so this checks for a prefix.
        EXPECT_EQ(log.lines()[0].rfind("this error ", 0), 0u) << log.lines()[0];
        EXPECT_TRUE(log.contains(c.logged)) << log.lines()[0];
        // In the last two cases the library itself can be loaded and only its class fails, so the
        // failed call has to unload it again.
        EXPECT_FALSE(isMapped("libTestPlugin.so"));
    }
}

TEST_F(PluginLib, UnknownClassGivesAnEntryWithoutPlugin) {
    TPluginLib* entry = load("TestPlugin", "TPluginMissing");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->PluginClass, nullptr);
    EXPECT_EQ(entry->Plugin(), nullptr);
    // The entry is in the list under this class name, but a search passes over entries that have
    // no plug-in.
    EXPECT_EQ(Plugins->FindPlugin("TPluginMissing"), nullptr);
    // The library stays loaded with its classes until the entry goes.
    EXPECT_NE(GetPluginClass("TPluginTest"), nullptr);
    Plugins->Clear();
    EXPECT_EQ(GetPluginClass("TPluginTest"), nullptr);
    EXPECT_FALSE(isMapped("libTestPlugin.so"));
}

TEST_F(PluginLib, LibraryThatRegistersNothing) {
    ASSERT_FALSE(isMapped("libTestPluginEmpty.so"));
    TPluginLib* empty = load("TestPluginEmpty", "TPluginEmpty");
    ASSERT_NE(empty, nullptr) << "the library loads; only its class is missing";
    EXPECT_TRUE(isMapped("libTestPluginEmpty.so"));
    EXPECT_EQ(ModuleFileName(empty->Handle), "libTestPluginEmpty.so");
    EXPECT_EQ(empty->PluginClass, nullptr);
    EXPECT_EQ(empty->Plugin(), nullptr);
    EXPECT_EQ(GetPluginClass("TPluginEmpty"), nullptr);
    EXPECT_EQ(Plugins->FindPlugin("TPluginEmpty"), nullptr);
    EXPECT_EQ(CheckPluginLoaded("testpluginempty"), empty);

    // With no plug-in there is no CallCmd to install the journal, so the function is looked up by
    // its symbol name. This handle is one more holder and is closed straight after the lookup; the
    // list entry keeps the library, and so the function pointer, valid.
    void* self = ::dlopen(libPath("libTestPluginEmpty.so").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    ASSERT_NE(self, nullptr);
    auto setJournal = reinterpret_cast<void (*)(TJournalProc)>(::dlsym(self, "TestPluginEmpty_SetJournal"));
    ::dlclose(self);
    ASSERT_NE(setJournal, nullptr);
    setJournal(&journalAdd);

    // Routing tags count every entry, with or without a plug-in.
    TPluginLib* test = load("TestPlugin", "TPluginTest");
    ASSERT_NE(test, nullptr);
    test->Plugin()->CallCmd(C_CMD_SET_JOURNAL, reinterpret_cast<void*>(&journalAdd), 0);
    // The entry without a plug-in took number 1, so this one gets 2.
    EXPECT_EQ(test->Plugin()->CallCmd(C_CMD_GET_INDEX, nullptr, 0), 2);

    // A name differing in case finds the same file: a second load holds it once more, and the
    // file goes with its last holder.
    auto again = TPluginLib::Create("testpluginempty", "TPluginEmpty");
    ASSERT_NE(again, nullptr);
    // Loading a library twice yields the same handle and raises its holder count. Dropping one
    // holder must not finalise it, which the empty journal below confirms.
    EXPECT_EQ(again->Handle, empty->Handle);
    again.reset();
    EXPECT_TRUE(isMapped("libTestPluginEmpty.so"));
    EXPECT_TRUE(journalLines().empty());

    // Entries go in list order, each plug-in before its library.
    Plugins->Clear();
    EXPECT_EQ(journalLines(),
              (std::vector<std::string>{"empty library finalised", "plugin destroyed", "library finalised"}));
    EXPECT_FALSE(isMapped("libTestPluginEmpty.so"));
    EXPECT_FALSE(isMapped("libTestPlugin.so"));
}

TEST_F(PluginLib, LibraryThatStaysMappedStillForgetsAndRegainsItsClasses) {
    LogCapture log;
    TPluginLib* test = load("TestPlugin", "TPluginTest");
    ASSERT_NE(test, nullptr);
    TPluginClass testClass = test->PluginClass;

    // Held here and not in Plugins, so that reset() can unload it at a chosen moment while the
    // other library stays.
    auto sticky = TPluginLib::Create("TestPluginSticky", "TPluginSticky");
    ASSERT_NE(sticky, nullptr);
    ASSERT_NE(sticky->Plugin(), nullptr);
    EXPECT_EQ(sticky->Plugin()->CallCmd(C_CMD_ECHO, nullptr, 0), 42);
    // Its second class tried to take a name that is already registered.
    EXPECT_EQ(GetPluginClass("TPluginTest"), testClass);

    sticky.reset();
    // The loader does not run static initialisers again for a library that stayed mapped. The
    // second Create below must therefore get the classes back without them.
    EXPECT_TRUE(isMapped("libTestPluginSticky.so")) << "linked with -z nodelete";
    EXPECT_EQ(GetPluginClass("TPluginSticky"), nullptr);
    // Unloading must remove only the library's own classes, not one that another library
    // registered under a name it also tried to use.
    EXPECT_EQ(GetPluginClass("TPluginTest"), testClass);

    sticky = TPluginLib::Create("TestPluginSticky", "TPluginSticky");
    ASSERT_NE(sticky, nullptr);
    ASSERT_NE(sticky->Plugin(), nullptr);
    EXPECT_EQ(sticky->Plugin()->CallCmd(C_CMD_ECHO, nullptr, 0), 42);
    sticky.reset();
    EXPECT_EQ(GetPluginClass("TPluginSticky"), nullptr);
}

TEST_F(PluginLib, RequestsLeaveThroughTheSendHookOnly) {
    LogCapture log;
    TPluginLib* entry = load("TestPlugin", "TPluginTest");
    ASSERT_NE(entry, nullptr);
    IPluginBase* plugin = entry->Plugin();
    char request[] = "sp_JMW_Test 1,16";

    // The length 16 is the text without its closing zero: 11 characters, a blank and the 4 of
    // "1,16".
    EXPECT_EQ(plugin->CallCmd(C_CMD_SEND, request, 16), 0) << "no hook yet: nothing is sent";

    std::string sent;
    int protocol = 0;
    // The hook writes to locals of this test by reference, so it must not be called after they are
    // gone. It is replaced below.
    TPluginBase::FSendData = [&](QObject* sender, int id, const void* data, int len, const void* ext,
                                 int extLen) {
        EXPECT_EQ(sender, entry->Plugin());
        protocol = id;
        // Copies by the given length and does not depend on a closing zero.
        sent.assign(static_cast<const char*>(data), static_cast<size_t>(len));
        EXPECT_EQ(ext, nullptr);
        EXPECT_EQ(extLen, 0);
    };
    EXPECT_EQ(plugin->CallCmd(C_CMD_SEND, request, 16), 1);
    EXPECT_EQ(sent, "sp_JMW_Test 1,16");
    EXPECT_EQ(protocol, 7);

    TPluginBase::FSendData = [](QObject*, int, const void*, int, const void*, int) {
        throw std::runtime_error("socket gone");
    };
    // An exception from the hook counts as not sent: the result is 0, as without a hook, and the
    // text goes to the log.
    EXPECT_EQ(plugin->CallCmd(C_CMD_SEND, request, 16), 0);
    EXPECT_TRUE(log.contains("send hook: socket gone"));
}

#include "PluginLibTest.moc"

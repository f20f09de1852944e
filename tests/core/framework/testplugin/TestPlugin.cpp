// libTestPlugin.so: a plug-in library as the feature libraries are built, for the framework
// tests. It registers its classes from static initialisers and reports into the test's journal.
#include "TestPlugin.h"

#include "PluginBase.h"

#include <QLabel>
#include <QVBoxLayout>
#include <stdexcept>
#include <string>

namespace {

// Null until C_CMD_SET_JOURNAL arrives. That command needs a living plug-in object, so the first
// "plugin created" after a load goes unheard.
TJournalProc g_journal = nullptr;

void journal(const std::string& event) {
    if (g_journal) g_journal(event.c_str());
}

// Destroyed when the library is really unmapped.
struct TLibraryLifetime {
    // g_journal is a plain pointer without a destructor, so it can still be read while statics are
    // torn down. The test's callback must outlive the mapped library.
    ~TLibraryLifetime() { journal("library finalised"); }
} g_lifetime;

}  // namespace

// A grid window of the plug-in's own class.
class TfmTestGrid : public TPluginForm, public IPluginGrid {
    Q_OBJECT
public:
    explicit TfmTestGrid(QWidget* AOwner = nullptr) : TPluginForm(AOwner) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("测试插件窗口"), this));
    }
    ~TfmTestGrid() override { journal("grid form destroyed"); }
};

class TPluginTest : public TPluginBase {
    PLUGIN_CLASS(TPluginTest)
public:
    TPluginTest() { journal("plugin created"); }
    ~TPluginTest() override { journal("plugin destroyed"); }

    static PPluginBase Myself();
    static QString Version() { return QStringLiteral("2.5"); }

    bool GetSupport(TPluginsSupportType AType) override { return AType == pstGrid; }

    void StyleChanged() override { journal("style changed"); }

    // With AIsSend false the call only logs the bytes: command 9 with "abc" and ALen 3 gives "data
    // 9 abc". The length comes separately, so AData needs no closing zero.
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override {
        if (!AIsSend) {
            journal("data " + std::to_string(ACmd) + " " +
                    std::string(static_cast<const char*>(AData), ALen));
            return 0;
        }
        switch (ACmd) {
            case C_CMD_SET_JOURNAL:
                // AData is the function pointer itself, not the address of one. A null AData turns
                // the journal off again.
                g_journal = reinterpret_cast<TJournalProc>(AData);
                return 0;
            case C_CMD_ECHO:
                return ALen * 2;
            case C_CMD_THROW:
                throw std::runtime_error("boom");
            case C_CMD_PROBE_CASTS: {
                // A cast from void* adjusts nothing, so the caller must pass a pointer that was a
                // QWidget* before it became void*.
                auto* widget = static_cast<QWidget*>(AData);
                // dynamic_cast relies on C++ type information, qobject_cast on Qt's meta-object,
                // so one can fail without the other. A plug-in form that is a grid but no MDI
                // child gives 1 + 2 + 8 = 11.
                int bits = 0;
                if (dynamic_cast<TPluginForm*>(widget)) bits |= C_PROBE_IS_PLUGIN_FORM;
                if (dynamic_cast<IPluginGrid*>(widget)) bits |= C_PROBE_IS_GRID;
                if (dynamic_cast<IPluginMDIChild*>(widget)) bits |= C_PROBE_IS_MDI_CHILD;
                if (qobject_cast<TPluginForm*>(widget)) bits |= C_PROBE_QOBJECT_CAST;
                return bits;
            }
            case C_CMD_TYPEIDS: {
                auto** ids = static_cast<const std::type_info**>(AData);
                ids[0] = &typeid(IPluginGrid);
                ids[1] = &typeid(TPluginForm);
                ids[2] = &typeid(TPluginBase);
                ids[3] = &typeid(EPluginError);
                return 4;
            }
            case C_CMD_MAKE_GRID_FORM:
                return CreatePluginForm<TfmTestGrid>(FGridForm) ? 1 : 0;
            case C_CMD_GET_INDEX:
                return GetIndex();
            case C_CMD_SEND:
                return DoSendData(this, 7, AData, ALen, nullptr, 0) ? 1 : 0;
            default:
                return 0;
        }
    }
};

// Myself hands out the address of this variable, not the object, so its caller can both read and
// replace the current instance.
TPluginBase* PluginTest = nullptr;
PPluginBase TPluginTest::Myself() {
    return &PluginTest;
}
REGISTER_PLUGIN(TPluginTest)

// A class that forgot its own Myself.
class TPluginNoMyself : public TPluginBase {
    PLUGIN_CLASS(TPluginNoMyself)
};
REGISTER_PLUGIN(TPluginNoMyself)

// A class whose constructor fails.
class TPluginThrowing : public TPluginBase {
    PLUGIN_CLASS(TPluginThrowing)
public:
    // The throw leaves no complete object, so there is no instance to store and the destructor
    // does not run.
    TPluginThrowing() { throw std::runtime_error("constructor failed"); }
    static PPluginBase Myself();
};
TPluginBase* PluginThrowing = nullptr;
PPluginBase TPluginThrowing::Myself() {
    return &PluginThrowing;
}
REGISTER_PLUGIN(TPluginThrowing)

#include "TestPlugin.moc"

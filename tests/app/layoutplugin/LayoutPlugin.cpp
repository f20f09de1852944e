// libLayoutTestPlugin.so: plug-ins of every kind the layout hosts, for the layout tests: table and
// grid windows with a visible text, a plug-in without a window or commands, and one whose
// StyleChanged fails. The command plug-in has a library of its own (LayoutCommandPlugin.cpp), as
// menu leaves find their plug-in by library file.
#include "LayoutPlugin.h"

#include "PluginBase.h"

#include <QLabel>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Fills a form with one centred label and returns the form. Without margins the label's background
// covers the whole window, so the colour shows which area the window occupies. The form owns both
// the layout and the label.
QWidget* labelled(QWidget* AForm, const QString& AText, const char* AColour) {
    auto* layout = new QVBoxLayout(AForm);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(AText, AForm);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #f0f0f0; background: %1; font-size: 14px;").arg(AColour));
    layout->addWidget(label);
    return AForm;
}

}  // namespace

class TfmLayoutTable : public TPluginForm, public IPluginTable {
    Q_OBJECT
public:
    // The window is both the widget that is shown and the IPluginTable that the plug-in hands out.
    // Its text and colour differ from the grid's, so the two kinds can be told apart on screen.
    explicit TfmLayoutTable(QWidget* AOwner = nullptr) : TPluginForm(AOwner) {
        labelled(this, QString::fromUtf8("表格窗口"), "#203050");
    }
};

class TfmLayoutGrid : public TPluginForm, public IPluginGrid {
    Q_OBJECT
public:
    explicit TfmLayoutGrid(QWidget* AOwner = nullptr) : TPluginForm(AOwner) {
        labelled(this, QString::fromUtf8("面板窗口"), "#304020");
    }
};

// What every test plug-in answers: its window, its style count, the last menu command run.
class TLayoutPluginBase : public TPluginBase {
public:
    // The tests' way to look inside a plug-in across the library boundary. Only sent commands are
    // answered; anything else, unknown commands included, gives 0, which therefore also stands for
    // "nothing counted yet".
    int PluginProc(bool AIsSend, int ACmd, void* AData, int) override {
        if (!AIsSend) return 0;
        switch (ACmd) {
            case C_CMD_LAYOUT_LAST_RUN:
                return FLastRun;
            case C_CMD_LAYOUT_STYLE_COUNT:
                return FStyleCount;
            // The window goes back through AData, which must point to a QWidget pointer of the
            // caller, because the int result is too narrow for a pointer on 64-bit systems. The
            // table window is preferred, and the caller gets null as long as neither window
            // exists.
            case C_CMD_LAYOUT_WINDOW:
                *static_cast<QWidget**>(AData) = FTableForm ? FTableForm : FGridForm;
                return 0;
            default:
                return 0;
        }
    }
    // Counted per plug-in object, so a test can tell which plug-ins were told of a style change
    // and how often.
    void StyleChanged() override { ++FStyleCount; }

protected:
    int FLastRun = 0;
    int FStyleCount = 0;
};

class TPluginLayoutTable : public TLayoutPluginBase {
    PLUGIN_CLASS(TPluginLayoutTable)
public:
    // Gives the address of the class's instance pointer, not the instance itself, so the caller
    // can read or change the pointer. Each plug-in class needs a variable of its own for this;
    // sharing one would mix up two plug-ins.
    static PPluginBase Myself();
    bool GetSupport(TPluginsSupportType AType) override { return AType == pstTable; }
    // The window is requested here and not in a constructor, so a plug-in can be loaded without
    // having one. CreatePluginForm comes first because the base class is then asked for the
    // answer.
    IPluginTable* GetTableForm() override {
        CreatePluginForm<TfmLayoutTable>(FTableForm);
        return TPluginBase::GetTableForm();
    }
};
TPluginBase* PluginLayoutTable = nullptr;
PPluginBase TPluginLayoutTable::Myself() {
    return &PluginLayoutTable;
}
REGISTER_PLUGIN(TPluginLayoutTable)

// Grid plug-ins: several classes, since each class has one instance and one window.
#define LAYOUT_GRID_PLUGIN(T)                                                            \
    class T : public TLayoutPluginBase {                                                 \
        PLUGIN_CLASS(T)                                                                  \
    public:                                                                              \
        static PPluginBase Myself();                                                     \
        bool GetSupport(TPluginsSupportType AType) override { return AType == pstGrid; } \
        IPluginGrid* GetGridForm() override {                                            \
            CreatePluginForm<TfmLayoutGrid>(FGridForm);                                  \
            return TPluginBase::GetGridForm();                                           \
        }                                                                                \
    };                                                                                   \
    TPluginBase* T##_Instance = nullptr;                                                 \
    PPluginBase T::Myself() {                                                            \
        return &T##_Instance;                                                            \
    }                                                                                    \
    REGISTER_PLUGIN(T)

LAYOUT_GRID_PLUGIN(TPluginLayoutGrid1)
LAYOUT_GRID_PLUGIN(TPluginLayoutGrid2)
LAYOUT_GRID_PLUGIN(TPluginLayoutGrid3)
LAYOUT_GRID_PLUGIN(TPluginLayoutGrid4)
LAYOUT_GRID_PLUGIN(TPluginLayoutGrid5)
LAYOUT_GRID_PLUGIN(TPluginLayoutGrid6)

// No window and no commands: what others reach by class name.
class TPluginLayoutPlain : public TLayoutPluginBase {
    // GetSupport and the form getters are not overridden, so the base class's answers apply, and
    // both form pointers stay unset by this class.
    PLUGIN_CLASS(TPluginLayoutPlain)
public:
    static PPluginBase Myself();
};
TPluginBase* PluginLayoutPlain = nullptr;
PPluginBase TPluginLayoutPlain::Myself() {
    return &PluginLayoutPlain;
}
REGISTER_PLUGIN(TPluginLayoutPlain)

class TPluginLayoutFaulty : public TLayoutPluginBase {
    PLUGIN_CLASS(TPluginLayoutFaulty)
public:
    static PPluginBase Myself();
    // Presents itself as an ordinary grid plug-in with a working window, so that only its
    // StyleChanged sets it apart from the others.
    bool GetSupport(TPluginsSupportType AType) override { return AType == pstGrid; }
    IPluginGrid* GetGridForm() override {
        CreatePluginForm<TfmLayoutGrid>(FGridForm);
        return TPluginBase::GetGridForm();
    }
    void StyleChanged() override {
        // Counts before throwing, so the failed call still leaves a trace: after one style change
        // the count is 1, and a test can tell a plug-in that failed from one that was never
        // called.
        TLayoutPluginBase::StyleChanged();
        throw std::runtime_error("style failed");
    }
};
TPluginBase* PluginLayoutFaulty = nullptr;
PPluginBase TPluginLayoutFaulty::Myself() {
    return &PluginLayoutFaulty;
}
REGISTER_PLUGIN(TPluginLayoutFaulty)

#include "LayoutPlugin.moc"

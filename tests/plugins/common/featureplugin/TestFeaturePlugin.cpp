// A feature plug-in of the tests: one list window of (ID, Title) rows filled from request 1.
#include "TestFeaturePlugin.h"

#include "FeaturePlugin.h"

#include <QPointer>
#include <QWidget>
#include <stdexcept>

namespace {

struct TRec {
    int ID = 0;
    QString Title;
};

class TTestListWindow : public QWidget {
public:
    TCustomDataSource_JMWV1<TRec> ds;
};

TFeatureJournal g_journal = nullptr;
// The UTF-8 bytes live only until the call returns, so the receiver has to copy the text if it
// keeps it.
void journal(const QString& AEvent) {
    if (g_journal) g_journal(AEvent.toUtf8().constData());
}

}  // namespace

class TTestFeaturePlugin : public TFeaturePluginBase {
    PLUGIN_CLASS(TTestFeaturePlugin)
public:
    static PPluginBase Myself();
    // The pointer is null when the window was closed before, and deleting null does nothing.
    ~TTestFeaturePlugin() override { delete FWindow.data(); }
    bool GetSupport(TPluginsSupportType AType) override { return AType == pstThreadExec; }
    // Runs the list command as if it had been called, with the next run two minutes later.
    void DoTimer(QObject*) override { RunTimedCommand(C_CMD_LIST, 2); }

    // One entry serves both directions: AIsSend true is a command from the host, false a reply to
    // an earlier one. ACmd carries the same number both ways, which is how Reply knows what it was
    // handed.
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override {
        if (!AIsSend) return Reply(ACmd, AData, ALen);
        switch (ACmd) {
            case C_CMD_LIST:
                journal("send 1");
                // Reply can run inside this call when a cached reply is found, so the journal line
                // has to be written before it.
                return SendRequest(ACmd, QStringLiteral("sp_jmw_Free 1")) ? 1 : 0;
            case C_CMD_LIST_NOCACHE:
                journal("send 2");
                return SendRequest(ACmd, QStringLiteral("sp_jmw_Free 5"), false) ? 1 : 0;
            case C_CMD_OPEN:
                // A second open keeps the window and its rows.
                if (!FWindow) FWindow = new TTestListWindow;
                return 1;
            case C_CMD_CLOSE:
                // Deleting the window also clears the QPointer, so the checks of FWindow elsewhere
                // see that it is gone.
                delete FWindow.data();
                return 0;
            case C_CMD_ROWS: {
                if (!FWindow) return -2;
                auto* out = static_cast<QStringList*>(AData);
                for (int i = 0; i < FWindow->ds.GetRecordCount(); ++i) {
                    const TRec r = FWindow->ds.GetRecords(i);
                    out->append(QString::number(r.ID) + QLatin1Char('|') + r.Title);
                }
                return FWindow->ds.GetRecordCount();
            }
            case C_CMD_CALL_MISSING:
                return CallPluginCmd(QStringLiteral("TPluginNotLoaded"), 1, nullptr, 0) +
                       WritePluginData(QStringLiteral("TPluginNotLoaded"), 1, "x", 1) + 0;
            case C_CMD_SET_JOURNAL:
                g_journal = reinterpret_cast<TFeatureJournal>(AData);
                return 0;
            case C_CMD_SET_CLOCK:
                SetFeatureClock(reinterpret_cast<TFeatureClockFn>(AData));
                return 0;
            case C_CMD_TIMER:
                DoTimer(nullptr);
                return 0;
            case C_CMD_NEXT_TIMER:
                *static_cast<double*>(AData) = NextTimer();
                return 0;
            default:
                return 0;
        }
    }

private:
    // Replies to other commands are left out of the journal as well. For the two list commands the
    // outcome is noted whether or not a window took the rows.
    int Reply(int ACmd, void* AData, int ALen) {
        if (ACmd != C_CMD_LIST && ACmd != C_CMD_LIST_NOCACHE) return 0;
        const QString text = ReplyText(AData, ALen);
        // The data source belongs to the window, so its address is taken only while the window
        // lives. DeliverRows calls the parser for each record; a parser that throws ends the list
        // there and the rows before it stay.
        const bool shown = DeliverRows<TRec>(FWindow ? &FWindow->ds : nullptr, text,
                                             [](TRec* ARow, const QString& ARowText) {
                                                 if (GetDataByIndex(ARowText, 0) == QLatin1String("bad"))
                                                     throw std::runtime_error("bad row");
                                                 // With a third argument the field is read as a
                                                 // number with that default; with two it is read as
                                                 // text.
                                                 ARow->ID = GetDataByIndex(ARowText, 0, 0);
                                                 ARow->Title = GetDataByIndex(ARowText, 1);
                                             });
        journal(QStringLiteral("reply %1 %2")
                    .arg(ACmd)
                    .arg(shown ? QStringLiteral("shown") : QStringLiteral("dropped")));
        return 0;
    }
    // Goes null by itself when the window is destroyed, which a plain pointer would not.
    QPointer<TTestListWindow> FWindow;
};

REGISTER_PLUGIN(TTestFeaturePlugin)

static TPluginBase* g_instance = nullptr;
// Hands out the address of the slot, not the instance, so the caller can also write to it.
PPluginBase TTestFeaturePlugin::Myself() {
    return &g_instance;
}

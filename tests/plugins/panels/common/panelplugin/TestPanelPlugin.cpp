// The test panel plug-in: the panel shape with the least a plug-in adds to it.
#include "TestPanelPlugin.h"

#include "Global.h"
#include "PanelForms.h"
#include "PanelPlugin.h"

namespace {

struct TRec {
    int ID = 0;
    QString Title;
    bool Hot = false;
};

// ATag is the number given to AddColumn in TTestWindow, 1 for the ID and 2 for the title. Another
// tag yields an invalid QVariant. Hot has no tag, because the pane's style callback reads it from
// the record.
QVariant value(const TRec& ARec, int ATag) {
    switch (ATag) {
        case 1:
            return ARec.ID;
        case 2:
            return ARec.Title;
        default:
            return {};
    }
}

void parse(TRec* ARow, const QString& AText) {
    ARow->ID = GetDataByIndex(AText, 0, 0);
    ARow->Title = GetDataByIndex(AText, 1);
    ARow->Hot = GetDataByIndex(AText, 2, false);
}

// moc does not accept Q_OBJECT in a class template, so the shared set-up sits here and the three
// concrete windows below carry the macro. Each window builds its own data source, so rows
// delivered to one do not appear in another.
template <class TBase>
class TTestWindow : public TBase {
public:
    explicit TTestWindow(QWidget* AOwner = nullptr) : TBase(AOwner) {
        ds = new TPanelDataSource<TRec>(value, this);
        ds->AddColumn(1, QStringLiteral("编号"));
        ds->AddColumn(2, QStringLiteral("标题"));
        this->SetDataSource(ds);
    }
    TPanelDataSource<TRec>* ds;
};

class TfmTestPane : public TTestWindow<TPanelGridForm> {
    Q_OBJECT
public:
    using TTestWindow::TTestWindow;
};
class TfmTestTable : public TTestWindow<TPanelTableForm> {
    Q_OBJECT
public:
    using TTestWindow::TTestWindow;
};
class TfmTestDetail : public TTestWindow<TPanelDetailForm> {
    Q_OBJECT
public:
    using TTestWindow::TTestWindow;
};

// PanelReply dereferences these straight after CreateTableForm or CreateDetailForm, so those calls
// must leave them set.
TfmTestTable* fmTestTable = nullptr;
TfmTestDetail* fmTestDetail = nullptr;

}  // namespace

class TTestPanelPlugin : public TPanelPluginBase {
    PLUGIN_CLASS(TTestPanelPlugin)
public:
    // Hands out the address of the instance pointer, not the pointer itself. The double-click
    // handlers dereference it when they run, so they need no captured plug-in, but it must have
    // been filled by then.
    static PPluginBase Myself() {
        static TPluginBase* instance = nullptr;
        return &instance;
    }

    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override {
        if (AIsSend && ACmd == C_TEST_PANEL_ARTICLE) {
            // Cleared first, so a missing table or one without a focused row reads back as 0 and
            // not as the result of an earlier attempt.
            FArticle = 0;
            if (auto* table = dynamic_cast<TfmTestTable*>(FTableForm); table && table->FocusedRecord() >= 0)
                FArticle = OpenArticle(8, 2, table->ds->Record(table->FocusedRecord()).ID) ? 1 : 0;
            return 0;
        }
        if (AIsSend && ACmd == C_TEST_PANEL_ARTICLE_RESULT) return FArticle;
        if (AIsSend && ACmd == C_TEST_PANEL_SET_CLOCK) {
            // AData is the function pointer itself, not the address of a variable holding one.
            SetFeatureClock(reinterpret_cast<TFeatureClock>(AData));
            return 0;
        }
        return TPanelPluginBase::PluginProc(AIsSend, ACmd, AData, ALen);
    }

protected:
    void CreateGridForm() override {
        TfmTestPane* pane = CreateForm<TfmTestPane>(FGridForm);
        pane->SetPaneRows({2});
        pane->OnRecordDblClick = [](int) { (*Myself())->CallCmd(C_PANEL_CMD_TABLE, nullptr, 0); };
        // Just the record index is used, so all cells of a hot record get the same style.
        pane->SetCellStyle([pane](int, int ARecord) {
            return pane->ds->Record(ARecord).Hot ? pane->Styles[stDefText][sttGood]
                                                 : pane->Styles[stDefText][sttNormal];
        });
    }

    bool PanelRequest(int ACmd, const void* AData, TPanelRequest& ARequest) override {
        const int level = Global().G_UserLv.load();
        switch (ACmd) {
            case C_PANEL_CMD_PANE:
                ARequest = {PanelRequestText(C_TEST_PANE_TEXT, {level}),
                            PanelRequestText(C_TEST_PANE_TEXT, {C_PANEL_CACHE_LEVEL})};
                return true;
            case C_PANEL_CMD_TABLE:
                ARequest = {PanelRequestText(C_TEST_TABLE_TEXT, {level}),
                            PanelRequestText(C_TEST_TABLE_TEXT, {C_PANEL_CACHE_LEVEL})};
                return true;
            case C_PANEL_CMD_DETAIL: {
                int id = 0;
                // Without a readable ID there is nothing to ask for, and the command is turned
                // down like an unknown one.
                if (!PanelItemID(AData, id)) return false;
                ARequest = {PanelRequestText(C_TEST_DETAIL_TEXT, {level, id}), QString()};
                return true;
            }
            default:
                return false;
        }
    }

    void PanelReply(int ACmd, const QString& AText) override {
        switch (ACmd) {
            case C_PANEL_CMD_PANE:
                // A reply that arrives while there is no pane is dropped.
                if (auto* pane = dynamic_cast<TfmTestPane*>(FGridForm)) DeliverRows(pane->ds, AText, parse);
                break;
            case C_PANEL_CMD_TABLE: {
                CreateTableForm(fmTestTable, true);
                fmTestTable->OnRecordDblClick = [](int ARecord) {
                    // CallCmd gets the address of this local, so the ID has to be read before the
                    // call returns.
                    int id = fmTestTable->ds->Record(ARecord).ID;
                    (*Myself())->CallCmd(C_PANEL_CMD_DETAIL, &id, 1);
                };
                DeliverRows(fmTestTable->ds, AText, parse);
                fmTestTable->Show();
                break;
            }
            case C_PANEL_CMD_DETAIL:
                CreateDetailForm(fmTestDetail, true);
                DeliverRows(fmTestDetail->ds, AText, parse);
                fmTestDetail->Show();
                break;
            default:
                break;
        }
    }

private:
    // Outcome of the last article command, kept for the separate command that asks for it.
    int FArticle = 0;
};

REGISTER_PLUGIN(TTestPanelPlugin)

#include "TestPanelPlugin.moc"

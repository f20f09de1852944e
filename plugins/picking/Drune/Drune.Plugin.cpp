/*
 * Routes the picker's commands between the server, the pool panel, the list windows and other
 * plug-ins. PluginProc first handles the commands that need no request text, then either sends the
 * text DruneRequestText gives or passes the reply to Reply. The pools live in the panel, so pool
 * questions, recomputes and pool fills have no effect until GetGridForm has made it. Detail
 * changes are folded into one later recompute, and handing a pool to a list window also asks the
 * server for that pool's quotes.
 */
#include "Drune.Plugin.h"

#include <QStringList>
#include <QTableWidget>
#include <QTimer>
#include <cstring>

#include "DruneAllData1.h"
#include "DruneGrid.h"
#include "DruneList.h"
#include "DruneList2.h"
#include "DruneList3.h"
#include "FrameworkLog.h"
#include "Global.h"
#include "RequestText.h"

namespace {

// Myself returns the address of this pointer, not its value, so the instance can be set from
// outside this code.
TPluginBase* g_drune = nullptr;

// The chart plug-in's command that renews its live-quote registration.
constexpr int kChartRegisterQuotes = 5;

// A code text handed over by another plug-in: bytes up to the zero, never more than a code can
// be (the caller's buffer may hold nothing more).
std::string CodeArg(const void* AData) {
    if (!AData) return {};
    const char* p = static_cast<const char*>(AData);
    // The length ends at the first zero or at 16 bytes, so a caller's text without a zero must
    // have at least 16 readable bytes.
    return std::string(p, strnlen(p, 16));
}

}  // namespace

std::optional<QString> DruneRequestText(int ACmd, const char* AData) {
    // Each known command sets exactly one of these two. Command 110 sends its text as it stands;
    // command 109 sends "sp_JMW_选股器 6,16," followed by the checked code.
    const char* plain = nullptr;
    const char* withCode = nullptr;
    switch (ACmd) {
        case 0:
            plain = "sp_jmw_Free 2";
            break;
        case 1:
            plain = "sp_JMW_选股器 0,16";
            break;
        case TPluginDrune::C_CMD_POOL_LISTS:
            plain = "sp_JMW_选股器 13,16";
            break;
        case 109:
            withCode = "sp_JMW_选股器 6,16,";
            break;
        case 110:
            plain = "sp_JMW_选股器 7";
            break;
        case 111:
            withCode = "sp_jmw_选股器_专属报告 1,";
            break;
        case 112:
            withCode = "sp_jmw_诊股器 11,16,";
            break;
        case 113:
            withCode = "sp_JMW_选股器 9,16,";
            break;
        case 114:
            plain = "sp_JMW_选股器 11";
            break;
        case 115:
            plain = "sp_JMW_选股器 12";
            break;
        case 500:
            plain = "sp_JMW_基本数据 1";
            break;
        case 501:
            withCode = "sp_JMW_基本数据 2,";
            break;
        case 502:
            withCode = "sp_JMW_基本数据 4,";
            break;
        case 504:
            withCode = "sp_JMW_基本数据 3,";
            break;
        default:
            return std::nullopt;
    }
    if (plain) return QString::fromUtf8(plain);
    // The code is checked before it is joined to the text. When it is refused there is no text at
    // all, and PluginProc sends nothing.
    const std::optional<QString> code = StockCodeRequestArg(QString::fromLatin1(CodeArg(AData).c_str()));
    if (!code) return std::nullopt;
    return QString::fromUtf8(withCode) + *code;
}

TPluginDrune::TPluginDrune() = default;

TPluginDrune::~TPluginDrune() {
    // Every window of this library goes with the plug-in: the library is unloaded right after,
    // and a window left behind would outlive its code.
    delete fmDruneList;
    delete fmDruneList2;
    delete fmDruneList3;
    delete fmDruneAllData1;
}

PPluginBase TPluginDrune::Myself() {
    return &g_drune;
}

TfmDruneGrid* TPluginDrune::Panel() const {
    return qobject_cast<TfmDruneGrid*>(FGridForm);
}

IDruneStore* TPluginDrune::Store() {
    // A store given through SetStore wins and stays the caller's to free. The reader made on first
    // use belongs to FStore and lives as long as the plug-in.
    if (FStoreOverride) return FStoreOverride;
    if (!FStore)
        FStore = std::make_unique<TDruneStoreReader>(Global().G_FileManager_SH, Global().G_FileManager_SZ);
    return FStore.get();
}

IPluginGrid* TPluginDrune::GetGridForm() {
    if (!FGridForm) CreateForm<TfmDruneGrid>(FGridForm);
    IPluginGrid* result = TFeaturePluginBase::GetGridForm();
    // Replies 109, 110 and 114 are shown in this window and are dropped while it does not exist,
    // so it is opened together with the panel.
    CreateMDIChild<TfmDruneList3>(fmDruneList3, Global().G_List1, Global().G_List2);
    return result;
}

void TPluginDrune::DoTimer(QObject*) {
    RunTimedCommand(0, 2.0);
    CallCmd(C_CMD_POOL_LISTS, nullptr, 0);
}

void TPluginDrune::StyleChanged() {
    TFeaturePluginBase::StyleChanged();
    if (TfmDruneGrid* panel = Panel()) {
        InitStyles(panel);
        InitStyles(panel->cxGrid1TableView1, false);
    }
    if (fmDruneList) fmDruneList->ApplyStyles();
    if (fmDruneList2) fmDruneList2->ApplyStyles();
    if (fmDruneList3) InitStyles(fmDruneList3);
}

int TPluginDrune::PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) {
    // Every case here returns before AIsSend is looked at, so these commands act the same in both
    // directions. A new command with a request and a reply belongs in DruneRequestText and Reply
    // instead.
    switch (ACmd) {
        case C_CMD_POOL_HAS: {
            TfmDruneGrid* panel = Panel();
            return panel && DrunePoolHas(panel->Pools, CodeArg(AData)) ? 1 : 0;
        }
        case C_CMD_POOL_CODES:
            if (TfmDruneGrid* panel = Panel(); panel && AData) {
                auto* list = static_cast<QStringList*>(AData);
                std::vector<std::string> codes;
                for (const QString& s : *list) codes.push_back(s.toStdString());
                // AData is the caller's own list, read and then extended in place. Only entries
                // past the old size are appended: with 3 codes going in and 5 after the call,
                // entries 3 and 4 are added. This relies on DrunePoolCodes adding at the end and
                // leaving the first ones where they are.
                const size_t before = codes.size();
                DrunePoolCodes(panel->Pools, codes);
                for (size_t i = before; i < codes.size(); ++i) list->append(QString::fromStdString(codes[i]));
            }
            return 0;
        case C_CMD_DETAIL_CHANGED:
            ScheduleRecompute();
            return 0;
        case C_CMD_POOL_RECHECK:
            Recheck();
            return 0;
        case 104:
            // For this command and the next, ALen carries the pool index, not a length, and AData
            // is not used.
            HandOverThreePools(ALen);
            return 0;
        case 105:
            HandOverPicker(ALen);
            return 0;
        default:
            break;
    }
    if (AIsSend) {
        if (std::optional<QString> text = DruneRequestText(ACmd, static_cast<const char*>(AData)))
            SendRequest(ACmd, *text);
        return 0;
    }
    Reply(ACmd, AData, ALen);
    return 0;
}

void TPluginDrune::Reply(int ACmd, const void* AData, int ALen) {
    IDruneStore* store = Store();
    switch (ACmd) {
        case 0:
            if (TfmDruneGrid* panel = Panel()) panel->FillPool(ReplyText(AData, ALen), store);
            break;
        case 1:
            if (fmDruneList) fmDruneList->FillPicked(ReplyText(AData, ALen), store);
            break;
        case C_CMD_POOL_LISTS:
            FillPools(ReplyText(AData, ALen));
            break;
        case 109:
            if (fmDruneList3) fmDruneList3->FillReports(ReplyText(AData, ALen));
            break;
        case 110:
            if (fmDruneList3) fmDruneList3->FillIndexFilter(ReplyText(AData, ALen), store);
            break;
        case 114:
            if (fmDruneList3) fmDruneList3->FillScores(ReplyText(AData, ALen), store);
            break;
        case 115: {
            TfmDruneAllData1* form =
                CreateMDIChild<TfmDruneAllData1>(fmDruneAllData1, Global().G_List1, Global().G_List2);
            InitStyles(form);
            InitStyles(form->cxGrid1TableView1, false);
            form->show();
            form->Fill(ReplyText(AData, ALen), store);
            break;
        }
        default:
            break;  // 111 .. 113 and 500 .. 504 are asked for and not shown
    }
}

void TPluginDrune::ScheduleRecompute() {
    // Every quote of a quote reply is broadcast on its own; the pools are recomputed and sorted
    // once, after the reply, instead of once per quote.
    if (FRecomputePending) return;
    FRecomputePending = true;
    // A zero delay runs the pass once control is back in the event loop: 40 detail changes before
    // that give one recompute. With this as the context object, the call is dropped if the plug-in
    // is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // The flag is cleared before the work, so a change arriving during Recompute schedules a
        // further pass and is not lost.
        FRecomputePending = false;
        Recompute();
    });
}

void TPluginDrune::Recompute() {
    // Outside the logged-on state, or without a panel, the pass is skipped and not counted in
    // FRecomputeRuns.
    if (Global().G_SocketState != TSocketState::ssLogon) return;
    TfmDruneGrid* panel = Panel();
    if (!panel) return;
    ++FRecomputeRuns;
    DruneRecompute(panel->Pools, Store(), &G_AppIsTerm, nullptr);
}

void TPluginDrune::Recheck() {
    if (!fmDruneList) return;
    ++FRecheckRuns;
    fmDruneList->Recheck(Store());
}

void TPluginDrune::FillPools(const QString& AReply) {
    TfmDruneGrid* panel = Panel();
    if (!panel) return;
    std::string refusal;
    const TDrunePoolFill fill = DruneFillPools(panel->Pools, ReplyView(AReply), Store(), &refusal);
    // A refusal or skipped rows are only logged; the steps below still run on whatever the pools
    // hold now.
    if (!refusal.empty()) FrameworkLog(refusal);
    if (fill.Skipped > 0)
        FrameworkLog("picker pools: " + std::to_string(fill.Skipped) + " rows name no pool 0 .. 4; left out");
    // The gains since picked, from the quotes the store holds now (the broadcasts keep them up).
    Recompute();
    // The chart registers the pools' stocks for live quotes when it renews its registration; a
    // new set of stocks has it renew now rather than at the next change of its stock.
    std::vector<std::string> codes = DrunePoolCodeList(panel->Pools);
    // The lists are compared element by element, so a different order counts as a change just as a
    // different stock does.
    if (codes != FRegisteredCodes) {
        FRegisteredCodes = std::move(codes);
        CallPluginCmd(QStringLiteral("TPluginBrindle"), kChartRegisterQuotes, nullptr, 0);
    }
}

void TPluginDrune::SendPoolQuotes(int AIndex) {
    TfmDruneGrid* panel = Panel();
    const std::vector<TDrunePoolRec>* pool = panel ? DrunePool(panel->Pools, AIndex) : nullptr;
    // A missing panel, a null answer for the index and an empty pool all end here without a
    // request.
    if (!pool || pool->empty()) return;
    std::vector<uint8_t> buff(C_DRUNE_HQ_BUFFER);
    uint32_t n = 0;
    try {
        n = DrunePoolQuotePacket(*pool, buff);
    } catch (const std::exception& e) {
        // The exception stops here so that the hand-over that called this still goes on to show
        // and style its window.
        FrameworkLog(std::string("picker: pool-quote request not built: ") + e.what());
        return;
    }
    // Without a connection it is dropped, as every request is.
    if (n > 0) SendData(buff.data(), n);
}

void TPluginDrune::HandOverThreePools(int AIndex) {
    TfmDruneList2* form = CreateMDIChild<TfmDruneList2>(fmDruneList2, Global().G_List1, Global().G_List2);
    if (TfmDruneGrid* panel = Panel()) {
        TDruneThreePools lists;
        // Captions is indexed only after this call has accepted AIndex, which makes the call the
        // range check for it; a negative index would turn into a huge one in the size_t cast.
        if (DruneHandOverThreePools(panel->Pools, AIndex, Store(), lists))
            form->HandOver(ReplyString(panel->Pools.Captions[size_t(AIndex)]), lists);
    }
    // The quotes are asked for after the lists are handed over, since their answer brings command
    // 103, which rechecks the picker window.
    SendPoolQuotes(AIndex);
    if (!form->isVisible()) form->show();
    StyleChanged();
}

void TPluginDrune::HandOverPicker(int AIndex) {
    // The window has to exist before the hand-over, because its Checks() are an input to the
    // selection.
    TfmDruneList* form = CreateMDIChild<TfmDruneList>(fmDruneList, Global().G_List1, Global().G_List2);
    if (TfmDruneGrid* panel = Panel()) {
        TDrunePickerLists lists;
        if (DruneHandOverPicker(panel->Pools, AIndex, form->Checks(), Store(), lists))
            form->HandOver(ReplyString(panel->Pools.Captions[size_t(AIndex)]), lists);
    }
    SendPoolQuotes(AIndex);
    if (!form->isVisible()) form->show();
    StyleChanged();
}

REGISTER_PLUGIN(TPluginDrune)

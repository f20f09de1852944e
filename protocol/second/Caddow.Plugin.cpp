/*
 * Connects the packet layer with the rest of the program: it builds login, keep-alive and request
 * packets, checks the head of incoming ones and passes complete packets to a TReplyDispatcher. The
 * dispatcher calls back into a TCaddowSink, which updates global state, informs the plug-ins and
 * refreshes the chart. The handlers from the Get...Event methods capture the plug-in object, which
 * must outlive them. Dispatcher and sink live for one packet, so what has to last sits in
 * Global(), in the stores and in the reply cache files.
 */
#include "Caddow.Plugin.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>

#include "AppHost.h"
#include "ChartHost.h"
#include "FrameworkLog.h"
#include "Global.h"
#include "IniFiles.h"
#include "JMWData.h"
#include "JMW_Protocol_V2.h"
#include "JMW_Protocol_V2_Requests.h"
#include "PluginFormBase.h"
#include "ReplyDispatcher.h"
#include "WindowList.h"
#include "cxGridExt.h"
#include "gbkText.h"
#include "programPath.h"

TPluginBase* PluginCaddow = nullptr;
PPluginBase TPluginCaddow::Myself() {
    return &PluginCaddow;
}
REGISTER_PLUGIN(TPluginCaddow)

namespace {

constexpr TjmwPackageOptions kRequestOptions{3};  // compress and encipher
// The request buffer: a text may take what the packet's 70 bytes leave of it.
constexpr uint32_t kRequestBufferSize = 16385;
// Offsets of the cached reply's Date and Time in its file (packet offset 15 + 41 and 15 + 45).
constexpr qsizetype kCachedDateAt = 56, kCachedTimeAt = 60;

void log(const std::string& AText) {
    FrameworkLog("Caddow: " + AText);
}

QString fromGbk(const std::string& AText) {
    return QString::fromStdString(platform::gbkToUtf8(AText));
}

// Each loaded plug-in in list order.
template <class F>
void forEachPlugin(F AProc) {
    // The list may not exist, and a slot may hold no library or a library without a plug-in; all
    // three are passed over.
    if (!Plugins) return;
    for (int i = 0; i < Plugins->Count(); ++i)
        if (TPluginLib* lib = Plugins->Items(i))
            if (TPluginBase* p = lib->Plugin()) AProc(*p);
}

}  // namespace

// The dispatcher's way out into the framework.
class TCaddowSink final : public IReplySink {
public:
    // Keeps a reference only: the sink needs the owner for its login event and its program folder.
    explicit TCaddowSink(TPluginCaddow& AOwner) : FOwner(AOwner) {}

    void LoginRefused(uint8_t ATag, std::string_view AText) override {
        const QString text = QString::fromUtf8(AText.data(), qsizetype(AText.size()));
        // Text and state are stored before the message box opens, so code that runs meanwhile
        // already sees the refusal.
        Global().G_LoginError = text;
        Global().G_SocketState = TSocketState::ssUnknow;
        FrameworkLog(QStringLiteral("login refused (%1): %2").arg(ATag).arg(text).toStdString());
        AppMessageBox(text, QStringLiteral("系统提示"), TMsgIcon::Error);
    }
    void LoginKickedOff() override { Global().G_SocketState = TSocketState::ssKickoff; }
    void LoginAccepted(int32_t AUserLevel) override {
        TGlobalState& g = Global();
        g.G_UserLv = AUserLevel;
        g.G_SocketState = TSocketState::ssInitData;
        g.G_UserLv = 16;
        if (FOwner.FSucessEvent) FOwner.FSucessEvent();
    }
    void SQLLoginComplete() override {
        // The state is set before the event, so the handler already finds ssInitData. The user
        // level is left as it is on this path.
        Global().G_SocketState = TSocketState::ssInitData;
        if (FOwner.FSucessEvent) FOwner.FSucessEvent();
    }

    void DeliverReply(int32_t AWParam, int32_t ALParam, const char* AText, int ALen) override {
        // AWParam is the plug-in's position counted from 1: with three plug-ins, 1 to 3 reach
        // Items(0) to Items(2), and 0 or 4 drops the reply.
        if (!Plugins || AWParam < 1 || AWParam > Plugins->Count()) return;
        if (TPluginLib* lib = Plugins->Items(AWParam - 1))
            if (TPluginBase* p = lib->Plugin()) p->WriteData(ALParam, AText, ALen);
    }
    void WriteReplyCache(const std::string& AName, const uint8_t* APacket, uint32_t ALen) override {
        WriteReplyCacheFile(AName, APacket, ALen);  // logs its own failure
    }

    // WriteData and CallCmd are library borders: a plug-in's exception is logged there and the
    // next plug-in is called.
    void DetailChanged(const TstkDetailRec& ARec, uint8_t AMarket) override {
        forEachPlugin([&](TPluginBase& p) {
            // The third argument carries the market here, while DeliverReply passes the text
            // length in it. The receiver has to tell them apart by the command, and must read the
            // second argument as a record, not as text.
            p.WriteData(C_CMD_DETAIL_CHANGED, reinterpret_cast<const char*>(&ARec), AMarket);
        });
    }
    void QuoteArrived(const char* ACode, uint8_t AMarket) override {
        callAll(C_CMD_QUOTE_ARRIVED, ACode, AMarket);
    }
    void IlvoDayArrived(const char* ACode, uint8_t AMarket) override {
        callAll(C_CMD_ILVODAY_ARRIVED, ACode, AMarket);
    }
    void BSPChanged(const char* ACode, uint8_t AMarket) override {
        forEachPlugin([&](TPluginBase& p) { p.WriteData(C_CMD_BSP_CHANGED, ACode, AMarket); });
    }
    void PoolQuotesArrived() override {
        if (!Plugins) return;
        // Only this one plug-in is asked to recheck; when it is not loaded, nothing happens.
        if (TPluginLib* lib = Plugins->FindPlugin(QStringLiteral("TPluginDrune")))
            if (TPluginBase* p = lib->Plugin()) p->CallCmd(C_CMD_POOL_RECHECK, nullptr, 0);
    }

    void CodeListChanged(uint8_t AMarket, const TstkCodeNameEx* ARecords, int ACount) override {
        TStockCodeList* list = Global().G_StockCodeList;
        if (!list) return;
        std::vector<TstkCodeNameEx>* records = nullptr;
        // Every market other than MARKET_SH goes to the SZ list.
        if (AMarket == MARKET_SH) {
            list->SetCount_SH(ACount);
            records = &list->Records_SH;
        } else {
            // The count is set before the copy, which relies on the list then having room for
            // ACount records.
            list->SetCount_SZ(ACount);
            records = &list->Records_SZ;
        }
        if (ACount > 0)
            std::memcpy(static_cast<void*>(records->data()), ARecords, size_t(ACount) * sizeof *ARecords);
        // Announced last, when count and records agree again.
        list->DataChanged();
    }

    void PlateMembers(const std::string& APlateCode, int ACount,
                      const std::vector<std::string>& AMembers) override {
        const auto folder = platform::ensureDir(FOwner.ProgramDir(), "Data/Plate");
        // A reference to the global pointer, so the file object created on the first call is kept
        // and reused by later ones.
        TMemIniFile*& ini = Global().G_PlateIndex;
        if (!ini) ini = new TMemIniFile(folder / "PlateIndex.ini");
        WritePlateMembers(*ini, APlateCode, ACount, AMembers);
        // Writes the file after each plate, so the members received so far are on disk even if no
        // further plate comes.
        ini->UpdateFile();
    }

    void ChartQuotes() override {
        IChartHost* chart = ChartHost();
        if (!chart) return;
        // Only an active chart is redrawn, but the window lists further down are updated in either
        // case.
        if (chart->IsActive()) {
            if (chart->ViewType() == 0)
                chart->ReloadKLine();
            else
                chart->ReloadRealtime();
            chart->ReloadInfoPanel();
        }
        // The window's entries in the window lists name the stock the quote panel shows.
        TPluginForm* form = chart->Form();
        const std::string code = chart->InfoCode();
        // Without a window or a stock code there is no entry to rename.
        if (!form || code.empty()) return;
        if (TWindowList* l1 = form->SL1()) l1->SetStrings(l1->IndexOfObject(form), fromGbk(code));
        // The second list shows code and name together, in the form "[code]name"; the first shows
        // the code alone.
        if (TWindowList* l2 = form->SL2())
            l2->SetStrings(l2->IndexOfObject(form), fromGbk("[" + code + "]" + chart->InfoName()));
    }
    void ChartDayBars(TClientFileManater& AStore, const std::string& ACode) override {
        IChartHost* chart = ChartHost();
        if (!chart) return;
        // Store and code are set even while the chart is inactive, and before the reloads that use
        // them. Only the info panel's reload waits for an active chart.
        chart->SetKLineFileManager(&AStore);
        chart->SetKLineCode(ACode);
        if (chart->ViewType() == 0) chart->ReloadKLine();
        chart->SetInfoFileManager(&AStore);
        chart->SetInfoCode(ACode);
        if (chart->IsActive()) chart->ReloadInfoPanel();
    }
    void ChartDayDetail(const TDayDetailData& AData) override {
        IChartHost* chart = ChartHost();
        if (!chart) return;
        chart->SetRealtimeRecords(AData.Code, AData.Open, AData.High, AData.Low, AData.PrvClose,
                                  AData.Details, AData.Count, AData.Market, AData.IsIndex);
        // The view is recalculated for each delivery, so the figures are current when the user
        // switches to it; only the repaint depends on the chart being active in view 1.
        chart->CalcRealtimeView();
        if (chart->IsActive() && chart->ViewType() == 1) chart->RepaintRealtime();
    }
    void ChartKLineData() override {
        IChartHost* chart = ChartHost();
        if (chart && chart->IsActive() && chart->ViewType() == 0) chart->ReloadKLine();
    }

    void Log(std::string_view AText) override { log(std::string(AText)); }

private:
    void callAll(int ACmd, const char* ACode, uint8_t AMarket) {
        // CallCmd takes a pointer to writable text, but ACode came in as const, so a plug-in must
        // only read it.
        forEachPlugin([&](TPluginBase& p) { p.CallCmd(ACmd, const_cast<char*>(ACode), AMarket); });
    }

    TPluginCaddow& FOwner;
};

// ---- TPluginCaddow ---------------------------------------------------------------------------

TPluginCaddow::TPluginCaddow() {
    try {
        FProgramDir = platform::programDir();
    } catch (const std::exception&) {
        // When the program folder cannot be found, the current folder takes its place as the base
        // for the data files.
        FProgramDir = std::filesystem::current_path();
    }
}

TPluginCaddow::~TPluginCaddow() = default;

bool TPluginCaddow::GetSupport(TPluginsSupportType) {
    return false;
}

TFinishPackEvent TPluginCaddow::GetFinishEvent() {
    return [this](QObject* Sender, const void* Buffer, uint32_t BufferLen, void* AData) {
        FinishPackEvent(Sender, Buffer, BufferLen, AData);
    };
}

TProcessPackageHeaderEvent TPluginCaddow::GetProcHeadEvent() {
    return [this](QObject* Sender, const void* P, void* AData) {
        return ProcessPackageHeaderEvent(Sender, P, AData);
    };
}

TSendDataEvent TPluginCaddow::GetSendDataEvent() {
    return [this](QObject* Sender, int ProtocalID, const void* Data, int Len, const void* ExtData,
                  int ExtDataLen) { DoSendDataEvent(Sender, ProtocalID, Data, Len, ExtData, ExtDataLen); };
}

void TPluginCaddow::SetLoginSuccessEvent(TSuccessEvent AEvent) {
    // Replaces an earlier handler. An empty one is allowed, because the sink tests it before the
    // call.
    FSucessEvent = std::move(AEvent);
}

uint32_t TPluginCaddow::GetLoginBuffer(uint8_t* buff, int len, const char* UserName, const char* UserPass,
                                       const char* strVersion) {
    // 0 means that no packet was built. Failures are logged and not thrown, so the caller has to
    // test the length before sending.
    if (!buff || len <= 0) return 0;
    try {
        return TjmwPackFromClient::Login_Free(std::span<uint8_t>(buff, size_t(len)), UserName ? UserName : "",
                                              UserPass ? UserPass : "", strVersion ? strVersion : "",
                                              kRequestOptions);
    } catch (const std::exception& e) {
        log(std::string("login packet not built: ") + e.what());  // never the texts themselves
        return 0;
    }
}

void TPluginCaddow::HeartBeat(uint8_t* Buff, int MaxLen) {
    if (!Buff || MaxLen <= 0) return;
    try {
        // One lock covers building and sending, so no other holder of it can send between the two
        // steps.
        std::lock_guard lock(Global().G_Send_Locker);
        const uint32_t n =
            TjmwPackFromClient::HeartBeat(std::span<uint8_t>(Buff, size_t(MaxLen)), kRequestOptions);
        SendData(Buff, n);  // without a connection there is nobody to keep alive
    } catch (const std::exception& e) {
        log(std::string("keep-alive not sent: ") + e.what());
    }
}

uint32_t TPluginCaddow::ProcessPackageHeaderEvent(QObject*, const void* P, void*) {
    // P comes without a length, so the caller must have at least 6 bytes ready: the tag in bytes 0
    // and 1, the packet length in bytes 2 to 5.
    if (!P) return 0;
    uint16_t tag;
    uint32_t length;
    std::memcpy(&tag, P, sizeof tag);
    // Copied rather than read through a cast, because a 32-bit value at offset 2 need not be
    // aligned.
    std::memcpy(&length, static_cast<const uint8_t*>(P) + 2, sizeof length);
    // The length includes the head, so a packet of exactly C_PACKAGE_HEAD_SIZE is the shortest one
    // accepted. 0 tells the caller that this is no packet head.
    if (tag != C_TAG_PACKAGE || length < C_PACKAGE_HEAD_SIZE) return 0;
    return length;
}

void TPluginCaddow::FinishPackEvent(QObject*, const void* Buffer, uint32_t BufferLen, void*) {
    if (!Buffer) return;
    TGlobalState& g = Global();
    // The K-line chart reads a stock's ex-rights events through its market store: point both
    // stores at the ex-rights store this dispatcher fills.
    for (TClientFileManater* store : {g.G_FileManager_SH, g.G_FileManager_SZ})
        if (store && !store->CQManager() && g.G_CQ) store->SetCQManager(g.G_CQ);
    TReplyStores stores;
    // The pointers are read from Global() for every packet, so a store created or replaced between
    // two packets is picked up.
    stores.SH = g.G_FileManager_SH;
    stores.SZ = g.G_FileManager_SZ;
    stores.Plate = g.G_Plate;
    stores.CQ = g.G_CQ;
    stores.BSP = g.G_BSPMng;
    TCaddowSink sink(*this);
    TReplyDispatcher(stores, sink).Dispatch(static_cast<const uint8_t*>(Buffer), BufferLen);
}

void TPluginCaddow::DoSendDataEvent(QObject*, int, const void* Data, int, const void*, int) {
    if (!Data) throw std::invalid_argument("request not sent: no request");
    // The type is not checked: the caller must pass a TJMWData_V1. The protocol number and the
    // extra data play no part.
    const auto& request = *static_cast<const TJMWData_V1*>(Data);
    // Converted first, because both the cache name and the packet are made from the GBK bytes.
    const std::string sql = platform::utf8ToGbk(request.SQL.toStdString());

    // The date and time of the cached reply let the server answer "unchanged".
    uint32_t date = 0, time = 0;
    QByteArray cached;
    // The time is the last value read, so 60 + 4 = 64 bytes must be there. With a missing or
    // shorter file, date and time go out as 0.
    if (ReadReplyCacheFile(SQLDigest(sql), cached) && cached.size() >= kCachedTimeAt + 4) {
        std::memcpy(&date, cached.constData() + kCachedDateAt, sizeof date);
        std::memcpy(&time, cached.constData() + kCachedTimeAt, sizeof time);
    }

    auto buffer = std::make_unique<uint8_t[]>(kRequestBufferSize);
    uint32_t n = 0;
    try {
        n = TjmwPackFromClient::SQL2(std::span<uint8_t>(buffer.get(), kRequestBufferSize), request.Tag,
                                     request.ID, date, time, sql, kRequestOptions);
    } catch (const EWireError&) {
        // The size counts GBK bytes, not characters: 8,000 Chinese characters take 16,000 bytes
        // and fit, 9,000 take 18,000 and do not.
        throw std::length_error("request not sent: the text is longer than 16,315 bytes (" +
                                std::to_string(sql.size()) + ")");
    }
    // Unlike the keep-alive, a request that cannot be sent is raised to the caller, who would
    // otherwise wait for a reply that cannot come.
    if (!SendData(buffer.get(), n)) throw std::runtime_error("request not sent: no connection to the server");
}

/*
 * Connects the chart commands to the running program. A command enters through PluginProc,
 * TChartCommands builds its packets, and THost fetches what they depend on from the stores, pool
 * plug-ins and chart window, then sends them. THost holds no state of its own: it looks the
 * globals up on each call and answers empty or 0 when one is absent.
 */
#include "Brindle.Plugin.h"

#include <QStringList>

#include "FrameworkLog.h"
#include "Global.h"
#include "stkDayFiles.h"
#include "stkFiles.h"
#include "stkKLineDataSource.h"
#include "stkKLineView.h"
#include "stkStockStores.h"
#include "ufmKLine.h"

TPluginBase* PluginBrindle = nullptr;
// Gives the address of the pointer, not the instance, so a holder sees whatever PluginBrindle
// points to when it is used.
PPluginBase TPluginBrindle::Myself() {
    return &PluginBrindle;
}
REGISTER_PLUGIN(TPluginBrindle)

namespace {

// Null for a market other than these two, which DayFileHead answers like a missing file.
TClientFileManater* storeOf(uint8_t AMarket) {
    TGlobalState& g = Global();
    return AMarket == MARKET_SH ? g.G_FileManager_SH : AMarket == MARKET_SZ ? g.G_FileManager_SZ : nullptr;
}

}  // namespace

// The program's side of the commands: the global send path, the local stores, the pool
// plug-ins and the chart window.
class TPluginBrindle::THost : public IChartCommandHost {
public:
    bool Send(const uint8_t* APacket, uint32_t ALen) override { return SendData(APacket, ALen); }

    std::optional<TLocalFileHead> DayFileHead(uint8_t AMarket, const std::string& ACode) override {
        TClientFileManater* store = storeOf(AMarket);
        if (!store || !store->Day()) return std::nullopt;
        TstkDataHeaderFull h;
        try {
            if (!store->Day()->ReadFile(ACode, h)) return std::nullopt;
        } catch (const std::exception&) {
            return std::nullopt;  // an unreadable file: the whole history is asked for
        }
        return TLocalFileHead{h.Count, h.Date, h.CheckVal};
    }

    std::optional<TLocalFileHead> BSPFileHead(uint8_t AMarket, const std::string& ACode) override {
        TstkBSPManager* bsp = Global().G_BSPMng;
        if (!bsp) return std::nullopt;
        TstkDataHeaderFull h;
        try {
            bsp->LockRead();
            // The result is kept and tested after UnlockRead, so that a failed read does not leave
            // with the lock held.
            const bool ok = bsp->ReadByCode(ACode, AMarket, h);
            bsp->UnlockRead();
            if (!ok) return std::nullopt;
        } catch (const std::exception&) {
            bsp->UnlockRead();
            return std::nullopt;
        }
        return TLocalFileHead{h.Count, h.Date, h.CheckVal};
    }

    void PoolCodes(const char* AClassName, std::vector<std::string>& AList) override {
        if (!Plugins) return;
        TPluginLib* lib = Plugins->FindPlugin(QString::fromLatin1(AClassName));
        TPluginBase* p = lib ? lib->Plugin() : nullptr;
        if (!p) return;
        QStringList list;
        // The command takes a QStringList by untyped pointer, so the codes are copied in and back.
        // The list starts with the codes already known, which lets the pool skip them and is why
        // AList is cleared before the copy back.
        for (const auto& e : AList) list << QString::fromStdString(e);
        p->CallCmd(C_CMD_POOL_CODES, &list, 0);
        AList.clear();
        for (const QString& e : list) AList.push_back(e.toStdString());
    }

    std::string ChartStock() override {
        if (!fmKLine) return {};
        const int market = fmKLine->Market();
        const std::string code = fmKLine->Code();
        if (market == 0 || code.empty()) return {};
        return TstkMarket(uint8_t(market)).ToString() + code;
    }

    intptr_t ChartHandle() override { return fmKLine ? intptr_t(fmKLine->winId()) : 0; }

    void Report(const std::string& AText) override { FrameworkLog(AText); }
};

// FHost is declared before FCommands, so the host exists when the commands bind their reference to
// it.
TPluginBrindle::TPluginBrindle() : FHost(std::make_unique<THost>()), FCommands(*FHost) {}

// Defined here because unique_ptr needs the complete THost to delete it.
TPluginBrindle::~TPluginBrindle() = default;

bool TPluginBrindle::GetSupport(TPluginsSupportType) {
    return false;
}

int TPluginBrindle::PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) {
    return int(FCommands.Run(AIsSend, ACmd, static_cast<const char*>(AData), ALen));
}

#pragma once
// TPluginDrune: the stock picker. It docks its pool panel into the main window, opens its
// landing window with it, refreshes the panel's day list and its five pools every two minutes,
// answers the pool questions of other plug-ins and fills its four windows from stored-procedure
// replies and from the pools.
#include <QString>
#include <memory>
#include <optional>

#include "DruneRecords.h"
#include "FeaturePlugin.h"

class TfmDruneGrid;

class TPluginDrune : public TFeaturePluginBase {
    PLUGIN_CLASS(TPluginDrune)
public:
    static constexpr int C_CMD_POOL_RECHECK = 103;
    // The five pools of the panel, asked with the day list at every timer step.
    static constexpr int C_CMD_POOL_LISTS = 116;
    static constexpr int C_CMD_POOL_HAS = 200;
    static constexpr int C_CMD_POOL_CODES = 1001;
    static constexpr int C_CMD_DETAIL_CHANGED = 1002;

    TPluginDrune();
    ~TPluginDrune() override;
    static PPluginBase Myself();

    bool GetSupport(TPluginsSupportType AType) override { return AType == pstGrid || AType == pstThreadExec; }
    IPluginGrid* GetGridForm() override;
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override;
    void StyleChanged() override;
    void DoTimer(QObject* Sender) override;

    TfmDruneGrid* Panel() const;
    // The store the picker reads; the terminal's stores unless a test set another.
    IDruneStore* Store();
    void SetStore(IDruneStore* AStore) { FStoreOverride = AStore; }
    // Recomputes still waiting for their turn (quote broadcasts not yet folded into one pass).
    bool RecomputePending() const { return FRecomputePending; }
    int RecomputeRuns() const { return FRecomputeRuns; }
    // Rechecks of the picker window (command 103) since creation.
    int RecheckRuns() const { return FRecheckRuns; }

private:
    void Reply(int ACmd, const void* AData, int ALen);
    void ScheduleRecompute();
    void Recompute();
    void Recheck();
    void HandOverThreePools(int AIndex);
    void HandOverPicker(int AIndex);
    void FillPools(const QString& AReply);
    // Asks the server for the quotes of pool AIndex; its answer brings the recheck (103).
    void SendPoolQuotes(int AIndex);

    std::unique_ptr<IDruneStore> FStore;
    IDruneStore* FStoreOverride = nullptr;
    bool FRecomputePending = false;
    int FRecomputeRuns = 0;
    int FRecheckRuns = 0;
    std::vector<std::string> FRegisteredCodes;  // pool codes the chart was last asked to register
};

// The request text of a text command; AData is the zero-terminated code of the commands that
// take one. Nothing for a command without a text, or for a code that is not six digits.
std::optional<QString> DruneRequestText(int ACmd, const char* AData);

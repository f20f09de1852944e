#pragma once
// TPluginVosk: the stock diagnoser. Its docked panel lists the day's diagnosed pool (refreshed by
// the timer); asking for that panel also opens the diagnosis window. Other plug-ins reach it by
// class name: the picker to diagnose a stock, the video card to play a video.
#include "FeaturePlugin.h"
#include "VoskCore.h"

#include <filesystem>

class TfmVoskGrid;

class TPluginVosk : public TFeaturePluginBase {
    PLUGIN_CLASS(TPluginVosk)
public:
    TPluginVosk();
    ~TPluginVosk() override;
    static PPluginBase Myself();

    bool GetSupport(TPluginsSupportType AType) override { return AType == pstGrid || AType == pstThreadExec; }
    IPluginGrid* GetGridForm() override;
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override;
    void DoTimer(QObject* Sender) override;
    void StyleChanged() override;

    TfmVoskGrid* GridForm() const;

    // The folder the per-user history goes below: the program folder unless a test sets its own
    // (empty goes back to the program folder).
    static void SetHistoryBase(const std::filesystem::path& ADir);
    static std::filesystem::path HistoryBase();
    // Milliseconds between asking the video window to play and showing it.
    static constexpr int kVideoShowDelayMs = 2000;

private:
    void Send(bool AIsSend, int ACmd, const char* AData, int ALen);
    void Reply(int ACmd, const QString& AText);
    void OpenDiagnosis();
    void PlayVideo(const QString& AAddress);
    // While the cached score is delivered: shown, but it is no new score for the history.
    bool FCachedScore = false;
};

#pragma once
// The chart window as the reply dispatcher of the protocol plug-in drives it: which view it
// shows, whether it is the active MDI child, and the reloads of its K-line chart, intraday chart
// and quote panel. The chart library implements it and registers its window here when it
// creates it (and clears the registration when the window goes); with none registered the
// dispatcher still writes the store and only skips the chart.
#include <string>

class TClientFileManater;
class TPluginForm;
struct TstkRealtimeRec;

class IChartHost {
public:
    // 0 the K-line chart is shown, 1 the intraday chart.
    virtual int ViewType() const = 0;
    // The main window's active MDI child is the chart window. The default compares the MDI
    // area's active sub-window with Form().
    virtual bool IsActive() const;
    // The chart window; its window-list entries carry the shown stock.
    virtual TPluginForm* Form() const = 0;

    // K-line chart: its data source's market store and code, and a reload from the store.
    virtual void SetKLineFileManager(TClientFileManater* AStore) = 0;
    virtual void SetKLineCode(const std::string& ACode) = 0;  // GBK
    virtual void ReloadKLine() = 0;

    // Intraday chart: a whole day of minute entries (valid during the call only), then the
    // view computed from them; a repaint; a reload.
    virtual void SetRealtimeRecords(const std::string& ACode, float AOpen, float AHigh, float ALow,
                                    float APrevClose, const TstkRealtimeRec* ADetails, int ACount,
                                    int AMarket, bool AIsIndex) = 0;
    virtual void CalcRealtimeView() = 0;
    virtual void RepaintRealtime() = 0;
    virtual void ReloadRealtime() = 0;

    // Quote panel: market store, code, reload, and the stock it shows (GBK).
    virtual void SetInfoFileManager(TClientFileManater* AStore) = 0;
    virtual void SetInfoCode(const std::string& ACode) = 0;
    virtual void ReloadInfoPanel() = 0;
    virtual std::string InfoCode() const = 0;
    virtual std::string InfoName() const = 0;

protected:
    virtual ~IChartHost();
};

// The registered chart window; null while there is none. Main thread only.
void SetChartHost(IChartHost* AHost) noexcept;
IChartHost* ChartHost() noexcept;

#pragma once
// The chart window: the K-line chart with its button strip, the intraday minute chart and the
// quote panel, one of the two charts shown at a time (Enter switches). It never asks the
// server itself: it has the chart plug-in request data, and the protocol plug-in's reply
// dispatcher reloads its views through the chart host interface it implements.
#include <QMenu>
#include <QPoint>

#include <functional>
#include <memory>
#include <string>

#include "ChartHost.h"
#include "PluginFormBase.h"
#include "WindowList.h"
#include "stkPaintStyles.h"

class TstkKLinePainter;
class TstkKLineControlBar;
class TstkRealtimePainter;
class TstkInfoPanel;
class TClientFileManater;

class TfmKLine : public TPluginForm, public IChartHost {
    Q_OBJECT
public:
    explicit TfmKLine(QWidget* AOwner = nullptr);
    ~TfmKLine() override;

    // How the window asks the chart plug-in for data: (command, code, market). The default
    // finds "TPluginBrindle" in the plug-in list and calls its CallCmd; tests record instead.
    using TChartCommand = std::function<void(int ACmd, const std::string& ACode, int AMarket)>;
    void SetChartCommand(TChartCommand ACommand) { FChartCommand = std::move(ACommand); }

    // Lays out the strip, the shown chart and the panel in the client area.
    void SetClient();
    // A click on the control strip's button AIndex.
    void ClickEvent(Qt::MouseButton AButton, Qt::KeyboardModifiers Shift, int AX, int AY, int AIndex,
                    bool AIsPopupMenu);
    // The period and ex-rights lists (as the drop-down menus choose them).
    void ChoosePeriod(int AIndex);
    void ChooseFQType(int AIndex);
    QMenu* PeriodMenu() const { return FPeriodMenu; }
    QMenu* FQMenu() const { return FFQMenu; }

    // Shows a stock: binds both charts and the panel to the market's store and asks for its data
    // (the K-line's day bars, big-order days, registration).
    void ShowStock(TClientFileManater* AStore, const std::string& ACode);
    // The first stock after the login: the one viewed last (kept in Config/KLine.ini) when its
    // market's code table holds it, else the first of the Shanghai code table. While the code
    // tables are still empty it tries again as they arrive.
    void ShowInitialStock();

    // IChartHost
    int ViewType() const override { return FViewType; }
    TPluginForm* Form() const override { return const_cast<TfmKLine*>(this); }
    void SetKLineFileManager(TClientFileManater* AStore) override;
    void SetKLineCode(const std::string& ACode) override;
    void ReloadKLine() override;
    void SetRealtimeRecords(const std::string& ACode, float AOpen, float AHigh, float ALow, float APrevClose,
                            const TstkRealtimeRec* ADetails, int ACount, int AMarket, bool AIsIndex) override;
    void CalcRealtimeView() override;
    void RepaintRealtime() override;
    void ReloadRealtime() override;
    void SetInfoFileManager(TClientFileManater* AStore) override;
    void SetInfoCode(const std::string& ACode) override;
    void ReloadInfoPanel() override;
    std::string InfoCode() const override;
    std::string InfoName() const override;
    // The window is active when it is the active MDI child, or the active window outside MDI.
    bool IsActive() const override;

    TstkKLinePainter* pPaint = nullptr;
    TstkKLineControlBar* pPaintBar = nullptr;
    TstkRealtimePainter* pRTPaint = nullptr;
    TstkInfoPanel* G_InfoPanel = nullptr;

    // The market byte of the K-line chart's store (0 without one) and its code.
    int Market() const;
    std::string Code() const;

    // Key and mouse handling (the Qt events call these; tests call them directly).
    void FormKeyDown(int AKey, Qt::KeyboardModifiers AShift);
    void FormMouseMove(const QPoint& APos);
    void FormMouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const QPoint& APos);
    void FormMouseLeave();

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    bool event(QEvent* AEvent) override;

private:
    void Command(int ACmd);
    void Command(int ACmd, const std::string& ACode);
    void StepCode(int ADelta);
    void UpdateStripCaptions();

    std::unique_ptr<TstkPaintTools> pts;
    int FViewType = 0;
    QPoint FPrevPos{-1, -1};
    TClientFileManater* FKLineStore = nullptr;
    TChartCommand FChartCommand;
    QMenu* FPeriodMenu = nullptr;
    QMenu* FFQMenu = nullptr;
    int FInitialTries = 0;
};

// The one chart window; null until the main program creates it.
extern TfmKLine* fmKLine;

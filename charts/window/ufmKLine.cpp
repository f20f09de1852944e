/*
 * Runs the chart window: a K-line chart and an intraday chart share one area, a button strip lies
 * above the first and an info panel at the right. FViewType chooses the chart, 0 for the K-line
 * and 1 for the intraday one, and layout, painting, keys and mouse all branch on it. ShowStock
 * binds a store and a code, shows what the store holds and then sends commands for more, while
 * stepping through codes and switching charts send commands; the Set and Reload methods are the
 * way in for data. Key and mouse handlers move the current index in a chart's data source first
 * and redraw its cross-hair after that.
 */
#include "ufmKLine.h"

#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "AppHost.h"
#include "Brindle.Commands.h"
#include "CustomMessages.h"
#include "FrameworkLog.h"
#include "Global.h"
#include "IniFiles.h"
#include "MREWSync.h"
#include "PluginBase.h"
#include "gbkText.h"
#include "programPath.h"
#include "stkFiles.h"
#include "stkIndicatorPainters.h"
#include "stkInfoPanel.h"
#include "stkKLineControlBar.h"
#include "stkKLineDataSource.h"
#include "stkKLineInfoForm.h"
#include "stkKLineView.h"
#include "stkRealtimeFiles.h"
#include "stkRealtimeView.h"

// The constructor and destructor leave this pointer alone, so whoever sets it must also clear it.
TfmKLine* fmKLine = nullptr;

namespace {

QString utf8(const char* AText) {
    return QString::fromUtf8(AText);
}

// The stock viewed last, so the next start opens on it.
std::filesystem::path LastViewedFile() {
    return platform::programDir() / "Config" / "KLine.ini";
}

}  // namespace

TfmKLine::TfmKLine(QWidget* AOwner) : TPluginForm(AOwner) {
    // Qt no longer erases the background with this attribute, so paintEvent has to fill all of the
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is held, and the cross-hair could not
    // follow the mouse.
    setMouseTracking(true);
    setMinimumSize(640, 480);
    resize(1112, 707);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    // All four parts are given this raw pointer, so the tools must outlive them. The destructor
    // deletes the parts in its body, before this member is destroyed.
    pts = std::make_unique<TstkPaintTools>();
    InstallBandPainters();  // the volume and buy/sell-point bands
    pPaint = new TstkKLinePainter(this, pts.get());
    pPaint->BeginUpdate();
    pPaint->SetShowBuySell(true);
    pPaint->SetViewCount(2);
    pPaint->SetLeftAxisVisible(true);
    pPaint->SetBottomAxisVisible(true);
    pPaint->SetKColumnWidth(9);
    pPaint->SetHighTag(true);
    pPaint->SetLowTag(true);
    pPaint->SetViewType(0, vtBuySellPoint);
    pPaint->SetViewType(1, vtVol);
    pPaint->SetViewHeight(1, 140);
    pPaint->SetKColInfoParentForm(this);
    pPaint->EndUpdate();

    pPaintBar = new TstkKLineControlBar(this, pts.get());
    pPaintBar->SetKLineView(pPaint);
    pPaintBar->SetOnClick([this](TstkKLineControlBar*, Qt::MouseButton b, Qt::KeyboardModifiers s, int x,
                                 int y, int i, bool popup) { ClickEvent(b, s, x, y, i, popup); });

    pRTPaint = new TstkRealtimePainter(this, pts.get());
    G_InfoPanel = new TstkInfoPanel(this, pts.get());

    // The two lists of the strip's drop-down parts.
    FPeriodMenu = new QMenu(this);
    // An action's position in the menu is also its period number. The check marks and ChoosePeriod
    // rely on that, so a separator or another entry in between would shift them.
    for (int i = 0; i <= dtYear; ++i)
        FPeriodMenu->addAction(utf8(C_DayDataType[size_t(i)]), this, [this, i] { ChoosePeriod(i); })
            ->setCheckable(true);
    FFQMenu = new QMenu(this);
    for (int i = 0; i < 3; ++i)
        FFQMenu->addAction(utf8(C_FQType[size_t(i)]), this, [this, i] { ChooseFQType(i); })
            ->setCheckable(true);
    auto check = [](QMenu* m, int current) {
        const auto actions = m->actions();
        for (int i = 0; i < actions.size(); ++i) actions[i]->setChecked(i == current);
    };
    // The marks are set each time a menu opens, because clicks on the strip change period and
    // adjustment without going through the menus.
    connect(FPeriodMenu, &QMenu::aboutToShow, this,
            [this, check] { check(FPeriodMenu, pPaint->GetDataSource()->DataType()); });
    connect(FFQMenu, &QMenu::aboutToShow, this,
            [this, check] { check(FFQMenu, pPaint->GetDataSource()->FQType()); });

    G_InfoPanel->BeginUpdate();
    SetClient();
    G_InfoPanel->EndUpdate();
    // Both cross-hairs start switched off; the first mouse release over a chart turns its own on.
    pPaint->SetShowPositionLine(false);
    pRTPaint->SetShowPositionLine(false);
    // Only the view on show is sized: the other gets its size, and so its back buffer, when it
    // is first shown (a buffer is megabytes of fresh memory to fill).
    SetClient();
    // Registered last, so that a caller reaching the chart through ChartHost finds all the parts
    // in place.
    SetChartHost(this);
}

TfmKLine::~TfmKLine() {
    // Another window may have registered itself since; its entry must stay.
    if (ChartHost() == this) SetChartHost(nullptr);
    // The parts are deleted here rather than left to the QWidget base, whose destructor runs only
    // after the paint tools are gone. The pointers are cleared because SetClient tests them.
    delete pPaint;
    pPaint = nullptr;
    delete pRTPaint;
    pRTPaint = nullptr;
    delete G_InfoPanel;
    G_InfoPanel = nullptr;
    delete pPaintBar;
    pPaintBar = nullptr;
}

// ---- layout and painting ---------------------------------------------------------------------

void TfmKLine::SetClient() {
    // A layout request before the parts exist has nothing to place. The strip needs no test: it is
    // created before the intraday chart and the panel and deleted after everything else.
    if (!G_InfoPanel || !pPaint || !pRTPaint) return;
    // Neighbours overlap by one pixel and so share a border line. At a width of 1112 with a panel
    // of 200, the chart reaches to 913 and the panel starts at 912; likewise the strip ends at 25
    // and the chart begins at 24.
    const int L = 0, U = 0, R = width(), D = height(), W = G_InfoPanel->PanelWidth();
    pPaintBar->SetClientRect({L, U, R - W + 1, U + 25});
    if (FViewType == 0) {
        // The cross-hair's position belongs to the old layout, so a new size switches it off until
        // the next mouse release.
        pPaint->SetShowPositionLine(false);
        pPaint->SetClientRect({L, U + 24, R - W + 1, D});
    } else {
        pRTPaint->SetShowPositionLine(false);
        pRTPaint->SetClientRect({L, U + 24, R - W + 1, D});
    }
    G_InfoPanel->SetClientRect({R - W, U, R, D});
    // The bar-info window belongs to the K-line chart: it must not cover the intraday chart.
    if (TstkKLineInfoFormBase* info = pPaint->GetKColInfoForm()) info->SetMayShow(FViewType == 0);
}

void TfmKLine::paintEvent(QPaintEvent* AEvent) {
    QPainter p(this);
    const QRect exposed = AEvent->rect();
    // Covers what no part paints, such as the band above the intraday chart.
    p.fillRect(exposed, Qt::black);
    if (FViewType == 0) {
        pPaint->PaintWindow(p, exposed);
        pPaintBar->PaintWindow(p, exposed);
    } else {
        // The strip's buttons choose the K-line's period and adjustment: the intraday chart has
        // neither, so its band above the chart stays empty.
        pRTPaint->PaintWindow(p, exposed);
    }
    G_InfoPanel->PaintWindow(p, exposed);
}

void TfmKLine::resizeEvent(QResizeEvent* AEvent) {
    TPluginForm::resizeEvent(AEvent);
    SetClient();
}

void TfmKLine::closeEvent(QCloseEvent* AEvent) {
    // Nothing draws while the window goes.
    pRTPaint->BeginUpdate();
    pPaint->BeginUpdate();
    G_InfoPanel->BeginUpdate();
    TPluginForm::closeEvent(AEvent);
}

bool TfmKLine::event(QEvent* AEvent) {
    // The main window shows the tab's close button only while the chart window is not active.
    if (AEvent->type() == QEvent::WindowActivate) SendMessage(AppMainForm(), WM_TAB_CLOSE_BUTTON, 0, 0);
    if (AEvent->type() == QEvent::WindowDeactivate) SendMessage(AppMainForm(), WM_TAB_CLOSE_BUTTON, 1, 0);
    return TPluginForm::event(AEvent);
}

// ---- data ----------------------------------------------------------------------------------

int TfmKLine::Market() const {
    // 0 stands for no store; Command and SetKLineCode take it as nothing to ask or to save.
    return FKLineStore ? FKLineStore->Market() : 0;
}

std::string TfmKLine::Code() const {
    // The code comes from the K-line's data source even while the intraday chart is on show, so
    // both charts ask for the same stock.
    return pPaint->GetDataSource()->Code();
}

void TfmKLine::Command(int ACmd) {
    Command(ACmd, Code());
}

// Sends one request, either through FChartCommand when it is set or else through the plug-in,
// never both. Requests about a stock need a market and are dropped at market 0;
// C_CMD_CHART_REGQUOTES concerns no single stock and goes out regardless.
void TfmKLine::Command(int ACmd, const std::string& ACode) {
    const int market = Market();
    if (FChartCommand) {
        if (ACmd == C_CMD_CHART_REGQUOTES || market != 0) FChartCommand(ACmd, ACode, market);
        return;
    }
    // No store bound yet, or no chart plug-in: nothing to ask.
    if ((ACmd != C_CMD_CHART_REGQUOTES && market == 0) || !Plugins) return;
    // Looked up for each command, so no plug-in pointer is held here that could outlive the
    // plug-in.
    TPluginLib* lib = Plugins->FindPlugin(QStringLiteral("TPluginBrindle"));
    TPluginBase* plugin = lib ? lib->Plugin() : nullptr;
    if (!plugin) return;
    // A local copy, because CallCmd is given a writable pointer and ACode is const. It exists only
    // until this method returns.
    std::string code = ACode;
    plugin->CallCmd(ACmd, ACmd == C_CMD_CHART_REGQUOTES ? nullptr : code.data(),
                    ACmd == C_CMD_CHART_REGQUOTES ? 0 : market);
}

// The store must be set before the code, since SetKLineCode saves the code together with the
// store's market. Only the chart on show has its data requested; the Enter key requests the
// other's when it switches.
void TfmKLine::ShowStock(TClientFileManater* AStore, const std::string& ACode) {
    SetKLineFileManager(AStore);
    SetKLineCode(ACode);
    SetInfoFileManager(AStore);
    SetInfoCode(ACode);
    // What the store holds shows at once; the replies bring the rest.
    ReloadKLine();
    ReloadInfoPanel();
    if (FViewType == 0) {
        Command(C_CMD_CHART_STOCK, ACode);
        Command(C_CMD_CHART_BIGORDER, ACode);
    } else {
        Command(C_CMD_CHART_INTRADAY, ACode);
    }
}

void TfmKLine::SetKLineFileManager(TClientFileManater* AStore) {
    // Binding the same store again does nothing. A null store is accepted and unbinds the chart.
    if (AStore == FKLineStore) return;
    FKLineStore = AStore;
    // The adjusted prices need the ex-rights store, which the market store does not carry itself.
    if (AStore && !AStore->CQManager() && Global().G_CQ) AStore->SetCQManager(Global().G_CQ);
    pPaint->SetFileManager(AStore, (platform::programDir() / "data").string() + "/");
    if (AStore) pPaint->GetDataSource()->SetMarket(AStore->Market());
}

void TfmKLine::SetKLineCode(const std::string& ACode) {
    pPaint->SetCode(ACode);
    // Without a market or a code nothing is written, so the file keeps the last usable entry.
    if (Market() == 0 || ACode.empty()) return;
    // A file that cannot be written costs only the memory of the last stock: the error is logged
    // and the chart carries on.
    try {
        TMemIniFile last(LastViewedFile());
        last.WriteInteger("Last", "Market", Market());
        last.WriteString("Last", "Code", ACode);
        last.UpdateFile();
    } catch (const std::exception& e) {
        FrameworkLog(std::string("KLine.ini not written: ") + e.what());
    }
}

// Ends in one of three ways: the stock viewed last, the first code of the Shanghai table, or
// another try half a second later.
void TfmKLine::ShowInitialStock() {
    TGlobalState& g = Global();
    int market = 0;
    std::string code;
    // A missing entry gives market 0 and an empty code, and a failed read leaves the same
    // defaults, so both lead to no last store.
    try {
        const TMemIniFile last(LastViewedFile());
        market = last.ReadInteger("Last", "Market", 0);
        code = last.ReadString("Last", "Code", "");
    } catch (const std::exception& e) {
        FrameworkLog(std::string("KLine.ini not read: ") + e.what());
    }
    // A missing store or table counts as 0, the same as a table that has not arrived yet.
    auto count = [](TClientFileManater* AStore) {
        if (!AStore || !AStore->CodeName()) return 0;
        TReadLock<TBufferFile_CodeNameEx> lock(*AStore->CodeName());
        return int(AStore->CodeName()->RecordCount());
    };
    auto holds = [](TClientFileManater* AStore, const std::string& ACode) {
        if (!AStore || !AStore->CodeName() || ACode.empty()) return false;
        TReadLock<TBufferFile_CodeNameEx> lock(*AStore->CodeName());
        return AStore->CodeName()->IndexOf(ACode) >= 0;
    };
    TClientFileManater* lastStore = market == MARKET_SH   ? g.G_FileManager_SH
                                    : market == MARKET_SZ ? g.G_FileManager_SZ
                                                          : nullptr;
    if (holds(lastStore, code)) {
        ShowStock(lastStore, code);
        return;
    }
    // The code tables of a first login arrive after it, one market at a time (a minute is
    // enough for them): the stock viewed last waits for its own market's table, not the first
    // table that happens to come in.
    const bool waitForLast = lastStore && !code.empty() && count(lastStore) == 0;
    // The wait applies only while the last market's table is empty. Once that table is filled but
    // does not hold the code, waiting would not help and the first Shanghai code is taken.
    std::string first;
    if (!waitForLast) {
        if (TClientFileManater* sh = g.G_FileManager_SH; sh && sh->CodeName()) {
            TReadLock<TBufferFile_CodeNameEx> lock(*sh->CodeName());
            if (sh->CodeName()->RecordCount() > 0) first = sh->CodeName()->GetCodeByIndex(0);
        }
        // The read lock ended with the block above and the code was copied out, so ShowStock runs
        // without holding the table.
        if (!first.empty()) {
            ShowStock(g.G_FileManager_SH, first);
            return;
        }
    }
    // 120 tries at 500 ms make about a minute. Since the timer is bound to this window, Qt drops a
    // pending try when the window is destroyed.
    if (++FInitialTries < 120) QTimer::singleShot(500, this, [this] { ShowInitialStock(); });
}

void TfmKLine::ReloadKLine() {
    pPaint->ReloadData();
    UpdateStripCaptions();
}

// Only fills the data source. CalcRealtimeView and RepaintRealtime, or ReloadRealtime for both
// with a new layout, have to follow before the new minutes are seen.
void TfmKLine::SetRealtimeRecords(const std::string& ACode, float AOpen, float AHigh, float ALow,
                                  float APrevClose, const TstkRealtimeRec* ADetails, int ACount, int AMarket,
                                  bool AIsIndex) {
    pRTPaint->DataSource()->SetRecords(ACode, AOpen, AHigh, ALow, APrevClose, ADetails, ACount, AMarket,
                                       AIsIndex);
}

void TfmKLine::CalcRealtimeView() {
    pRTPaint->CalcViewData();
}
void TfmKLine::RepaintRealtime() {
    pRTPaint->Repaint();
}
void TfmKLine::ReloadRealtime() {
    pRTPaint->ReloadData();
}
void TfmKLine::SetInfoFileManager(TClientFileManater* AStore) {
    G_InfoPanel->SetFileManager(AStore);
}
void TfmKLine::SetInfoCode(const std::string& ACode) {
    G_InfoPanel->SetCode(ACode);
}
void TfmKLine::ReloadInfoPanel() {
    G_InfoPanel->ReloadData();
}
std::string TfmKLine::InfoCode() const {
    return G_InfoPanel->Code();
}
// Unlike the panel's own Unicode name, the result is GBK bytes and must not be read as UTF-8.
std::string TfmKLine::InfoName() const {
    return platform::utf8ToGbk(G_InfoPanel->Name().toStdString());
}

bool TfmKLine::IsActive() const {
    if (IChartHost::IsActive()) return true;
    // The MDI area's current child is the active one whenever the program is; while another
    // program has the focus the chart still follows its quotes.
    if (const QMdiArea* area = AppMDIArea()) {
        const QMdiSubWindow* sub = area->currentSubWindow();
        if (!sub) return isVisible();  // no child was activated yet (the program never had the focus)
        return sub->widget() == this;
    }
    // Outside an MDI area (a window of its own) the window counts when it is visible.
    return isVisible();
}

// ---- control strip -----------------------------------------------------------------------------

void TfmKLine::UpdateStripCaptions() {
    const TstkKLineDataSource* ds = pPaint->GetDataSource();
    pPaintBar->SetButtonCaption(TstkKLineControlBar::C_PeriodButton, utf8(C_DayDataType[ds->DataType()]));
    pPaintBar->SetButtonCaption(TstkKLineControlBar::C_FQButton, utf8(C_FQType[ds->FQType()]));
    pPaintBar->Repaint();
}

// A left click on a button's main part steps to the next value; a right click or a click on the
// drop-down part opens the list instead.
void TfmKLine::ClickEvent(Qt::MouseButton AButton, Qt::KeyboardModifiers, int, int, int AIndex,
                          bool AIsPopupMenu) {
    TstkKLineDataSource* ds = pPaint->GetDataSource();
    if (AIndex == TstkKLineControlBar::C_PeriodButton) {
        if (AIsPopupMenu || AButton == Qt::RightButton) {
            FPeriodMenu->popup(QCursor::pos());
            return;
        }
        // After the year the period starts again at the day.
        ChoosePeriod(ds->DataType() >= dtYear ? dtDay : ds->DataType() + 1);
    } else if (AIndex == TstkKLineControlBar::C_FQButton) {
        if (AIsPopupMenu || AButton == Qt::RightButton) {
            FFQMenu->popup(QCursor::pos());
            return;
        }
        // Runs through 0, 1, 2 and back to 0.
        ChooseFQType((ds->FQType() + 1) % 3);
    }
}

void TfmKLine::ChoosePeriod(int AIndex) {
    // The index becomes an enum value and later an index into the caption table, so anything
    // outside the range is ignored.
    if (AIndex < dtDay || AIndex > dtYear) return;
    pPaint->GetDataSource()->SetDataType(TstkDayDataType(AIndex));
    pPaint->UpdateData();
    UpdateStripCaptions();
}

void TfmKLine::ChooseFQType(int AIndex) {
    if (AIndex < 0 || AIndex > 2) return;
    pPaint->GetDataSource()->SetFQType(TstkFQType(AIndex));
    UpdateStripCaptions();
    pPaint->ReloadData();
}

// ---- keys ------------------------------------------------------------------------------------

void TfmKLine::StepCode(int ADelta) {
    if (!FKLineStore || !FKLineStore->CodeName()) return;
    TBufferFile_CodeNameEx& names = *FKLineStore->CodeName();
    std::string next;
    {
        TReadLock<TBufferFile_CodeNameEx> lock(names);
        const int i = names.IndexOf(Code());
        const int n = names.RecordCount();
        // A code that is not in the table has no neighbours, so there is no step.
        if (i < 0 || n == 0) return;
        // The table is a ring: with three codes, a step back from 0 gives 2 and a step forward
        // from 2 gives 0.
        const int j = ADelta < 0 ? (i == 0 ? n - 1 : i - 1) : (i == n - 1 ? 0 : i + 1);
        next = names.GetCodeByIndex(j);
    }
    // The lock is not held while the plug-in sends.
    Command(C_CMD_CHART_STOCK, next);
    Command(C_CMD_CHART_BIGORDER, next);
    Command(C_CMD_CHART_REGQUOTES, {});
}

void TfmKLine::FormKeyDown(int AKey, Qt::KeyboardModifiers AShift) {
    TstkKLineDataSource* ds = pPaint->GetDataSource();
    // Other modifiers are masked out, above all the keypad flag Qt adds, so keypad arrows count as
    // plain ones. The comparisons below are exact: Ctrl with Shift is neither ctrl nor plain.
    const Qt::KeyboardModifiers mods = AShift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool ctrl = mods == Qt::ControlModifier, plain = mods == Qt::NoModifier;
    const int count = ds->GetDayRecordCount();
    // Groups several index changes into one update of the K-line, so that it is not drawn with
    // only some of them made.
    auto inUpdate = [this](auto&& AChange) {
        pPaint->BeginUpdate();
        AChange();
        pPaint->EndUpdate();
    };
    switch (AKey) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (FViewType == 0) {
                pPaint->SetShowPositionLine(false);
                // The view type has to change before SetClient, which sizes only the chart that
                // FViewType names. That may be the first size this chart gets.
                FViewType = 1;
                Command(C_CMD_CHART_INTRADAY);
                SetClient();
                pRTPaint->Repaint();
            } else {
                pRTPaint->SetShowPositionLine(false);
                FViewType = 0;
                Command(C_CMD_CHART_STOCK);
                Command(C_CMD_CHART_BIGORDER);
                SetClient();
                pPaint->Repaint();
            }
            update();
            break;
        case Qt::Key_PageUp:
            if (FViewType == 0) StepCode(-1);
            break;
        case Qt::Key_PageDown:
            if (FViewType == 0) StepCode(+1);
            break;
        case Qt::Key_Up:
            if (FViewType == 0) {
                pPaint->SetShowPositionLine(false);
                pPaint->ScaleInc();
            }
            break;
        case Qt::Key_Down:
            if (FViewType == 0) {
                pPaint->SetShowPositionLine(false);
                pPaint->ScaleDec();
            }
            break;
        case Qt::Key_Left:
            if (ctrl) {
                // Moves the visible range ten bars, or as many as are left before it: from a begin
                // of 4 it moves 4, and from 0 nothing happens.
                const int n = std::min(10, ds->BeginIndex());
                if (n > 0)
                    inUpdate([&] {
                        // To the left the begin moves first, to the right the end does, so the
                        // begin does not pass the end between the two calls. The current index
                        // moves along and keeps its column.
                        ds->SetBeginIndex(ds->BeginIndex() - n);
                        ds->SetEndIndex(ds->EndIndex() - n);
                        ds->SetCurrentIndex(ds->CurrentIndex() - n);
                    });
            } else if (plain && FViewType == 1) {
                // SetCurrentIndex refuses a step past the day's first or last slot, and then
                // nothing is redrawn.
                if (pRTPaint->DataSource()->SetCurrentIndex(pRTPaint->DataSource()->CurrentIndex() - 1))
                    pRTPaint->DrawPositionLine();
            } else if (plain) {
                if (ds->CurrentIndex() == 0) break;
                // With the cursor on the leftmost visible bar the range scrolls first. A range of
                // 50 to 149 with the cursor at 50 becomes 49 to 148 with the cursor at 49, so the
                // cursor stays visible.
                if (ds->CurrentIndex() == ds->BeginIndex())
                    inUpdate([&] {
                        ds->SetBeginIndex(ds->BeginIndex() - 1);
                        ds->SetEndIndex(ds->EndIndex() - 1);
                    });
                ds->SetCurrentIndex(ds->CurrentIndex() - 1);
                pPaint->DrawPositionLine();
                pPaint->DrawTitle();
                pPaint->UpdateTitle();
            }
            break;
        case Qt::Key_Right:
            if (ctrl) {
                // Shortened near the last bar: with 200 records and an end of 195, 4 bars remain
                // and the end stops at 199.
                const int n = count - 1 >= ds->EndIndex() + 10 ? 10 : count - ds->EndIndex() - 1;
                if (n > 0)
                    inUpdate([&] {
                        ds->SetEndIndex(ds->EndIndex() + n);
                        ds->SetBeginIndex(ds->BeginIndex() + n);
                        ds->SetCurrentIndex(ds->CurrentIndex() + n);
                    });
            } else if (plain && FViewType == 1) {
                if (pRTPaint->DataSource()->SetCurrentIndex(pRTPaint->DataSource()->CurrentIndex() + 1))
                    pRTPaint->DrawPositionLine();
            } else if (plain) {
                if (ds->CurrentIndex() >= count - 1) break;
                // The mirror of the left key: on the rightmost visible bar the range scrolls by
                // one before the cursor steps.
                if (ds->CurrentIndex() == ds->EndIndex())
                    inUpdate([&] {
                        ds->SetEndIndex(ds->EndIndex() + 1);
                        ds->SetBeginIndex(ds->BeginIndex() + 1);
                    });
                ds->SetCurrentIndex(ds->CurrentIndex() + 1);
                pPaint->DrawPositionLine();
                pPaint->DrawTitle();
                pPaint->UpdateTitle();
            }
            break;
        // Plain Home and End move the cursor to the first or last visible bar without scrolling;
        // with Ctrl the visible range goes along to the start or end of the data.
        case Qt::Key_Home:
            if (ctrl)
                inUpdate([&] {
                    ds->SetEndIndex(pPaint->CanShowColumnCount());
                    ds->SetCurrentIndex(0);
                    ds->SetBeginIndex(0);
                });
            else if (plain)
                inUpdate([&] { ds->SetCurrentIndex(ds->BeginIndex()); });
            pPaint->DrawPositionLine();
            break;
        case Qt::Key_End:
            if (ctrl)
                inUpdate([&] {
                    ds->SetCurrentIndex(count - 1);
                    ds->SetEndIndex(count - 1);
                    // The begin follows from the new end, so the end must be set first: with 200
                    // records and 100 columns the end is 199 and the begin 100.
                    ds->SetBeginIndex(ds->EndIndex() - pPaint->CanShowColumnCount() + 1);
                });
            else if (plain)
                inUpdate([&] { ds->SetCurrentIndex(ds->EndIndex()); });
            pPaint->DrawPositionLine();
            break;
        default:
            break;
    }
}

// The base handler is not called, so Qt treats each key as handled here and does not pass it on to
// the parent.
void TfmKLine::keyPressEvent(QKeyEvent* AEvent) {
    FormKeyDown(AEvent->key(), AEvent->modifiers());
}

// ---- mouse -------------------------------------------------------------------------------------

void TfmKLine::FormMouseMove(const QPoint& APos) {
    // Qt can report a move without a new position; drawing the same cross-hair again would be
    // wasted work.
    if (APos == FPrevPos) return;
    if (FViewType == 0) {
        // During a drag the move scrolls the chart and the cursor is left alone.
        if (pPaint->GetCanDrag() && pPaint->GetDragState()) {
            pPaint->DragMove(APos.x(), APos.y());
        } else {
            const int i = pPaint->GetKColIndexByPoint(APos);
            // The title changes only when another bar becomes current, but the cross-hair follows
            // every move, also within one bar.
            if (i >= 0 && pPaint->GetDataSource()->SetCurrentIndex(i)) {
                pPaint->DrawTitle();
                pPaint->UpdateTitle();
            }
            pPaint->DrawPositionLine(APos);
        }
    } else if (pRTPaint->GetShowPositionLine()) {
        const int i = pRTPaint->GetKColIndexByPoint(APos);
        // A negative slot means the chart cannot paint yet; the current minute then stays as it
        // is.
        if (i >= 0) pRTPaint->DataSource()->SetCurrentIndex(i);
        pRTPaint->DrawPositionLine(APos);
    }
    FPrevPos = APos;
}

void TfmKLine::FormMouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const QPoint& APos) {
    if (FViewType == 0) {
        // A release switches the cross-hair back on after a key or a new layout switched it off,
        // and places it at once instead of waiting for the next move.
        if (!pPaint->GetShowPositionLine()) {
            pPaint->SetShowPositionLine(true);
            pPaint->DrawPositionLine(APos);
        }
        if (AButton == Qt::LeftButton) {
            pPaint->EndDrag();
            unsetCursor();
        }
    } else if (!pRTPaint->GetShowPositionLine()) {
        pRTPaint->SetShowPositionLine(true);
        const int i = pRTPaint->GetKColIndexByPoint(APos);
        if (i >= 0) pRTPaint->DataSource()->SetCurrentIndex(i);
        pRTPaint->DrawPositionLine(APos);
    }
    // Only a strip the user sees takes clicks: a hidden one would change the K-line unseen.
    if (FViewType == 0) pPaintBar->DoClick(AButton, AShift, APos.x(), APos.y());
}

void TfmKLine::FormMouseLeave() {
    // A point outside the window stands in for the mouse position, since the pointer is no longer
    // over any bar.
    pPaint->DrawPositionLine(QPoint(-1, -1));
}

void TfmKLine::mouseMoveEvent(QMouseEvent* AEvent) {
    // position() is relative to this widget, which gives the window coordinates that the painters
    // expect.
    FormMouseMove(AEvent->position().toPoint());
}

void TfmKLine::mouseReleaseEvent(QMouseEvent* AEvent) {
    FormMouseUp(AEvent->button(), AEvent->modifiers(), AEvent->position().toPoint());
}

void TfmKLine::leaveEvent(QEvent* AEvent) {
    FormMouseLeave();
    TPluginForm::leaveEvent(AEvent);
}

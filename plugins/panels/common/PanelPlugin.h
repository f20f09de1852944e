#pragma once
// The shape the information-panel plug-ins share, on top of the feature-plug-in pattern: a card
// pane docked in the main window and refreshed every two minutes, a table and a detail window
// docked as pages of the detail dock site, and articles opened through the article plug-in.
//
//   command 0  pane:   request -> reply: grave accents become "Г", rows into the pane
//   command 1  table:  request -> reply: the docked table window, created or reused, filled, shown
//   command 2  detail: AData points to an item's Integer ID -> reply: the docked detail window
//
// A plug-in says which texts it sends (PanelRequest) and where a reply goes (PanelReply); this
// base does the rest: cached reply first, the request, the grave accents of the pane's reply,
// the timer, the styles of whichever windows exist. Every command answers 0; a command the
// plug-in does not know does nothing. Everything runs on the main thread.
#include "FeaturePlugin.h"

#include <QString>
#include <functional>
#include <initializer_list>

class TColumnGridForm;
class TPluginForm;

enum : int {
    C_PANEL_CMD_PANE = 0,
    C_PANEL_CMD_TABLE = 1,
    C_PANEL_CMD_DETAIL = 2,
};
// How often the pane asks again, in calendar minutes.
inline constexpr double C_PANEL_REFRESH_MINUTES = 2.0;
// The user level the cache keys of most panels are written with, whatever level is logged in.
inline constexpr int C_PANEL_CACHE_LEVEL = 16;

// AFormat (UTF-8) with each "%d" replaced, in order, by the next of AValues in decimal; every
// other character as it stands (blanks and brackets included). A "%d" without a value is kept.
QString PanelRequestText(const char* AFormat, std::initializer_list<int> AValues);

// The Integer item ID a detail command carries by address in AData (4 bytes, ALen not used);
// false for a null address.
bool PanelItemID(const void* AData, int& AID);

// What one command sends: the text, and the text whose cached reply is offered first (empty:
// the text itself). Without OfferCache no cached reply is offered.
struct TPanelRequest {
    QString SQL;
    QString CacheSQL;
    bool OfferCache = true;
};

class TPanelPluginBase : public TFeaturePluginBase {
public:
    TPanelPluginBase();
    ~TPanelPluginBase() override;

    // The pane and the timer; a plug-in with more kinds answers them itself.
    bool GetSupport(TPluginsSupportType AType) override;
    // The pane, made on the first call (CreateGridForm); nullptr for a plug-in without one.
    IPluginGrid* GetGridForm() override;
    // CallCmd(RefreshCommand()), then the next run two minutes from now.
    void DoTimer(QObject* Sender) override;
    // StyleWindow for the pane, the table and the detail window that exist.
    void StyleChanged() override;
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override;

    // The windows as they stand (null when not made or closed).
    TPluginForm* GridFormWindow() const { return FGridForm; }
    TPluginForm* TableFormWindow() const { return FTableForm; }
    TPluginForm* DetailFormWindow() const { return FDetailForm; }
    QTabWidget* DetailDockSite() const { return FDetailDockSite; }

    // The window's style table (windows with one), then its grid views: panes with card style 0,
    // detail cards with 1, tables with the house options off. Windows of other kinds are left.
    static void StyleWindow(TPluginForm* AForm);

    // Opens article {ATbl, AID} with command ACmd (8: the article page, 9: the skinned page) of
    // the article plug-in; false, and nothing happens, when that plug-in is not loaded.
    static bool OpenArticle(int ACmd, int ATbl, int AID);

protected:
    // Makes the pane into FGridForm (normally CreateForm<TfmX>(FGridForm)); none by default.
    virtual void CreateGridForm() {}
    virtual int RefreshCommand() const { return C_PANEL_CMD_PANE; }
    // The request of ACmd; false for a command the plug-in does not send (or an argument it
    // cannot use, such as a null item address), and then nothing happens.
    virtual bool PanelRequest(int ACmd, const void* AData, TPanelRequest& ARequest) = 0;
    // The reply text of ACmd, grave accents already replaced where ReplacesGraveAccents says so.
    virtual void PanelReply(int ACmd, const QString& AText) = 0;
    // The pane's reply marks its fields with grave accents; the other replies are read as they come.
    virtual bool ReplacesGraveAccents(int ACmd) const { return ACmd == C_PANEL_CMD_PANE; }

    // A window made elsewhere into AField as the docked window of that field: the window there
    // is kept when AKeep accepts it, else freed and replaced by AMake's; the window is tied to
    // AField, docked as the last page of the detail dock site and that page made active.
    // Returns the window (never null unless AMake gives null).
    TPluginForm* DockWindow(TPluginForm*& AField, const std::function<bool(TPluginForm*)>& AKeep,
                            const std::function<TPluginForm*()>& AMake);
    // The column window named AName in AField, made by AMake unless the window there is that
    // one; docked as DockWindow docks.
    TColumnGridForm* DockColumnWindow(TPluginForm*& AField, const char* AName, TColumnGridForm* (*AMake)());
};

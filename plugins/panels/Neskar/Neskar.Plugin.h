#pragma once
// TPluginNeskar: the leading sectors of the moment. The pane lists them with their gain and a
// movement phrase and is refreshed every two minutes; a double-click opens the sector table
// "热点直击", a double-click on a table row the sector's detail "相关信息" with its articles.
//
// Commands: 0 the pane; 2 the table; 3 the detail card and 4 its articles (AData: the sector
// code, zero-terminated 8-bit text). There is no command 1.
#include "NeskarForms.h"
#include "PanelPlugin.h"

class TPluginNeskar : public TPanelPluginBase {
    PLUGIN_CLASS(TPluginNeskar)
public:
    TPluginNeskar();
    ~TPluginNeskar() override;
    static PPluginBase Myself();

    // The table and the detail are styled; the pane keeps its own look.
    void StyleChanged() override;
    // Keeps the length of a sector code for the request, which reads no byte past it.
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override;

    // The request text of command ACmd for the user level AUserLv (ASectorCode: commands 3 and
    // 4); with ACache the text whose cached reply is offered first. Empty for a command without
    // a request or without a sector code.
    static QString RequestText(int ACmd, int AUserLv, const QString& ASectorCode = QString(),
                               bool ACache = false);

protected:
    void CreateGridForm() override;
    bool PanelRequest(int ACmd, const void* AData, TPanelRequest& ARequest) override;
    void PanelReply(int ACmd, const QString& AText) override;
    // The pane's reply of this plug-in is read as it comes.
    bool ReplacesGraveAccents(int) const override { return false; }
    // The sector detail window, when it is open.
    TColumnGridForm* Detail() const;

private:
    int FSendLen = 0;
};

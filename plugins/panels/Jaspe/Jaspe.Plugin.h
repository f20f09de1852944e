#pragma once
// The two plug-ins of libJaspe.so.
//
// TPluginJaspe: the expert team's article table, docked as a table page. Command 0 asks for the
// list; the plug-in runs it on the timer every minute, so the table fills after loading and
// stays current.
//
// TPluginNGZD: the video list pane, refreshed every two minutes with command 1 (the request goes
// first, then the cached list is shown). Commands 112, 501, 502 and 504 (AData: a stock code as
// zero-terminated 8-bit text) ask about one stock and use no reply.
#include "JaspeTable.h"
#include "NGZDGrid.h"
#include "PanelPlugin.h"

class TPluginJaspe : public TPanelPluginBase {
    PLUGIN_CLASS(TPluginJaspe)
public:
    TPluginJaspe();
    ~TPluginJaspe() override;
    static PPluginBase Myself();
    static QString Version() { return QStringLiteral("1.1"); }

    bool GetSupport(TPluginsSupportType AType) override {
        return AType == pstTable || AType == pstThreadExec;
    }
    IPluginTable* GetTableForm() override;
    void StyleChanged() override;
    void DoTimer(QObject* Sender) override;

    TColumnGridForm* Table() const;

protected:
    bool PanelRequest(int ACmd, const void* AData, TPanelRequest& ARequest) override;
    void PanelReply(int ACmd, const QString& AText) override;
    bool ReplacesGraveAccents(int) const override { return false; }
};

class TPluginNGZD : public TPanelPluginBase {
    PLUGIN_CLASS(TPluginNGZD)
public:
    TPluginNGZD();
    ~TPluginNGZD() override;
    static PPluginBase Myself();

    IPluginGrid* GetGridForm() override;
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override;
    void StyleChanged() override;

    TfmNGZDGrid* Pane() const;

protected:
    void CreateGridForm() override;
    int RefreshCommand() const override { return C_NGZD_CMD_VIDEOS; }
    bool PanelRequest(int ACmd, const void* AData, TPanelRequest& ARequest) override;
    void PanelReply(int ACmd, const QString& AText) override;
    bool ReplacesGraveAccents(int) const override { return false; }
};

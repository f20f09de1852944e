#pragma once
// TPluginTZZA: the article-title table, asked again every minute.
#include "TZZATable.h"

enum : int { C_CMD_TITLES = 1 };

// The request text of the titles.
QString TZZATitlesRequest();

class TPluginTZZA : public TFeaturePluginBase {
    PLUGIN_CLASS(TPluginTZZA)
public:
    TPluginTZZA();
    ~TPluginTZZA() override;
    static PPluginBase Myself();

    bool GetSupport(TPluginsSupportType AType) override {
        return AType == pstTable || AType == pstThreadExec;
    }
    IPluginTable* GetTableForm() override;
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override;
    void DoTimer(QObject* Sender) override;
    void StyleChanged() override;

    TColumnGridForm* TableForm() const { return dynamic_cast<TColumnGridForm*>(FTableForm); }
};

#pragma once
// The framework around the protocol plug-in for one test: the global state pointed at a scratch
// store (and put back afterwards), and the plug-in list holding the recording plug-ins.
#include <initializer_list>

#include "CaddowRecorder.h"
#include "Global.h"
#include "IniFiles.h"
#include "PluginBase.h"
#include "cxGridExt.h"
#include "dispatchTestSupport.h"

namespace dispatchtest {

class GlobalStore {
public:
    GlobalStore(const ScratchStore& AStore, TStockCodeList& ACodeList) {
        TGlobalState& g = Global();
        g.G_FileManager_SH = AStore.sh.get();
        g.G_FileManager_SZ = AStore.sz.get();
        g.G_Plate = AStore.plate.get();
        g.G_CQ = AStore.cq.get();
        g.G_BSPMng = AStore.bsp.get();
        g.G_StockCodeList = &ACodeList;
        g.G_PlateIndex = nullptr;
        g.G_Path_Cache = QString::fromStdString((AStore.dir / "Data" / "Cache").string()) + "/";
        g.G_UserLv = 0;
    }
    ~GlobalStore() {
        TGlobalState& g = Global();
        g.Client = nullptr;
        TPluginBase::FSendData = nullptr;
        g.G_FileManager_SH = g.G_FileManager_SZ = nullptr;
        g.G_Plate = nullptr;
        g.G_CQ = nullptr;
        g.G_BSPMng = nullptr;
        g.G_StockCodeList = nullptr;
        delete g.G_PlateIndex;  // the plug-in opens it when a sector reply comes first
        g.G_PlateIndex = nullptr;
    }
    GlobalStore(const GlobalStore&) = delete;
    GlobalStore& operator=(const GlobalStore&) = delete;
};

// Plugins with the recording classes of libCaddowRecorder.so in the given order, all reporting
// to ARecord; freed again at the end.
class RecorderPlugins {
public:
    RecorderPlugins(std::initializer_list<const char*> AClasses, TRecordProc ARecord) {
        Plugins = new TPluginList;
        for (const char* cls : AClasses) {
            EXPECT_GE(Plugins->Add(TPluginLib::Create("CaddowRecorder", cls)), 0) << cls;
        }
        if (Plugins->Count() > 0)
            Plugins->Items(0)->Plugin()->CallCmd(C_CMD_SET_RECORDER, reinterpret_cast<void*>(ARecord), 0);
    }
    ~RecorderPlugins() {
        delete Plugins;
        Plugins = nullptr;
    }
    RecorderPlugins(const RecorderPlugins&) = delete;
    RecorderPlugins& operator=(const RecorderPlugins&) = delete;
};

}  // namespace dispatchtest

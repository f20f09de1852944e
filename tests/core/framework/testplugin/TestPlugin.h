#pragma once
// Commands of the test plug-in libraries, shared by the libraries and the tests that load them.
#include <typeinfo>

// Journal the test hands to a plug-in library (C_CMD_SET_JOURNAL): the library writes what
// happens inside it, so the tests can see order across the library border.
using TJournalProc = void (*)(const char* event);

enum : int {
    C_CMD_SET_JOURNAL = 1,  // AData: TJournalProc
    C_CMD_ECHO = 2,         // answers ALen * 2
    C_CMD_THROW = 3,        // raises std::runtime_error("boom")
    C_CMD_PROBE_CASTS = 4,  // AData: QWidget*; answers the bits below, cast inside the plug-in
    C_CMD_TYPEIDS = 5,      // AData: const std::type_info*[4] filled with IPluginGrid, TPluginForm,
                            // TPluginBase, EPluginError as the plug-in library sees them
    C_CMD_MAKE_GRID_FORM = 6,
    C_CMD_GET_INDEX = 7,
    C_CMD_SEND = 8,  // sends AData/ALen through TPluginBase::DoSendData; answers 1 when sent
};

enum : int {
    C_PROBE_IS_PLUGIN_FORM = 1,  // dynamic_cast<TPluginForm*>
    C_PROBE_IS_GRID = 2,         // dynamic_cast<IPluginGrid*>
    C_PROBE_IS_MDI_CHILD = 4,    // dynamic_cast<IPluginMDIChild*>
    C_PROBE_QOBJECT_CAST = 8,    // qobject_cast<TPluginForm*>
};

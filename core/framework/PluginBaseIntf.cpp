#include "PluginBaseIntf.h"

// Key functions: the interfaces' vtables and type information are emitted here only.
IInterface::~IInterface() = default;
IPluginBase::~IPluginBase() = default;
IPluginForm::~IPluginForm() = default;
IPluginGrid::~IPluginGrid() = default;
IPluginTable::~IPluginTable() = default;
IPluginDetail::~IPluginDetail() = default;
IPluginMDIChild::~IPluginMDIChild() = default;
IPluginKeyWizzard::~IPluginKeyWizzard() = default;
IPluginStateForm::~IPluginStateForm() = default;
IPluginCommand::~IPluginCommand() = default;
IPluginProtocol::~IPluginProtocol() = default;

// libTestPluginSticky.so: linked with -z nodelete, so dlclose leaves it mapped and its
// finalisers never run; the framework must still forget its classes when it is unloaded.
// It also tries to take a class name that libTestPlugin.so already registers.
#include "TestPlugin.h"

#include "PluginBase.h"

class TPluginSticky : public TPluginBase {
    PLUGIN_CLASS(TPluginSticky)
public:
    static PPluginBase Myself();
    int PluginProc(bool AIsSend, int ACmd, void*, int) override {
        return AIsSend && ACmd == C_CMD_ECHO ? 42 : 0;
    }
};

TPluginBase* PluginSticky = nullptr;
PPluginBase TPluginSticky::Myself() {
    return &PluginSticky;
}
REGISTER_PLUGIN(TPluginSticky)

// Same name as the class of libTestPlugin.so: refused while that one is registered.
class TPluginImpostor : public TPluginBase {
public:
    static PPluginBase Myself();
    TPluginClass ClassType() const override;
};
TPluginBase* PluginImpostor = nullptr;
PPluginBase TPluginImpostor::Myself() {
    return &PluginImpostor;
}
static const TPluginMetaClassOf<TPluginImpostor> ImpostorClass("TPluginTest");
TPluginClass TPluginImpostor::ClassType() const {
    return &ImpostorClass;
}
static const TPluginRegistrar ImpostorRegistrar(&ImpostorClass);

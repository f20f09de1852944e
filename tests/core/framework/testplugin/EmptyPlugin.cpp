// libTestPluginEmpty.so: a plug-in library that registers nothing (its class was written but
// never registered). Loading it must give an entry without class and plug-in, and unloading
// it must still unmap it. The test finds its journal hook with dlsym to see when it goes.
#include "TestPlugin.h"

#include "PluginBase.h"

namespace {

TJournalProc g_journal = nullptr;

struct TLibraryLifetime {
    ~TLibraryLifetime() {
        if (g_journal) g_journal("empty library finalised");
    }
} g_lifetime;

}  // namespace

class TPluginEmpty : public TPluginBase {
public:
    static PPluginBase Myself();
};
TPluginBase* PluginEmpty = nullptr;
PPluginBase TPluginEmpty::Myself() {
    return &PluginEmpty;
}

extern "C" __attribute__((visibility("default"))) void TestPluginEmpty_SetJournal(TJournalProc AJournal) {
    g_journal = AJournal;
}

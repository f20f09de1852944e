// libSabrel.so: the morning-meeting column. Its item reply is a page of server HTML, shown through
// the web-page windows of libNimbrel.so, which show such pages with scripts off and let no request
// leave for any site but the information site.
#include "NewsColumnMembers.h"
#include "WebFormBase.h"

namespace {

TWebForm* fmSabrelPage = nullptr;

}  // namespace

class TPluginSabrel final : public TNewsColumnPlugin {
    PLUGIN_CLASS(TPluginSabrel)
public:
    TPluginSabrel() : TNewsColumnPlugin(C_NewsSabrel) {}
    static PPluginBase Myself();

protected:
    void ShowPage(const QString& AHtml) override { ShowWeb(fmSabrelPage, AHtml, QString()); }
};

namespace {
TPluginBase* g_sabrel = nullptr;
}

PPluginBase TPluginSabrel::Myself() {
    return &g_sabrel;
}

REGISTER_PLUGIN(TPluginSabrel)

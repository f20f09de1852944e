// libSabrel.so: the morning-meeting column. Its item reply is a page of server HTML, shown through
// the web-page windows of libNimbrel.so, which show such pages with scripts off and let no request
// leave for any site but the information site.
#include "Sabrel.Plugin.h"

#include "ArticleCommands.h"
#include "NewsColumnParts.h"
#include "WebFormBase.h"

const TNewsColumn C_NewsSabrel{
    .Library = "Sabrel",
    .ClassName = "TPluginSabrel",
    .PluginName = nullptr,
    .Supports = {pstGrid, pstTable, pstThreadExec},
    .RefreshCmd = 0,
    .Commands = {{0, "sp_JMW_机构晨会 0, %d", "sp_JMW_机构晨会 0,%d", false, ntPane},
                 {1, "sp_JMW_机构晨会 1, %d", "sp_JMW_机构晨会 1,%d", false, ntList},
                 {2, "sp_JMW_机构晨会 2, %d,%d", nullptr, true, ntWebPage}},
    .Pane =
        NewsPane("fmSabrelGrid", NewsPlainHeadlineFields(), NewsPlainHeadlines(), false, C_NEWS_GREY_SONG),
    .List = NewsList("fmSabrelTable", "机密内参", false,
                     {{"ID", nftInt, 0}, {"AppendDate", nftDate, 1}, {"Title", nftText, 2}},
                     NewsNamedListCells("AppendDate", "Title"), naArticle, C_CMD_ARTICLE),
    .Items = {},
    .StylesPane = false,
    .StylesList = true,
    .StylesItems = false,
};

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

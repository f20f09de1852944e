/*
 * Carries a panel plug-in's commands out and their replies back, and looks after its docked
 * windows. A command passes through PluginProc twice: once to send, when the derived class
 * supplies the text, and once with the reply, which the derived class receives as text. The pane
 * is made on first demand, while windows made through DockWindow are tied to the field that holds
 * them. StyleChanged visits the pane, table and detail fields and picks the styling by the kind of
 * window it finds.
 */
#include "PanelPlugin.h"

#include "ArticleCommands.h"
#include "ColumnGrid.h"
#include "GridCardView.h"
#include "PanelForms.h"

#include <QTabWidget>
#include <cstring>

QString PanelRequestText(const char* AFormat, std::initializer_list<int> AValues) {
    const QString format = QString::fromUtf8(AFormat);
    QString out;
    out.reserve(format.size() + 16);
    auto next = AValues.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        // The bound on i + 1 is tested before the next character is read, so a percent sign at the
        // very end is copied as it is. "x %d,%d" with the single value 5 gives "x 5,%d".
        if (format[i] == QLatin1Char('%') && i + 1 < format.size() && format[i + 1] == QLatin1Char('d') &&
            next != AValues.end()) {
            out += QString::number(*next++);
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

bool PanelItemID(const void* AData, int& AID) {
    if (!AData) return false;
    int32_t id = 0;
    std::memcpy(&id, AData, sizeof id);  // the caller's Integer, whatever its alignment
    AID = id;
    return true;
}

TPanelPluginBase::TPanelPluginBase() = default;
TPanelPluginBase::~TPanelPluginBase() = default;

bool TPanelPluginBase::GetSupport(TPluginsSupportType AType) {
    return AType == pstGrid || AType == pstThreadExec;
}

IPluginGrid* TPanelPluginBase::GetGridForm() {
    if (!FGridForm) CreateGridForm();
    return TPluginBase::GetGridForm();
}

void TPanelPluginBase::DoTimer(QObject*) {
    RunTimedCommand(RefreshCommand(), C_PANEL_REFRESH_MINUTES);
}

void TPanelPluginBase::StyleChanged() {
    StyleWindow(FGridForm);
    StyleWindow(FTableForm);
    // One window may stand in both fields; it is then styled once.
    if (FDetailForm != FTableForm) StyleWindow(FDetailForm);
}

int TPanelPluginBase::PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) {
    if (AIsSend) {
        TPanelRequest request;
        if (PanelRequest(ACmd, AData, request))
            SendRequest(ACmd, request.SQL, request.OfferCache, request.CacheSQL);
        return 0;
    }
    PanelReply(ACmd, ReplyText(AData, ALen, ReplacesGraveAccents(ACmd)));
    return 0;
}

void TPanelPluginBase::StyleWindow(TPluginForm* AForm) {
    if (!AForm) return;
    if (auto* columns = ColumnGridFormOf(AForm)) {
        columns->Restyle();
        return;
    }
    auto* panel = dynamic_cast<TPanelFormBase*>(AForm);
    if (!panel) {
        if (auto* stock = dynamic_cast<TPluginStockFormBase*>(AForm)) InitStyles(stock);
        return;
    }
    if (panel->UsesStyleTable()) InitStyles(panel);
    if (auto* pane = dynamic_cast<TPanelGridForm*>(AForm))
        InitStyles(pane->cvCards, 0, false);
    else if (auto* detail = dynamic_cast<TPanelDetailForm*>(AForm))
        InitStyles(detail->cvCards, 1, false);
    else if (auto* table = dynamic_cast<TPanelTableForm*>(AForm))
        InitStyles(table->tvTable, false);
}

bool TPanelPluginBase::OpenArticle(int ACmd, int ATbl, int AID) {
    TPluginBase* articles = FindPluginInstance(QString::fromLatin1(C_ARTICLES_CLASS));
    if (!articles) return false;
    TArticleKey key{ATbl, AID};
    // The key is a local that ends with this call, and the length passed is 0, so the receiver
    // must know its type from ACmd.
    articles->CallCmd(ACmd, &key, 0);
    return true;
}

TPluginForm* TPanelPluginBase::DockWindow(TPluginForm*& AField,
                                          const std::function<bool(TPluginForm*)>& AKeep,
                                          const std::function<TPluginForm*()>& AMake) {
    // Without an AKeep no window is accepted, and the one in the field is replaced.
    if (AField && !(AKeep && AKeep(AField))) {
        TPluginForm* old = AField;
        // Clearing the field first means that code running while the old window is freed finds
        // null here, not a dying window.
        AField = nullptr;
        FreeForm(old);
        AField = nullptr;  // in case the window was tied to the field
    }
    if (!AField && AMake) AdoptForm(AField, AMake());
    if (AField && FDetailDockSite) {
        AField->ManualDock(FDetailDockSite);
        // Choosing count() - 1 relies on ManualDock leaving the window as the last page, for a
        // kept window as well as a new one.
        FDetailDockSite->setCurrentIndex(FDetailDockSite->count() - 1);
    }
    return AField;
}

TColumnGridForm* TPanelPluginBase::DockColumnWindow(TPluginForm*& AField, const char* AName,
                                                    TColumnGridForm* (*AMake)()) {
    const QString name = QString::fromLatin1(AName);
    // The lambda borrows name by reference, which holds because DockWindow calls it before
    // returning.
    return ColumnGridFormOf(DockWindow(
        AField, [&name](TPluginForm* AForm) { return AForm->objectName() == name; }, AMake));
}

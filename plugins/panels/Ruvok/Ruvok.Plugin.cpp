#include "Ruvok.Plugin.h"

#include "Global.h"
#include "GridCardView.h"
#include "RequestText.h"

#include <QTableView>

namespace {

TPluginBase* g_ruvok = nullptr;

template <class T, class V>
T* OpenWindow(V*& AVar) {
    // A window closed meanwhile is made again.
    return CreateMDIChild<T>(AVar, Global().G_List1, Global().G_List2);
}

}  // namespace

void RuvokOpenCommand(int ACmd) {
    if (g_ruvok) g_ruvok->CallCmd(ACmd, nullptr, 0);
}

TPluginRuvok::TPluginRuvok() = default;

TPluginRuvok::~TPluginRuvok() {
    // The MDI windows are the main window's children, not the base's windows.
    delete fmRuvok_Index;
    delete fmRuvok_QZYB;
    delete fmRuvok_QZXY;
}

PPluginBase TPluginRuvok::Myself() {
    return &g_ruvok;
}

void TPluginRuvok::CreateGridForm() {
    fmRuvokGrid = CreateForm<TfmRuvokGrid>(FGridForm);
}

QString TPluginRuvok::RequestText(int ACmd, int AUserLv) {
    if (ACmd < 0 || ACmd > 3) return QString();
    return QStringLiteral("sp_JMW_股指期货 %1,%2,%3").arg(ACmd).arg(AUserLv).arg(QuotedRequestArg(QString()));
}

bool TPluginRuvok::PanelRequest(int ACmd, const void*, TPanelRequest& ARequest) {
    // The request text is also the cache text.
    ARequest.SQL = RequestText(ACmd, Global().G_UserLv.load());
    return !ARequest.SQL.isEmpty();
}

void TPluginRuvok::PanelReply(int ACmd, const QString& AText) {
    const QString& text = AText;
    switch (ACmd) {
        case 0:
            DeliverRows<TfmRuvokGrid::TRec>(fmRuvokGrid ? fmRuvokGrid->ds : nullptr, text,
                                            &TfmRuvokGrid::ParseRow);
            break;
        case 1: {
            TfmRuvok_Index* w = OpenWindow<TfmRuvok_Index>(fmRuvok_Index);
            DeliverRows<TfmRuvok_Index::TRec>(w->ds, text, &TfmRuvok_Index::ParseRow);
            w->Show();
            break;
        }
        case 2: {
            TfmRuvok_QZYB* w = OpenWindow<TfmRuvok_QZYB>(fmRuvok_QZYB);
            DeliverRows<TfmRuvokArticles::TRec>(w->ds, text, &TfmRuvokArticles::ParseRow);
            w->Show();
            break;
        }
        case 3: {
            TfmRuvok_QZXY* w = OpenWindow<TfmRuvok_QZXY>(fmRuvok_QZXY);
            DeliverRows<TfmRuvokArticles::TRec>(w->ds, text, &TfmRuvokArticles::ParseRow);
            w->Show();
            break;
        }
        default:
            break;
    }
}

void TPluginRuvok::StyleChanged() {
    if (fmRuvokGrid) {
        InitStyles(fmRuvokGrid.data());
        InitStyles(fmRuvokGrid->grdcvgrd1CardView1, 0, false);
    }
    if (fmRuvok_Index) {
        InitStyles(fmRuvok_Index);
        InitStyles(fmRuvok_Index->grdtvgrd1TableView1, false);
    }
    for (TfmRuvokArticles* w :
         {static_cast<TfmRuvokArticles*>(fmRuvok_QZYB), static_cast<TfmRuvokArticles*>(fmRuvok_QZXY)}) {
        if (!w) continue;
        InitStyles(w);
        InitStyles(w->grdtvgrd1TableView1, false);
    }
}

REGISTER_PLUGIN(TPluginRuvok)

/*
 * Remembers which chart window the reply dispatcher drives and supplies the default test for
 * whether that window is the active MDI child.
 */
#include "ChartHost.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "AppHost.h"
#include "PluginFormBase.h"
#include "WindowList.h"

namespace {
IChartHost* G_ChartHost = nullptr;
}

IChartHost::~IChartHost() = default;

bool IChartHost::IsActive() const {
    const QMdiArea* area = AppMDIArea();
    const QMdiSubWindow* sub = area ? area->activeSubWindow() : nullptr;
    const TPluginForm* form = Form();
    // Without any of the three the answer is false.
    return sub && form && sub->widget() == form;
}

void SetChartHost(IChartHost* AHost) noexcept {
    G_ChartHost = AHost;
}

IChartHost* ChartHost() noexcept {
    return G_ChartHost;
}

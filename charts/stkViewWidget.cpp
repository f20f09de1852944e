/*
 * Shows several chart views in one window by handing a single painter to each in the order they
 * were added, so a later view covers an earlier one where they overlap.
 */
#include "stkViewWidget.h"

#include "stkViewBase.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

TstkViewWidget::TstkViewWidget(QWidget* AParent) : QWidget(AParent) {
    // Every pixel comes from a view's buffer: no background fill before the paint event.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt reports mouse moves only while a button is held.
    setMouseTracking(true);
}

void TstkViewWidget::AddView(TstkViewBase* AView) {
    if (AView && std::find(FViews.begin(), FViews.end(), AView) == FViews.end()) FViews.push_back(AView);
}

void TstkViewWidget::RemoveView(TstkViewBase* AView) {
    FViews.erase(std::remove(FViews.begin(), FViews.end(), AView), FViews.end());
}

void TstkViewWidget::paintEvent(QPaintEvent* AEvent) {
    QPainter p(this);
    for (TstkViewBase* v : FViews) v->PaintWindow(p, AEvent->rect());
}

#pragma once
// A window that shows chart views: its paint event copies each view's back buffer and draws
// the view's overlay over it. The views draw themselves; the window never asks them to.
#include <QWidget>

#include <vector>

class TstkViewBase;

class TstkViewWidget : public QWidget {
    Q_OBJECT
public:
    explicit TstkViewWidget(QWidget* AParent = nullptr);

    // The views shown, in painting order (not owned).
    void AddView(TstkViewBase* AView);
    void RemoveView(TstkViewBase* AView);
    const std::vector<TstkViewBase*>& Views() const { return FViews; }

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    std::vector<TstkViewBase*> FViews;
};

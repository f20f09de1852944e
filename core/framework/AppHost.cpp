#include "AppHost.h"

#include <QMdiArea>
#include <QPointer>
#include <QWidget>

namespace {
// Guarded, so a window that is gone is never posted to.
QPointer<QWidget> g_mainForm;
QPointer<QMdiArea> g_mdiArea;
}  // namespace

void SetAppMainForm(QWidget* AMainForm) { g_mainForm = AMainForm; }
QWidget* AppMainForm() { return g_mainForm.data(); }
void SetAppMDIArea(QMdiArea* AArea) { g_mdiArea = AArea; }
QMdiArea* AppMDIArea() { return g_mdiArea.data(); }

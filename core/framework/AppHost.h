#pragma once
// The main program's windows as the framework needs them: the application's main window
// (receiver of WM_CHILD_ACTIVATED) and its MDI area, in which CreateMDIChild opens windows.
// The main window registers both when it is created and clears them when it goes.
class QWidget;
class QMdiArea;

void SetAppMainForm(QWidget* AMainForm);
QWidget* AppMainForm();
void SetAppMDIArea(QMdiArea* AArea);
QMdiArea* AppMDIArea();

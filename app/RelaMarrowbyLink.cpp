/*
 * Keeps the linked quote program's window over an area cut out of the main window and remembers
 * which program that is. Compute turns the main window's measures into pa and FLastRect; Pin
 * passes the rectangle to the window system, and Release and PlaceOnClose use it again. The check
 * mark of FAction is itself the pin state, while G_MarrowbyID names the program, so the order in
 * which the two change matters in ChooseProgram.
 */
#include "RelaMarrowbyLink.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <filesystem>

#include "ConfigPaths.h"
#include "DataBindingLoginInfo.h"
#include "Global.h"
#include "MarrowbyWindows.h"
#include "RelaMarrowbyList.h"

namespace fs = std::filesystem;

// Points 0 to 3 are the outer corners, 4 to 7 the held area from its bottom left round to its top
// left, and 8 closes the outline. With W 1000, H 700, S0 200, S1 100, B 20 and T 60, the held area
// ends at x = 1000 - 200 - 10 = 790 and y = 700 - 100 - 20 - 10 = 570.
std::array<QPoint, 9> CutMainWnd(int W, int H, int S0, int S1, int B, int T) {
    return {QPoint(0, 0),
            QPoint(W, 0),
            QPoint(W, H),
            QPoint(0, H),
            QPoint(0, H - S1 - B - 10),
            QPoint(W - S0 - 10, H - S1 - B - 10),
            QPoint(W - S0 - 10, T),
            QPoint(0, T),
            QPoint(0, 0)};
}

// Continuing those numbers with the main window at (50, 40): left 50, top 40 + 60 = 100, width
// 790, height 570 - 60 = 510.
QRect HeldRect(const QPoint& AMainTopLeft, const std::array<QPoint, 9>& APa) {
    return QRect(AMainTopLeft.x(), AMainTopLeft.y() + APa[7].y(), APa[6].x() - APa[7].x(),
                 APa[4].y() - APa[7].y());
}

void StoreRelaMarrowby(int AIndex, const QString& AExec) {
    try {
        const fs::path file = configpaths::LoginInfoFile();
        // With an error code the check does not throw; a file that cannot be examined counts as
        // missing.
        std::error_code ec;
        auto info =
            fs::exists(file, ec) ? databinding::LoadUserInfo(file) : databinding::NewDefaultUserInfo();
        info->SetFileName(file);
        if (info->Count() == 0) {
            info->Add();
            info->SetLastUser(0);
        }
        int last = info->LastUser();
        // An index outside the list falls back to entry 0, which exists because an empty list was
        // given one above.
        if (last < 0 || last >= info->Count()) last = 0;
        databinding::IXMLUserType u = info->User(last);
        u.SetRelaMarrowby(AIndex);
        u.SetRelaMarrowbyExec(AExec.toStdString());
        fs::create_directories(file.parent_path());
        info->Save();
    } catch (const std::exception& e) {
        ReportConfigProblem(QString::fromUtf8("登录信息无法保存: ") + QString::fromUtf8(e.what()));
    }
}

TRelaMarrowbyLink::TRelaMarrowbyLink(QAction* AAction, std::function<TMainWndMeasures()> AMeasures,
                                     std::function<void()> ARaise, QObject* AOwner)
    : QObject(AOwner), FAction(AAction), FMeasures(std::move(AMeasures)), FRaise(std::move(ARaise)) {
    FAction->setCheckable(true);
    FAction->setText(QString::fromUtf8("行情软件置顶"));
    connect(FAction, &QAction::triggered, this, [this] {
        // The check mark has already flipped: its state before the click decides.
        if (FAction->isChecked()) {
            // Put back first, because Pin and Release set the mark themselves. setChecked does not
            // emit triggered, so this handler is not entered again.
            FAction->setChecked(false);
            Pin();
        } else {
            FAction->setChecked(true);
            Release();
        }
    });
}

bool TRelaMarrowbyLink::Pinned() const {
    return FAction->isChecked();
}

void TRelaMarrowbyLink::Compute() {
    const TMainWndMeasures m = FMeasures();
    pa = CutMainWnd(m.Frame.width(), m.Frame.height(), m.S0, m.S1, m.B, m.T);
    FLastRect = HeldRect(m.Frame.topLeft(), pa);
}

void TRelaMarrowbyLink::Pin() {
    const int id = Global().G_MarrowbyID;
    const uint32_t window = id >= 1 ? GetMarrowbyHandle(id) : 0;
    // Index 0 gives no window either, so choosing it also ends in Release and NotFound.
    if (!window) {
        Release();
        emit NotFound(id);
        return;
    }
    // Measured at every pin, as the main window may have been moved or resized since the last one.
    Compute();
    FAction->setChecked(true);
    WindowSystem().Pin(window, FLastRect);
    FAction->setText(QString::fromUtf8("已置顶"));
}

void TRelaMarrowbyLink::Release() {
    FAction->setChecked(false);
    FAction->setText(QString::fromUtf8("行情软件未置顶"));
    const int id = Global().G_MarrowbyID;
    if (id >= 1)
        if (const uint32_t window = GetMarrowbyHandle(id)) {
            // Empty as long as nothing has been pinned, so the rectangle is worked out now.
            if (FLastRect.isEmpty()) Compute();
            WindowSystem().Release(window, FLastRect);
        }
    if (FRaise) FRaise();
}

// Unlike Release, this leaves the check mark and the text alone and does not raise the main
// window.
void TRelaMarrowbyLink::PlaceOnClose() {
    const int id = Global().G_MarrowbyID;
    if (id <= 0) return;
    if (const uint32_t window = GetMarrowbyHandle(id)) {
        if (FLastRect.isEmpty()) Compute();
        WindowSystem().Release(window, FLastRect);
    }
}

void TRelaMarrowbyLink::ChooseProgram(int AIndex) {
    TGlobalState& g = Global();
    // Must come before the index changes: Release finds the window through G_MarrowbyID, which
    // still names the old program here.
    if (Pinned()) Release();
    // The stored executable is the old program's: it goes with its own index, not the new one.
    if (AIndex != g.G_MarrowbyID) g.G_MarrowbyExec.clear();
    g.G_MarrowbyID = AIndex;
    if (!Pinned()) Pin();
    // Stored even when Pin found no window, so the choice outlasts a program that is not running.
    StoreRelaMarrowby(g.G_MarrowbyID, g.G_MarrowbyExec);
}

QMenu* TRelaMarrowbyLink::BuildMenu(QWidget* AParent, std::function<void()> AOpenSettings) {
    auto* menu = new QMenu(AParent);
    menu->setObjectName(QStringLiteral("pmRelStockList"));
    menu->addAction(QString::fromUtf8("行情软件关联设置"), this, std::move(AOpenSettings));
    menu->addSeparator();
    auto* group = new QActionGroup(menu);
    const QStringList names = RelaMarrowbyNames();
    for (int i = 0; i < names.size(); ++i) {
        QAction* a = menu->addAction(names[i]);
        a->setCheckable(true);
        a->setData(i);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { ChooseProgram(i); });
    }
    connect(menu, &QMenu::aboutToShow, menu, [menu] {
        const int id = Global().G_MarrowbyID;
        const QList<QAction*> actions = menu->actions();
        // The settings entry and the separator come first, so program 5 is action 7. Checking it
        // here does not emit triggered, and so does not call ChooseProgram.
        if (id >= 0 && id + 2 < actions.size()) actions[id + 2]->setChecked(true);
    });
    return menu;
}

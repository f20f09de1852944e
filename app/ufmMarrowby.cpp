/*
 * Runs the frameless main window of the program: the tabbed child windows, the docks around them,
 * the menus and the running status text. The constructor builds the parts; InitEnvironment then
 * loads the layout and starts the timer thread, and the first show opens the start and home
 * windows, with waiting work released after the first picture. Application messages arrive in
 * event(), where a lost connection leads to one queued Relogin, and a failed login closes the
 * window. closeEvent saves the dock sizes and applies a pending update; the destructor stops the
 * thread before it frees plug-ins and layout.
 */
#include "ufmMarrowby.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <unistd.h>

#include "AppHost.h"
#include "ArticleCommands.h"
#include "ArticlesStart.h"
#include "ChartWindowStart.h"
#include "ConfigPaths.h"
#include "CustomMessages.h"
#include "DockPanelDefine.h"
#include "FrameworkLog.h"
#include "Global.h"
#include "LocalMessage.h"
#include "MainLayout.h"
#include "PendingUpdate.h"
#include "PluginBase.h"
#include "RelaMarrowbyLink.h"
#include "SearchBar.h"
#include "StartPhases.h"
#include "ThreadClass.h"
#include "UnwritableReport.h"
#include "WebWindows.h"
#include "WindowList.h"
#include "programPath.h"
#include "socketClient.h"
#include "udmMain.h"
#include "ufmAbout.h"
#include "ufmConfig.h"
#include "ufmLogin.h"
#include "ufmRelStockWizzard.h"

// Set at the start of the constructor and cleared in the destructor, so it is null outside the
// window's lifetime and must be tested before use.
TfmMarrowby* fmMarrowby = nullptr;

namespace {

// Held as UTF-8 bytes; AnswerUpdateReady turns it into a QString with fromUtf8 before asking.
const char* const kUpdateQuestion = "发现新版本, 要关闭当前程序完成更新吗?";

// The top strip: the logo at (0, 0); pressing on it moves the window, a double click maximises
// or restores it (what the title bar does for a framed window).
class TTopStrip : public QWidget {
public:
    // AToggle is run on a double click with the left button; an empty function is allowed and
    // makes the double click do nothing.
    TTopStrip(QWidget* parent, std::function<void()> AToggle) : QWidget(parent), FToggle(std::move(AToggle)) {
        FLogo = configpaths::SkinPicture("skins/MenuLogo.bmp");
        setFixedHeight(23);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0x1b, 0x1b, 0x1b));
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (!FLogo.isNull()) {
            p.drawPixmap(0, 0, FLogo);
        } else {
            // Without the logo picture the name is drawn instead. Its box runs from x = 6 to 118
            // and so stays inside the 120 pixels that BuildTopStrip keeps free of the menu bar.
            p.setPen(QColor(0xe8, 0xc0, 0x4a));
            QFont f = font();
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRect(6, 0, 112, height()), Qt::AlignVCenter | Qt::AlignLeft,
                       QStringLiteral("Velmora"));
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        // The window handle is null until the native window exists. The move itself is left to the
        // window system, so no mouse tracking is needed here.
        if (e->button() == Qt::LeftButton && window()->windowHandle())
            window()->windowHandle()->startSystemMove();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && FToggle) FToggle();
    }

private:
    QPixmap FLogo;
    std::function<void()> FToggle;
};

}  // namespace

// ---- status line ----

TStatusLine::TStatusLine(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("stbrMain1"));
    setFixedHeight(24);
    tmr1 = new QTimer(this);
    // Ten steps a second at 2 pixels each move the text 20 pixels a second to the left.
    tmr1->setInterval(100);
    connect(tmr1, &QTimer::timeout, this, &TStatusLine::Step);
    tmr1->start();
}

// Only moves the position; the return to the right edge is made in paintEvent, where the text
// width is known. While nothing is painted the position just goes on falling, and the next paint
// brings it back.
void TStatusLine::Step() {
    StatusTextX -= 2;
    update();
}

void TStatusLine::paintEvent(QPaintEvent*) {
    // The picture is composed off screen and copied in one go. A new QPixmap has undefined
    // contents, so the rectangle drawn first has to cover every pixel of it.
    QPixmap picture(size());
    QPainter p(&picture);
    p.setPen(Qt::black);
    p.setBrush(QColor(0x80, 0x00, 0x00));  // maroon
    // A one-pixel outline makes a drawn rectangle one pixel larger than its size, hence the -1:
    // for a 300 by 24 line the 299 by 23 rectangle fills exactly 300 by 24.
    p.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    QFont f = font();
    f.setPointSize(11);
    p.setFont(f);
    p.setPen(Qt::yellow);
    const QString text = Global().sstbrMain;
    const QFontMetrics fm(f);
    if (StatusTextX + fm.horizontalAdvance(text) < 0) StatusTextX = picture.width();
    p.drawText(QPoint(StatusTextX, 2 + fm.ascent()), text);
    // The painter must let go of the pixmap before the pixmap is drawn onto the widget.
    p.end();
    QPainter(this).drawPixmap(0, 0, picture);
}

// ---- main window ----

TfmMarrowby::TfmMarrowby(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("fmMarrowby"));
    setWindowTitle(QStringLiteral("Velmora"));
    setWindowFlag(Qt::FramelessWindowHint);
    fmMarrowby = this;
    // The update program is given this handle and asks back on the socket named after it.
    Global().G_hMarrowby = AppHandle();

    // Shared objects of the plug-in framework, and the reply cache beside the program.
    // (Where the store lives: the program folder, unless that cannot be written.)
    Global().G_Path_Cache =
        QString::fromStdString(
            platform::resolvePath(dmMain ? dmMain->StoreDir() : platform::programDir(), "Data/Cache")
                .string()) +
        QLatin1Char('/');
    // Both lists are children of this window and die with it, which is why the destructor clears
    // the global pointers to them.
    FList1 = new TWindowList(this);
    FList2 = new TWindowList(this);
    FList1->setObjectName(QStringLiteral("G_List1"));
    FList2->setObjectName(QStringLiteral("G_List2"));
    Global().G_List1 = FList1;
    Global().G_List2 = FList2;
    // The four global lists are made only when absent, so what was put into them earlier is kept.
    // FreeEnvironment deletes them and sets the pointers to null, whoever made them.
    if (!Plugins) Plugins = new TPluginList();
    if (!DynActionList) DynActionList = new QList<TPluginCommandAction*>();
    if (!DockPageSites) DockPageSites = new TDockObjectList<TDockPageSite>();
    if (!DockPagePanels) DockPagePanels = new TDockObjectList<TDockPanel>();
    FTimerPass = std::make_unique<TPluginTimerPass>();
    // Relogin calls the login through this member; an empty function there counts as a failed
    // login.
    FRelogin = &ExecuteLogin;

    FMDIArea = new QMdiArea(this);
    FMDIArea->setObjectName(QStringLiteral("MDIArea"));
    // The tabbed view is what creates the tab bar inside the MDI area. BuildTabPopup and
    // BuildRelStock look that bar up with findChild and connect to it, so this has to come before
    // them.
    FMDIArea->setViewMode(QMdiArea::TabbedView);
    FMDIArea->setTabsClosable(true);
    FMDIArea->setTabsMovable(true);
    FMDIArea->setDocumentMode(true);
    FMDIArea->setBackground(QColor(0x10, 0x10, 0x10));
    // The client area: the MDI area, and around it the dock sites of the layout.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("pnlClient"));
    auto* clientBox = new QVBoxLayout(client);
    clientBox->setContentsMargins(0, 0, 0, 0);
    clientBox->setSpacing(0);
    clientBox->addWidget(FMDIArea);
    setCentralWidget(client);
    SetAppMainForm(this);
    SetAppMDIArea(FMDIArea);
    connect(FMDIArea, &QMdiArea::subWindowActivated, this, &TfmMarrowby::ActiveChildChanged);

    // The order matters: BuildTopStrip makes pnl2 and brMainMenu, BuildMenus fills that menu bar
    // and sets mnuTables and actRelMarrowby, the layout takes the menu bar and mnuTables, and
    // BuildRelStock needs pnl2 and actRelMarrowby. BuildTabPopup must have made its actions before
    // the first child window is activated, because ActiveChildChanged enables and disables them.
    BuildTopStrip();
    BuildMenus();
    BuildTabPopup();
    FLayout = new TMainLayout(this, client, FMDIArea, brMainMenu, mnuTables);
    FLayout->SetReportProc([](const QString& text) { ReportConfigProblem(text); });
    BuildRelStock();

    stbrMain1 = new TStatusLine(this);
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("stbrMain"));
    bar->setSizeGripEnabled(true);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(stbrMain1, 1);
    setStatusBar(bar);
    stbrMain1->StatusTextX = stbrMain1->width();

    // The update program asks on this socket whether it may end the program.
    FUpdateQuestion = [this](const QString& text) {
        return QMessageBox::question(this, QString(), text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    FUpdateServer = new updateipc::TMessageServer(this);
    // Messages other than WM_UPDATE_READY are answered with 0.
    FUpdateServer->SetHandler([this](const updateipc::TWindowMessage& m) -> int32_t {
        return m.Msg == WM_UPDATE_READY ? AnswerUpdateReady() : 0;
    });
    if (!FUpdateServer->Listen(updateipc::MainWindowServerName(AppHandle())))
        FrameworkLog("main window: no update-ready socket: " + FUpdateServer->ErrorText().toStdString());

    // Over the whole work area, at its top-left corner.
    if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
}

TfmMarrowby::~TfmMarrowby() {
    // The thread goes first, so that no timer pass is running while the plug-ins are deleted.
    StopTimerThread();
    FreeEnvironment();
    // The MDI area goes with the base class and reports its last window deactivated then: this
    // window's part of the object is gone by that time.
    FMDIArea->disconnect(this);
    // Deletes the client area with the MDI area in it while this object is still whole, instead of
    // leaving that to the base class.
    delete takeCentralWidget();
    SetAppMDIArea(nullptr);
    SetAppMainForm(nullptr);
    Global().G_List1 = nullptr;
    Global().G_List2 = nullptr;
    if (Global().G_hMarrowby == AppHandle()) Global().G_hMarrowby = 0;
    if (fmMarrowby == this) fmMarrowby = nullptr;
    // The handler set in showEvent captures this window, so it may not outlive it.
    SetUnwritableHandler(nullptr);
    // Gone before its first picture: the windows whose work waited for it went with it.
    if (WaitingForFirstPaint()) FirstPaintDone();
}

// The process id serves as the window handle. The global G_hMarrowby, the name of the update
// socket and the agreeing answer of AnswerUpdateReady all rest on this one value, so they have to
// change together.
uint32_t TfmMarrowby::AppHandle() {
    return uint32_t(::getpid());
}

// True when the server made in the constructor has no error text, which is the text the
// constructor logs when Listen fails.
bool TfmMarrowby::UpdateListening() const {
    return FUpdateServer && FUpdateServer->ErrorText().isEmpty();
}

void TfmMarrowby::BuildTopStrip() {
    auto* strip = new TTopStrip(this, [this] { ToggleMaximized(); });
    strip->setObjectName(QStringLiteral("pnl2"));
    pnl2 = strip;
    auto* row = new QHBoxLayout(pnl2);
    // The left margin leaves room for the logo, which the strip paints itself and which is not
    // part of the row.
    row->setContentsMargins(120, 0, 0, 0);
    row->setSpacing(0);
    brMainMenu = new QMenuBar(pnl2);
    brMainMenu->setObjectName(QStringLiteral("brMainMenu"));
    // Keeps the menu bar inside the strip on desktops that would otherwise move it into a global
    // menu.
    brMainMenu->setNativeMenuBar(false);
    brMainMenu->setStyleSheet(
        QStringLiteral("QMenuBar { background: transparent; color: #e0e0e0; }"
                       "QMenuBar::item:selected { background: #3a3a3a; }"));
    row->addWidget(brMainMenu, 1);

    actMin = new QAction(QStringLiteral("_"), this);
    actMin->setObjectName(QStringLiteral("actMin"));
    connect(actMin, &QAction::triggered, this, &QWidget::showMinimized);
    actMax = new QAction(QString::fromUtf8("口"), this);
    actMax->setObjectName(QStringLiteral("actMax"));
    connect(actMax, &QAction::triggered, this, &TfmMarrowby::ToggleMaximized);
    actClose = new QAction(QStringLiteral("X"), this);
    actClose->setObjectName(QStringLiteral("actClose"));
    connect(actClose, &QAction::triggered, this, &QWidget::close);
    auto* buttons = new QWidget(pnl2);
    buttons->setObjectName(QStringLiteral("pnl3"));
    // Three buttons of 25 pixels with two gaps of 1 take 77 of these 79 pixels.
    buttons->setFixedWidth(79);
    auto* b = new QHBoxLayout(buttons);
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(1);
    for (QAction* a : {actMin, actMax, actClose}) {
        auto* t = new QToolButton(buttons);
        t->setDefaultAction(a);
        t->setAutoRaise(true);
        t->setFixedSize(25, 21);
        t->setStyleSheet(QStringLiteral("color: #e0e0e0;"));
        b->addWidget(t);
    }
    row->addWidget(buttons);
    // The strip takes the place of the main window's own menu bar, above the docks and the central
    // widget.
    setMenuWidget(pnl2);
}

void TfmMarrowby::BuildMenus() {
    actLogout = new QAction(QString::fromUtf8("重新登录"), this);
    actLogout->setObjectName(QStringLiteral("actLogout"));
    connect(actLogout, &QAction::triggered, this, [] {
        // "Log in again": the connection goes and the login dialog follows, instead of leaving
        // the program disconnected with nothing to bring the connection back.
        if (dmMain) dmMain->DropConnection();
    });
    actKLine = new QAction(QString::fromUtf8("K线图"), this);
    actKLine->setObjectName(QStringLiteral("actKLine"));
    connect(actKLine, &QAction::triggered, this, [] {
        if (!Plugins) return;
        if (TPluginLib* lib = Plugins->FindPlugin(QStringLiteral("TPluginBrindle")))
            if (TPluginBase* p = lib->Plugin()) {
                static const char kFile[] = "data\\other\\000001.day";
                // The length leaves out the closing zero, so the plug-in is given the 21
                // characters of the path. When the plug-in is not loaded the click does nothing.
                p->WriteData(0, kFile, int(sizeof kFile - 1));
            }
    });
    actRelMarrowby = new QAction(this);
    actRelMarrowby->setObjectName(QStringLiteral("actRelMarrowby"));
    actRelMarrowby->setCheckable(true);

    QMenu* system = brMainMenu->addMenu(QString::fromUtf8("系统"));
    system->addAction(actLogout);
    system->addSeparator();
    system->addAction(QString::fromUtf8("退出"));
    system->menuAction()->setVisible(false);
    QMenu* view = brMainMenu->addMenu(QString::fromUtf8("查看"));
    view->addAction(QString::fromUtf8("综合信息"));
    view->addAction(QString::fromUtf8("个股信息"));
    view->addSeparator();
    QAction* options = view->addAction(QString::fromUtf8("选项"));
    options->setObjectName(QStringLiteral("actConfig"));
    connect(options, &QAction::triggered, this, [this] { ShowConfigDialog(this); });
    view->menuAction()->setVisible(false);
    QMenu* tables = brMainMenu->addMenu(QString::fromUtf8("数据表格"));
    tables->addAction(actKLine);
    tables->menuAction()->setVisible(false);
    // The hidden table menu is handed to TMainLayout through this action, so it has to be set
    // before the layout is made.
    mnuTables = tables->menuAction();
    QMenu* help = brMainMenu->addMenu(QString::fromUtf8("帮助"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    QAction* helpTopics = help->addAction(QString::fromUtf8("帮助主题"), this, [] { OpenHelpWindow(); });
    // InitEnvironment finds this action by its object name to set its state again once the web
    // library has finished loading; a changed name would leave it as it is set here.
    helpTopics->setObjectName(QStringLiteral("actHelp"));
    helpTopics->setEnabled(WebWindowsRegistered());
    help->addSeparator();
    // The maker's site opens in the terminal's own web window, like every page of the site.
    QAction* maker = help->addAction(QStringLiteral("Velmora"), this, [] { OpenMakerSite(); });
    maker->setObjectName(QStringLiteral("actMaker"));
    QAction* about = help->addAction(QString::fromUtf8("关于"), this, [this] { ShowAboutBox(this); });
    about->setObjectName(QStringLiteral("actAbout"));
}

void TfmMarrowby::BuildRelStock() {
    FRelLink = new TRelaMarrowbyLink(
        actRelMarrowby, [this] { return MainWndMeasures(); },
        [this] {
            raise();
            activateWindow();
        },
        this);
    pmRelStockList = FRelLink->BuildMenu(
        this, [] { ShowRelStockWizzard(Global().G_MarrowbyID, Global().G_MarrowbyExec); });
    // The drop-down button of the top strip: a click pins or releases, its arrow opens the list
    // (and through it the link wizard).
    btnRelMarrowby = new QToolButton(pnl2);
    btnRelMarrowby->setObjectName(QStringLiteral("btnRelMarrowby"));
    btnRelMarrowby->setDefaultAction(actRelMarrowby);
    btnRelMarrowby->setMenu(pmRelStockList);
    btnRelMarrowby->setPopupMode(QToolButton::MenuButtonPopup);
    btnRelMarrowby->setAutoRaise(true);
    btnRelMarrowby->setStyleSheet(QStringLiteral("color: #e0e0e0;"));
    if (auto* row = qobject_cast<QHBoxLayout*>(pnl2->layout()))
        row->insertWidget(row->count() - 1, btnRelMarrowby);
    // Bringing a terminal window forward lets the linked program go.
    if (QTabBar* tabs = FMDIArea->findChild<QTabBar*>())
        connect(tabs, &QTabBar::tabBarClicked, this, [this] {
            if (FRelLink->Pinned()) FRelLink->Release();
        });
}

// Measures how much of the window frame is taken up on each side. Hidden and floating docks take
// no room and are passed over; of several docks on one side the largest counts, so right docks of
// 200 and 240 pixels give S0 = 240.
TMainWndMeasures TfmMarrowby::MainWndMeasures() const {
    TMainWndMeasures m;
    m.Frame = frameGeometry();
    for (QDockWidget* d : findChildren<QDockWidget*>()) {
        if (!d->isVisible() || d->isFloating()) continue;
        if (dockWidgetArea(d) == Qt::RightDockWidgetArea) m.S0 = std::max(m.S0, d->width());
        if (dockWidgetArea(d) == Qt::BottomDockWidgetArea) m.S1 = std::max(m.S1, d->height());
    }
    m.B = statusBar() && statusBar()->isVisible() ? statusBar()->height() : 0;
    const QTabBar* tabs = FMDIArea->findChild<QTabBar*>();
    // With a visible tab bar of 25 pixels and the strip of 23 this gives 25 + 23 + 8 = 56; with
    // the tab bar hidden it gives 31.
    m.T = (tabs && tabs->isVisible() ? tabs->height() : 0) + (pnl2 ? pnl2->height() : 0) + 8;
    return m;
}

void TfmMarrowby::BuildTabPopup() {
    actCloseActive = new QAction(QString::fromUtf8("关闭(&C)"), this);
    connect(actCloseActive, &QAction::triggered, this, [this] {
        if (QMdiSubWindow* w = FMDIArea->currentSubWindow()) w->close();
    });
    actWindowsCloseOther = new QAction(QString::fromUtf8("关闭其它窗口"), this);
    actWindowsCloseOther->setObjectName(QStringLiteral("actWindowsCloseOther"));
    connect(actWindowsCloseOther, &QAction::triggered, this,
            [this] { CloseChildren(FMDIArea->currentSubWindow()); });
    actWindowCloseAll = new QAction(QString::fromUtf8("关闭所有窗口"), this);
    actWindowCloseAll->setObjectName(QStringLiteral("actWindowCloseAll"));
    connect(actWindowCloseAll, &QAction::triggered, this, [this] { CloseChildren(nullptr); });

    dxBarPopupMenu1 = new QMenu(this);
    dxBarPopupMenu1->setObjectName(QStringLiteral("dxBarPopupMenu1"));
    connect(dxBarPopupMenu1, &QMenu::aboutToShow, this, [this] {
        UpdateWindowActions();
        // The menu is rebuilt on each opening. clear() deletes only actions the menu owns, that is
        // the separators and window entries of the last time; the three close actions belong to
        // the main window and survive.
        dxBarPopupMenu1->clear();
        dxBarPopupMenu1->addAction(actCloseActive);
        dxBarPopupMenu1->addSeparator();
        dxBarPopupMenu1->addAction(actWindowsCloseOther);
        dxBarPopupMenu1->addAction(actWindowCloseAll);
        dxBarPopupMenu1->addSeparator();
        // The open-window list, the active window checked.
        QWidget* active = FMDIArea->currentSubWindow() ? FMDIArea->currentSubWindow()->widget() : nullptr;
        for (int i = 0; i < FList1->Count(); ++i) {
            QAction* a = dxBarPopupMenu1->addAction(FList1->Strings(i));
            a->setCheckable(true);
            QObject* window = FList1->Objects(i);
            a->setChecked(window == active);
            // The captured pointer is only compared with the windows open at the time of the click
            // and never followed, so an entry whose window has gone simply finds no match.
            connect(a, &QAction::triggered, this, [this, window] {
                for (QMdiSubWindow* s : FMDIArea->subWindowList())
                    if (s->widget() == window) FMDIArea->setActiveSubWindow(s);
            });
        }
    });
    if (QTabBar* tabs = FMDIArea->findChild<QTabBar*>()) {
        tabs->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tabs, &QWidget::customContextMenuRequested, this, [this, tabs](const QPoint& pos) {
            const int index = tabs->tabAt(pos);
            if (index < 0) return;
            // The clicked tab is made current first, because the menu's close actions work on the
            // current window.
            tabs->setCurrentIndex(index);
            dxBarPopupMenu1->popup(tabs->mapToGlobal(pos));
        });
    }
}

void TfmMarrowby::UpdateWindowActions() {
    const int count = int(FMDIArea->subWindowList().size());
    QTabBar* tabs = FMDIArea->findChild<QTabBar*>();
    const int selected = tabs ? tabs->currentIndex() : -1;
    actWindowCloseAll->setEnabled(count >= 1);
    actWindowsCloseOther->setEnabled(count > 1 && selected > 0);
    actCloseActive->setEnabled(count >= 1);
}

// The argument is not used: the state is read from the tab bar, so the signal and
// WM_CHILD_ACTIVATED can share this method. G_ListIndex becomes -1 when there is no tab.
void TfmMarrowby::ActiveChildChanged(QMdiSubWindow*) {
    QTabBar* tabs = FMDIArea->findChild<QTabBar*>();
    Global().G_ListIndex = tabs ? tabs->currentIndex() : -1;
    UpdateWindowActions();
}

// Closes the newest window first and spares AKeep; null closes them all. With A, B and C opened in
// that order and B kept, C is closed and then A. The list is a copy, so windows that vanish while
// closing do not disturb the loop.
void TfmMarrowby::CloseChildren(QMdiSubWindow* AKeep) {
    const QList<QMdiSubWindow*> windows = FMDIArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (*it != AKeep) (*it)->close();
}

void TfmMarrowby::ToggleMaximized() {
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void TfmMarrowby::LoadLayoutConfig(int Index) {
    FLayout->Load(configpaths::LayoutFile(), Index);
    // Started with the layout or without it: the main window is loaded either way.
    Global().G_Load_OK = true;
    if (IPluginStateForm* state = Global().StateFormIntf) state->Hide();
}

void TfmMarrowby::ApplyLayoutConfig(int) {
    if (!DockPageSites || DockPageSites->Count() == 0) return;  // no layout, no sizes
    // The scheme of the sizes file is always the one G_LayoutSchemeID names.
    FLayout->ApplySizes(configpaths::LayoutConfigFile(), Global().G_LayoutSchemeID);
    // Runs after the saved sizes are set, since it works on the sizes as they then stand.
    FLayout->CorrectSizes();
}

void TfmMarrowby::SaveLayoutConfig(int) {
    // Without dock sites nothing is written, so a run that had no layout leaves the sizes saved
    // earlier as they are.
    if (!DockPageSites || DockPageSites->Count() == 0) return;
    FLayout->SaveSizes(configpaths::LayoutConfigFile(), Global().G_LayoutSchemeID);
}

// To be called once the window is built. The sizes can be applied only after the layout has made
// the dock sites, and the timer thread starts after layout and article plug-in are in place.
void TfmMarrowby::InitEnvironment() {
    // The web library links what some plug-ins link, and brings the article plug-in.
    FinishWebWindowLibraryLoad();
    if (auto* help = findChild<QAction*>(QStringLiteral("actHelp"))) help->setEnabled(WebWindowsRegistered());
    LoadLayoutConfig(0);
    ApplyLayoutConfig(0);
    JoinArticlesPlugin();
    // The callback holds a bare pointer to FTimerPass, so the pass must live longer than the
    // thread; StopTimerThread waits for the thread's end before anything is freed.
    FTimerThread = std::make_unique<TThreadTimer>(true);
    FTimerThread->SetOnTimer(
        [pass = FTimerPass.get()](TThreadTimer* sender) { pass->OnPluginTimer(sender); });
    Global().G_TimerThread = FTimerThread.get();
    FTimerThread->Start();
    StartChartWindow();
}

// Does nothing when InitEnvironment never ran or the thread is already stopped. The global pointer
// is cleared before the thread object is deleted.
void TfmMarrowby::StopTimerThread() {
    if (!FTimerThread) return;
    // The pass gives up any hand-over to this thread once termination is asked for, so waiting
    // here cannot deadlock.
    FTimerThread->Terminate();
    FTimerThread->WaitFor();
    if (Global().G_TimerThread == FTimerThread.get()) Global().G_TimerThread = nullptr;
    FTimerThread.reset();
}

// Takes things down from the users to the used: the chart window, the command actions, the
// plug-ins with their windows, and last the panels and sites that held those windows. Each pointer
// is set to null, so a second call finds nothing left to free.
void TfmMarrowby::FreeEnvironment() {
    StopChartWindow();
    if (DynActionList) {
        qDeleteAll(*DynActionList);
        delete DynActionList;
        DynActionList = nullptr;
    }
    if (Plugins) {
        delete Plugins;  // each entry frees its plug-in (and so its windows) and unloads its library
        Plugins = nullptr;
    }
    // The panels and sites once the plug-in windows in them are gone.
    if (FLayout) FLayout->Clear();
    delete DockPagePanels;
    DockPagePanels = nullptr;
    delete DockPageSites;
    DockPageSites = nullptr;
}

// Answers both the update socket and WM_UPDATE_READY. Process 4711 returns 4711 when the user
// agrees and 2 when the user declines or no question function is set. The window is not closed
// here; only the answer is given.
int32_t TfmMarrowby::AnswerUpdateReady() {
    const bool agree = FUpdateQuestion && FUpdateQuestion(QString::fromUtf8(kUpdateQuestion));
    return agree ? int32_t(AppHandle()) : 2;
}

void TfmMarrowby::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Show events come again, for instance after the window was hidden, but the start windows are
    // to open only once.
    if (!FFirstShow) return;
    FFirstShow = false;
    ShowStockInSearchBar("600000", 1);
    // The web windows are in place at the first picture; the web engine that their pages need
    // starts after it.
    if (FFirstPaint) HoldForFirstPaint();
    OpenStartPage();
    OpenHomeWindow();
    if (FShowUnwritable) {
        auto show = [](const QString& AText) {
            AppMessageBox(AText + QString::fromUtf8("\n程序继续运行，关闭后这些内容不会保留。"),
                          QString::fromUtf8("系统提示"), TMsgIcon::Warning);
        };
        // After the window has painted; the first ones together, later ones as they come.
        QTimer::singleShot(0, this, [this, show] {
            const QStringList said = UnwritableReports();
            if (!said.isEmpty()) show(said.join(QLatin1Char('\n')));
            // Installed after the collected reports were shown, for the lines that follow. The
            // queued call shows the box from this window's event loop and not inside the code that
            // reports the fault.
            SetUnwritableHandler([this, show](const QString& ALine) {
                QMetaObject::invokeMethod(
                    this, [show, ALine] { show(ALine); }, Qt::QueuedConnection);
            });
        });
    }
}

void TfmMarrowby::AfterFirstPicture() {
    MarkStartPhase("paint");
    emit FirstPainted();
    FirstPaintDone();
    MarkStartPhase("web");
}

void TfmMarrowby::OpenStartPage() {
    ShowSitePage(StartPageAddress(), QString::fromUtf8(C_START_PAGE_CAPTION));
}

bool TfmMarrowby::event(QEvent* e) {
    // Only notes the first paint and goes on; the event still reaches the base class below. The
    // queued call runs when control is back in the event loop.
    if (e->type() == QEvent::Paint && FFirstPaint) {
        FFirstPaint = false;
        // Once the whole first picture (this window and its children) is painted.
        QMetaObject::invokeMethod(this, &TfmMarrowby::AfterFirstPicture, Qt::QueuedConnection);
    }
    // The application's message numbers are not QEvent enumerators, so the type is compared as a
    // plain number. Events handled here return true and do not reach QMainWindow.
    switch (uint32_t(e->type())) {
        case WM_CHILD_ACTIVATED:
            ActiveChildChanged(FMDIArea->currentSubWindow());
            return true;
        case WM_RELOGIN:
            // Queued: the dialog never runs inside the handler that reported the lost connection.
            if (!fmLogin && !FReloginQueued && !FInRelogin && !FClosing) {
                FReloginQueued = true;
                QTimer::singleShot(0, this, &TfmMarrowby::Relogin);
            }
            return true;
        case WM_UPDATE_READY:
            // The answer goes back in the event object, so the sender has to keep the event and
            // read Result after delivery.
            static_cast<TMessageEvent*>(e)->Result = AnswerUpdateReady();
            return true;
        case WM_TAB_CLOSE_BUTTON:
            FMDIArea->setTabsClosable(static_cast<TMessageEvent*>(e)->WParam == 1);
            return true;
        case WM_PIN_QUOTE_APP:
            FRelLink->Pin();
            return true;
        case WM_UNPIN_QUOTE_APP:
            FRelLink->Release();
            return true;
        default:
            break;
    }
    return QMainWindow::event(e);
}

void TfmMarrowby::Relogin() {
    // Cleared before the early return, otherwise a later lost connection could never be queued
    // again. The conditions are tested once more because a login or the closing may have begun
    // since the call was queued.
    FReloginQueued = false;
    if (fmLogin || FClosing) return;
    FInRelogin = true;
    FTimerPass->Pause();
    TGlobalState& g = Global();
    if (g.G_SocketState.load() == TSocketState::ssKickoff) {
        // The state is reset before the message is shown, so this reason is reported once and the
        // login does not start from ssKickoff.
        g.G_SocketState = TSocketState::ssUnknow;
        AppMessageBox(QString::fromUtf8("该帐号在其它地方登录"), QString::fromUtf8("系统提示"),
                      TMsgIcon::Error);
    }
    FrameworkLog("connection lost: logging in again");
    const bool wasPinned = FRelLink->Pinned();
    if (wasPinned) FRelLink->Release();
    const bool ok = FRelogin && FRelogin();
    if (ok && wasPinned) FRelLink->Pin();
    FInRelogin = false;
    FrameworkLog(ok ? "logged in again" : "not logged in again: the program ends");
    emit ReloginFinished(ok);
    // On failure the timer pass stays paused, as the window closes; only a successful login
    // resumes it.
    if (!ok) {
        close();
        return;
    }
    FTimerPass->Resume();
}

void TfmMarrowby::closeEvent(QCloseEvent* e) {
    // The work below is done once; a further close event is just accepted. The flag is set first
    // because ending the login dialog and closing the children can lead back into this window's
    // code, and it also stops new logins from being queued.
    if (!FClosing) {
        FClosing = true;
        G_AppIsTerm.store(true);
        if (fmLogin) fmLogin->reject();
        CloseChildren(nullptr);
        FRelLink->PlaceOnClose();
        // A fault here is logged inside and never keeps the window (or a pending update) back.
        SaveLayoutConfig(Global().G_LayoutSchemeID);
        const TPendingUpdateOutcome outcome = ApplyPendingUpdate(configpaths::ProgramFolder());
        for (const std::string& error : outcome.errors) FrameworkLog("pending update: " + error);
        if (outcome.applied)
            FrameworkLog("pending update applied: " + std::to_string(outcome.replaced.size()) +
                         " files replaced, " + std::to_string(outcome.skipped.size()) + " skipped");
    }
    e->accept();
    // Queued, so that the close is finished before the event loop is told to end.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

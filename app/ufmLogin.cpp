/*
 * Runs the login dialog: it is filled from the server list, the login file and the version file,
 * and hands the chosen server to the login driver. The outcome comes back through G_SocketState,
 * which UpdateActions polls and turns into an enabled button, a disabled one or an accepted
 * dialog. User, password and proxy values travel through Global(), which loading, login, saving
 * and the proxy dialog share. ExecuteLogin keeps the order: reset the state, load, show, and save
 * after acceptance. With AutoLogin set the dialog triggers its own login action, a limited number
 * of times.
 */
#include "ufmLogin.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTimer>

#include <cstdio>
#include <filesystem>

#include "AdapterAddress.h"
#include "AppHost.h"
#include "ConfigPaths.h"
#include "DataBindingVersion.h"
#include "FrameworkLog.h"
#include "Global.h"
#include "LoginDriver.h"
#include "RelaMarrowbyList.h"
#include "SkinnedDialog.h"
#include "gbkText.h"
#include "programPath.h"
#include "socketClient.h"
#include "ufmPing.h"
#include "ufmProxyConfig.h"

namespace fs = std::filesystem;
using namespace databinding;

TfmLogin* fmLogin = nullptr;
bool TfmLogin::AutoLogin = false;
int TfmLogin::MaxAutoLogins = 5;
// Tells an automatic login that ran out of tries from a user who closed the dialog, since
// ExecuteLogin returns false for both. It is cleared at the start of each ExecuteLogin.
bool TfmLogin::LoginGivenUp = false;

namespace {

QString fromUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// One line of the server list: the selection picture (or a highlight) behind yellow text when
// selected, grey text otherwise; text from x = 25, one line, elided.
class TServerLineDelegate : public QStyledItemDelegate {
public:
    explicit TServerLineDelegate(QObject* parent)
        : QStyledItemDelegate(parent),
          FSelected(configpaths::SkinPicture("skins/Login/ServerSelected.bmp")) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect r = option.rect;
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        p->save();
        if (selected) {
            // Without the picture a plain blue bar still marks the selected line.
            if (!FSelected.isNull())
                p->drawPixmap(r.topLeft(), FSelected);
            else
                p->fillRect(r, QColor(0x2f, 0x5f, 0x9f));
            p->setPen(Qt::yellow);
        } else {
            p->fillRect(r, option.palette.base());
            p->setPen(QColor(0x8b, 0x8b, 0x8b));
        }
        QRect text = r.adjusted(25, 0, 0, 0);
        const QString s =
            option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width());
        p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, s);
        p->restore();
    }
    // The height is fixed at 20 whatever the font, which fits the uniform item sizes the list is
    // set to; the width still comes from the base class.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 20};
    }

private:
    QPixmap FSelected;
};

}  // namespace

TfmLogin::TfmLogin(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmLogin"));
    setWindowFlag(Qt::FramelessWindowHint);
    setModal(true);

    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setStyleSheet(QStringLiteral("color: white; font-size: 15px; font-weight: bold;"));

    lblReason = new QLabel(this);
    lblReason->setObjectName(QStringLiteral("lblReason"));
    lblReason->setStyleSheet(QStringLiteral("color: #ffb0a0;"));

    grpServers = new QGroupBox(QString::fromUtf8("服务器列表"), this);
    grpServers->setObjectName(QStringLiteral("grpServers"));
    grpServers->setStyleSheet(
        QStringLiteral("QGroupBox { color: #dfe8f5; border: 1px solid #4a6a92; margin-top: 10px; }"
                       "QGroupBox::title { subcontrol-origin: margin; left: 8px; }"));
    lstServer = new QListWidget(grpServers);
    lstServer->setObjectName(QStringLiteral("lstServer"));
    lstServer->setItemDelegate(new TServerLineDelegate(lstServer));
    lstServer->setFrameShape(QFrame::NoFrame);
    lstServer->setStyleSheet(QStringLiteral("QListWidget { background: #14202e; }"));
    lstServer->setUniformItemSizes(true);

    actLogin = new QAction(QString::fromUtf8("登录"), this);
    actLogin->setObjectName(QStringLiteral("actLogin"));
    connect(actLogin, &QAction::triggered, this, &TfmLogin::Login);
    btnLogin = new QPushButton(actLogin->text(), this);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnLogin->setDefault(true);
    connect(btnLogin, &QPushButton::clicked, actLogin, &QAction::trigger);
    // The action holds the enabled state and the button copies it, so UpdateActions has to set the
    // action alone.
    connect(actLogin, &QAction::changed, btnLogin, [this] { btnLogin->setEnabled(actLogin->isEnabled()); });

    btn3 = new QPushButton(QString::fromUtf8("选择最优服务器"), this);
    btn3->setObjectName(QStringLiteral("btn3"));
    connect(btn3, &QPushButton::clicked, this, &TfmLogin::ChooseFastestServer);
    btn2 = new QPushButton(QString::fromUtf8("网络设置"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    connect(btn2, &QPushButton::clicked, this, &TfmLogin::EditProxySettings);
    btnClose = NewSkinCloseButton(this);

    edtUserID = new QLineEdit(this);
    edtUserID->setObjectName(QStringLiteral("edtUserID"));
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    connect(edtUserID, &QLineEdit::returnPressed, edtPassword, [this] { edtPassword->setFocus(); });
    connect(edtPassword, &QLineEdit::returnPressed, actLogin, &QAction::trigger);
    chk1 = new QCheckBox(QString::fromUtf8("记住密码"), this);
    chk1->setObjectName(QStringLiteral("chk1"));
    cmbRelaMarrowby = new QComboBox(this);
    cmbRelaMarrowby->setObjectName(QStringLiteral("cmbRelaMarrowby"));
    btnPing = new QPushButton(QString::fromUtf8("选择最优服务器"), this);
    btnPing->setObjectName(QStringLiteral("btnPing"));
    connect(btnPing, &QPushButton::clicked, this, &TfmLogin::ChooseFastestServer);
    cxLabel3 = new QLabel(QString::fromUtf8("修改密码"), this);
    cxLabel3->setObjectName(QStringLiteral("cxLabel3"));
    // Hidden, but still in use as storage: LoadUserInfoFile fills the password box, the check box
    // and the program list, and Login and SaveLoginData read them back.
    for (QWidget* w :
         std::initializer_list<QWidget*>{edtUserID, edtPassword, chk1, cmbRelaMarrowby, btnPing, cxLabel3})
        w->hide();

    FLoginPicture = configpaths::SkinPicture("skins/Login/Login.png");

    // Full work area; the designed area sits in its middle.
    const QRect work = QGuiApplication::primaryScreen()
                           ? QGuiApplication::primaryScreen()->availableGeometry()
                           : QRect(0, 0, 1024, 768);
    // Half of the space the designed area leaves over. PlaceControls and paintEvent both add these
    // offsets, so the controls stay aligned with the picture; they must be set before
    // PlaceControls is called.
    iOffsetX = (work.width() - DesignWidth) / 2;
    iOffsetY = (work.height() - DesignHeight) / 2;
    setGeometry(work);
    PlaceControls();

    // Polls the socket state 50 times a second while the login is open. UpdateActions stops it on
    // success and GiveUp on failure.
    FIdle = new QTimer(this);
    FIdle->setInterval(20);
    connect(FIdle, &QTimer::timeout, this, &TfmLogin::UpdateActions);
    FIdle->start();
    // And whenever the event loop has nothing left to do: the login's state is taken up as soon as
    // the reply that changed it has been handled, not up to a timer period later.
    if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance())
        connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            // The dispatcher signals for nested loops too, such as a message box during loading,
            // so a dialog not yet shown or already closed ignores it.
            if (isVisible()) UpdateActions();
        });
}

TfmLogin::~TfmLogin() = default;

void TfmLogin::PlaceControls() {
    auto at = [this](QWidget* w, int x, int y, int width, int height) {
        w->setGeometry(iOffsetX + x, iOffsetY + y, width, height);
    };
    at(lblTitle, 20, 12, 400, 24);
    at(btnClose, DesignWidth - 28, 6, 22, 22);
    at(grpServers, 24, 46, DesignWidth - 48, 182);
    at(lblReason, 24, 229, DesignWidth - 48, 16);
    // The list is a child of the group box, so its position is relative to the box and takes no
    // offset. The box is 182 high, which leaves 154 for the list below the title.
    lstServer->setGeometry(8, 20, grpServers->width() - 16, grpServers->height() - 28);
    at(btn3, 24, 246, 124, 30);
    at(btn2, 158, 246, 96, 30);
    at(btnLogin, DesignWidth - 24 - 110, 246, 110, 30);
}

void TfmLogin::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The window covers the whole work area, so the part around the designed area is painted
    // first.
    p.fillRect(rect(), QColor(0x0b, 0x12, 0x1c));
    const QRect area(iOffsetX, iOffsetY, DesignWidth, DesignHeight);
    if (!FLoginPicture.isNull()) {
        p.drawPixmap(iOffsetX, iOffsetY, FLoginPicture);
        return;
    }
    QLinearGradient g(area.topLeft(), area.bottomLeft());
    g.setColorAt(0, QColor(0x24, 0x3b, 0x5a));
    g.setColorAt(1, QColor(0x12, 0x1e, 0x2e));
    p.fillRect(area, g);
    p.setPen(QColor(0x4a, 0x6a, 0x92));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so it is drawn
    // one smaller to stay inside the area.
    p.drawRect(area.adjusted(0, 0, -1, -1));
}

void TfmLogin::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Started from here because the delayed shot does nothing while the dialog is invisible. A
    // delay of 0 lets the show event finish first.
    if (AutoLogin) ScheduleAutoLogin(0);
}

// Holds at most one pending shot. UpdateActions asks for one on every tick while the state is
// ssUnknow, and without FAutoPending a wait of 2000 ms would queue about a hundred.
void TfmLogin::ScheduleAutoLogin(int AMs) {
    if (FAutoPending) return;
    FAutoPending = true;
    QTimer::singleShot(AMs, this, [this] {
        FAutoPending = false;
        // The state may have changed during the wait: a login already under way or a closed dialog
        // drops this shot without counting a try. UpdateActions asks for a new one if the state
        // returns to ssUnknow.
        if (!actLogin->isEnabled() || !isVisible()) return;
        // With a maximum of 5, five shots trigger a login; the sixth finds FAutoTries at 5 and
        // gives up with the last login error as the reason.
        if (FAutoTries >= MaxAutoLogins) {
            const QString reason = Global().G_LoginError;
            GiveUp(QString::fromUtf8("%1 次登录均未成功: %2")
                       .arg(FAutoTries)
                       .arg(reason.isEmpty() ? QString::fromUtf8("原因不明") : reason));
            return;
        }
        ++FAutoTries;
        actLogin->trigger();
    });
}

// Rejecting hides the dialog, so a second call returns at the first line and the reason is logged
// once.
void TfmLogin::GiveUp(const QString& AReason) {
    if (!isVisible()) return;
    LoginGivenUp = true;
    const QString text = QString::fromUtf8("登录失败, 程序结束: ") + AReason;
    FrameworkLog(text.toStdString());
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    FIdle->stop();
    reject();
}

// The order matters: the login file stores a server row and a program index, so both lists must be
// filled before LoadUserInfoFile selects in them. UpdateActions comes last, when the server list
// is known.
void TfmLogin::LoadLoginData() {
    TGlobalState& g = Global();
    // 1. Server areas in file order; line 0 selected.
    lstServer->clear();
    // Cleared before reading, so a failed load leaves a null list, which Login, UpdateActions and
    // ChooseFastestServer test for.
    intfSrvs.reset();
    try {
        intfSrvs = LoadServers(configpaths::ServersFile());
        for (int i = 0, n = intfSrvs->Count(); i < n; ++i)
            lstServer->addItem(fromUtf8(intfSrvs->area(i).name()));
    } catch (const EConfigError& e) {
        ReportConfigProblem(QString::fromUtf8("服务器列表无法读取: ") + fromUtf8(e.what()));
    }
    if (lstServer->count() > 0) lstServer->setCurrentRow(0);

    // 2. The linked quote programs.
    cmbRelaMarrowby->clear();
    cmbRelaMarrowby->addItems(RelaMarrowbyNames());
    cmbRelaMarrowby->setCurrentIndex(0);

    // 3./4. The login file.
    LoadUserInfoFile();

    // 5. The version.
    g.G_Version.clear();
    // A version file that cannot be read is reported but does not stop the login; the title then
    // ends in a bare "v".
    try {
        g.G_Version = fromUtf8(LoadLastversion(configpaths::VersionFile())->version());
    } catch (const EConfigError& e) {
        ReportConfigProblem(QString::fromUtf8("版本文件无法读取: ") + fromUtf8(e.what()));
    }
    const QString caption = QString::fromUtf8("Quelmar智能财经终端 v") + g.G_Version;
    setWindowTitle(caption);
    lblTitle->setText(caption);
    UpdateActions();
}

// Ends in one of three ways: a readable file fills the controls and Global(), a missing or renamed
// damaged file is replaced by saved defaults, and a damaged file that could not be renamed gives
// defaults in memory.
void TfmLogin::LoadUserInfoFile() {
    TGlobalState& g = Global();
    const fs::path file = configpaths::LoginInfoFile();
    std::error_code ec;
    intfUserInfo.reset();
    FPasswordUnreadable = FProxyPasswordUnreadable = false;
    bool damagedInPlace = false;
    if (fs::exists(file, ec)) {
        try {
            // Held in a local until the check has passed. If loading or checking throws,
            // intfUserInfo stays null and the block for the defaults below runs.
            auto info = LoadUserInfo(file);
            CheckUserInfo(*info);
            intfUserInfo = std::move(info);
        } catch (const EConfigError& e) {
            // Kept for the user, each damaged copy under a name of its own: a new file takes its
            // place, nothing is lost.
            const fs::path aside = platform::setAside(file, ".bad", ec);
            if (aside.empty()) {
                // Not written over: the defaults are used for this run only.
                damagedInPlace = true;
                ReportConfigProblem(QString::fromUtf8("登录信息文件已损坏, 无法改名: %1 (%2)")
                                        .arg(fromUtf8(e.what()), QString::fromStdString(ec.message())));
            } else {
                ReportConfigProblem(
                    QString::fromUtf8("登录信息文件已损坏, 已改名为 %1 并使用默认设置: %2")
                        .arg(QString::fromStdString(aside.filename().string()), fromUtf8(e.what())));
            }
        }
    }
    if (!intfUserInfo) {
        intfUserInfo = NewDefaultUserInfo();
        intfUserInfo->SetFileName(file);
        // Returning before Save keeps this method from writing the defaults over the damaged file
        // that is still in place.
        if (damagedInPlace) return;
        try {
            fs::create_directories(file.parent_path());
            intfUserInfo->Save();
        } catch (const std::exception& e) {
            ReportConfigProblem(QString::fromUtf8("登录信息文件无法创建: ") + fromUtf8(e.what()));
        }
        return;  // the selection stays on line 0
    }
    IXMLUserInfoType& info = *intfUserInfo;
    if (info.Count() > 0) {
        IXMLUserType u = info.User(0);
        edtUserID->setText(fromUtf8(u.ID()));
        chk1->setChecked(u.SavePassword());
        edtPassword->clear();
        if (chk1->isChecked()) {
            platform::TStoredPassword pw = u.Password();
            // The box stays empty when the stored password cannot be unsealed. The flag lets
            // SaveLoginData tell this empty box from one the user emptied, and keep the stored
            // value.
            FPasswordUnreadable = pw.Kind == platform::TStoredPasswordKind::Unreadable;
            if (FPasswordUnreadable)
                ReportConfigProblem(QString::fromUtf8("记住的密码无法解开 (密钥已变), 请重新输入密码"));
            else
                edtPassword->setText(fromUtf8(pw.Clear));
        }
        // An index outside the list leaves the box with no current line, -1, which Login and
        // SaveLoginData turn into 0.
        cmbRelaMarrowby->setCurrentIndex(u.RelaMarrowby());
        g.G_MarrowbyExec = fromUtf8(u.RelaMarrowbyExec());
        // An attribute that is missing leaves the value already in Global() as it is, instead of
        // replacing it with an empty one.
        if (u.HasAttribute("ProxyType")) g.G_ProxyType = uint8_t(u.ProxyType());
        // The file holds UTF-8 while Global() keeps the proxy texts in GBK; WriteProxySettings
        // converts them back.
        if (u.HasAttribute("ProxyHost")) g.G_ProxyHost = platform::utf8ToGbk(u.ProxyHost());
        if (u.HasAttribute("ProxyPort")) g.G_ProxyPort = u.ProxyPort();
        if (u.HasAttribute("ProxyUser")) g.G_ProxyUser = platform::utf8ToGbk(u.ProxyUser());
        if (u.HasAttribute("ProxyPassword")) {
            platform::TStoredPassword pw = u.ProxyPassword();
            FProxyPasswordUnreadable = pw.Kind == platform::TStoredPasswordKind::Unreadable;
            if (FProxyPasswordUnreadable)
                ReportConfigProblem(QString::fromUtf8("代理密码无法解开 (密钥已变), 请在网络设置中重新输入"));
            else
                g.G_ProxyPswd = platform::utf8ToGbk(pw.Clear);
        }
        if (u.HasAttribute("ProxyAuth")) g.G_ProxyAuth = u.ProxyAuth();
    }
    const int last = info.LastServer();
    if (last >= 0 && last < lstServer->count()) lstServer->setCurrentRow(last);
}

// Starts a login and returns without its result, which UpdateActions later reads from
// G_SocketState. The driver is passed just the host and port, so user and password must be in
// Global() before the call.
void TfmLogin::Login() {
    TGlobalState& g = Global();
    // The user name comes from MacUserID(), not from the hidden edtUserID, which LoadUserInfoFile
    // fills for display.
    const QString userId = MacUserID();
    g.G_MarrowbyID = cmbRelaMarrowby->currentIndex() < 0 ? 0 : cmbRelaMarrowby->currentIndex();
    g.G_UserID = userId;
    g.G_UserPswd = edtPassword->text();
    const int row = lstServer->currentRow();
    // Without a list or a selected row there is no address to connect to, and the state stays as
    // it was.
    if (!intfSrvs || row < 0 || row >= intfSrvs->Count()) return;
    TServerAddress address;
    try {
        address = FirstServer(intfSrvs->area(row));
    } catch (const EConfigError& e) {
        ReportConfigProblem(QString::fromUtf8("服务器地址无效: ") + fromUtf8(e.what()));
        return;
    }
    ILoginDriver* driver = LoginDriver();
    if (!driver) {
        FrameworkLog("login: no data module to connect with");
        return;
    }
    driver->Login(fromUtf8(address.host), address.port);
    // Takes up at once a state the driver has set, so that ssLoging disables the button without
    // waiting for the next tick.
    UpdateActions();
}

void TfmLogin::UpdateActions() {
    switch (Global().G_SocketState.load()) {
        // Nothing is running: either no login was tried yet or the last one failed, in which case
        // G_LoginError holds the text shown. The login is enabled again if a server is selected.
        case TSocketState::ssUnknow: {
            lblReason->setText(Global().G_LoginError);
            const bool usable = intfSrvs && lstServer->currentRow() >= 0;
            actLogin->setEnabled(usable);
            if (AutoLogin && isVisible()) {
                // The first automatic try starts at once, later ones after two seconds. With no
                // server to select, waiting would change nothing, so the login ends here.
                if (usable)
                    ScheduleAutoLogin(FAutoTries == 0 ? 0 : 2000);
                else
                    GiveUp(QString::fromUtf8("没有可登录的服务器 (Config/Servers.xml)"));
            }
            break;
        }
        case TSocketState::ssLoging:
            actLogin->setEnabled(false);
            break;
        case TSocketState::ssLogon:
            // Stopped before accept() so that no further tick accepts the dialog a second time.
            FIdle->stop();
            accept();
            break;
        default:
            break;
    }
}

// Reads the widgets as well as Global(), so it has to run while the dialog still exists. A failure
// is reported and the login stands.
void TfmLogin::SaveLoginData() {
    TGlobalState& g = Global();
    if (!intfUserInfo) return;
    IXMLUserInfoType& info = *intfUserInfo;
    try {
        info.SetLastServer(lstServer->currentRow());
        // Both branches end at record 0: an existing one is reused, and in an empty file Add()
        // raises the count to 1, which gives index 0.
        if (info.Count() >= 1) {
            g.G_UserIndex = 0;
        } else {
            info.Add();
            g.G_UserIndex = info.Count() - 1;
        }
        IXMLUserType u = info.User(g.G_UserIndex);
        WriteProxySettings(u);
        u.SetID(g.G_UserID.toStdString());
        u.SetSavePassword(chk1->isChecked());
        if (chk1->isChecked()) {
            // An empty password after a failed unsealing means the user typed nothing, so the
            // stored one is kept. A typed password replaces it, and an empty one without the flag
            // is written as empty.
            if (!(FPasswordUnreadable && g.G_UserPswd.isEmpty())) u.SetPassword(g.G_UserPswd.toStdString());
        } else {
            // A password the user does not want remembered is not kept either.
            u.SetPassword("");
        }
        u.SetRelaMarrowby(cmbRelaMarrowby->currentIndex() < 0 ? 0 : cmbRelaMarrowby->currentIndex());
        info.SetLastUser(g.G_UserIndex);
        if (info.FileName().empty()) info.SetFileName(configpaths::LoginInfoFile());
        fs::create_directories(info.FileName().parent_path());
        info.Save();
    } catch (const std::exception& e) {
        ReportConfigProblem(QString::fromUtf8("登录信息无法保存: ") + fromUtf8(e.what()));
    }
}

// Shared by SaveLoginData and EditProxySettings. It changes the record in memory; the caller must
// save the file.
void TfmLogin::WriteProxySettings(IXMLUserType& AUser) const {
    const TGlobalState& g = Global();
    AUser.SetProxyType(g.G_ProxyType);
    AUser.SetProxyHost(platform::gbkToUtf8(g.G_ProxyHost));
    AUser.SetProxyPort(g.G_ProxyPort);
    AUser.SetProxyAuth(g.G_ProxyAuth);
    AUser.SetProxyUser(platform::gbkToUtf8(g.G_ProxyUser));
    // A stored password that did not unseal stays as it is until the user types a new one.
    if (!(FProxyPasswordUnreadable && g.G_ProxyPswd.empty()))
        AUser.SetProxyPassword(platform::gbkToUtf8(g.G_ProxyPswd));
}

void TfmLogin::ChooseFastestServer() {
    if (!intfSrvs) return;
    const int index = ShowPingDialog(this, *intfSrvs);
    // A negative index, or one past the list, leaves the selection unchanged.
    if (index >= 0 && index < lstServer->count()) lstServer->setCurrentRow(index);
}

void TfmLogin::EditProxySettings() {
    TfmProxyConfig dlg(this);
    if (intfSrvs && lstServer->currentRow() >= 0 && lstServer->currentRow() < intfSrvs->Count()) {
        try {
            const TServerAddress srv = FirstServer(intfSrvs->area(lstServer->currentRow()));
            // The connection test in the proxy dialog goes to the server selected in the list.
            dlg.TestClient->SetHost(fromUtf8(srv.host));
            dlg.TestClient->SetPort(srv.port);
        } catch (const EConfigError&) {
            // The test then fails with the socket's own message.
        }
    }
    dlg.LoadFromGlobal();
    if (AppStopRequested() || dlg.exec() != QDialog::Accepted) return;
    // A newly entered password clears the flag, so WriteProxySettings stores it. If it is still
    // empty the flag stays and the sealed one is kept.
    if (FProxyPasswordUnreadable && !Global().G_ProxyPswd.empty()) FProxyPasswordUnreadable = false;
    try {
        const fs::path file = configpaths::LoginInfoFile();
        std::unique_ptr<IXMLUserInfoType> info;
        std::error_code ec;
        // The settings go into a fresh copy of the file, so they last even if no login follows.
        // The older intfUserInfo does not hold them, but SaveLoginData writes the proxy values
        // from Global() again, so its save does not undo them.
        if (fs::exists(file, ec)) {
            info = LoadUserInfo(file);
        } else {
            info = NewDefaultUserInfo();
            info->SetFileName(file);
        }
        int last = info->Count() == 0 ? -1 : info->LastUser();
        if (info->Count() == 0) {
            info->Add();
            info->SetLastUser(0);
            last = 0;
        }
        // A LastUser outside the records falls back to the first: with one record, 3 becomes 0.
        if (last < 0 || last >= info->Count()) last = 0;
        IXMLUserType u = info->User(last);
        WriteProxySettings(u);
        fs::create_directories(file.parent_path());
        info->Save();
    } catch (const std::exception& e) {
        ReportConfigProblem(QString::fromUtf8("网络设置无法保存: ") + fromUtf8(e.what()));
    }
}

bool ExecuteLogin() {
    TfmLogin dialog;
    fmLogin = &dialog;
    // Clears the pointer on every way out, an exception included. Being declared after the dialog,
    // it is destroyed first, so fmLogin never points to a destroyed dialog.
    struct TClear {
        ~TClear() { fmLogin = nullptr; }
    } clear;
    // Must come before LoadLoginData, which calls UpdateActions: an ssLogon left from an earlier
    // session would accept the dialog before it was shown.
    Global().G_SocketState = TSocketState::ssUnknow;
    TfmLogin::LoginGivenUp = false;
    dialog.LoadLoginData();
    // A stop asked for while the files were read (a box was open) ends the login unshown.
    if (AppStopRequested()) return false;
    const bool ok = dialog.exec() == QDialog::Accepted;
    // A cancelled or given-up login leaves the remembered user, password and server as they were.
    if (ok) dialog.SaveLoginData();
    return ok;
}

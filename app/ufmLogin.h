#pragma once
// The login dialog and the login procedure: every login of the program (the first one and each
// re-login after a lost connection) runs ExecuteLogin, which shows the dialog modally until the
// data module reports the login complete (G_SocketState 3) or the user closes it.
#include <QDialog>
#include <QPixmap>

#include <memory>

#include "DataBindingLoginInfo.h"
#include "DataBindingServers.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

class TfmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfmLogin(QWidget* parent = nullptr);
    ~TfmLogin() override;

    // Fills the dialog from the three configuration files; a missing login file is created, a
    // damaged one is kept aside as LoginInfo.xml.bad (.bad.2, .bad.3, ... when earlier damaged
    // copies are there) and replaced by a new one, a missing or
    // damaged server list or version file is reported and leaves the dialog without them.
    void LoadLoginData();
    // The login button: user id from the adapter address, then the data module connects to the
    // first server of the selected area.
    void Login();
    // After a successful login: the login file records the area, the user id, the proxy
    // settings and, when remembered, the password (protected). Faults are reported.
    void SaveLoginData();
    // The idle update of the login action from G_SocketState; closes the dialog with OK at 3.
    void UpdateActions();
    // "选择最优服务器": the response-time test; its chosen area becomes the selected line.
    void ChooseFastestServer();
    // "网络设置": the proxy dialog; after OK its settings go into entry LastUser of the login file.
    void EditProxySettings();

    // Headless runs: the dialog logs in by itself as soon as it shows, and again a little later
    // while a login fails, MaxAutoLogins times in all; then (or at once when there is no server
    // to log in to) it gives up: the reason goes to the log and standard error, the dialog is
    // rejected and LoginGivenUp is set.
    static bool AutoLogin;
    static int MaxAutoLogins;
    static bool LoginGivenUp;

    std::unique_ptr<databinding::IXMLServersType> intfSrvs;
    std::unique_ptr<databinding::IXMLUserInfoType> intfUserInfo;
    int iOffsetX = 0;
    int iOffsetY = 0;

    QListWidget* lstServer = nullptr;
    QGroupBox* grpServers = nullptr;
    QAction* actLogin = nullptr;
    QPushButton* btnLogin = nullptr;
    QPushButton* btn3 = nullptr;  // fastest server (the response-time test)
    QPushButton* btn2 = nullptr;  // network settings (the proxy dialog)
    QPushButton* btnClose = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblReason = nullptr;  // why the last login failed (refusal, no answer, socket error)
    // Kept hidden; their values come from and go to the login file.
    QLineEdit* edtUserID = nullptr;
    QLineEdit* edtPassword = nullptr;
    QCheckBox* chk1 = nullptr;
    QComboBox* cmbRelaMarrowby = nullptr;
    QPushButton* btnPing = nullptr;
    QLabel* cxLabel3 = nullptr;

    static constexpr int DesignWidth = 464;
    static constexpr int DesignHeight = 298;

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void PlaceControls();
    void LoadUserInfoFile();
    void ScheduleAutoLogin(int AMs);
    void GiveUp(const QString& AReason);
    void WriteProxySettings(databinding::IXMLUserType& AUser) const;

    QPixmap FLoginPicture;
    QTimer* FIdle = nullptr;
    bool FAutoPending = false;
    int FAutoTries = 0;
    // A stored password that did not unseal is left in the file as it is unless a new one is set.
    bool FPasswordUnreadable = false;
    bool FProxyPasswordUnreadable = false;
};

// Set while the dialog exists: the main window ignores a lost connection during a login.
extern TfmLogin* fmLogin;

// One complete login; true when it succeeded.
bool ExecuteLogin();

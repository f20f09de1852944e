#pragma once
// The update program's proxy dialog with its connection test through the proxy being edited.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "socketClient.h"
#include "uHttpDownGlobal.h"

class TfmHttpDownProxyCfg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kTestTimeout = 5000;

    // Fills the fields from the settings; OK writes them back and to update.ini [Proxy].
    TfmHttpDownProxyCfg(THttpDownSettings& settings, QWidget* parent = nullptr);
    ~TfmHttpDownProxyCfg() override;

    void InitState();
    void btn1Click();  // OK
    void btn3Click();  // connection test
    // The outcome of the last connection test ("连接成功", "连接失败：...", "连接超时"); empty while it runs.
    QString TestResult() const { return FTestResult; }
    // Shows each test outcome in a message box (switched off by tests).
    void SetShowResults(bool v) { FShowResults = v; }
    void SetTestTimeout(int ms) { tmr1.setInterval(ms); }

    QComboBox* cmb1;
    QCheckBox* chk1;
    QLineEdit* edtAddr;
    QLineEdit* edtPort;
    QLineEdit* edtUser;
    QLineEdit* edtPswd;
    QPushButton* btn1;
    QPushButton* btn2;
    QPushButton* btn3;
    QLabel *lbl1, *lbl2, *lbl3, *lbl4, *lbl5;

private:
    void EndTest(const QString& text, bool ok);

    THttpDownSettings& FSettings;
    TSocketClientEx* TestClient;
    QTimer tmr1;
    QString FTestResult;
    bool FShowResults = true;
};

// Writes [Proxy] of update.ini: Type, Host, Port, User, protected Password, Auth.
void WriteProxySection(const QString& iniFile, int type, const QString& host, uint16_t port,
                       const QString& user, const QString& password, bool auth);

#pragma once
// The proxy settings of the terminal ("网络设置"), with a test connection through the proxy being
// edited to the server the login dialog has selected. The dialog only edits global state; the
// login dialog stores it in the login file.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TSocketClientEx;

class TfmProxyConfig : public QDialog {
    Q_OBJECT
public:
    explicit TfmProxyConfig(QWidget* AOwner = nullptr);
    ~TfmProxyConfig() override;

    // Fields from the proxy settings of global state, then the visibility rules.
    void LoadFromGlobal();
    // The port field as a number; false when it is empty or outside 1..65535.
    bool PortValue(quint16& APort) const;
    // Field visibility per proxy kind and "用户验证".
    void UpdateVisibility();
    // "测试连接".
    void TestConnection();
    bool Testing() const;

    TSocketClientEx* TestClient = nullptr;
    QComboBox* cmb1 = nullptr;
    QLineEdit* edtAddr = nullptr;
    QLineEdit* edtPort = nullptr;
    QCheckBox* chk1 = nullptr;
    QLineEdit* edtUser = nullptr;
    QLineEdit* edtPswd = nullptr;
    QPushButton* btn3 = nullptr;
    QPushButton* btn1 = nullptr;
    QPushButton* btn2 = nullptr;
    QTimer* tmr1 = nullptr;
    QLabel* lblKind = nullptr;
    QLabel* lblAddr = nullptr;
    QLabel* lblPort = nullptr;
    QLabel* lblUser = nullptr;
    QLabel* lblPswd = nullptr;

    static constexpr int TestTimeout = 5000;

private:
    void Accept();
    void SetTesting(bool ATesting);
    // Ends a running test with its one message; a test that already ended ignores it.
    void EndTest(const QString& AText, bool AOk);

    bool FTesting = false;
};

#pragma once
// The link wizard ("设置关联行情软件"): which quote program is linked and which executable starts
// it. An executable read from another program's window only fills the field; it is stored when
// the user confirms it with "确定".
#include <QDialog>
#include <QPixmap>

class QComboBox;
class QLineEdit;
class QPushButton;

class TfmRelStockWizzard : public QDialog {
    Q_OBJECT
public:
    explicit TfmRelStockWizzard(QWidget* AOwner = nullptr);
    ~TfmRelStockWizzard() override;

    void AutoSet();     // "自动设置"
    void GetMainApp();  // "获取主程序↓"
    void Confirm();     // "确定"

    QComboBox* cmb1 = nullptr;
    QLineEdit* edtApp = nullptr;
    QPushButton* btnBrowse = nullptr;
    QPushButton* btn2 = nullptr;
    QPushButton* btn4 = nullptr;
    QPushButton* btn3 = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap FBackground;
};

extern TfmRelStockWizzard* fmRelStockWizzard;

// Opens the wizard modeless with the program AIndex and executable APath; an open one stays as it is.
void ShowRelStockWizzard(int AIndex, const QString& APath);

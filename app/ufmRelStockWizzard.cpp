/*
 * Lets the user name the quote program to link with and the path of its executable. AutoSet looks
 * for a running program and GetMainApp reads the path from its window; the path can also be typed
 * or browsed for. Nothing is kept until Confirm writes both values to global state and stores
 * them. The dialog is not modal and frees itself on closing, with fmRelStockWizzard pointing to it
 * while it lives.
 */
#include "ufmRelStockWizzard.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "AppHost.h"
#include "ConfigPaths.h"
#include "Global.h"
#include "MarrowbyWindows.h"
#include "RelaMarrowbyLink.h"
#include "RelaMarrowbyList.h"
#include "SkinnedDialog.h"

TfmRelStockWizzard* fmRelStockWizzard = nullptr;

TfmRelStockWizzard::TfmRelStockWizzard(QWidget* AOwner) : QDialog(AOwner) {
    setObjectName(QStringLiteral("fmRelStockWizzard"));
    setWindowTitle(QString::fromUtf8("设置关联行情软件"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Closing deletes the object, so it must be created with new, and a pointer to it must not be
    // used once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    FBackground = configpaths::SkinPicture("skins/RelaStock/bg.png");
    setFixedSize(446, 204);

    cmb1 = new QComboBox(this);
    cmb1->setObjectName(QStringLiteral("cmb1"));
    cmb1->addItems(RelaMarrowbyNames());
    edtApp = new QLineEdit(this);
    edtApp->setObjectName(QStringLiteral("edtApp"));
    btnBrowse = new QPushButton(QString::fromUtf8("手动指定.."), this);
    btn2 = new QPushButton(QString::fromUtf8("自动设置"), this);
    btn4 = new QPushButton(QString::fromUtf8("获取主程序↓"), this);
    btn3 = new QPushButton(QString::fromUtf8("确定"), this);
    btn3->setDefault(true);
    btnClose = NewSkinCloseButton(this);
    btnClose->setGeometry(width() - 28, 6, 22, 22);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 36, 20, 16);
    auto* row1 = new QHBoxLayout;
    auto* l1 = new QLabel(QString::fromUtf8("行情软件"), this);
    row1->addWidget(l1);
    row1->addWidget(cmb1, 1);
    row1->addWidget(btn2);
    auto* row2 = new QHBoxLayout;
    auto* l2 = new QLabel(QString::fromUtf8("主程序"), this);
    row2->addWidget(l2);
    row2->addWidget(edtApp, 1);
    row2->addWidget(btnBrowse);
    auto* row3 = new QHBoxLayout;
    row3->addWidget(btn4);
    row3->addStretch();
    row3->addWidget(btn3);
    lay->addLayout(row1);
    lay->addLayout(row2);
    lay->addStretch();
    lay->addLayout(row3);
    for (QLabel* l : {l1, l2}) l->setStyleSheet(QStringLiteral("color: white;"));

    connect(btn2, &QPushButton::clicked, this, &TfmRelStockWizzard::AutoSet);
    connect(btn4, &QPushButton::clicked, this, &TfmRelStockWizzard::GetMainApp);
    connect(btn3, &QPushButton::clicked, this, &TfmRelStockWizzard::Confirm);
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QString::fromUtf8("主程序"), edtApp->text());
        // A cancelled file dialog returns an empty string; the path already entered then stays.
        if (!file.isEmpty()) edtApp->setText(file);
    });
}

TfmRelStockWizzard::~TfmRelStockWizzard() {
    // Lets ShowRelStockWizzard open a new dialog after this one is gone.
    if (fmRelStockWizzard == this) fmRelStockWizzard = nullptr;
}

// The first entry with a window wins: if entries 1 and 3 are both running, 1 is selected. If none
// is, entry 0 is selected and GetMainApp searches for it again and shows the warning.
void TfmRelStockWizzard::AutoSet() {
    int found = 0;
    for (int i = 0; i < cmb1->count(); ++i)
        if (GetMarrowbyHandle(i)) {
            found = i;
            break;
        }
    cmb1->setCurrentIndex(found);
    GetMainApp();
}

void TfmRelStockWizzard::GetMainApp() {
    const uint32_t window = GetMarrowbyHandle(cmb1->currentIndex());
    const QString exe = MarrowbyExecutable(window);
    // Without a window or a path the field keeps its old text.
    if (!window || exe.isEmpty()) {
        AppMessageBox(QString::fromUtf8("无法找到匹配的行情软件, 请确认行情软件已启动!"),
                      QString::fromUtf8("系统提示"), TMsgIcon::Warning);
        return;
    }
    edtApp->setText(exe);
}

void TfmRelStockWizzard::Confirm() {
    TGlobalState& g = Global();
    // A combo box without a selection reports -1, which is stored as 0.
    g.G_MarrowbyID = cmb1->currentIndex() < 0 ? 0 : cmb1->currentIndex();
    g.G_MarrowbyExec = edtApp->text().trimmed();
    StoreRelaMarrowby(g.G_MarrowbyID, g.G_MarrowbyExec);
    close();
}

void TfmRelStockWizzard::paintEvent(QPaintEvent*) {
    PaintSkinnedDialog(this, FBackground, 20);
}

// While a dialog is open a further call does nothing, and its arguments are dropped. An index
// outside the list, such as -1, selects the first entry. The call returns as soon as the window is
// shown, so the caller gets no result; the choice arrives through Confirm.
void ShowRelStockWizzard(int AIndex, const QString& APath) {
    if (fmRelStockWizzard) return;
    fmRelStockWizzard = new TfmRelStockWizzard(AppMainForm());
    fmRelStockWizzard->cmb1->setCurrentIndex(AIndex >= 0 && AIndex < fmRelStockWizzard->cmb1->count() ? AIndex
                                                                                                      : 0);
    fmRelStockWizzard->edtApp->setText(APath);
    fmRelStockWizzard->show();
}

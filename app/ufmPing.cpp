/*
 * Times the answer of each server area and lets the user pick one. SetServers fills the table so
 * that row i is area i of the list, and the other methods rely on that equality. Ping sends only
 * the first request; each Replied signal then runs Reply, which fills its row and calls PingNext
 * for the next area, so the chain drives itself until FNext reaches the area count. ShowPingDialog
 * wraps all this in one modal call that hands back an index.
 */
#include "ufmPing.h"

#include <QAction>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

#include "AppHost.h"
#include "ConfigPaths.h"
#include "PingClient.h"
#include "SkinnedDialog.h"

using namespace databinding;

TfmPingServer::TfmPingServer(QWidget* AOwner) : QDialog(AOwner) {
    setObjectName(QStringLiteral("fmPingServer"));
    setWindowTitle(QString::fromUtf8("测试服务器响应时间"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    FBackground = configpaths::SkinPicture("skins/Login/Ping.png");
    // The size must be settled here, since every geometry below is worked out from width() and
    // height(). At 385 x 264 the table is 353 x 176 and ends at y 212, ten pixels above the
    // buttons.
    if (!FBackground.isNull())
        setFixedSize(FBackground.size());
    else
        setFixedSize(DesignWidth, DesignHeight);

    lv1 = new QTreeWidget(this);
    lv1->setObjectName(QStringLiteral("lv1"));
    lv1->setRootIsDecorated(false);
    lv1->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv1->setSelectionMode(QAbstractItemView::SingleSelection);
    lv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv1->setColumnCount(2);
    lv1->setHeaderLabels({QString::fromUtf8("服务器"), QString::fromUtf8("响应时间")});
    lv1->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    lv1->header()->setStretchLastSection(false);
    lv1->setColumnWidth(0, 150);
    lv1->setColumnWidth(1, 100);
    lv1->setGeometry(16, 36, width() - 32, height() - 36 - 52);
    connect(lv1, &QTreeWidget::itemSelectionChanged, this, &TfmPingServer::UpdateActions);
    connect(lv1, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (actSelect->isEnabled()) actSelect->trigger();
    });

    actPing = new QAction(QString::fromUtf8("重新测试"), this);
    actPing->setObjectName(QStringLiteral("actPing"));
    connect(actPing, &QAction::triggered, this, &TfmPingServer::Ping);
    actSelect = new QAction(QString::fromUtf8("选择"), this);
    actSelect->setObjectName(QStringLiteral("actSelect"));
    connect(actSelect, &QAction::triggered, this, &QDialog::accept);

    btnPing = new QPushButton(actPing->text(), this);
    btnPing->setObjectName(QStringLiteral("btnPing"));
    connect(btnPing, &QPushButton::clicked, actPing, &QAction::trigger);
    btnSelect = new QPushButton(actSelect->text(), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    connect(btnSelect, &QPushButton::clicked, actSelect, &QAction::trigger);
    // A QPushButton does not follow a QAction by itself. This link has to exist before the
    // UpdateActions call at the end, which disables both while no line is selected.
    connect(actSelect, &QAction::changed, btnSelect,
            [this] { btnSelect->setEnabled(actSelect->isEnabled()); });
    btnPing->setGeometry(width() - 16 - 2 * 90 - 10, height() - 42, 90, 28);
    btnSelect->setGeometry(width() - 16 - 90, height() - 42, 90, 28);

    btnClose = NewSkinCloseButton(this);
    btnClose->setGeometry(width() - 28, 6, 22, 22);

    icmp1 = new TPingClient(this);
    connect(icmp1, &TPingClient::Replied, this,
            [this](int seq, TPingStatus status, int ms) { Reply(seq, static_cast<int>(status), ms); });
    UpdateActions();
}

TfmPingServer::~TfmPingServer() = default;

// Requests are cancelled before the lines go, because Reply finds its line by number alone and
// would write into the new list. A null list leaves the table empty.
void TfmPingServer::SetServers(const IXMLServersType* AServers) {
    icmp1->Cancel();
    FintfSrvs = AServers;
    lv1->clear();
    if (!FintfSrvs) return;
    for (int i = 0, n = FintfSrvs->Count(); i < n; ++i)
        lv1->addTopLevelItem(
            new QTreeWidgetItem({QString::fromUtf8(FintfSrvs->area(i).name().c_str()), QString()}));
    UpdateActions();
}

void TfmPingServer::Ping() {
    ReplCount = 0;
    FNext = 0;
    for (int i = 0; i < lv1->topLevelItemCount(); ++i) lv1->topLevelItem(i)->setText(1, QString());
    PingNext();
}

void TfmPingServer::PingNext() {
    if (!FintfSrvs) return;
    while (FNext < FintfSrvs->Count()) {
        // FNext moves on before FirstServer can throw, so a faulty area is marked and passed over,
        // not tried again. With area 1 unusable, the reply for area 0 marks row 1 as timed out and
        // sends area 2 with sequence 3.
        const int i = FNext++;
        try {
            const TServerAddress srv = FirstServer(FintfSrvs->area(i));
            icmp1->Ping(QString::fromUtf8(srv.host.c_str()), srv.port, i + 1);
            return;
        } catch (const EConfigError&) {
            // An area without a usable server can give no time.
            if (QTreeWidgetItem* line = lv1->topLevelItem(i))
                line->setText(1, PingReplyText(TPingStatus::psTimeout, 0));
        }
    }
}

// Sequences start at 1, so sequence 3 belongs to row 2. ReplCount leaves out the areas PingNext
// skipped.
void TfmPingServer::Reply(int ASequence, int AStatus, int AMs) {
    ++ReplCount;
    const auto status = static_cast<TPingStatus>(AStatus);
    if (QTreeWidgetItem* line = lv1->topLevelItem(ASequence - 1)) {
        line->setData(0, Qt::UserRole, status == TPingStatus::psReply ? AMs : -1);
        line->setText(1, PingReplyText(status, AMs));
        line->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    PingNext();
}

// A line can stay current after it was deselected, so both states are checked.
int TfmPingServer::SelectedIndex() const {
    QTreeWidgetItem* line = lv1->currentItem();
    if (!line || !line->isSelected()) return -1;
    return lv1->indexOfTopLevelItem(line);
}

void TfmPingServer::UpdateActions() {
    actSelect->setEnabled(SelectedIndex() >= 0);
}

void TfmPingServer::paintEvent(QPaintEvent*) {
    PaintSkinnedDialog(this, FBackground, 16);
}

int ShowPingDialog(QWidget* ALogin, const IXMLServersType& AServers) {
    TfmPingServer dlg(ALogin);
    dlg.SetServers(&AServers);
    // Starts the first round without a click.
    dlg.actPing->trigger();
    if (AppStopRequested()) return -1;
    return dlg.exec() == QDialog::Accepted ? dlg.SelectedIndex() : -1;
}

/*
 * Builds three stacked panels, each with a logo button, a progress bar, filter boxes and three
 * grids fed by their own sources. A logo click goes out as a plugin command; HandOver puts nine
 * lists into the sources and starts a timer that advances the bars. A click on a box rebuilds the
 * row filters of that panel's three grids from the flags stored beside its boxes. The constant
 * tables and the member arrays share one index order, pool first and then list, so they must
 * change together.
 */
#include "DruneList2.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "FeaturePlugin.h"
#include "gbkText.h"
#include "programPath.h"

TfmDruneList2* fmDruneList2 = nullptr;

namespace {

constexpr int tagPos = 0;

// Serves as the cell callback of all nine sources. The case numbers are the contract with the
// AddColumn calls in the constructor: a new column needs its tag here, and a tag without a case,
// such as 10, yields an empty cell.
QVariant Value(const TDruneList2Rec& r, int ARecordIndex, int ATag) {
    switch (ATag) {
        case tagPos:
            // Record indexes start at 0, shown numbers at 1.
            return ARecordIndex + 1;
        case 1:
            return QString::fromLatin1(r.Code.ToString().c_str());
        case 2:
            return DruneGbkText(r.Name.ToString());
        case 3:
            return int(r.Market);
        case 4:
            return int(r.TDate);
        case 5:
            return DruneNumber(r.LastPrice);
        case 6:
            return DruneNumber(r.LJRise);
        case 7:
            return DruneNumber(r.ZLW);
        case 8:
            return DruneNumber(r.ZSW);
        case 9:
            return DruneNumber(r.ZLCB);
        case 11:
            return r.Sort1;
        case 12:
            return r.Sort2;
        case 13:
            return r.Sort3;
        case 14:
            return r.Sort4;
        case 15:
            return r.Sort5;
        case 16:
            return r.Sort6;
        case 17:
            return QString::fromLatin1(std::string(DruneText(r.Time)).c_str());
        default:
            return {};
    }
}

const char* const kPoolNames[3] = {"热点票池", "稳健票池", "超级票池"};
const char* const kLogoFiles[3] = {"skins/an.jpg", "skins/an1.jpg", "skins/an2.jpg"};
const char* const kPanelNames[3] = {"pnl1", "pnl2", "pnl3"};
// Indexed as Views is: pool first, then main, leaders, isolation.
const char* const kViewNames[3][3] = {{"grdtv1", "grdTv1_G", "grdTv1_B"},
                                      {"grdTv2", "grdTv2_G", "grdTv2_B"},
                                      {"grdTv3", "grdTv3_G", "grdTv3_B"}};

struct TBox {
    const char* Name;
    const char* Caption;
    int Flag;  // 0 .. 5: Sort1 .. Sort6
};
// The order within a pool is the left-to-right order on screen. Box numbers do not follow the
// flags: chk3 carries flag 4 and so tests Sort5.
const std::vector<TBox> kBoxes[3] = {
    {{"chk1", "热点选股", 3}, {"chk2", "公告选股", 4}},
    {{"chk4", "热点选股", 3}, {"chk3", "公告选股", 4}, {"chk6", "趋势选股", 1}, {"chk5", "研报选股", 5}},
    {{"chk10", "热点选股", 3},
     {"chk9", "公告选股", 4},
     {"chk8", "趋势选股", 1},
     {"chk7", "研报选股", 5},
     {"chk12", "Ilvo选股", 0},
     {"chk11", "机构选股", 2}},
};

// No layout manages these labels, so each must size itself with adjustSize; the parent owns them.
QLabel* Hint(QWidget* AParent, const QString& AText, int AX, int AY) {
    auto* l = new QLabel(AText, AParent);
    // The decimal beside it is 0x80FFFF, the same colour with blue in the high byte.
    l->setStyleSheet(QStringLiteral("color: #FFFF80;"));  // 8454143
    l->move(AX, AY);
    l->adjustSize();
    return l;
}

}  // namespace

TfmDruneList2::TfmDruneList2(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    setObjectName(QStringLiteral("fmDruneList2"));
    setWindowTitle(QString::fromUtf8("Brimsel选股器"));
    resize(987, 736);
    // As a child widget the form would not paint its Window colour without this.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);

    Hint(this, QString::fromUtf8("选股器使用风险提示："), 8, 4);
    Hint(this,
         QString::fromUtf8(
             "本公司承诺提供专业服务，不承诺投资者获取投资收益，也不与投资者约定分享投资收益或分担投资损失。"
             "市场有风险，投资需谨慎。"),
         8, 20);
    Hint(this, QString::fromUtf8("1、\t趋势为先，严控仓位。（详见炒股器仓位控制表）"), 8, 36);
    Hint(this, QString::fromUtf8("2、\t盘中低吸，无需追高。（指票池个股高开5%后，应谨慎追高）"), 8, 52);
    Hint(this, QString::fromUtf8("2、\t盘中低吸，无需追高。（指票池个股高开5%后，应谨慎追高）"), 480, 36);
    Hint(this, QString::fromUtf8("4、\t止盈止损，严格执行。（股市第一生存法则，正负5%设立止盈止损位）"), 480,
         52);
    Hint(this, QString::fromUtf8("5、\t分散投资，平均获利。（在票池中选2至3只股票分别投资）"), 480, 4);

    // The grids call back into this form through the captured pointer, so they must not outlive
    // it; the destructor sees to that.
    auto style = [this](QObject* s, int c, int r, TGridStyle*& st) { return GetStyle(s, c, r, st); };
    // The connections below capture p by value, because they fire long after the loop has ended.
    for (int p = 0; p < 3; ++p) {
        auto* panel = new QWidget(this);
        panel->setObjectName(QString::fromLatin1(kPanelNames[p]));
        Panels[size_t(p)] = panel;

        auto* logo = new QToolButton(panel);
        logo->setObjectName(QStringLiteral("imgLogo%1").arg(p + 1));
        const QString file =
            QString::fromStdString(platform::resolvePath(platform::programDir(), kLogoFiles[p]).string());
        QPixmap picture(file);
        // A picture that is missing or cannot be decoded gives a null pixmap; the button then
        // shows the pool's name instead.
        if (!picture.isNull()) {
            logo->setIcon(picture);
            logo->setIconSize(QSize(168, 28));
        } else {
            logo->setText(QString::fromUtf8(kPoolNames[p]));
            logo->setStyleSheet(
                QStringLiteral("color: #FFD700; font-weight: bold; border: 1px solid #806000;"));
        }
        logo->setAutoRaise(true);
        logo->setGeometry(8, 6, 170, 30);
        // Each logo hands over the panel pool its number names.
        connect(logo, &QToolButton::clicked, this,
                [p] { CallPluginCmd(QStringLiteral("TPluginDrune"), 104, nullptr, kLogoPools[size_t(p)]); });
        Logos[size_t(p)] = logo;

        auto* bar = new QProgressBar(panel);
        bar->setObjectName(QStringLiteral("prgbr%1").arg(p + 1));
        bar->setGeometry(184, 11, 121, 18);
        bar->setTextVisible(false);
        // Eleven units match the eleven timer steps after which ProgressStep stops.
        bar->setRange(0, 11);
        bar->setValue(0);
        Bars[size_t(p)] = bar;

        // Boxes are placed by hand after the bar, which ends at 184 + 121 = 305. A first box 80
        // wide puts the second at 311 + 80 + 12 = 403.
        int x = 311;
        for (const TBox& b : kBoxes[p]) {
            auto* chk = new QCheckBox(QString::fromUtf8(b.Caption), panel);
            chk->setObjectName(QString::fromLatin1(b.Name));
            chk->setStyleSheet(QStringLiteral("color: #FFFFFF;"));
            chk->adjustSize();
            chk->move(x, 11);
            x += chk->width() + 12;
            // The clicked signal does not fire on setChecked, so code that ticks a box must call
            // ApplyFilter itself.
            connect(chk, &QCheckBox::clicked, this, [this, p] { ApplyFilter(p); });
            Boxes[size_t(p)].emplace_back(chk, b.Flag);
        }

        auto* grids = new QHBoxLayout;
        // The 40 pixel top margin keeps the grids clear of the logo, bar and boxes, which lie
        // outside the layout; the logo ends at 6 + 30 = 36.
        grids->setContentsMargins(0, 40, 0, 0);
        grids->setSpacing(2);
        for (int k = 0; k < 3; ++k) {
            auto* s = new TSource(this, Value);
            s->AddColumn(tagPos, QString::fromUtf8("序号"));
            s->AddColumn(1, QString::fromUtf8("代码"));
            s->AddColumn(2, QString::fromUtf8("名称"));
            if (k == 0) {
                s->AddColumn(5, QString::fromUtf8("入选价"));
                s->AddColumn(8, QString::fromUtf8("止损位"));
                s->AddColumn(7, QString::fromUtf8("止盈位"));
                s->AddColumn(9, QString::fromUtf8("主力成本"));
                s->AddColumn(17, QString::fromUtf8("入选时间"));
            } else {
                // Both side lists show the same field under tag 6; only the heading differs.
                s->AddColumn(6, QString::fromUtf8(k == 1 ? "累积涨幅" : "累积跌幅"));
            }
            DS[size_t(p)][size_t(k)] = s;
            // The grid gets no parent here; adding it to the layout of box below gives it one.
            TDruneTableView* v = DruneMakeGrid(nullptr, kViewNames[p][k], s, style);
            v->setColumnWidth(0, 36);
            v->setColumnWidth(1, 56);
            v->setColumnWidth(2, 64);
            for (int c = 3; c < s->columnCount(); ++c) v->setColumnWidth(c, k == 0 ? 62 : 66);
            Views[size_t(p)][size_t(k)] = v;
            QLabel* caption = new QLabel(k == 0 ? QString::fromUtf8(kPoolNames[p])
                                                : QString::fromUtf8(k == 1 ? "龙虎榜" : "隔离区"));
            caption->setObjectName(QStringLiteral("grd%1Lv%2").arg(p + 1).arg(k + 1));
            caption->setStyleSheet(QStringLiteral("color: #FFD700; font-weight: bold; padding-left: 4px;"));
            caption->setFixedHeight(18);
            // Only the main caption is kept, since HandOver rewrites no other.
            if (k == 0) Levels[size_t(p)] = caption;
            auto* box = new QWidget;
            auto* col = new QVBoxLayout(box);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(0);
            col->addWidget(caption);
            col->addWidget(v);
            // Side lists keep a fixed width and no stretch, so the main list takes up what the
            // window gains.
            if (k > 0) box->setFixedWidth(250);
            grids->addWidget(box, k == 0 ? 1 : 0);
        }
        panel->setLayout(grids);
    }

    FProgress = new QTimer(this);
    // Eleven steps of 30 ms make a run of about a third of a second.
    FProgress->setInterval(30);
    connect(FProgress, &QTimer::timeout, this, &TfmDruneList2::ProgressStep);
    TPluginBase::InitStyles(this);
}

// Deletes the grids while Views, Styles and the sources still exist. Left to the QObject
// destructor, they would go after the members that GetStyle reads. Deleting a child also takes it
// off its parent's list, so nothing is deleted twice.
TfmDruneList2::~TfmDruneList2() {
    BeforeDestruction();
    for (auto& pool : Views)
        for (TDruneTableView*& v : pool) {
            delete v;
            v = nullptr;
        }
}

// The middle panel takes the rounding remainder. At height 737 the panels share 667: a third is
// 222, and the middle gets 667 - 444 = 223. The clamps keep heights from going negative when the
// window is shorter than the head.
void TfmDruneList2::resizeEvent(QResizeEvent* e) {
    TPluginStockFormBase::resizeEvent(e);
    const int h = height() - kHeadHeight;
    const int third = std::max(0, h / 3);
    Panels[0]->setGeometry(0, kHeadHeight, width(), third);
    Panels[2]->setGeometry(0, height() - third, width(), third);
    Panels[1]->setGeometry(0, kHeadHeight + third, width(), std::max(0, h - 2 * third));
}

// Ticked boxes stay in force without a call to ApplyFilter, because the installed filters read the
// source's current records.
void TfmDruneList2::HandOver(const QString& ACaption, const TDruneThreePools& ALists) {
    for (int p = 0; p < 3; ++p) {
        Levels[size_t(p)]->setText(ACaption + QString::fromUtf8(kPoolNames[p]));
        for (int k = 0; k < 3; ++k) {
            DS[size_t(p)][size_t(k)]->Assign(ALists[size_t(p)][size_t(k)]);
            DS[size_t(p)][size_t(k)]->DataChanged();
        }
    }
    // The bars show the hand-over over eleven timer steps; the main thread is never held.
    for (QProgressBar* b : Bars) {
        b->setRange(0, 11);
        b->setValue(0);
    }
    // Resetting the count before the start lets a second hand-over during a run begin a full run
    // again.
    FProgressSteps = 0;
    FProgress->start();
}

// The count advances even when a panel is hidden, so the timer stops after eleven steps whatever
// is visible.
void TfmDruneList2::ProgressStep() {
    for (int p = 0; p < 3; ++p)
        if (Panels[size_t(p)]->isVisible()) Bars[size_t(p)]->setValue(Bars[size_t(p)]->value() + 1);
    if (++FProgressSteps >= 11) FProgress->stop();
}

bool TfmDruneList2::ProgressRunning() const {
    return FProgress->isActive();
}

// With both boxes of the first pool ticked, flags 3 and 4 give 8 + 16 = 24. APool is not checked
// here; it must be 0 to 2.
int TfmDruneList2::SortMask(int APool) const {
    int mask = 0;
    for (const auto& [chk, flag] : Boxes[size_t(APool)])
        if (chk->isChecked()) mask |= 1 << flag;
    return mask;
}

// The mask is captured by value, so a later tick has no effect until this runs again. With no box
// ticked the mask is 0 and all rows pass.
void TfmDruneList2::ApplyFilter(int APool) {
    if (APool < 0 || APool > 2) return;
    const int mask = SortMask(APool);
    for (int k = 0; k < 3; ++k) {
        TSource* s = DS[size_t(APool)][size_t(k)];
        DruneSetRowFilter(Views[size_t(APool)][size_t(k)], [s, mask](int i) {
            // An index outside the records passes before GetRecords is reached, so the filter
            // never reads beyond the list.
            return i < 0 || i >= s->GetRecordCount() || DruneThreePoolPasses(s->GetRecords(i), mask);
        });
    }
}

void TfmDruneList2::ApplyStyles() {
    TPluginBase::InitStyles(this);
    for (auto& pool : Views)
        for (TDruneTableView* v : pool) TPluginBase::InitStyles(v, false);
}

// The style depends on the grid and ColIndex alone, not on the row's value: for 6 the leaders
// grids get the rise style and the other grids the fall style.
bool TfmDruneList2::GetStyle(QObject* Sender, int ColIndex, int, TGridStyle*& AStyle) {
    bool leaders = false;
    for (auto& pool : Views) leaders = leaders || Sender == pool[1];
    if (ColIndex == 2)
        AStyle = Styles[stDefText][sttNormal];
    else if (ColIndex == 6)
        AStyle = Styles[leaders ? stRise : stFall][sttNormal];
    else
        AStyle = Styles[stDefNum][sttNormal];
    return true;
}

void TfmDruneList2::LoadConfig() {
    // Load and save must use the same module and version text to address the same settings.
    for (auto& pool : Views)
        for (TDruneTableView* v : pool)
            if (v) TTableViewHelper(v).LoadConfig(ModuleHandleOf(&fmDruneList2), QStringLiteral("1.0"));
}

void TfmDruneList2::SaveConfig() {
    for (auto& pool : Views)
        for (TDruneTableView* v : pool)
            if (v) TTableViewHelper(v).SaveConfig(ModuleHandleOf(&fmDruneList2), QStringLiteral("1.0"));
}

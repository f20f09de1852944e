// The grid windows of every plug-in library as a user sees them: quote-server over a sample
// database, the data module logging in with the real protocol libraries and the shipped style
// schemes, each library loaded by name, each window opened as the user opens it and filled by the
// server. Over one table of windows it checks that every column holds its caption and every cell
// its text at the window's own size (no text cut off), and that each cell is drawn in the colour
// its window's style rules give it: a fixed style, or the rise, fall or plain number style by the
// sign of a value of the row. Pictures of every window go to tests/artifacts/gridlooks/.
#include "pluginE2E.h"

#include "GridCardView.h"
#include "StyleRepository.h"
#include "cjkFonts.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>

#include <cmath>
#include <map>
#include <optional>

using namespace dmtest;

namespace {

// How a column's cells are coloured.
struct TColumnRule {
    int Column;           // the view's column
    const char* Caption;  // what its header says
    const char* Style;    // a fixed style ("数字" for Table数字); nullptr: by the sign of a value
    int By = -1;          // by sign: the column whose number decides (-1: the cell's own)
    int Base = -1;        // by sign: compared with this column's number, else with 0
    bool Zero = false;    // by sign: the sample holds a row where the value equals its base
};

struct TGridCase {
    const char* Window;  // object names of the window and of its grid
    const char* View;
    std::vector<TColumnRule> Rules;
};

// The style tags of the by-sign rule: rise, fall, and the plain number style for neither.
constexpr const char* kRise = "涨";
constexpr const char* kFall = "跌";
constexpr const char* kNumber = "数字";

// Every grid a user can open, with the colour rules of its window. Columns of a view are counted
// from 0 as shown.
const std::vector<TGridCase>& Cases() {
    static const std::vector<TGridCase> cases = {
        // Statistics windows: one style per column, whatever the value.
        {"fmKessaDZJY",
         "grdTv1",
         {{0, "日期", "日期"},
          {1, "代码", "代码"},
          {2, "名称", "名称"},
          {3, "成交价", "数字"},
          {4, "成交量(万股)", "数字"},
          {5, "金额(万元)", "数字"},
          {6, "买方营业部", "默认"},
          {7, "卖方营业部", "默认"},
          {8, "收盘价", "数字"},
          {9, "折溢价(%)", "数字"}}},
        {"fmKessaDSZZ",
         "grdTv1",
         {{0, "代码", "代码"}, {1, "名称", "名称"}, {2, "事件", "默认"}, {3, "日期", "日期"}}},
        {"fmKessaGGMM", "grdTv1", {{1, "名称", "名称"}, {4, "变动(万股)", "数字"}, {7, "日期", "日期"}}},
        {"fmKessaHGZJ", "grdTv1", {{2, "大行名称", "默认"}, {3, "增减(万股)", "数字"}}},
        {"fmKessaGDZJ", "grdTv1", {{4, "股东", "默认"}, {7, "比例(%)", "数字"}}},
        {"fmKessaGDZJ", "grdTv2", {{4, "解禁数量(万股)", "数字"}, {6, "承诺事项", "默认"}}},
        {"fmKessaDSZY", "grdTv1", {{0, "日期", "日期"}, {5, "汇率", "数字"}}},
        {"fmKessaDSZY_Week", "grdTv1", {{0, "周数", "日期"}, {5, "开户数", "数字"}}},
        {"fmKessaDSZY_Month", "grdTv1", {{0, "月份", "日期"}, {1, "新高", "数字"}}},
        {"fmKessaCJRL", "grdTv1", {{0, "事件", "默认"}, {1, "日期", "日期"}}},
        {"fmKessaIlvoZH", "grdTv1", {}},
        // News lists.
        {"fmFerrulSJDP", "grdtvgrd1TableView1", {{0, "日期", "日期"}, {1, "标题", "默认"}}},
        {"fmFerrulGGZZ", "grdtvgrd1TableView1", {}},
        {"fmFerrulYDDP", "grdtvgrd1TableView1", {}},
        {"fmFerrulDPFX", "grdtvgrd1TableView1", {}},
        {"fmFerrulGSXW", "grdtvgrd1TableView1", {}},
        {"fmFerrulYJDP", "grdtvgrd1TableView1", {}},
        {"fmFerrulGSGG", "grdtvgrd1TableView1", {}},
        {"fmFerrulBKFY", "grdtvgrd1TableView1", {}},
        {"fmFerrulCJXW", "grdtvgrd1TableView1", {}},
        // Hot sectors: the leader's gain by its sign.
        {"fmNeskarTable",
         "grdtvgrd1TableView1",
         {{0, "板块", "机构"}, {1, "领先涨幅", nullptr, -1, -1, true}, {2, "龙头", "名称"}}},
        {"fmNeskarDetail", "grdtvgrd1TableView1", {}},
        // Sector fund flows.
        {"fmWurraTable",
         "grdtvgrd1TableView1",
         {{0, "板块名称", "名称"}, {1, nullptr, "数字"}, {3, nullptr, "数字"}}},
        // Index futures: the price, change and percent by the change; open, high and low against
        // the previous close.
        {"fmRuvok_Index",
         "grdtvgrd1TableView1",
         {{0, "代码", "代码"},
          {1, "名称", "名称"},
          {2, "最新", nullptr, 3, -1, true},
          {3, "涨跌", nullptr, 3, -1, true},
          {4, "开盘", nullptr, -1, 7},
          {5, "最高", nullptr, -1, 7},
          {6, "最低", nullptr, -1, 7},
          {7, "前收", "数字"},
          {8, "涨幅", nullptr, 3, -1, true}}},
        {"fmRuvok_QZYB", "grdtvgrd1TableView1", {{0, "日期", "日期"}, {1, "标题", "默认"}}},
        {"fmRuvok_QZXY", "grdtvgrd1TableView1", {}},
        // Overseas markets: each price and rise by its own market's rise.
        {"fmGorraGNG",
         "cxGrid1BandedTableView1",
         {{0, "代码", "代码"},
          {1, "名称", "名称"},
          {2, "最新", nullptr, 3, -1, true},
          {3, "涨幅", nullptr, -1, -1, true},
          {6, "最新", nullptr, 7, -1, true},
          {7, "涨幅", nullptr, -1, -1, true},
          {8, "当日涨幅对比", nullptr, -1, -1, true}}},
        {"fmGorraAHDB",
         "cxGrid1BandedTableView1",
         {{2, "最新", nullptr, 3, -1, true},
          {3, "涨幅", nullptr, -1, -1, true},
          {6, "最新", nullptr, 7, -1, true},
          {7, "涨幅", nullptr, -1, -1, true},
          {8, "对比", nullptr, -1, -1, true},
          {9, "溢价率", nullptr, -1, -1, true}}},
        // Anomalies: plain numbers, whatever the sign.
        {"fmTobbinListForm",
         "grd1TableView1",
         {{0, "代码", "代码"}, {1, "名称", "名称"}, {3, "涨幅", "数字"}}},
        {"fmTobbinListForm", "grd1TableView2", {}},
        {"fmTobbinListForm", "grd1TableView4", {}},
        {"fmTobbinListForm", "grd1TableView5", {}},
        {"fmTobbinListForm", "grd1TableView7", {{4, "涨幅", "数字"}}},
        {"fmTobbinListForm", "grd1TableView8", {}},
        {"fmTobbinListForm", "grd1TableView9", {}},
        {"fmTobbinListForm", "grd1TableView10", {}},
        // Headlines, experts, videos.
        {"fmVekkoTable", "grdtvgrd1TableView1", {}},
        {"fmJaspeTable", "grdtvgrd1TableView1", {}},
        {"fmNGZDGrid", "cxGrid1TableView1", {}},
        // News columns; the announcements' price and rise by the sign of the rise.
        {"fmPomretTable", "tvTable", {}},
        {"fmOmbrelTable", "tvTable", {}},
        {"fmSelmarTable", "tvTable", {}},
        {"fmHaskelTable", "tvTable", {}},
        {"fmLurinTable", "tvTable", {}},
        {"fmCravoTable", "tvTable", {}},
        {"fmSabrelTable", "tvTable", {}},
        {"fmTavinTable",
         "tvTable",
         {{0, "名称", "名称"},
          {1, "现价", nullptr, 2, -1, true},
          {2, "涨幅", nullptr, -1, -1, true},
          {3, "公告", "默认"}}},
        // Stock-picking panels.
        {"fmMibbetGrid", "cxGrid1TableView1", {}},
        {"fmTZZATable", "grdtvgrd1TableView1", {}},
        {"fmDruneGrid", "cxGrid1TableView1", {}},
        {"fmDruneList", "grd1TableView1", {}},
        {"fmVoskGrid", "cxGrid1TableView1", {}},
    };
    return cases;
}

// How each window is opened: the library and class, the menu entries the user chooses and the
// commands the user's double-clicks send. Panes and docked tables are asked for and timed as the
// host does.
struct TOpen {
    const char* Lib;
    const char* Class;
    std::vector<int> Menus;
    std::vector<int> Cmds;
};

const TOpen kOpens[] = {
    {"Kessa", "TPluginKessa", {1, 2, 5, 6, 7, 9, 13, 15, 16, 17}, {}},
    {"Ferrul", "TPluginFerrul", {0, 1, 2, 3, 4, 5, 6, 7, 8}, {}},
    {"Gorra", "TPluginGorra", {0, 1}, {}},
    {"Neskar", "TPluginNeskar", {}, {2}},
    {"Wurra", "TPluginWurra", {}, {1}},
    {"Ruvok", "TPluginRuvok", {}, {1, 2, 3}},
    {"Jaspe", "TPluginJaspe", {}, {}},
    {"Jaspe", "TPluginNGZD", {}, {}},
    {"Vekko", "TPluginVekko", {}, {1}},
    {"Tobbin", "TPluginTobbin", {}, {1, 2, 3, 4, 5, 6, 7, 8}},
    {"Pomret", "TPluginPomret", {}, {1}},
    {"Ombrel", "TPluginOmbrel", {}, {1}},
    {"Selmar", "TPluginSelmar", {}, {1}},
    {"Haskel", "TPluginHaskel", {}, {1}},
    {"Lurin", "TPluginLurin", {}, {1}},
    {"Cravo", "TPluginCravo", {}, {1}},
    {"Sabrel", "TPluginSabrel", {}, {1}},
    {"Tavin", "TPluginTavin", {}, {1}},
    {"Mibbet", "TPluginMibbet", {}, {}},
    {"Mibbet", "TPluginTZZA", {}, {}},
    {"Drune", "TPluginDrune", {}, {105, 1}},
    {"Vosk", "TPluginVosk", {}, {}},
};

QTableView* findView(const char* AWindow, const char* AView) {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* v = qobject_cast<QTableView*>(w); v && v->objectName() == QLatin1String(AView) &&
                                                    v->window()->objectName() == QLatin1String(AWindow))
            return v;
    return nullptr;
}

// The page of every tab or stack above AView turned to the one holding it, so that it is drawn.
void bringForward(QWidget* AView) {
    for (QWidget* w = AView; w && w->parentWidget(); w = w->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget())) stack->setCurrentWidget(w);
}

// The text colour of the style TableATag of the shipped scheme.
QColor styleText(const char* ATag) {
    const TGridStyle* s = TPluginBase::GetStyleByName(QStringLiteral("Table") + QString::fromUtf8(ATag));
    return s ? s->TextColor : QColor();
}

// Which of ACandidates a cell's text is drawn in: the candidate most of the pixels other than the
// cell's background (its commonest colour) show at full strength, on the glyphs' stems. Invalid
// when no pixel is near any candidate.
QColor drawnText(const QImage& AShot, const QRect& ACell, const std::vector<QColor>& ACandidates) {
    const QRect r = ACell & AShot.rect();
    std::map<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++counts[AShot.pixel(x, y) & 0xFFFFFF];
    QRgb back = 0;
    int most = -1;
    for (const auto& [c, n] : counts)
        if (n > most) back = c, most = n;
    const double br = qRed(back), bg = qGreen(back), bb = qBlue(back);
    std::vector<double> votes(ACandidates.size());
    for (const auto& [c, n] : counts) {
        if (c == back) continue;
        for (size_t k = 0; k < ACandidates.size(); ++k) {
            const double dr = ACandidates[k].red() - br, dg = ACandidates[k].green() - bg,
                         db = ACandidates[k].blue() - bb;
            const double len2 = dr * dr + dg * dg + db * db;
            if (len2 < 1) continue;
            const double pr = qRed(c) - br, pg = qGreen(c) - bg, pb = qBlue(c) - bb;
            const double t = (pr * dr + pg * dg + pb * db) / len2;
            const double er = pr - t * dr, eg = pg - t * dg, eb = pb - t * db;
            // Pixels of the text colour at full strength, not the edges' blends: those of a
            // lighter grey would pass for a darker one.
            if (t > 0.9 && t < 1.1 && std::sqrt(er * er + eg * eg + eb * eb) < 16) votes[k] += n;
        }
    }
    size_t best = 0;
    for (size_t k = 1; k < votes.size(); ++k)
        if (votes[k] > votes[best]) best = k;
    return votes.empty() || votes[best] <= 0 ? QColor() : ACandidates[best];
}

// The colour a view's delegate gives a cell's text: what the grid draws it in, before any
// selection (the delegate's preparation of a cell is not public; a derived class may name it).
struct TOptionPeek : QStyledItemDelegate {
    static QColor Text(const QTableView* AView, const QModelIndex& AIndex) {
        const auto* d = qobject_cast<const QStyledItemDelegate*>(AView->itemDelegateForIndex(AIndex));
        if (!d) return {};
        QStyleOptionViewItem o;
        o.initFrom(AView->viewport());
        o.font = AView->font();
        o.widget = AView;
        (d->*(&TOptionPeek::initStyleOption))(&o, AIndex);
        return o.palette.color(QPalette::Text);
    }
};

std::optional<double> number(const QString& AText) {
    QString t = AText.trimmed();
    t.remove(QLatin1Char('%'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

class GridLooksE2E : public e2esample::PluginE2ETest {
protected:
    static void SetUpTestSuite() {
        testsupport::webEngineApp();
        InstallCjkFontSubstitutes();
        WriteSample("velmora-e2e-gridlooks-", 40);
        {
            // Rows whose decisive value equals its base: the plain number style's case.
            e2esample::TSampleDb db(*Db);
            auto set = [&](const char* AName, const char* AArgs, int ARow, const std::string& ASet) {
                db.exec(std::string("UPDATE sp_reply_rows SET fields = json_set(fields, ") + ASet +
                        ") WHERE name = '" + AName + "' AND args = '" + AArgs +
                        "' AND row_no = " + std::to_string(ARow));
            };
            set("热点解密", "6,*", 4, "'$[2]', '0'");
            // The same sector's detail.
            db.exec(
                "UPDATE sp_reply_rows SET fields = json_set(fields, '$[2]', '0') WHERE name = '热点解密' AND "
                "args = (SELECT '5,*,''' || json_extract(fields, '$[0]') || '''' FROM sp_reply_rows WHERE "
                "name = '热点解密' AND args = '6,*' AND row_no = 4)");
            set("股指期货", "1,*", 2, "'$[2]', json_extract(fields, '$[6]')");
            // The sample's futures move together and its price comparisons are all above par:
            // one futures row rises above its previous close, one falls below it, and one
            // comparison falls.
            auto from = [](int AField, double ABy) {
                return "'$[" + std::to_string(AField) + "]', printf('%.2f', json_extract(fields, '$[6]') + " +
                       std::to_string(ABy) + ")";
            };
            set("股指期货", "1,*", 1,
                from(2, 8.5) + ", " + from(3, 3) + ", " + from(4, 9) + ", " + from(5, 1));
            set("股指期货", "1,*", 3,
                from(2, -8.5) + ", " + from(3, -3) + ", " + from(4, -1) + ", " + from(5, -9));
            set("外围行情", "1,*", 4, "'$[8]', '-1.25', '$[9]', '-3.50'");
            set("外围行情", "0,*", 3, "'$[3]', '0', '$[7]', '0', '$[8]', '0'");
            set("外围行情", "1,*", 3, "'$[3]', '0', '$[7]', '0', '$[8]', '0', '$[9]', '0'");
            set("公告速递", "0,*", 3, "'$[4]', '0'");
        }
        StartServer();
    }
    static void TearDownTestSuite() { StopServer(); }

    void SetUp() override {
        DataModuleTest::SetUp();
        UseDemoAccount();
        ASSERT_NO_FATAL_FAILURE(OpenModule());
        // The shipped schemes.
        std::filesystem::create_directories(Dir / "config");
        std::filesystem::copy_file(STYLES_XML, Dir / "config" / "styles.xml",
                                   std::filesystem::copy_options::overwrite_existing);
        Dm->LoadSkin();
        ASSERT_TRUE(LogIn());
    }
    TPluginBase* load(const char* ALib, const char* AClass) {
        const QString cls = QString::fromLatin1(AClass);
        if (!Plugins->FindPlugin(cls)) Plugins->Add(TPluginLib::Create(QString::fromLatin1(ALib), cls));
        TPluginLib* entry = Plugins->FindPlugin(cls);
        return entry ? entry->Plugin() : nullptr;
    }
};

}  // namespace

TEST_F(GridLooksE2E, EveryGridHoldsItsTextsInTheColoursOfItsRules) {
    load("Nimbrel", "TPluginArticles");
    for (const TOpen& o : kOpens) {
        SCOPED_TRACE(o.Class);
        TPluginBase* p = load(o.Lib, o.Class);
        ASSERT_NE(p, nullptr);
        if (p->GetSupport(pstGrid)) p->GetGridForm();
        if (p->GetSupport(pstTable)) p->GetTableForm();
        if (p->GetSupport(pstThreadExec)) p->DoTimer(nullptr);
        if (auto* cmds = dynamic_cast<IPluginCommand*>(p))
            for (int m : o.Menus)
                if (PPluginCommand c = cmds->GetCommand(m)) c->Call(c->ID, nullptr, 0);
        for (int c : o.Cmds) p->CallCmd(c, nullptr, 0);
    }
    // The sector detail, as a double-click on a sector of the table opens it.
    {
        const auto sectors = e2esample::storedRows(*Db, "热点解密", "6,*");
        ASSERT_FALSE(sectors.empty());
        QByteArray code = QByteArray::fromStdString(sectors[0][0]);
        TPluginBase* neskar = Plugins->FindPlugin(QStringLiteral("TPluginNeskar"))->Plugin();
        neskar->CallCmd(3, code.data(), int(code.size()));
        neskar->CallCmd(4, code.data(), int(code.size()));
    }
    for (const TGridCase& g : Cases())
        ASSERT_TRUE(waitUntil(
            [&] {
                QTableView* v = findView(g.Window, g.View);
                return v && v->model() && v->model()->rowCount() > 0;
            },
            60000))
            << g.Window << "/" << g.View << " has no rows\n"
            << AppLog();

    for (const char* t : {"数字", "涨", "跌", "代码", "名称", "日期", "默认", "机构"})
        ASSERT_TRUE(styleText(t).isValid()) << t;
    const std::vector<QColor> signColours = {styleText(kRise), styleText(kFall), styleText(kNumber)};
    ASSERT_NE(styleText(kRise), styleText(kFall));
    QDir().mkpath(QStringLiteral("artifacts/gridlooks"));
    for (const TGridCase& g : Cases()) {
        SCOPED_TRACE(std::string(g.Window) + "/" + g.View);
        QTableView* v = findView(g.Window, g.View);
        ASSERT_NE(v, nullptr);
        QAbstractItemModel* m = v->model();
        QWidget* window = v->window();
        window->show();
        bringForward(v);
        testsupport::settle();
        // Every row in sight, for the colours: the window grows by what its rows lack.
        if (const int lack = v->verticalHeader()->length() - v->viewport()->height(); lack > 0) {
            window->resize(window->width(), window->height() + lack + 4);
            testsupport::settle();
        }

        // Every caption and every cell within its column.
        QHeaderView* head = v->horizontalHeader();
        for (int c = 0; c < m->columnCount(); ++c) {
            if (v->isColumnHidden(c)) continue;
            const QString caption = m->headerData(c, Qt::Horizontal).toString();
            if (!head->isHidden()) {
                EXPECT_LE(head->sectionSizeHint(c), v->columnWidth(c)) << "caption " << caption.toStdString();
            }
            int widest = 0;
            QString text;
            for (int r = 0; r < m->rowCount(); ++r) {
                const QModelIndex i = m->index(r, c);
                if (const int w = v->sizeHintForIndex(i).width(); w > widest)
                    widest = w, text = i.data().toString();
            }
            EXPECT_LE(widest, v->columnWidth(c)) << caption.toStdString() << ": " << text.toStdString();
        }

        // Each rule's column in its colours, row by row as drawn.
        const QImage shot = v->viewport()->grab().toImage();
        for (const TColumnRule& rule : g.Rules) {
            SCOPED_TRACE(rule.Column);
            if (rule.Caption) {
                EXPECT_EQ(m->headerData(rule.Column, Qt::Horizontal).toString(),
                          QString::fromUtf8(rule.Caption));
            }
            int rises = 0, falls = 0, evens = 0;
            QStringList wrong;
            for (int r = 0; r < m->rowCount(); ++r) {
                const QModelIndex cell = m->index(r, rule.Column);
                const QRect rect = v->visualRect(cell);
                if (!shot.rect().contains(rect)) continue;  // scrolled out of the window
                const char* want = rule.Style;
                if (!want) {
                    const auto value =
                        number(m->index(r, rule.By < 0 ? rule.Column : rule.By).data().toString());
                    const auto base = rule.Base < 0 ? std::optional<double>(0)
                                                    : number(m->index(r, rule.Base).data().toString());
                    if (!value || !base) continue;  // an empty cell: nothing drawn
                    want = *value > *base ? kRise : *value < *base ? kFall : kNumber;
                    (*value > *base ? rises : *value < *base ? falls : evens)++;
                }
                if (cell.data().toString().trimmed().isEmpty()) continue;
                // The colour the grid is told, and for the colours of the sign what it shows: red,
                // green and yellow stand apart even in the blended edges of small glyphs.
                const QColor told = TOptionPeek::Text(v, cell);
                const QColor drawn = rule.Style ? told : drawnText(shot, rect, signColours);
                if (told != styleText(want) || drawn != styleText(want))
                    wrong << QStringLiteral("row %1 %2 in %3 (drawn %4), not %5 (%6)")
                                 .arg(r)
                                 .arg(cell.data().toString(), told.name(), drawn.name(),
                                      styleText(want).name(), QString::fromUtf8(want));
            }
            EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
            if (!rule.Style) {
                EXPECT_GT(rises, 0) << "the sample holds rises";
                EXPECT_GT(falls, 0) << "the sample holds falls";
                if (rule.Zero) {
                    EXPECT_GT(evens, 0) << "the sample holds an unchanged row";
                }
            }
        }
        const QString picture = QStringLiteral("artifacts/gridlooks/%1-%2.png")
                                    .arg(QLatin1String(g.Window), QLatin1String(g.View));
        EXPECT_TRUE(window->grab().save(picture));
    }
}

// The detail cards whose figures are coloured by a sign: each item of the sample's list opened as
// a double-click opens it, and the card's figures drawn in the rise, fall or plain number colour
// of the card's own value.
struct TCardCase {
    const char* Lib;
    const char* Class;
    const char* Window;
    const char* View;
    const char* Proc;  // the list whose rows open the cards, and the reply field the card's key
    const char* Args;  // row shows (a row with that caption)
    int Cmd;           // the command a double-click sends: with the row's ID (an Integer) or its
    bool ById;         // code (text), both reply field 0
    const char* KeyCaption;
    int KeyField;
    std::vector<const char*> Signed;  // rows in the colour of the sign of the row By
    const char* By;
    bool Zero;  // the sample holds an unchanged one
};

const TCardCase kCards[] = {
    {"Neskar",
     "TPluginNeskar",
     "fmNeskarDetail",
     "grdcvgrd2CardView1",
     "热点解密",
     "6,*",
     3,
     false,
     "板块",
     1,
     {"领先涨幅"},
     "领先涨幅",
     true},
    {"Tavin",
     "TPluginTavin",
     "fmTavinDetail",
     "cvCards",
     "公告速递",
     "0,*",
     2,
     true,
     "名称",
     2,
     {"最新", "涨幅"},
     "涨幅",
     false},
};

TEST_F(GridLooksE2E, DetailCardsShowTheirFiguresByTheirSign) {
    const std::vector<QColor> signColours = {styleText(kRise), styleText(kFall), styleText(kNumber)};
    QDir().mkpath(QStringLiteral("artifacts/gridlooks"));
    for (const TCardCase& k : kCards) {
        SCOPED_TRACE(k.Window);
        TPluginBase* p = load(k.Lib, k.Class);
        ASSERT_NE(p, nullptr);
        int seen[3] = {};
        for (const auto& item : e2esample::storedRows(*Db, k.Proc, k.Args)) {
            SCOPED_TRACE(item[0]);
            QByteArray code = QByteArray::fromStdString(item[0]);
            int id = std::stoi(item[0].empty() ? "0" : item[0]);
            if (k.ById)
                p->CallCmd(k.Cmd, &id, 1);
            else
                p->CallCmd(k.Cmd, code.data(), int(code.size()));
            TGridCardView* card = nullptr;
            auto rowOf = [&](const char* ACaption) {
                const auto rows = card->Rows();
                for (size_t r = 0; r < rows.size(); ++r)
                    if (rows[r].Caption == QString::fromUtf8(ACaption)) return int(r);
                return -1;
            };
            ASSERT_TRUE(waitUntil([&] {
                card = nullptr;
                for (QWidget* w : QApplication::allWidgets())
                    if (auto* c = qobject_cast<TGridCardView*>(w);
                        c && c->objectName() == QLatin1String(k.View) &&
                        c->window()->objectName() == QLatin1String(k.Window))
                        card = c;
                return card && card->DataSource()->rowCount() == 1 && rowOf(k.KeyCaption) >= 0 &&
                       card->CellText(0, rowOf(k.KeyCaption)) ==
                           QString::fromStdString(item[size_t(k.KeyField)]).trimmed();
            }));
            card->window()->show();
            testsupport::settle();
            ASSERT_GE(rowOf(k.By), 0);
            const auto value = number(card->CellText(0, rowOf(k.By)));
            ASSERT_TRUE(value.has_value()) << card->CellText(0, rowOf(k.By)).toStdString();
            const int sign = *value > 0 ? 0 : *value < 0 ? 1 : 2;
            ++seen[sign];
            const QImage shot = card->viewport()->grab().toImage();
            for (const char* caption : k.Signed) {
                const int row = rowOf(caption);
                ASSERT_GE(row, 0) << caption;
                EXPECT_EQ(drawnText(shot, card->CellRect(0, row), signColours).name(),
                          signColours[size_t(sign)].name())
                    << caption << " " << card->CellText(0, row).toStdString();
            }
            if (sign == 1) {
                EXPECT_TRUE(card->window()->grab().save(
                    QStringLiteral("artifacts/gridlooks/%1-card.png").arg(QLatin1String(k.Window))));
            }
        }
        EXPECT_GT(seen[0], 0);
        EXPECT_GT(seen[1], 0);
        if (k.Zero) {
            EXPECT_GT(seen[2], 0);
        }
    }
}

// The expert table and the video list: request texts byte for byte against the server's table,
// the time cell, the video list parser and the addresses it plays, and both windows filled from
// replies, with their double-clicks reaching the article plug-in and the video player.
#include "Jaspe.Plugin.h"

#include "Global.h"
#include "TestSupport.h"
#include "VideoPlayerPlugin.h"
#include "pluginHost.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QGroupBox>
#include <QTableView>

using namespace pluginhost;

TEST(Jaspe, RequestTextsMatchTheServersTable) {
    // Comparing whole vectors pins the number and order of the table's entries as well as their
    // bytes: the cache text comes first, then the request for level 16.
    EXPECT_EQ(tableTexts("专家团"), (std::vector<std::string>{gbk(JaspeCacheText()), gbk(JaspeRequest(16))}));
    EXPECT_EQ(JaspeRequest(3), QString::fromUtf8("sp_JMW_专家团 0,3"));
    EXPECT_EQ(JaspeCacheText(), QString::fromUtf8("sp_JMW_专家团 0,16"));
    EXPECT_EQ(tableTexts("Harrowin视频"), std::vector<std::string>{gbk(NGZDRequest())});
    // The stock requests of the video plug-in: the table holds the diagnoser's text twice (with
    // and without a trailing blank); this one is sent without.
    const std::vector<std::string> diag = tableTexts("诊股器 11");
    ASSERT_EQ(diag.size(), 2u);
    EXPECT_EQ(diag[1], gbk(*NGZDStockRequest(C_NGZD_CMD_DIAG, "600000")));
    const std::vector<std::string> basic = tableTexts("基本数据 ");
    const std::vector<std::string> sentBasic = {gbk(*NGZDStockRequest(C_NGZD_CMD_BASIC2, "600000")),
                                                gbk(*NGZDStockRequest(C_NGZD_CMD_BASIC4, "600000")),
                                                gbk(*NGZDStockRequest(C_NGZD_CMD_BASIC3, "600000"))};
    // Each text is looked up with std::find, so neither their order here nor further entries in
    // the table matter.
    for (const std::string& s : sentBasic)
        EXPECT_NE(std::find(basic.begin(), basic.end(), s), basic.end()) << s;
    // A code that is not six digits sends nothing.
    for (const char* code : {"", "60000", "6000001", "60000'", "abcdef"})
        EXPECT_FALSE(NGZDStockRequest(C_NGZD_CMD_BASIC2, QString::fromUtf8(code))) << code;
    EXPECT_FALSE(NGZDStockRequest(3, "600000"));
}

TEST(Jaspe, TimeCellShowsTodaysTimeOrTheDay) {
    // Date and time are one number, whole days plus the fraction of a day, so 15.0 / 24 is 15:00.
    // Passing it in keeps the result independent of the real clock.
    const double now = 46373 + 15.0 / 24;  // 2026-12-17 15:00
    const TGridColumn& time = JaspeColumns()[C_JASPE_TIME];
    TGridRow r;
    const struct {
        const char* reply;
        const char* shown;
    } cases[] = {
        {"1Г2026-12-17 09:35:10Г摘要Г标题ГΕ", "09:35"},
        {"1Г2026-12-16 23:59Г摘要Г标题ГΕ", "12-16"},
        {"1Г2025-01-02 08:00Г摘要Г标题ГΕ", "01-02"},
        {"1ГГ摘要Г标题ГΕ", ""},
        {"1Г不是日期Г摘要Г标题ГΕ", ""},
    };
    // One row object takes every reply in turn. The fourth reply has an empty time and follows one
    // that shows 01-02, so it also proves that parsing clears the earlier value.
    for (const auto& c : cases) {
        ParseGridRow(JaspeColumns(), &r, QString::fromUtf8(c.reply));
        // The choice goes by calendar day, not by elapsed time: 2026-12-16 23:59 is only 15 hours
        // and 1 minute before now, yet it shows as 12-16.
        EXPECT_EQ(GridCellText(time, r.Values[C_JASPE_TIME], 0, now), QString::fromUtf8(c.shown)) << c.reply;
    }
    // Values follow the columns, not the reply's fields: the title is the fourth field of the
    // reply but stands at index 2.
    ParseGridRow(JaspeColumns(), &r, QString::fromUtf8("321Г2026-12-17 09:35Г摘要Г标题ГΕ"));
    EXPECT_EQ(r.Values[C_JASPE_ID].toInt(), 321);
    EXPECT_EQ(r.Values[2].toString(), QString::fromUtf8("标题"));
}

TEST(Jaspe, VideoListTakesEveryEndedRowInOrder) {
    const QString F(QChar(0x0413)), R(QChar(0x0395));
    // In these literals the field mark is the Cyrillic letter U+0413 and the row end the Greek
    // letter U+0395. The latter looks like a Latin E but is another character, so an E typed in
    // its place would end no row.
    const struct {
        QString reply;
        std::vector<std::pair<QString, QString>> videos;
    } cases[] = {
        {"早盘Гhttp://v/1.flvГΕ午间Гhttp://v/2.flvГΕ收评Гhttp://v/3.flvГΕ",
         {{"早盘", "http://v/1.flv"}, {"午间", "http://v/2.flv"}, {"收评", "http://v/3.flv"}}},
        {"", {}},
        {"没有行尾Гhttp://v/1.flv", {}},
        {"只有标题ГΕГΕ末行Гhttp://v/9.flvГΕ尾巴", {{"只有标题", ""}, {"", ""}, {"末行", "http://v/9.flv"}}},
        // A row whose end mark does not follow a field end stops the list, though later rows end
        // properly.
        {"早盘Гhttp://v/1.flvГΕ坏行Ε收评Гhttp://v/3.flvГΕ", {{"早盘", "http://v/1.flv"}}},
        {"Ε早盘Гhttp://v/1.flvГΕ", {}},
        {"早盘Гhttp://v/1.flvГΕ\r\n", {{"早盘", "http://v/1.flv"}}},
    };
    // The fourth case shows what counts as a row: a title with no address and a row with both
    // fields empty are kept as entries, while the unended text at the tail is dropped.
    for (const auto& c : cases) {
        std::vector<std::pair<QString, QString>> got;
        for (const TNGZDVideo& v : NGZDParseList(c.reply)) got.emplace_back(v.Title, v.Address);
        EXPECT_EQ(got, c.videos) << c.reply.toStdString();
    }
}

TEST(Jaspe, ARefusedVideoListLeavesOneLogLine) {
    const struct {
        const char* reply;
        const char* logged;  // nullptr: nothing logged
    } cases[] = {
        {"早盘Гhttp://v/1.flvГΕ", nullptr},
        {"早盘Гhttp://v/1.flvГΕ \r\n", nullptr},
        {"", nullptr},
        {"没有行尾Гhttp://v/1.flv", nullptr},  // no row end at all: an empty reply
        {"早盘Гhttp://v/1.flvГΕ坏行Ε收评Гhttp://v/3.flvГΕ",
         "video list: reply row 2 refused (its end mark does not follow a field end) at offset 19"},
        {"早盘Гhttp://v/1.flvГΕ尾巴",
         "video list: reply text after row 1 refused (a row without its end mark)"},
    };
    // The offset counts characters from zero to the start of the refused row. Two for the title,
    // one field mark, fourteen for the address, one field mark and the row end make 19, so row 2
    // starts at 19.
    for (const auto& c : cases) {
        // Each case needs its own capture: the last one expects exactly one line although the case
        // before it also logged one.
        LogCapture log;
        NGZDParseList(QString::fromUtf8(c.reply));
        if (!c.logged) {
            // The streamed message is evaluated only when the expectation fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(LogCapture::lines().empty()) << c.reply << ": " << LogCapture::lines().front();
            continue;
        }
        ASSERT_EQ(LogCapture::lines().size(), 1u) << c.reply;
        EXPECT_TRUE(log.contains(c.logged)) << c.reply << ": " << LogCapture::lines().front();
    }
}

TEST(Jaspe, OnlyWebAddressesArePlayed) {
    // Accepted addresses come back normalized: outer blanks go, the scheme turns to lower case and
    // 课程 becomes its UTF-8 bytes in percent form. Among the refused ones are an http address
    // without a host and a path without a scheme.
    const struct {
        const char* address;
        const char* played;  // nullptr: not played
    } cases[] = {
        {"http://video.example.com/20261217/01.flv", "http://video.example.com/20261217/01.flv"},
        {" HTTPS://video.example.com/a.mp4 ", "https://video.example.com/a.mp4"},
        {"http://video.example.com/课程.flv", "http://video.example.com/%E8%AF%BE%E7%A8%8B.flv"},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"ftp://video.example.com/a.flv", nullptr},
        {"C:\\videos\\a.exe", nullptr},
        {"http://", nullptr},
        {"/relative/a.flv", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<QByteArray> got = NGZDPlayableAddress(QString::fromUtf8(c.address));
        if (!c.played) {
            EXPECT_FALSE(got) << c.address;
            continue;
        }
        ASSERT_TRUE(got) << c.address;
        EXPECT_EQ(got->toStdString(), c.played) << c.address;
    }
}

namespace {

// Loads the article list, the test player and both panels. The tags come from the load order and
// the expected entries in sent contain them, so a plug-in added in between would shift the
// expectations.
class JaspeWindows : public TPluginHostTest {
protected:
    void SetUp() override {
        testApp();
        useBuiltInSkins();
        TPluginHostTest::SetUp();
        // Tags: articles 1, player 2, expert table 3, videos 4.
        load("Nimbrel", "TPluginArticles");
        load("JaspeVideoPlayer", "TPluginVosk");
        jaspe = load("Jaspe", "TPluginJaspe");
        ngzd = load("Jaspe", "TPluginNGZD");
        ASSERT_NE(jaspe, nullptr);
        ASSERT_NE(ngzd, nullptr);
    }
    static void reply(TPluginBase* p, int cmd, const char* utf8) {
        pluginhost::reply(p, cmd, QString::fromUtf8(utf8));
    }
    static QStringList lines(QTableView* view, int column) {
        QStringList out;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            out << view->model()->index(r, column).data().toString();
        return out;
    }
    TPluginBase* jaspe = nullptr;
    TPluginBase* ngzd = nullptr;
};

}  // namespace

TEST_F(JaspeWindows, ExpertTableRefreshesOnTheTimerAndOpensArticles) {
    EXPECT_TRUE(jaspe->GetSupport(pstTable));
    EXPECT_TRUE(jaspe->GetSupport(pstThreadExec));
    for (TPluginsSupportType t : {pstGrid, pstList, pstDetail, pstCommand})
        EXPECT_FALSE(jaspe->GetSupport(t));
    EXPECT_EQ(jaspe->ClassType()->Version(), QStringLiteral("1.1"));
    EXPECT_EQ(jaspe->GetGridForm(), nullptr);
    IPluginTable* form = jaspe->GetTableForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(jaspe->GetTableForm(), form);
    auto* table = dynamic_cast<TColumnGridForm*>(form);
    ASSERT_NE(table, nullptr);

    // The clock callback captures nothing, so it can read now only because the variable is static.
    static double now = 46373.5;
    SetFeatureClock([] { return now; });
    jaspe->DoTimer(nullptr);
    // The override ends once the timer has run. The next run is then compared with the fixed time
    // plus 1 / 1440 of a day, which is one minute.
    SetFeatureClock(nullptr);
    EXPECT_EQ(sent, (std::vector<TSent>{{3, 0, QString::fromUtf8("sp_JMW_专家团 0,16")}}));
    EXPECT_DOUBLE_EQ(jaspe->NextTimer(), now + 1.0 / 1440);

    // Grave accents are ordinary characters in this reply.
    reply(jaspe, 0, "7001Г2020-03-04 10:00Г摘要Г老周：`指数`震荡ГΕ7002Г不是日期Г摘要Г李明：轮动加快ГΕ");
    QTableView* view = table->Grid(0);
    // A row with an unreadable time stays in the list with an empty time cell. The other row's
    // date lies in 2020, so it shows as month and day whenever the test runs.
    EXPECT_EQ(lines(view, 0), (QStringList{"03-04", ""}));
    EXPECT_EQ(lines(view, 1), (QStringList{"老周：`指数`震荡", "李明：轮动加快"}));
    EXPECT_EQ(view->columnWidth(0), 54);
    table->resize(300, 120);
    table->show();
    QDir().mkpath("artifacts/jaspe");
    EXPECT_TRUE(table->grab().save("artifacts/jaspe/experts.png"));

    sent.clear();
    // The double-click is emitted as a signal, with no mouse event, so the row is made current
    // first, as a real click would do. Row 1 carries article 7002, which appears in the request
    // but not in the two cells read above.
    const QModelIndex second = view->model()->index(1, 1);
    view->setCurrentIndex(second);
    emit view->doubleClicked(second);
    EXPECT_EQ(sent, (std::vector<TSent>{{1, 8, QString::fromUtf8("sp_JMW_显示文章 6,7002")}}));
}

TEST_F(JaspeWindows, VideoListShowsEachReplyAndPlaysWebAddressesOnly) {
    auto* pane = dynamic_cast<TfmNGZDGrid*>(ngzd->GetGridForm());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->cxgrpbx1->title(), QString::fromUtf8("Quelmar软件实战视频"));
    EXPECT_TRUE(ngzd->GetSupport(pstGrid));
    EXPECT_TRUE(ngzd->GetSupport(pstThreadExec));
    EXPECT_FALSE(ngzd->GetSupport(pstTable));

    static double now = 46373.5;
    SetFeatureClock([] { return now; });
    ngzd->DoTimer(nullptr);
    SetFeatureClock(nullptr);
    EXPECT_EQ(sent, (std::vector<TSent>{{4, 1, QString::fromUtf8("sp_JMW_Harrowin视频 5")}}));
    EXPECT_DOUBLE_EQ(ngzd->NextTimer(), now + 2.0 / 1440);

    // Parsing does not judge addresses, so the row with the file address is listed like the others
    // and is refused only when it is double-clicked.
    reply(ngzd, 1,
          "早盘直播：沪指高开Гhttp://video.example.com/1.flvГΕ午间点评Гfile:///etc/passwdГΕ"
          "收评：量能放大Гhttps://video.example.com/3.mp4ГΕ");
    QTableView* view = pane->cxGrid1TableView1;
    EXPECT_EQ(lines(view, 0), (QStringList{"早盘直播：沪指高开", "午间点评", "收评：量能放大"}));
    EXPECT_TRUE(view->isColumnHidden(1));
    pane->resize(320, 140);
    pane->show();
    QDir().mkpath("artifacts/jaspe");
    EXPECT_TRUE(pane->grab().save("artifacts/jaspe/videos.png"));

    TPluginBase* player = find("TPluginVosk");
    ASSERT_NE(player, nullptr);
    auto last = [&] {
        std::string s;
        player->CallCmd(C_CMD_PLAYER_LAST, &s, 0);
        return s;
    };
    auto doubleClick = [&](int row) {
        const QModelIndex i = view->model()->index(row, 0);
        view->setCurrentIndex(i);
        emit view->doubleClicked(i);
    };
    // Row 2 goes first so that the player holds an address when row 1 is refused: an unchanged
    // address then shows that no play command arrived, since even a null address would have
    // cleared it. Row 0 shows that playing still works afterwards.
    doubleClick(2);
    EXPECT_EQ(last(), "https://video.example.com/3.mp4");
    doubleClick(1);  // not a web address: nothing is played
    EXPECT_EQ(last(), "https://video.example.com/3.mp4");
    doubleClick(0);
    EXPECT_EQ(last(), "http://video.example.com/1.flv");

    // A second reply replaces the lines; one without a row end empties the list.
    reply(ngzd, 1, "名家讲堂Гhttp://video.example.com/4.flvГΕ");
    EXPECT_EQ(lines(view, 0), QStringList{"名家讲堂"});
    reply(ngzd, 1, "坏的回复Гhttp://video.example.com/5.flv");
    EXPECT_TRUE(lines(view, 0).isEmpty());

    // The stock requests take a code from AData and use no reply.
    sent.clear();
    char code[] = "600000";
    char bad[] = "60'000";
    // Only the first call sends. The second code is six characters long too, so it fails for the
    // quote and not for its length, and the third call has no code at all.
    ngzd->CallCmd(C_NGZD_CMD_BASIC2, code, 0);
    ngzd->CallCmd(C_NGZD_CMD_DIAG, bad, 0);
    ngzd->CallCmd(C_NGZD_CMD_BASIC3, nullptr, 0);
    EXPECT_EQ(sent,
              (std::vector<TSent>{{4, C_NGZD_CMD_BASIC2, QString::fromUtf8("sp_JMW_基本数据 2,'600000'")}}));
}

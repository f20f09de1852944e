// The picker's five pools end to end: quote-server over a sample database, the data module logging
// in with the real protocol libraries through a relay that notes what the terminal sends, and the
// chart, the trading tool, the picker and the diagnoser loaded by class name. The pools fill from
// the server's reply as the database holds them; the chart registers their stocks (the server
// then pushes their quotes); the three-pool and picker windows show a pool handed over and ask
// for its quotes, whose reply brings the picker window's recheck; the diagnoser tells a stock of
// the newest pool.
//
// The store's headers use the word Qt defines as a keyword macro: they come first.
#include "stkFiles.h"
#include "stkRealtimeFiles.h"

#include "pluginE2E.h"

#include "Drune.Plugin.h"
#include "DruneGrid.h"
#include "DruneList.h"
#include "DruneList2.h"
#include "JMWProtocol_V1_Text.h"
#include "JMW_Protocol_Const.h"
#include "JMW_Protocol_V2.h"
#include "JMW_Protocol_V2_Requests.h"
#include "Vosk.Plugin.h"
#include "VoskList.h"
#include "packetTap.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <map>
#include <set>

using namespace dmtest;
namespace fs = std::filesystem;

namespace {

// A pool row as the sample stored it (the reply's fields).
struct TSampleRow {
    int Pool;
    std::string Caption;
    int PoolDate;
    std::string Code;
    int Market;
    int Picked;
    int PoolNo;
    float LastPrice, ZLW, ZSW, ZLCB;
    int Sort;
    std::string Time;
};

std::string marketCode(int AMarket, std::string_view ACode) {
    return (AMarket == 1 ? "SH" : "SZ") + std::string(ACode);
}

class PoolsE2E : public e2esample::PluginE2ETest {
protected:
    static void SetUpTestSuite() {
        testApp();
        WriteSample("velmora-e2e-pools-");
        Rows = new std::vector<TSampleRow>();
        Moved = new std::vector<std::pair<std::string, double>>();
        e2esample::TSampleDb db(*Db);
        // Two stocks of the newest pool picked well away from yesterday's close, on the trend
        // criterion: 10 % below it and 10 % above it, so that the recheck moves them.
        const auto newest = db.query(
            "SELECT r.row_no, q.yclose, json_extract(r.fields,'$[3]') FROM sp_reply_rows r JOIN quotes q ON "
            "q.market = json_extract(r.fields,'$[4]') AND q.code = json_extract(r.fields,'$[3]') "
            "WHERE r.name = '选股器' AND r.args = '13,*' AND json_extract(r.fields,'$[0]') = '4' "
            "ORDER BY r.row_no LIMIT 2");
        for (size_t k = 0; k < newest.size(); ++k) {
            const double price = std::round(std::stod(newest[k][1]) / (k == 0 ? 1.10 : 0.90) * 100) / 100;
            db.query(
                "UPDATE sp_reply_rows SET fields = json_set(fields, '$[7]', ?1, '$[11]', '2') WHERE name = "
                "'选股器' AND args = '13,*' AND row_no = ?2",
                {QString::number(price, 'f', 2).toStdString(), newest[k][0]});
            Moved->emplace_back(newest[k][2], std::stod(newest[k][1]));
        }
        for (const auto& r : db.storedRows("选股器", "13,*", 14))
            Rows->push_back({std::stoi(r[0]), r[1], std::stoi(r[2]), r[3], std::stoi(r[4]), std::stoi(r[5]),
                             std::stoi(r[6]), std::stof(r[7]), std::stof(r[8]), std::stof(r[9]),
                             std::stof(r[10]), std::stoi(r[11]), r[12]});
        StartServer();
    }
    static void TearDownTestSuite() {
        StopServer();
        delete Rows;
        delete Moved;
    }

    void SetUp() override {
        DataModuleTest::SetUp();
        UseDemoAccount();
        Global().G_StockCodeList = &List;
        TPluginVosk::SetHistoryBase(Dir);
        // The reply cache, which offers a window the last reply of each request at once.
        fs::create_directories(Dir / "Data" / "Cache");
        Global().G_Path_Cache = QString::fromStdString((Dir / "Data" / "Cache").string()) + QLatin1Char('/');
        ASSERT_NO_FATAL_FAILURE(OpenModule());
        for (const auto& [lib, cls] :
             {std::pair{"Brindle", "TPluginBrindle"}, std::pair{"Mibbet", "TPluginMibbet"},
              std::pair{"Drune", "TPluginDrune"}, std::pair{"Vosk", "TPluginVosk"}})
            Plugins->Add(TPluginLib::Create(QString::fromLatin1(lib), QString::fromLatin1(cls)));
    }
    void TearDown() override {
        CloseModule();
        TPluginVosk::SetHistoryBase({});
        Global().G_StockCodeList = nullptr;
        Global().G_Path_Cache.clear();
        DataModuleTest::TearDown();
    }

    static std::vector<TSampleRow> pool(int AIndex) {
        std::vector<TSampleRow> out;
        for (const TSampleRow& r : *Rows)
            if (r.Pool == AIndex) out.push_back(r);
        return out;
    }
    // The decoded bodies of the packets of command ACmd the terminal sent from packet AFrom on.
    static std::vector<std::vector<uint8_t>> sentBodies(const TPacketTap& ATap, uint16_t ACmd,
                                                        size_t AFrom = 0) {
        std::vector<std::vector<uint8_t>> out;
        const auto all = ATap.Packets();
        for (size_t i = AFrom; i < all.size(); ++i) {
            if (all[i].Cmd != ACmd) continue;
            std::vector<uint8_t> d;
            DecodePackage(reinterpret_cast<const uint8_t*>(all[i].Bytes.data()),
                          uint32_t(all[i].Bytes.size()), d);
            out.emplace_back(d.begin() + C_PACKAGE_HEAD_SIZE, d.end());
        }
        return out;
    }
    // The stocks of a request's list: a Word count, then entries of a market byte and a code
    // (AEntry bytes, zeros after the six digits), then APad zero bytes; "SH600000" each.
    static std::multiset<std::string> listedStocks(const std::vector<uint8_t>& ABody, size_t AEntry,
                                                   size_t APad) {
        std::multiset<std::string> out;
        if (ABody.size() < 2 + APad) {
            ADD_FAILURE() << "a list of " << ABody.size() << " bytes";
            return out;
        }
        const size_t count = size_t(ABody[0] | ABody[1] << 8);
        EXPECT_EQ(ABody.size(), 2 + count * AEntry + APad) << "the count and the entries agree";
        for (size_t k = 0; k < count && 2 + (k + 1) * AEntry <= ABody.size(); ++k) {
            const auto* e = reinterpret_cast<const char*>(ABody.data() + 2 + k * AEntry);
            out.insert(marketCode(uint8_t(e[0]), std::string_view(e + 1, 6)));
            EXPECT_EQ(std::string(e + 7, AEntry - 7), std::string(AEntry - 7, '\0')) << "entry " << k;
        }
        for (size_t k = ABody.size() - APad; k < ABody.size(); ++k) EXPECT_EQ(ABody[k], 0) << "pad";
        return out;
    }
    static bool hasQuote(uint8_t AMarket, const std::string& ACode) {
        TClientFileManater* store = AMarket == 1 ? Global().G_FileManager_SH : Global().G_FileManager_SZ;
        TBufferFile_ClientDetail& quotes = *store->Detail();
        TReadLock<TBufferFile_ClientDetail> lock(quotes);
        TstkDetailClientRec q;
        return quotes.ReadRecordBufferByCode(ACode, &q, sizeof q) && q.Close != 0;
    }
    static void grab(QWidget* w, const char* name) {
        fs::create_directories("artifacts/pools");
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(QStringLiteral("artifacts/pools/") + QString::fromLatin1(name)));
    }

    TStockCodeList List;
    static std::vector<TSampleRow>* Rows;
    static std::vector<std::pair<std::string, double>>* Moved;  // code and yesterday's close
};
std::vector<TSampleRow>* PoolsE2E::Rows = nullptr;
std::vector<std::pair<std::string, double>>* PoolsE2E::Moved = nullptr;

QStringList visibleCodes(QTableView* AView) {
    QStringList out;
    QAbstractItemModel* m = AView->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (!AView->isRowHidden(r)) out << m->index(r, 1).data().toString();
    return out;
}

}  // namespace

TEST_F(PoolsE2E, PoolsFillFromTheServerAndReachTheChartTheWindowsAndTheDiagnoser) {
    for (int i = 0; i < C_DRUNE_POOLS; ++i) ASSERT_FALSE(pool(i).empty()) << "the sample has no pool " << i;
    auto* drune = dynamic_cast<TPluginDrune*>(Plugins->FindPlugin(QStringLiteral("TPluginDrune"))->Plugin());
    ASSERT_NE(drune, nullptr);
    auto* vosk = dynamic_cast<TPluginVosk*>(Plugins->FindPlugin(QStringLiteral("TPluginVosk"))->Plugin());
    ASSERT_NE(vosk, nullptr);
    TPacketTap tap(Server->port());
    ASSERT_TRUE(LogIn(tap.Port()));
    // The code tables the login brings give the names.
    const TSampleRow named = pool(4).front();
    TClientFileManater* namedStore =
        named.Market == 1 ? Global().G_FileManager_SH : Global().G_FileManager_SZ;
    ASSERT_TRUE(waitUntil(
        [&] {
            TReadLock<TBufferFile_CodeNameEx> lock(*namedStore->CodeName());
            return namedStore->CodeName()->IndexOf(named.Code) >= 0;
        },
        10000));

    // The panel's first timer step asks the day list and the pools; the pools hold what the
    // server has, pool by pool, with their captions and days.
    ASSERT_NE(drune->GetGridForm(), nullptr);
    TfmDruneGrid* panel = drune->Panel();
    const size_t before = tap.Packets().size();
    drune->DoTimer(nullptr);
    ASSERT_TRUE(waitUntil(
        [&] {
            for (int i = 0; i < C_DRUNE_POOLS; ++i)
                if (panel->Pools.DS[size_t(i)].size() != pool(i).size()) return false;
            return true;
        },
        60000))
        << Server->log() << AppLog();
    std::set<std::string> registered{"SH000001"};
    for (int i = 0; i < C_DRUNE_POOLS; ++i) {
        const std::vector<TSampleRow> want = pool(i);
        EXPECT_EQ(panel->Pools.Captions[size_t(i)], Utf8ToUtf16(want.front().Caption)) << i;
        EXPECT_EQ(panel->Pools.Dates[size_t(i)], want.front().PoolDate) << i;
        std::map<std::string, const TDrunePoolRec*> got;
        for (const TDrunePoolRec& r : panel->Pools.DS[size_t(i)]) got[std::string(r.Code.View())] = &r;
        for (const TSampleRow& w : want) {
            ASSERT_TRUE(got.count(w.Code)) << "pool " << i << " lacks " << w.Code;
            const TDrunePoolRec& r = *got[w.Code];
            EXPECT_EQ(+r.Market, w.Market) << w.Code;
            EXPECT_EQ(+r.TDate, uint32_t(w.Picked)) << w.Code;
            EXPECT_EQ(+r.PoolNo, w.PoolNo) << w.Code;
            EXPECT_FLOAT_EQ(+r.LastPrice, w.LastPrice) << w.Code;
            EXPECT_FLOAT_EQ(+r.ZLW, w.ZLW) << w.Code;
            EXPECT_FLOAT_EQ(+r.ZSW, w.ZSW) << w.Code;
            EXPECT_FLOAT_EQ(+r.ZLCB, w.ZLCB) << w.Code;
            EXPECT_EQ(+r.Sort, w.Sort) << w.Code;
            EXPECT_EQ(DruneText(r.Time), w.Time) << w.Code;
            EXPECT_FALSE(r.Name.ToString().empty()) << w.Code << " has its name from the code table";
            if (i > 0) registered.insert(marketCode(w.Market, w.Code));
        }
    }

    // The chart renews its live-quote registration with the stocks of pools 1 to 4 (and the
    // index it always follows); the server then pushes their quotes.
    std::vector<std::vector<uint8_t>> registrations;
    ASSERT_TRUE(waitUntil(
        [&] {
            registrations = sentBodies(tap, TCmdID::RegisteHQ, before);
            return !registrations.empty();
        },
        10000));
    const std::multiset<std::string> sentCodes =
        listedStocks(registrations.back(), sizeof(TjmwRequest_SingleHQ::TRegistedStock), 0);
    EXPECT_EQ(sentCodes, std::multiset<std::string>(registered.begin(), registered.end()));
    for (const std::string& c : registered)
        EXPECT_TRUE(waitUntil([&] { return hasQuote(c[1] == 'H' ? 1 : 2, c.substr(2)); }, 30000))
            << c << " was pushed";
    // A stock of no pool was not registered: nothing brought its quote.
    std::set<std::string> pooled;
    for (const TSampleRow& r : *Rows) pooled.insert(marketCode(r.Market, r.Code));
    const e2esample::TSampleDb db(*Db, true);
    int unpooled = 0;
    for (const auto& s :
         db.query("SELECT market, code FROM stocks WHERE is_index = 0 ORDER BY market, code")) {
        if (pooled.count(marketCode(std::stoi(s[0]), s[1]))) continue;
        EXPECT_FALSE(hasQuote(uint8_t(std::stoi(s[0])), s[1])) << s[1];
        ++unpooled;
    }
    EXPECT_GT(unpooled, 0) << "the sample has a stock in no pool";

    // The three-pool window with the newest pool: each stock under the pools its bits name.
    drune->CallCmd(104, nullptr, 4);
    TfmDruneList2* three = fmDruneList2;
    ASSERT_NE(three, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !three->ProgressRunning(); }));
    EXPECT_EQ(three->Levels[0]->text(),
              QString::fromStdString(pool(4).front().Caption) + QString::fromUtf8("热点票池"));
    for (int k = 0; k < 3; ++k) {
        QStringList want;
        for (const TSampleRow& r : pool(4))
            if (r.PoolNo >> k & 1) want << QString::fromStdString(r.Code);
        QStringList got = visibleCodes(three->Views[size_t(k)][0]);
        want.sort();
        got.sort();
        EXPECT_EQ(got, want) << "three-pool section " << k;
    }
    three->showNormal();
    three->resize(987, 736);
    grab(three, "three_pools_e2e.png");

    // The picker window with the criteria of its picked pool ticked; the hand-over asks the
    // server for the pool's quotes, and their reply brings the recheck.
    drune->CallCmd(105, nullptr, 4);
    TfmDruneList* picker = fmDruneList;
    ASSERT_NE(picker, nullptr);
    for (QCheckBox* c : {picker->chk2, picker->chk4, picker->chk5, picker->chk6}) c->setChecked(true);
    const size_t beforeHandOver = tap.Packets().size();
    const int rechecks = drune->RecheckRuns();
    drune->CallCmd(105, nullptr, 4);
    EXPECT_GE(picker->DS1->GetRecordCount(), int(Moved->size()));
    std::vector<std::vector<uint8_t>> asked;
    ASSERT_TRUE(waitUntil(
        [&] {
            asked = sentBodies(tap, TCmdID::DruneHQ, beforeHandOver);
            return !asked.empty();
        },
        10000));
    // One entry of market and code a row, in the pool's order (which the quotes keep sorting):
    // compared as a set.
    const std::multiset<std::string> askedCodes =
        listedStocks(asked.back(), sizeof(TjmwRequest_Drune_HQ::THQ), 1);
    std::multiset<std::string> poolCodes;
    for (const TSampleRow& r : pool(4)) poolCodes.insert(marketCode(r.Market, r.Code));
    EXPECT_EQ(askedCodes, poolCodes);
    ASSERT_TRUE(waitUntil([&] { return drune->RecheckRuns() > rechecks; }, 30000)) << Server->log();
    // The recheck measured against yesterday's close, which the quotes' reply brought: the stock
    // picked 10 % below it leads, the one picked 10 % above it is set apart.
    ASSERT_EQ(Moved->size(), 2u);
    const std::pair<TfmDruneList::TSource*, const std::pair<std::string, double>*> moved[] = {
        {picker->DS_LH, &(*Moved)[0]}, {picker->DS_Remove, &(*Moved)[1]}};
    const bool leads[] = {true, false};
    for (size_t k = 0; k < 2; ++k) {
        const auto& [list, stock] = moved[k];
        bool found = false;
        for (int i = 0; i < list->GetRecordCount(); ++i) {
            const TDruneListRec r = list->GetRecords(i);
            const std::string code(DruneText(r.Code));
            // Every row there by its gain on yesterday's close, as the quote file now holds it.
            TstkDetailClientRec q;
            {
                TClientFileManater* store =
                    r.Market == 1 ? Global().G_FileManager_SH : Global().G_FileManager_SZ;
                TReadLock<TBufferFile_ClientDetail> lock(*store->Detail());
                ASSERT_TRUE(store->Detail()->ReadRecordBufferByCode(code, &q, sizeof q)) << code;
            }
            const double gain = (double(q.YClose) - r.LastPrice) * 100 / r.LastPrice;
            EXPECT_NEAR(r.LJRise, gain, 1e-3) << code;
            EXPECT_TRUE(leads[k] ? gain >= 4.999 : gain <= -4.999) << code << " " << gain;
            if (code == stock->first) {
                found = true;
                EXPECT_NEAR(double(q.YClose), stock->second, 0.005) << code;
            }
        }
        EXPECT_TRUE(found) << stock->first << (leads[k] ? " leads" : " is set apart");
    }
    picker->showNormal();
    picker->resize(908, 585);
    grab(picker, "picker_e2e.png");

    // The diagnoser: a stock of the newest pool is in the pool, and the window says so. A first
    // diagnosis brings both replies into the cache; the next one shows them as it asks.
    ASSERT_NE(vosk->GetGridForm(), nullptr);
    TfmVoskList* w = fmVoskList;
    ASSERT_NE(w, nullptr);
    const auto remark = db.storedRows("选股器", "9,*,'" + named.Code + "'", 1);
    ASSERT_EQ(remark.size(), 1u) << named.Code;
    const QString pickedText =
        QString::fromUtf8("sp_JMW_选股器 9,16,'") + QString::fromStdString(named.Code) + QLatin1Char('\'');
    w->SetBoxText(QString::fromStdString(named.Code));
    w->btn1->click();
    QByteArray cached;
    ASSERT_TRUE(waitUntil([&] { return LoadLocalData(pickedText, cached); }, 30000))
        << "the diagnoser asked what the pool says of " << named.Code;
    ASSERT_TRUE(waitUntil([&] { return !w->lblSco->text().isEmpty(); }, 30000));
    w->btn1->click();
    EXPECT_EQ(w->lblRslt->text(), QString::fromUtf8("您的股票") + QString::fromStdString(remark[0][0]));
    w->resize(1000, 200);
    w->show();
    grab(w, "diagnosis_in_pool_e2e.png");
}

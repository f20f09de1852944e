// The table of the sample's names: invented parts that cannot form a real listed company's name,
// branches of the usual shape from invented securities houses, people who are plainly nobody in
// particular, and the excluded real names found inside any text.
#include "sampleNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace names = sample::names;

namespace {

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(SampleNames, NoStockNameMadeOfThePartsIsARealOne) {
    std::set<std::string> made;
    for (const char* head : names::StockHeads())
        for (const auto& word : names::IndustryWords()) {
            const std::string name = std::string(head) + word.Word;
            EXPECT_TRUE(names::Allowed(name)) << name;
            made.insert(name);
            ASSERT_GE(word.Sector, 0);
            ASSERT_LT(size_t(word.Sector), names::Sectors().size());
        }
    // Enough different names for the largest sample (two markets of 2000 stocks each).
    EXPECT_GE(made.size(), 2000u);
    // Every head is two characters, so a name fits the 8-byte name field in GBK.
    for (const char* head : names::StockHeads()) EXPECT_EQ(std::string(head).size(), 6u) << head;
}

TEST(SampleNames, RealNamesAreRefusedWhereverTheyStand) {
    const struct {
        const char* text;
        bool allowed;
    } cases[] = {
        {"中信证券上海溧阳路营业部", false},
        {"国泰君安深圳益田路营业部", false},
        {"华泰证券南京中山路营业部", false},
        {"招商证券北京建国路营业部", false},
        {"东方财富证券拉萨团结路营业部", false},
        {"证券时报", false},
        {"据上海证券报报道", false},
        {"中国证券报", false},
        {"证券日报", false},
        {"华夏银行", false},
        {"贵州茅台", false},
        {"鸿澄证券上海翠屏路营业部", true},
        {"澄江财经报", true},
        {"本站编辑部", true},
    };
    for (const auto& c : cases) EXPECT_EQ(names::Allowed(c.text), c.allowed) << c.text;
}

TEST(SampleNames, FirmsSourcesAndPeopleComeFromTheTable) {
    // A branch is a house, a city, a street and "营业部".
    for (size_t h = 0; h < names::SecuritiesHouses().size(); ++h) {
        const std::string house = names::SecuritiesHouses()[h];
        EXPECT_TRUE(endsWith(house, "证券")) << house;
        const std::string branch = names::Branch(h, h + 1, h + 2);
        EXPECT_EQ(branch, house + names::BranchCities()[(h + 1) % names::BranchCities().size()] +
                              names::BranchStreets()[(h + 2) % names::BranchStreets().size()] + "营业部");
        EXPECT_TRUE(names::Allowed(branch)) << branch;
    }
    for (auto list : {names::SecuritiesHouses(), names::Newspapers(), names::ResearchHouses(),
                      names::Holders(), names::Experts(), names::Executives()})
        for (const char* n : list) EXPECT_TRUE(names::Allowed(n)) << n;
    for (const auto& o : names::OverseasStocks()) EXPECT_TRUE(names::Allowed(o.Name)) << o.Name;
    // People: a surname (one character) and a role, or 先生/女士.
    for (const std::string e : names::Experts()) {
        const std::string role = e.substr(3);
        EXPECT_TRUE(role == "分析师" || role == "研究员" || role == "老师" || role == "顾问" ||
                    role == "策略师")
            << e;
    }
    for (const std::string e : names::Executives()) {
        const std::string title = e.substr(3);
        EXPECT_TRUE(title == "先生" || title == "女士") << e;
    }
}

}  // namespace

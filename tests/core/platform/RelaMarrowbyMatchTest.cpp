/*
 * Tables of window titles, class names and MDI flags are run through MarrowbyWindowMatches, and
 * the class name for each index is checked through MarrowbyWindowClass. Windows are described by
 * plain values, so none has to be open. The last test covers how much of a long title takes part
 * in the comparison.
 */
#include "RelaMarrowbyMatch.h"

#include <gtest/gtest.h>

#include <string>

// Each index has its own rule. Some need the whole title, as 3 does, where one trailing space is
// enough to fail; 5 accepts more text after the name but none before it. Indexes 2, 6 and 8 go by
// the class, and the same text given as a title does not match.
TEST(RelaMarrowbyMatch, RulesOfEveryIndex) {
    struct Case {
        int index;
        std::string title, cls;
        bool mdi, match;
    };
    // Many rows come as a hit and a near miss for the same index. The two rows of 18 with the same
    // title differ only in the MDI flag, which that index needs.
    const Case cases[] = {
        {0, "同花顺", "", false, false},
        {1, "大智慧Level-2证券行情分析系统 - 上证指数", "X", false, true},
        {1, "大智慧", "X", true, false},
        {2, "", "THJ32Main", false, true},
        {2, "THJ32Main", "THJ32Mainx", false, false},
        {3, "钱龙旗舰2006", "", false, true},
        {3, "钱龙旗舰2006 ", "", false, false},
        {4, "钱龙旗舰2007", "", false, true},
        {4, "钱龙旗舰2006", "", false, false},
        {5, "同花顺", "", false, true},
        {5, "同花顺(v8.2) - 行情", "", false, true},
        {5, "广发同花顺", "", false, false},
        {6, "", "TForm1HSINFOnewline", false, true},
        {6, "TForm1HSINFOnewline", "", false, false},
        {7, "", "", false, false},
        {7, "anything", "TdxW_MainFrame_Class", true, false},
        {8, "", "TdxW_MainFrame_Class", false, true},
        {8, "", "tdxw_mainframe_class", false, false},  // class names compare exactly
        {9, "分析家2008", "", false, true},
        {9, "我的分析家", "", false, false},
        {10, "飞狐交易师 3.0", "", false, true},
        {11, "中国银河证券股份有限公司海王星V2", "", false, true},
        {11, "银河证券海王星", "", false, false},
        {12, "国泰君安钱龙金典版", "", false, true},
        {13, "中信证券网上交易至信版 ", "", false, true},
        {14, "申银万国神网e通金典版", "", false, true},
        {14, "申银万国神网e通金典版2", "", false, false},
        {15, "申银万国神网e通旗舰版", "", false, true},
        {15, "申银万国神网E通旗舰版", "", false, false},
        {16, "钱龙金典2005 行情", "", false, true},
        {17, "欢迎使用华泰证券网上交易", "", false, true},
        {18, "大智慧新一代", "", true, true},
        {18, "大智慧新一代", "", false, false},
        {18, "新大智慧", "MDIClient", true, true},
        {19, "广发同花顺", "", false, true},
        {19, "同花顺", "", false, false},
        {20, "同花顺", "THJ32Main", true, false},
        {-1, "同花顺", "THJ32Main", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarrowbyWindowMatches(c.index, c.title, c.cls, c.mdi), c.match)
            << c.index << " '" << c.title << "' '" << c.cls << "'";
}

// Runs one step past each end of 0 to 19. The three indexes with a class name are those matched by
// class in the table above; the others must give a null pointer.
TEST(RelaMarrowbyMatch, ClassIndexes) {
    for (int i = -1; i <= 20; ++i) {
        const char* cls = MarrowbyWindowClass(i);
        if (i == 2)
            EXPECT_STREQ(cls, "THJ32Main");
        else if (i == 6)
            EXPECT_STREQ(cls, "TForm1HSINFOnewline");
        else if (i == 8)
            EXPECT_STREQ(cls, "TdxW_MainFrame_Class");
        else
            EXPECT_EQ(cls, nullptr) << i;
    }
}

// Only the first 1,023 characters of a title count: a text past them is not seen.
TEST(RelaMarrowbyMatch, LongTitlesAreCutAtCharacters) {
    // Leaves room for just one more character before the cut at 1,023.
    const std::string pad1022 = std::string(1022, 'x');
    EXPECT_TRUE(
        MarrowbyWindowMatches(17, std::string(1018, 'x') + "华泰证券网", "", false));  // ends at 1,023
    // One more character of padding pushes the last character of the name out, and the shortened
    // name no longer matches.
    EXPECT_FALSE(
        MarrowbyWindowMatches(17, std::string(1019, 'x') + "华泰证券网", "", false));  // ends at 1,024
    // Characters, not bytes: 1,000 Chinese characters are 3,000 bytes and still fit.
    std::string han;
    for (int i = 0; i < 1000; ++i) han += "中";
    EXPECT_TRUE(MarrowbyWindowMatches(16, han + "金典2005", "", false));  // 1,006 characters
    // 1,000 + 20 leaves room for 3 characters, so only the first half of the six-character name is
    // seen.
    EXPECT_FALSE(MarrowbyWindowMatches(16, han + std::string(20, 'x') + "金典2005", "", false));
    EXPECT_TRUE(MarrowbyWindowMatches(3, "钱龙旗舰2006", "", false));
    EXPECT_FALSE(MarrowbyWindowMatches(14, pad1022 + "申银万国神网e通金典版", "", false));
}

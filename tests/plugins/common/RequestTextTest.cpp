// The pieces of request texts that come from outside: quoted texts and six-digit codes.
#include "RequestText.h"

#include <gtest/gtest.h>

// Each quote inside is doubled, then one pair goes round the whole, so a leading quote comes out
// as three. Text that already holds two quotes gets four: nothing is taken as doubled beforehand.
TEST(RequestText, QuotesAreDoubledInsideTheQuotedText) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", "''"},
        {"abc", "'abc'"},
        {"O'Neil", "'O''Neil'"},
        {"'; drop table x --", "'''; drop table x --'"},
        {"浦发''银行", "'浦发''''银行'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuotedRequestArg(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Outer spaces are trimmed and the result comes back quoted. Full-width digits and an inner space
// give no value at all, rather than a repaired code.
TEST(RequestText, OnlySixDigitCodesReachARequest) {
    EXPECT_EQ(StockCodeRequestArg(QStringLiteral("600000")), QStringLiteral("'600000'"));
    EXPECT_EQ(StockCodeRequestArg(QStringLiteral(" 000001 ")), QStringLiteral("'000001'"));
    for (const char* bad : {"", "60000", "6000001", "60000a", "SH6000", "600'00", "６００００", "600 00"})
        EXPECT_FALSE(StockCodeRequestArg(QString::fromUtf8(bad)).has_value()) << bad;
}

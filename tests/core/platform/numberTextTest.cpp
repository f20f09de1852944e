/*
 * Checks which texts parseInteger and parseBoolean accept, and that other texts give an empty
 * result instead of a number or a default.
 */
#include "numberText.h"

#include <gtest/gtest.h>

#include <climits>

using platform::parseBoolean;
using platform::parseInteger;

TEST(NumberText, IntegersAsTheConfigurationFilesWriteThem) {
    EXPECT_EQ(parseInteger(" 1080 "), 1080);
    EXPECT_EQ(parseInteger("\t-3"), -3);
    EXPECT_EQ(parseInteger("$1F"), 31);
    EXPECT_EQ(parseInteger("0x10"), 16);
    // The accepted range runs from -2147483648 to 4294967295; the list below holds the first value
    // outside each end.
    EXPECT_EQ(parseInteger("4294967295"), 4294967295LL);  // written unsigned
    EXPECT_EQ(parseInteger("-2147483648"), INT32_MIN);
    for (const char* bad :
         {"", " ", "80a", "1 2", "--1", "$", "99999999999999999999", "4294967296", "-2147483649"})
        EXPECT_FALSE(parseInteger(bad).has_value()) << bad;
}

TEST(NumberText, TruthValuesByNameOrNumber) {
    EXPECT_EQ(parseBoolean("TRUE"), true);
    EXPECT_EQ(parseBoolean("false"), false);
    EXPECT_EQ(parseBoolean("1"), true);
    // Any non-zero number tried here counts as true, negative included.
    EXPECT_EQ(parseBoolean("-1"), true);
    EXPECT_EQ(parseBoolean("0"), false);
    EXPECT_FALSE(parseBoolean("yes").has_value());
}

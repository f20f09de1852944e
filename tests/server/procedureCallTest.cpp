/*
 * Checks how a request text is split into a procedure name and typed arguments, and how the
 * arguments are written back as one key. A table of accepted spellings gives the name, arguments
 * and key expected from parseProcedureCall, and a second table lists texts it must refuse with an
 * error. The last tests cover the limits on argument count and text length, and keys built from
 * the leading arguments alone.
 */
#include "procedureCall.h"

#include <gtest/gtest.h>

using namespace quoteserver;

namespace {

// Takes the number as the parser leaves it: +016 becomes 16 and -0 becomes 0, while -3.50 keeps
// its last zero.
ProcedureArg num(const char* v) {
    return {ProcedureArg::Kind::Number, v};
}
ProcedureArg txt(const char* v) {
    return {ProcedureArg::Kind::Text, v};
}
ProcedureArg nul() {
    return {ProcedureArg::Kind::Null, ""};
}

}  // namespace

// Different spellings must end in one key: spaces around commas vanish, quotes inside a text are
// doubled again, and N'名' loses its N.
TEST(ProcedureCall, AcceptsTheForms_ThePluginsWrite) {
    struct Case {
        const char* text;
        const char* name;
        std::vector<ProcedureArg> args;
        const char* key;
    } cases[] = {
        {"sp_jmw_Free 1", "Free", {num("1")}, "1"},
        {"sp_JMW_选股器 9,16,'600000'", "选股器", {num("9"), num("16"), txt("600000")}, "9,16,'600000'"},
        {"sp_jmw_诊股器 11,16,'600000' ", "诊股器", {num("11"), num("16"), txt("600000")}, "11,16,'600000'"},
        {"[sp_JMW_Ilvo资金] 11, 16", "Ilvo资金", {num("11"), num("16")}, "11,16"},
        {"sp_JMW_机构晨会 2, 16,5", "机构晨会", {num("2"), num("16"), num("5")}, "2,16,5"},
        {"SP_JMW_关键趋势 4 , 16 ,  7", "关键趋势", {num("4"), num("16"), num("7")}, "4,16,7"},
        {"  sp_JMW_显示文章(3,1200);", "显示文章", {num("3"), num("1200")}, "3,1200"},
        {"sp_JMW_选股器 7", "选股器", {num("7")}, "7"},
        {"sp_jmw_Welcome", "Welcome", {}, ""},
        {"sp_jmw_Welcome ( )", "Welcome", {}, ""},
        {"sp_JMW_x +016,-0,-3.50,0.25",
         "x",
         {num("16"), num("0"), num("-3.50"), num("0.25")},
         "16,0,-3.50,0.25"},
        {"sp_JMW_x 'O''Neil', N'名', '', null",
         "x",
         {txt("O'Neil"), txt("名"), txt(""), nul()},
         "'O''Neil','名','',NULL"},
        {"sp_JMW_x 'a,b','c d'", "x", {txt("a,b"), txt("c d")}, "'a,b','c d'"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto call = parseProcedureCall(c.text, &error);
        ASSERT_TRUE(call) << c.text << ": " << error;
        EXPECT_EQ(call->name, c.name) << c.text;
        EXPECT_EQ(call->args, c.args) << c.text;
        EXPECT_EQ(call->argsKey(), c.key) << c.text;
    }
}

TEST(ProcedureCall, RefusesAnythingElse) {
    const char* cases[] = {
        "",
        "   ",
        "select * from users",
        "sp_other 1",
        "sp_JMW_",
        "[sp_JMW_x 1",
        "sp_JMW_x 1;drop table users",
        "sp_JMW_x 1; select 1",
        "sp_JMW_x 1,,2",
        "sp_JMW_x 1,",
        "sp_JMW_x 'open",
        "sp_JMW_x (1,2",
        "sp_JMW_x 1 2",
        "sp_JMW_x abc",
        "sp_JMW_x 1.",
        "sp_JMW_x nullx",
        "sp_JMW_x 0x10",
        "sp_JMW_x' 1",
        "[sp_JMW_a b] 1",
        "[sp_JMW_a,b] 1",
        "[sp_JMW_a(b] 1",
        "exec sp_JMW_x 1",
        "sp_JMW_x 1 -- comment",
    };
    for (const char* c : cases) {
        // Fresh for each text, so a message left by an earlier refusal cannot satisfy the check.
        std::string error;
        EXPECT_FALSE(parseProcedureCall(c, &error)) << c;
        EXPECT_FALSE(error.empty()) << c;
    }
}

TEST(ProcedureCall, LimitsArgumentsAndLength) {
    // Starts with one argument and the loop adds kMaxProcedureArgs - 1, which lands exactly on the
    // limit; one more is refused.
    std::string many = "sp_JMW_x 0";
    for (size_t i = 1; i < kMaxProcedureArgs; ++i) many += ",1";
    EXPECT_TRUE(parseProcedureCall(many));
    EXPECT_FALSE(parseProcedureCall(many + ",1"));
    // The quoted text alone has the permitted length, so prefix and quotes push the whole over it.
    std::string longText = "sp_JMW_x '" + std::string(kMaxProcedureText, 'a') + "'";
    EXPECT_FALSE(parseProcedureCall(longText));
}

TEST(ProcedureCall, KeyOfALeadingPart) {
    auto call = parseProcedureCall("sp_JMW_热点解密 5,16,'880301'");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->argsKey(0), "");
    EXPECT_EQ(call->argsKey(1), "5");
    EXPECT_EQ(call->argsKey(2), "5,16");
    // Asking for more arguments than there are gives the whole key.
    EXPECT_EQ(call->argsKey(9), "5,16,'880301'");
}

/*
 * Checks which stored rows answer a parsed call and how they are put into the reply text. Each
 * test fills its own database, parses a request and passes it to answerProcedure, which tries the
 * call's keys from the most exact to the empty one and joins the rows of the first key that has
 * some. The tests without the database check the two parts this rests on: the order of the
 * candidate keys and the parsing of the stored field arrays.
 */
#include "procedureReplies.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "gbkText.h"
#include "serverTestDb.h"

using namespace quoteserver;

namespace {

// "Г" and "Ε" in GBK.
const std::string kF = "\xA7\xA4";
// Both marks close what they follow, the last field and row included: a row holding just "any"
// becomes any, kF, kR.
const std::string kR = "\xA6\xA5";

// googletest builds a new object for each test, so rows a test adds are gone in the next one.
class ProcedureReplies : public ::testing::Test {
protected:
    void SetUp() override {
        // The args column holds text in the form argsKey writes. The rows of key 0 go in with
        // row_no 2 first, to show that replies follow row_no and not insertion.
        t.exec(
            "INSERT INTO sp_procedures(name, data_date, data_time) VALUES('选股器', 20240614, 93000), "
            "('Free', 0, 0);"
            "INSERT INTO sp_reply_rows(name, args, row_no, fields) VALUES"
            " ('选股器', '9,16,''600000''', 1, json_array('强势', 12.5)),"
            " ('选股器', '9,16', 1, json_array('一般')),"
            " ('选股器', '0', 2, json_array('600001', '乙')),"
            " ('选股器', '0', 1, json_array('600000', '甲', '')),"
            " ('选股器', '', 1, json_array('any'));"
            "INSERT INTO sp_reply_rows(name, args, row_no, fields, field_end) VALUES"
            " ('Free', '2', 1, json_array('a', 'b'), '`');");
    }
    // A text that does not parse is reported here as a failure, so in a passing test an empty
    // result means an unknown procedure.
    std::optional<ProcedureReply> ask(const char* text) {
        auto call = parseProcedureCall(text);
        EXPECT_TRUE(call) << text;
        return call ? answerProcedure(t.db, *call) : std::nullopt;
    }
    servertest::SchemaDb t;
};

}  // namespace

TEST_F(ProcedureReplies, RowsOfTheWholeArgumentListComeFirst) {
    auto r = ask("sp_JMW_选股器 9,16,'600000'");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->date, 20240614u);
    EXPECT_EQ(r->time, 93000u);
    EXPECT_EQ(r->text, platform::utf8ToGbk("强势") + kF + "12.5" + kF + kR);
}

// 9,16,'600001' has no rows and drops to 9,16; 0,16 drops to 0; 5 ends at the empty key. The empty
// third field of 600000 still gets its mark, hence two kF in a row.
TEST_F(ProcedureReplies, FallsBackToTheLongestLeadingPartWithRows) {
    struct Case {
        const char* text;
        std::string expected;
    } cases[] = {
        {"sp_JMW_选股器 9,16,'600001'", platform::utf8ToGbk("一般") + kF + kR},
        {"sp_jmw_选股器 9, 16", platform::utf8ToGbk("一般") + kF + kR},
        {"sp_JMW_选股器 0,16", "600000" + kF + platform::utf8ToGbk("甲") + kF + kF + kR + "600001" + kF +
                                   platform::utf8ToGbk("乙") + kF + kR},
        {"sp_JMW_选股器 5", "any" + kF + kR},
    };
    for (const auto& c : cases) {
        auto r = ask(c.text);
        ASSERT_TRUE(r) << c.text;
        EXPECT_EQ(r->text, c.expected) << c.text;
    }
}

TEST_F(ProcedureReplies, ProcedureNamesIgnoreLetterCase) {
    auto r = ask("sp_jmw_free 2");
    ASSERT_TRUE(r);
    // field_end replaces the field mark for this row, but the row mark stays kR.
    EXPECT_EQ(r->text, "a`b`" + kR);
}

// Free has rows for key 2 and none for the empty key, so nothing catches 7,16. The empty text
// tells a known procedure from the missing reply of an unknown one.
TEST_F(ProcedureReplies, KnownProcedureWithoutRowsAnswersEmptyUnknownNothing) {
    auto r = ask("sp_jmw_Free 7,16");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, "");
    EXPECT_FALSE(ask("sp_JMW_未知过程 1"));
}

TEST_F(ProcedureReplies, ArgumentsNeverReachTheStatementAsSql) {
    // A text argument holding SQL is only a value compared with the args column.
    t.exec(
        "INSERT INTO sp_reply_rows(name, args, row_no, fields) VALUES('Free', '''x'''' OR 1=1 --''', 1, "
        "json_array('hit'))");
    auto r = ask("sp_jmw_Free 'x'' OR 1=1 --'");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, "hit" + kF + kR);
    // Six rows from SetUp and the one added above.
    EXPECT_EQ(t.scalar("SELECT count(*) FROM sp_reply_rows"), 7);
}

// Longer keys come first, then those with fewer stars, and among equals the star furthest right.
// Three arguments give 8 + 4 + 2 + 1 = 15 keys.
TEST(ProcedureKeys, CandidatesLongestFirstExactBeforeAnyValue) {
    auto call = parseProcedureCall("sp_JMW_x 1,16,'a'");
    ASSERT_TRUE(call);
    const std::vector<std::string> expected = {"1,16,'a'", "1,16,*",  "1,*,'a'", "*,16,'a'", "1,*,*",
                                               "*,16,*",   "*,*,'a'", "*,*,*",   "1,16",     "1,*",
                                               "*,16",     "*,*",     "1",       "*",        ""};
    EXPECT_EQ(candidateArgKeys(*call), expected);
    // Beyond the first arguments only exact values are looked up there.
    auto many = parseProcedureCall("sp_JMW_x 1,2,3,4,5");
    ASSERT_TRUE(many);
    const auto keys = candidateArgKeys(*many);
    EXPECT_EQ(keys.front(), "1,2,3,4,5");
    // The fifth argument stays exact and the star starts at the fourth. With one-character
    // arguments the fifth sits at index 8, which the count below inspects.
    EXPECT_EQ(keys[1], "1,2,3,*,5");
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "*,*,*,*,5"), 1);
    EXPECT_EQ(std::count_if(keys.begin(), keys.end(),
                            [](const std::string& k) { return k.size() > 8 && k[8] == '*'; }),
              0);
}

// An empty array stored under 5,*,* is an answer of its own and stops the search before the
// fallback row. 5,16 has two arguments, so that three-part key does not apply and the fallback
// answers.
TEST_F(ProcedureReplies, AnyValueKeysAndExplicitEmptyAnswers) {
    t.exec(
        "INSERT INTO sp_procedures(name) VALUES('热点解密');"
        "INSERT INTO sp_reply_rows(name, args, row_no, fields) VALUES"
        " ('热点解密', '6,*', 1, json_array('880301', '银行板块')),"
        " ('热点解密', '5,*,''880301''', 1, json_array('880301', '3')),"
        " ('热点解密', '5,*,*', 1, '[]'),"
        " ('热点解密', '', 1, json_array('fallback'));");
    struct Case {
        const char* text;
        std::string expected;
    } cases[] = {
        {"sp_JMW_热点解密 6,16", "880301" + kF + platform::utf8ToGbk("银行板块") + kF + kR},
        {"sp_JMW_热点解密 6,8", "880301" + kF + platform::utf8ToGbk("银行板块") + kF + kR},
        {"sp_JMW_热点解密 5,16,'880301'", "880301" + kF + "3" + kF + kR},
        {"sp_JMW_热点解密 5,16,'880399'", ""},  // no record, not the fallback
        {"sp_JMW_热点解密 5,16", "fallback" + kF + kR},
        {"sp_JMW_热点解密 7,16", "fallback" + kF + kR},
    };
    for (const auto& c : cases) {
        auto r = ask(c.text);
        ASSERT_TRUE(r) << c.text;
        EXPECT_EQ(r->text, c.expected) << c.text;
    }
}

TEST(ProcedureRows, StoredFieldArrays) {
    struct Case {
        const char* json;
        bool ok;
        std::vector<std::string> fields;
    } cases[] = {
        {R"(["600000","强势"])", true, {"600000", "强势"}},
        {R"( [ "a" , 12.5 , -3 , true , false , null ] )", true, {"a", "12.5", "-3", "1", "0", ""}},
        {R"([])", true, {}},
        {R"(["q\"b\\s\/\n\t","\u4e2d\u6587","\ud83d\ude00"])",
         true,
         {"q\"b\\s/\n\t", "中文", "\xF0\x9F\x98\x80"}},
        {R"(["<p style=\"LINE-HEIGHT: 17pt\">"])", true, {"<p style=\"LINE-HEIGHT: 17pt\">"}},
        {R"(["a")", false, {}},
        {R"(["a",])", false, {}},
        {R"(["a"] x)", false, {}},
        {R"({"a":1})", false, {}},
        {R"(["\ud83d"])", false, {}},
        {R"(["\x"])", false, {}},
        {R"([abc])", false, {}},
        {"[\"tab\there\"]", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        // The old entry must be gone after a successful parse. After a refusal the contents are
        // left unchecked.
        std::vector<std::string> out{"stale"};
        EXPECT_EQ(parseFieldArray(c.json, out), c.ok) << c.json;
        if (c.ok) {
            EXPECT_EQ(out, c.fields) << c.json;
        }
    }
}

TEST_F(ProcedureReplies, RowsThatAreNoFieldArrayAreLeftOut) {
    t.exec(
        "INSERT INTO sp_reply_rows(name, args, row_no, fields) VALUES"
        " ('Free', '9', 1, 'not json'), ('Free', '9', 2, json_array('ok'));");
    // The unreadable row 1 is skipped without spoiling the reply; row 2 still arrives.
    auto r = ask("sp_jmw_Free 9");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, "ok" + kF + kR);
}

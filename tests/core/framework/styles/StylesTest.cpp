// The style-scheme binding against documents written and read with pugixml directly.
#include "PluginBase.h"
#include "TestSupport.h"
#include "styles.h"
#include "testDir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Does not create folders, so the parent must exist already. Binary mode matters for the GBK test,
// whose bytes must arrive unchanged.
void writeFile(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Returns a set so that the order of attributes does not matter, while both a missing and an
// unexpected extra one make the comparison fail.
std::set<std::string> attributeNames(pugi::xml_node n) {
    std::set<std::string> names;
    for (pugi::xml_attribute a : n.attributes()) names.insert(a.name());
    return names;
}

// The note between the first two schemes makes child position and scheme index differ: scheme 1 is
// the third child element and scheme 2 the fourth.
const char kThreeSchemes[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Style xmlns="http://www.velmora.com/Style" current="2" theme="3">
  <scheme name="一" SysDef="true"/>
  <note>not a scheme</note>
  <scheme name="二" SysDef="false"/>
  <scheme name="三"/>
</Style>)";

}  // namespace

TEST(StylesBinding, NewStyleWithOneNamedSchemeWritesThatDocument) {
    TXMLStyleType style = NewStyle();
    EXPECT_EQ(style.Count(), 0);
    // Add returns a binding to the new node inside the document, so setting the name on this
    // temporary changes style itself.
    style.Add().Set_Name("自定义方案");

    std::ostringstream text;
    // The document is saved to text and parsed again, so the checks see what a file would hold and
    // not just the tree in memory.
    style.Document()->Doc.save(text);
    pugi::xml_document check;
    ASSERT_TRUE(check.load_string(text.str().c_str()));
    pugi::xml_node root = check.document_element();
    EXPECT_STREQ(root.name(), "Style");
    EXPECT_STREQ(root.attribute("xmlns").value(), "http://www.velmora.com/Style");
    ASSERT_EQ(std::distance(root.children().begin(), root.children().end()), 1);
    EXPECT_STREQ(root.first_child().name(), "scheme");
    // Properties that were never set must leave no attribute behind, so there is no SysDef here.
    EXPECT_EQ(attributeNames(root.first_child()), std::set<std::string>{"name"});
    EXPECT_STREQ(root.first_child().attribute("name").value(), "自定义方案");
}

TEST(StylesBinding, SchemesAreCountedAndIndexedInDocumentOrderAmongOtherElements) {
    TXMLStyleType style = ParseStyle(kThreeSchemes);
    EXPECT_EQ(style.Count(), 3);
    EXPECT_EQ(style.Get_Scheme(2).Get_Name(), "三");
    EXPECT_EQ(style.Get_Scheme(1).Get_Name(), "二");
    EXPECT_EQ(style.Get_Current(), 2);
    EXPECT_EQ(style.Get_Theme(), 3);
    EXPECT_TRUE(style.Get_Scheme(0).Get_SysDef());
    EXPECT_FALSE(style.Get_Scheme(1).Get_SysDef());
    EXPECT_FALSE(style.Get_Scheme(2).Get_SysDef());  // missing
    // Valid indexes run from 0 to Count() - 1. Both ends throw instead of returning an empty
    // binding.
    EXPECT_THROW(style.Get_Scheme(3), std::out_of_range);
    EXPECT_THROW(style.Get_Scheme(-1), std::out_of_range);
}

TEST(StylesBinding, EveryPropertyRoundTripsThroughAFileUnderItsExactName) {
    const fs::path dir = freshTestDir("styles-");
    {
        // The binding lives only in this block, so what is read below can come from nowhere but
        // the file.
        TXMLStyleType style = NewStyle();
        style.Set_Current(1);
        style.Set_Theme(4);
        style.Add().Set_Name("first");
        TXMLSchemeType scheme = style.Add();
        scheme.Set_Name("经典");
        scheme.Set_SysDef(true);
        scheme.Get_Base().Set_Name("基本");
        scheme.Get_Grid().Set_Name("行情");
        scheme.Get_Table().Set_Name("资讯");
        scheme.Get_KLine().Set_Name("K线");
        TXMLItemType item = scheme.Get_Table().Add();
        item.Set_Name("默认");
        item.Set_Color(-16777211);
        item.Set_FontName("宋体");
        item.Set_FontSize(9);
        item.Set_FontBold(true);
        // Setting false is not the same as leaving a property unset: FontItalic is expected among
        // the written attributes below.
        item.Set_FontItalic(false);
        item.Set_FontUnderline(true);
        item.Set_FontStrikeOut(true);
        item.Set_FontColor(0x7981FE);
        style.SaveToFile(dir / "styles.xml");
    }

    pugi::xml_document raw;
    // Read with pugixml directly, because a name misspelled in the same way in setter and getter
    // would still survive a round trip through the bindings.
    ASSERT_TRUE(raw.load_file((dir / "styles.xml").c_str()));
    pugi::xml_node root = raw.document_element();
    EXPECT_STREQ(root.name(), "Style");
    EXPECT_EQ(attributeNames(root), (std::set<std::string>{"xmlns", "current", "theme"}));
    pugi::xml_node scheme = root.find_child_by_attribute("scheme", "name", "经典");
    ASSERT_TRUE(scheme);
    EXPECT_EQ(attributeNames(scheme), (std::set<std::string>{"name", "SysDef"}));
    std::vector<std::string> groups;
    // The groups appear in the order Base, Grid, Table, KLine, the same in which the getters above
    // first asked for them.
    for (pugi::xml_node g : scheme.children()) groups.push_back(g.name());
    EXPECT_EQ(groups, (std::vector<std::string>{"Base", "Grid", "Table", "KLine"}));
    pugi::xml_node item = scheme.child("Table").child("item");
    EXPECT_EQ(attributeNames(item),
              (std::set<std::string>{"name", "color", "FontName", "FontSize", "FontBold", "FontItalic",
                                     "FontUnderline", "FontStrikeOut", "FontColor"}));
    // Colours are written as signed decimals. This one has the bits 0xFF000005, so writing it as
    // unsigned would give a different text.
    EXPECT_STREQ(item.attribute("color").value(), "-16777211");
    EXPECT_STREQ(item.attribute("FontColor").value(), "7963134");

    TXMLStyleType back = LoadStyle(dir / "styles.xml");
    EXPECT_EQ(back.Get_Xmlns(), C_StyleNamespace);
    EXPECT_EQ(back.Get_Current(), 1);
    EXPECT_EQ(back.Get_Theme(), 4);
    TXMLSchemeType s = back.Get_Scheme(1);
    EXPECT_EQ(s.Get_Name(), "经典");
    EXPECT_TRUE(s.Get_SysDef());
    EXPECT_EQ(s.Get_Base().Get_Name(), "基本");
    EXPECT_EQ(s.Get_KLine().Get_Name(), "K线");
    // Read through the getters this time. Each value differs from what a missing attribute would
    // give, except FontItalic, which is false either way.
    TXMLItemType i = s.Get_Table().Get_Item(0);
    EXPECT_EQ(i.Get_Name(), "默认");
    EXPECT_EQ(i.Get_Color(), -16777211);
    EXPECT_EQ(i.Get_FontName(), "宋体");
    EXPECT_EQ(i.Get_FontSize(), 9);
    EXPECT_TRUE(i.Get_FontBold());
    EXPECT_FALSE(i.Get_FontItalic());
    EXPECT_TRUE(i.Get_FontUnderline());
    EXPECT_TRUE(i.Get_FontStrikeOut());
    EXPECT_EQ(i.Get_FontColor(), 0x7981FE);
    // Save writes to the file the document came from.
    back.Set_Theme(2);
    // Save takes no path: LoadStyle has to remember where the document came from.
    back.Save();
    EXPECT_EQ(LoadStyle(dir / "styles.xml").Get_Theme(), 2);
}

TEST(StylesBinding, AttributeTextConvertsAsTheFileWritersSpelledIt) {
    struct Case {
        const char* text;  // nullptr: attribute missing
        int32_t integer;
        bool boolean;
    };
    // Each text is used as both a number and a flag. Numbers may carry blanks or a $ or 0x prefix,
    // and must be numeric to the last character, so "12abc" is 0. 4294967295 still fits 32 bits
    // and becomes -1, while 4294967296 does not and gives 0. A flag is true for "true" in either
    // spelling or for a number other than 0.
    const Case cases[] = {
        {nullptr, 0, false},      {"", 0, false},
        {"12", 12, true},         {" -5 ", -5, true},
        {"$FF", 255, true},       {"0x7981FE", 0x7981FE, true},
        {"4294967295", -1, true}, {"-2147483648", INT32_MIN, true},
        {"4294967296", 0, false}, {"abc", 0, false},
        {"12abc", 0, false},      {"True", 0, true},
        {"FALSE", 0, false},      {"true", 0, true},
        {"0", 0, false},          {"-1", -1, true},
    };
    for (const Case& c : cases) {
        std::string xml = "<Style><scheme><Base><item";
        // A null text leaves both attributes out, which keeps a missing attribute apart from an
        // empty one, although both read as 0 and false.
        if (c.text) xml += std::string(" color=\"") + c.text + "\" FontBold=\"" + c.text + "\"";
        xml += "/></Base></scheme></Style>";
        TXMLItemType item = ParseStyle(xml).Get_Scheme(0).Get_Base().Get_Item(0);
        EXPECT_EQ(item.Get_Color(), c.integer) << (c.text ? c.text : "(missing)");
        EXPECT_EQ(item.Get_FontBold(), c.boolean) << (c.text ? c.text : "(missing)");
    }
}

TEST(StylesBinding, InsertAddAndDeleteKeepTheOrderOfTheItems) {
    TXMLStyleType style = NewStyle();
    TXMLBaseType base = style.Add().Get_Base();
    base.Add().Set_Name("b");
    // The list grows from b to ab, then abd, and the last Insert(2) puts c in front of d, giving
    // abcd.
    base.Insert(0).Set_Name("a");
    base.Insert(2).Set_Name("d");  // at the count: appended
    base.Insert(2).Set_Name("c");
    // With four items, Insert accepts 0 to 4, the last meaning append, so 5 is the first index
    // refused.
    EXPECT_THROW(base.Insert(5), std::out_of_range);
    EXPECT_THROW(base.Insert(-1), std::out_of_range);
    std::string order;
    for (int i = 0; i < base.Count(); ++i) order += base.Get_Item(i).Get_Name();
    EXPECT_EQ(order, "abcd");
    base.Delete(1);
    // Removing b leaves a, c, d, so c moves down to index 1. Delete has no use for the count
    // itself, hence index 3 throws here though Insert would accept it.
    EXPECT_EQ(base.Count(), 3);
    EXPECT_EQ(base.Get_Item(1).Get_Name(), "c");
    EXPECT_THROW(base.Delete(3), std::out_of_range);

    style.Add().Set_Name("second");
    // The scheme that held base was never named, so the order is now first, unnamed, second. After
    // the delete below, second is at index 1 again.
    style.Insert(0).Set_Name("first");
    ASSERT_EQ(style.Count(), 3);
    EXPECT_EQ(style.Get_Scheme(0).Get_Name(), "first");
    style.Delete(0);
    EXPECT_EQ(style.Count(), 2);
    EXPECT_EQ(style.Get_Scheme(1).Get_Name(), "second");
}

TEST(StylesBinding, AMissingCollectionIsCreatedEmptyWhenAskedFor) {
    TXMLStyleType style = ParseStyle("<Style><scheme name='x'><Table name='t'/></scheme></Style>");
    TXMLSchemeType scheme = style.Get_Scheme(0);
    // The getter adds a missing Base node to the document, so merely asking for a collection
    // changes what a later save would write.
    EXPECT_EQ(scheme.Get_Base().Count(), 0);
    EXPECT_EQ(scheme.Get_Table().Get_Name(), "t");
    EXPECT_TRUE(scheme.Node().child("Base"));
    // Asking again finds the one created, not a second.
    scheme.Get_Base();
    // Counted over all Base children, since a duplicate would go unnoticed by child(), which
    // returns the first match.
    EXPECT_EQ(std::distance(scheme.Node().children("Base").begin(), scheme.Node().children("Base").end()), 1);
}

TEST(StylesBinding, ACloneIsIndependentUntilACopyIsAppended) {
    TXMLStyleType style = ParseStyle(kThreeSchemes);
    TXMLSchemeType copy = style.Get_Scheme(0).Clone();
    copy.Set_Name("另存");
    // The item is added to the copy's Grid only. It must be absent from the original and still
    // turn up after the append, which proves that whole subtrees are copied.
    copy.Get_Grid().Add().Set_Name("默认");
    EXPECT_EQ(style.Get_Scheme(0).Get_Name(), "一");
    EXPECT_EQ(style.Count(), 3);

    // AppendCopy puts a copy at the end and returns the binding of the new node in style. The
    // change of SysDef made through it is therefore visible in style, unlike the earlier changes
    // made to the clone.
    TXMLSchemeType appended = style.AppendCopy(copy);
    EXPECT_EQ(style.Count(), 4);
    EXPECT_EQ(style.Get_Scheme(3).Get_Name(), "另存");
    EXPECT_EQ(style.Get_Scheme(3).Get_Grid().Get_Item(0).Get_Name(), "默认");
    appended.Set_SysDef(false);
    EXPECT_EQ(style.Get_Scheme(3).Node().attribute("SysDef").value(), std::string("false"));
}

TEST(StylesBinding, TheDocumentLivesWhileAnyBindingOfItIsHeld) {
    // Declared outside the block so that it outlives style, the object it is taken from.
    TXMLItemType item;
    {
        TXMLStyleType style =
            ParseStyle("<Style><scheme><KLine><item name='阳线' color='255'/></KLine></scheme></Style>");
        item = style.Get_Scheme(0).Get_KLine().Get_Item(0);
    }
    // A pugixml node is a bare handle that dies with its document, so the item must share
    // ownership of the document for this read to be valid.
    EXPECT_EQ(item.Get_Name(), "阳线");
    EXPECT_EQ(item.Get_Color(), 255);
}

TEST(StylesFile, MissingMalformedOrForeignFilesRaiseTheStyleError) {
    const fs::path dir = freshTestDir("styles-");
    EXPECT_THROW(LoadStyle(dir / "none.xml"), EStyleFileError);
    // Tags left open, an empty file, a well-formed file with another root element and a folder
    // must all raise the same exception type, so that callers need to catch only one.
    writeFile(dir / "cut.xml", "<Style current=\"0\"><scheme name=\"a\">");
    EXPECT_THROW(LoadStyle(dir / "cut.xml"), EStyleFileError);
    writeFile(dir / "empty.xml", "");
    EXPECT_THROW(LoadStyle(dir / "empty.xml"), EStyleFileError);
    writeFile(dir / "other.xml", "<layout/>");
    EXPECT_THROW(LoadStyle(dir / "other.xml"), EStyleFileError);
    fs::create_directory(dir / "folder.xml");
    EXPECT_THROW(LoadStyle(dir / "folder.xml"), EStyleFileError);
}

TEST(StylesFile, ABrokenFileFallsBackToTheBuiltInSchemesWithALoggedError) {
    const fs::path dir = freshTestDir("styles-");
    writeFile(dir / "styles.xml", "<Style><scheme name=\"a\"></Style>");
    LogCapture log;
    bool usedDefault = false;
    // The fallback document keeps the path it was asked for, which is why Save() below needs no
    // file name and overwrites the broken file.
    TXMLStyleType style = LoadStyleOrDefault(dir / "styles.xml", &usedDefault);
    EXPECT_TRUE(usedDefault);
    EXPECT_TRUE(log.contains("styles.xml")) << "no log line names the file";
    EXPECT_EQ(style.Count(), DefaultStyle().Count());
    EXPECT_EQ(style.Get_Scheme(0).Get_Name(), DefaultStyle().Get_Scheme(0).Get_Name());
    // Saving repairs the file.
    style.Save();
    EXPECT_EQ(LoadStyle(dir / "styles.xml").Count(), DefaultStyle().Count());

    LogCapture quiet;
    // usedDefault is still true from the first call, so this shows that the flag is also written
    // on success and not only set on failure.
    LoadStyleOrDefault(dir / "styles.xml", &usedDefault);
    EXPECT_FALSE(usedDefault);
    EXPECT_TRUE(LogCapture::lines().empty());
}

TEST(StylesFile, AFailedSaveLeavesThePreviousFileWhole) {
    const fs::path dir = freshTestDir("styles-");
    TXMLStyleType style = NewStyle();
    style.Add().Set_Name("kept");
    style.SaveToFile(dir / "styles.xml");
    // Kept as bytes, to show after the failed saves that the good file was not even partly
    // rewritten.
    const std::string before = readWholeFile(dir / "styles.xml");
    EXPECT_THROW(style.SaveToFile(dir / "missing-folder" / "styles.xml"), EStyleFileError);
    fs::create_directory(dir / "taken");  // a folder where the file should go
    EXPECT_THROW(style.SaveToFile(dir / "taken"), EStyleFileError);
    EXPECT_EQ(readWholeFile(dir / "styles.xml"), before);
    // A failed save must also clear up after itself: no file with .tmp in its name may be left in
    // the folder.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    // A new document has no path to remember, so Save must throw and not pick a name of its own.
    EXPECT_THROW(NewStyle().Save(), EStyleFileError);  // no file name
}

TEST(StylesFile, AFileDeclaredInTheChineseCodePageIsReadAsSuch) {
    const fs::path dir = freshTestDir("styles-");
    // "经典" and "默认" in GBK.
    writeFile(
        dir / "styles.xml",
        "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Style current=\"0\"><scheme name=\"\xBE\xAD\xB5\xE4\">"
        "<Table><item name=\"\xC4\xAC\xC8\xCF\" color=\"0\"/></Table></scheme></Style>");
    // pugixml has no decoder for this code page, so the loader must convert the text according to
    // the declaration before the names can compare equal.
    TXMLStyleType style = LoadStyle(dir / "styles.xml");
    EXPECT_EQ(style.Get_Scheme(0).Get_Name(), "经典");
    EXPECT_EQ(style.Get_Scheme(0).Get_Table().Get_Item(0).Get_Name(), "默认");
    style.Save();  // written back as UTF-8
    const std::string text = readWholeFile(dir / "styles.xml");
    // The declaration has to change together with the bytes. UTF-8 text still marked GB2312 would
    // be decoded wrongly at the next load.
    EXPECT_NE(text.find("encoding=\"UTF-8\""), std::string::npos);
    EXPECT_NE(text.find("经典"), std::string::npos);
}

// The shipped file is the compiled-in one, and it names the styles the windows ask for.
TEST(StylesFile, TheShippedSchemesCarryTheVocabularyOfTheWindows) {
    // Compared byte for byte, so a change to the shipped file must be made in the compiled-in text
    // as well, and the other way round.
    EXPECT_EQ(readWholeFile(fs::path(VELMORA_SOURCE_DIR) / "config" / "styles.xml"),
              std::string(DefaultStylesXml()));
    TXMLStyleType style = DefaultStyle();
    ASSERT_GE(style.Count(), 1);
    EXPECT_EQ(style.Get_Xmlns(), C_StyleNamespace);
    EXPECT_GE(style.Get_Current(), 0);
    // An index outside the schemes would be quietly replaced by the first one at load, so a wrong
    // default has to be caught here.
    EXPECT_LT(style.Get_Current(), style.Count());
    EXPECT_GE(style.Get_Theme(), 0);
    EXPECT_LE(style.Get_Theme(), 4);
    std::set<std::string> schemeNames;
    for (int s = 0; s < style.Count(); ++s) {
        TXMLSchemeType scheme = style.Get_Scheme(s);
        SCOPED_TRACE(scheme.Get_Name());
        // insert().second is false when the name was already in the set.
        EXPECT_TRUE(schemeNames.insert(scheme.Get_Name()).second) << "scheme names repeat";
        EXPECT_TRUE(scheme.Get_SysDef());
        // Takes the common collection type, so the same lambda serves both Base and Table.
        auto names = [](const TXMLItemCollection& c) {
            std::set<std::string> n;
            for (int i = 0; i < c.Count(); ++i) n.insert(c.Get_Item(i).Get_Name());
            return n;
        };
        const std::set<std::string> base = names(scheme.Get_Base());
        // These are the three suffixes of the grid variants. If one were missing, its variant
        // would just keep the item's own background, with no error to show for it.
        for (const char* n : {"利多", "利空", "警示"}) EXPECT_TRUE(base.count(n)) << n;
        const std::set<std::string> table = names(scheme.Get_Table());
        // Relies on the tags from stOrg to stTitle2 being consecutive and on C_StyleTag being
        // indexed by them. A tag added in between needs an item in every shipped scheme.
        for (int tag = stOrg; tag <= stTitle2; ++tag)
            EXPECT_TRUE(table.count(C_StyleTag[tag])) << C_StyleTag[tag];
        EXPECT_TRUE(table.count("分隔线"));
        EXPECT_GT(scheme.Get_Grid().Count(), 0);
        EXPECT_GT(scheme.Get_KLine().Count(), 0);
        // empty() on a pugixml attribute asks whether it is absent, not whether its text is empty,
        // so each group must carry a name attribute.
        for (const auto* group : {"Base", "Grid", "Table", "KLine"})
            EXPECT_FALSE(scheme.Node().child(group).attribute("name").empty()) << group;
    }
}

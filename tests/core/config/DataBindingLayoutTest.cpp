// The layout file and the layout sizes file through their bindings: what is read where, what is
// an error and how it is named, the plug-in order the layout gives, the sizes walk both ways, the
// start-up corrections, and the shipped pair of files.
#include "DataBindingLayout.h"
#include "DataBindingLayoutConfig.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace databinding;
namespace lo = databinding::layout;
namespace lc = databinding::layoutconfig;

namespace {

// Shared by two tests. Scheme 0 is whole: four libs under its clients, two in sysmodels, and a
// menu tree that repeats plugins and holds comments at two depths. Scheme 1 has an align that is
// not a number, so reading it throws. Adding or moving a lib or menu here changes the counts and
// the plugin order those tests expect.
const char* const kTwoSchemes = R"(<?xml version="1.0" encoding="UTF-8"?>
<Layout xmlns="http://www.velmora.com/Layout">
  <scheme>
    <pages><PageProp caption="综合"/><PageProp caption="个股"/></pages>
    <sites>
      <site align="3" width="300" height="700">
        <page name="a">
          <client type="0" align="0" width="300" height="200" tabhide="true" hidecaption="false">
            <lib plugin="Jaspe" name="TPluginJaspe" caption="专家"/>
          </client>
          <client type="2" align="4" width="300" height="-5">
            <lib plugin="Vosk" name="TPluginVosk"/>
          </client>
        </page>
        <page>
          <client type="1" align="0" width="300" height="700">
            <lib plugin="Vekko" name="TPluginVekko" caption="头条"/>
            <lib plugin="Wurra" name="TPluginWurra"/>
          </client>
        </page>
      </site>
    </sites>
    <menus>
      <menu caption="leaf on the bar" id="0" name="TPluginKessa" plugin="Kessa"/>
      <menu caption="统计">
        <menu caption="一" id="0" name="TPluginKessa" plugin="Kessa"/>
        <menu caption="二级">
          <!-- a comment does not make a leaf a submenu -->
          <menu caption="三级">
            <menu caption="深" id="5" index="9" name="TPluginFerrul" plugin="Ferrul"><!-- leaf --></menu>
          </menu>
          <menu caption="again" id="1" name="TPluginKessa" plugin="KESSA"/>
          <menu caption="also" id="1" name="TPluginJaspe" plugin="jaspe"/>
        </menu>
      </menu>
      <menu caption="海外"><menu caption="x" id="0" name="TPluginGorra" plugin="Gorra"/></menu>
    </menus>
    <sysmodels>
      <lib plugin="Brindle" name="TPluginBrindle"/>
      <lib plugin="Nimbrel" name="TPluginArticles" caption="not read"/>
    </sysmodels>
  </scheme>
  <scheme><sites><site align="oops"/></sites></scheme>
</Layout>
)";

// Binary mode keeps the bytes as they are on disk, so the result can be compared with the
// document's text. A file that cannot be opened gives an empty string, which then fails the
// comparison instead of throwing.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(LayoutFile, ReadsEveryAttributeWhereTheProgramReadsIt) {
    auto doc = lo::LoadLayoutDocumentFromText(kTwoSchemes);
    ASSERT_EQ(doc->Count(), 2);
    const lo::IXMLSchemeType s = doc->scheme(0);
    ASSERT_EQ(s.pages().Count(), 2);
    EXPECT_EQ(s.pages().PageProp(1).caption(), "个股");
    const lo::IXMLSiteType site = s.sites().site(0);
    EXPECT_EQ(site.align(), 3);
    EXPECT_EQ(site.width(), 300);
    EXPECT_EQ(site.height(), 700);
    ASSERT_EQ(site.Count(), 2);
    EXPECT_EQ(site.page(0).name(), "a");
    EXPECT_EQ(site.page(1).name(), "");  // absent: no effect

    // Page and Client are indexes within site 0 and Libs is the number of lib children; the rest
    // are the attribute values expected there.
    struct TClientRow {
        int Page, Client, Type, Align, Width, Height;
        bool TabHide;
        int Libs;
    };
    // The second row has a height of -5: the binding hands a negative number through unchanged and
    // does not clamp or refuse it.
    const TClientRow rows[] = {
        {0, 0, 0, 0, 300, 200, true, 1},
        {0, 1, 2, 4, 300, -5, false, 1},  // tabhide absent reads false
        {1, 0, 1, 0, 300, 700, false, 2},
    };
    for (const TClientRow& r : rows) {
        SCOPED_TRACE(std::to_string(r.Page) + "/" + std::to_string(r.Client));
        const lo::IXMLclientType c = site.page(r.Page).client(r.Client);
        EXPECT_EQ(c.type(), r.Type);
        EXPECT_EQ(c.align(), r.Align);
        EXPECT_EQ(c.width(), r.Width);
        EXPECT_EQ(c.height(), r.Height);
        EXPECT_EQ(c.tabhide(), r.TabHide);
        EXPECT_EQ(c.Count(), r.Libs);
    }
    const lo::IXMLLibType lib = site.page(0).client(0).lib(0);
    EXPECT_EQ(lib.plugin(), "Jaspe");
    EXPECT_EQ(lib.name(), "TPluginJaspe");
    EXPECT_EQ(lib.caption(), "专家");
    EXPECT_EQ(site.page(0).client(1).lib(0).caption(), "");  // absent reads empty

    // Menus: three levels below the bar; comments inside do not count as items.
    const lo::IXMLMenusType menus = s.menus();
    // The bar holds one leaf and two submenus. Having child menus is what makes a submenu: the
    // leaf at 0 has none, the item at 1 has two.
    ASSERT_EQ(menus.Count(), 3);
    EXPECT_FALSE(menus.menu(0).IsSubmenu());
    ASSERT_TRUE(menus.menu(1).IsSubmenu());
    // The second child of the second bar item. Its three child menus are counted, while the XML
    // comment in front of them is not, so index 0 is a menu and not the comment.
    const lo::IXMLMenuType level2 = menus.menu(1).menu(1);
    ASSERT_TRUE(level2.IsSubmenu());
    EXPECT_EQ(level2.Count(), 3);
    const lo::IXMLMenuType deep = level2.menu(0).menu(0);
    // This element does have a child node, but it is a comment, so the item must still count as a
    // leaf.
    EXPECT_FALSE(deep.IsSubmenu());
    EXPECT_EQ(deep.caption(), "深");
    EXPECT_EQ(deep.id(), 5);
    EXPECT_EQ(deep.name(), "TPluginFerrul");
    EXPECT_EQ(deep.plugin(), "Ferrul");
    EXPECT_EQ(s.sysmodels().Count(), 2);

    // The second scheme is incomplete; it is never read when scheme 0 is used.
    EXPECT_THROW((void)doc->scheme(1).sites().site(0).align(), EConfigError);
    // Two schemes have the indexes 0 and 1; an index equal to the count is already an error rather
    // than an empty scheme.
    EXPECT_THROW((void)doc->scheme(2), EConfigError);
}

// Loading is done outside the try block, so these documents must load without complaint and the
// error must come from the getter that reads the bad attribute.
TEST(LayoutFile, WrongOrMissingNumbersAreNamedErrors) {
    struct TCase {
        const char* Client;
        const char* Message;
    };
    // Each client has one fault, and the getters run in the order type, width, height, tabhide, so
    // all those before the fault must succeed. 4294967296 is 2 to the power 32: cut to 32 bits it
    // would become 0, so it has to be refused. An empty height counts as not a number, which is a
    // different message from missing.
    const TCase cases[] = {
        {R"(<client type="x" align="0" width="1" height="1"/>)", "client type is not a number: \"x\""},
        {R"(<client align="0" width="1" height="1"/>)", "client type is missing"},
        {R"(<client type="1" align="0" width="4294967296" height="1"/>)", "client width is not a number"},
        {R"(<client type="1" align="0" width="1" height=""/>)", "client height is not a number"},
        {R"(<client type="1" align="0" width="1" height="1" tabhide="maybe"/>)", "tabhide is not a Boolean"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Client);
        // The root has no xmlns here and is still accepted; only a different namespace is refused,
        // as the next test shows.
        auto doc = lo::LoadLayoutDocumentFromText(std::string("<Layout><scheme><sites><site><page>") +
                                                  c.Client + "</page></site></sites></scheme></Layout>");
        const lo::IXMLclientType client = doc->scheme(0).sites().site(0).page(0).client(0);
        try {
            (void)client.type();
            (void)client.width();
            (void)client.height();
            (void)client.tabhide();
            // Reached only if all four getters return, which means the fault went unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const EConfigError& e) {
            // A substring is enough, so the message may say more than the case lists, such as the
            // offending value after the width text.
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
    // Hexadecimal, as the files have always allowed, and blanks around a number.
    auto doc = lo::LoadLayoutDocumentFromText(
        R"(<Layout><scheme><sites><site align=" 3 " width="$10" height="0x20"/></sites></scheme></Layout>)");
    // Blanks around the digits are dropped, so " 3 " gives 3. Both hexadecimal prefixes are
    // understood: $10 is 16 and 0x20 is 32.
    EXPECT_EQ(doc->scheme(0).sites().site(0).align(), 3);
    EXPECT_EQ(doc->scheme(0).sites().site(0).width(), 16);
    EXPECT_EQ(doc->scheme(0).sites().site(0).height(), 32);
}

// Unlike bad numbers, these faults must surface while loading, before a caller gets a document to
// work with.
TEST(LayoutFile, DamagedOrForeignFilesGiveAClearError) {
    struct TCase {
        const char* Text;
        const char* Message;
    };
    // The cases run from broken XML, through no root at all, to well-formed XML with the wrong
    // root or the wrong namespace. The second text leaves out its first letter and so matches with
    // or without a capital.
    const TCase cases[] = {
        {"<Layout><scheme><sites>", "at byte"},
        {"", "ocument element"},
        {"<Style/>", "not a layout file: the root element is Style"},
        {R"(<Layout xmlns="urn:other"/>)", "not a layout file: namespace urn:other"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        try {
            lo::LoadLayoutDocumentFromText(c.Text);
            ADD_FAILURE() << "no error";
        } catch (const EConfigError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
    // A file that cannot be opened gives the same exception type as a damaged one, so one handler
    // covers both.
    EXPECT_THROW(lo::LoadLayoutDocument("/nonexistent/layout.xml"), EConfigError);
    // A scheme without children reads as empty collections.
    auto empty = lo::LoadLayoutDocumentFromText("<Layout><scheme/></Layout>");
    EXPECT_EQ(empty->scheme(0).pages().Count(), 0);
    EXPECT_EQ(empty->scheme(0).sites().Count(), 0);
    EXPECT_EQ(empty->scheme(0).menus().Count(), 0);
    EXPECT_EQ(lo::CountLayoutLibs(empty->scheme(0)), 0);
    EXPECT_TRUE(lo::LayoutLibOrder(empty->scheme(0)).empty());
    // An absent collection may be counted, giving 0, but asking it for an item throws.
    EXPECT_THROW((void)empty->scheme(0).sites().site(0), EConfigError);
}

TEST(LayoutFile, CollectionsAddAndInsertTheirItems) {
    auto doc = lo::NewLayoutDocument();
    lo::IXMLSchemeType s = doc->Add();
    // The sites element is put into the new scheme by hand, so that the items added below have a
    // parent to go into.
    s.Node().append_child("sites");
    lo::IXMLSitesType sites = s.sites();
    sites.Add().Setalign(3);
    sites.Add().Setalign(2);
    // Insert places the new item at the given index and moves the rest back: aligns 3, 2 become 3,
    // 4, 2.
    sites.Insert(1).Setalign(4);
    ASSERT_EQ(sites.Count(), 3);
    EXPECT_EQ(sites.site(0).align(), 3);
    EXPECT_EQ(sites.site(1).align(), 4);
    EXPECT_EQ(sites.site(2).align(), 2);
    // The first Add makes a page in the site and the second a client in that page; the Add on the
    // client below makes a lib. The read-back at the end follows the same path.
    lo::IXMLclientType c = sites.site(0).Add().Add();
    c.Sethidecaption(true);
    c.Add().Setplugin("Vosk");
    EXPECT_NE(doc->Text().find(R"(<Layout xmlns="http://www.velmora.com/Layout">)"), std::string::npos);
    // Booleans are written with a capital letter, although the layout text above uses lower case.
    EXPECT_NE(doc->Text().find(R"(hidecaption="True")"), std::string::npos);
    // What the writer makes reads back.
    auto again = lo::LoadLayoutDocumentFromText(doc->Text());
    EXPECT_EQ(again->scheme(0).sites().site(0).page(0).client(0).lib(0).plugin(), "Vosk");
}

// The order comes from three passes: clients in document order, then sysmodels, then leaves inside
// submenus whose plugin is not listed yet. Plugin names are compared without regard to case, so
// KESSA adds nothing after Kessa, and jaspe nothing after the client's Jaspe, whose role stays
// llrClient.
TEST(LayoutFile, PluginOrderIsClientsThenSysmodelsThenNewMenuLibraries) {
    auto doc = lo::LoadLayoutDocumentFromText(kTwoSchemes);
    const auto order = lo::LayoutLibOrder(doc->scheme(0));
    struct TRow {
        const char* Plugin;
        const char* Name;
        lo::TLayoutLibRole Role;
    };
    const TRow expected[] = {
        {"Jaspe", "TPluginJaspe", lo::llrClient},
        {"Vosk", "TPluginVosk", lo::llrClient},
        {"Vekko", "TPluginVekko", lo::llrClient},
        {"Wurra", "TPluginWurra", lo::llrClient},
        {"Brindle", "TPluginBrindle", lo::llrSysModel},
        {"Nimbrel", "TPluginArticles", lo::llrSysModel},
        // The bar's own leaf loads nothing; KESSA and jaspe are already there.
        {"Kessa", "TPluginKessa", lo::llrMenu},
        {"Ferrul", "TPluginFerrul", lo::llrMenu},
        {"Gorra", "TPluginGorra", lo::llrMenu},
    };
    // This must stop the test on a mismatch, because the loop below uses the index of order in the
    // fixed array expected.
    ASSERT_EQ(order.size(), std::size(expected));
    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(order[i].Plugin, expected[i].Plugin);
        EXPECT_EQ(order[i].Name, expected[i].Name);
        EXPECT_EQ(order[i].Role, expected[i].Role);
    }
    // Only client and sysmodel libs are counted, 4 + 2 = 6; the three that come from menus are in
    // the order of nine but not in this number.
    EXPECT_EQ(lo::CountLayoutLibs(doc->scheme(0)), 6);
}

// A hundred submenus lie inside one another with a single leaf at the bottom. Loading such a file
// succeeds; the walk over the menus is what must give up with an error instead of recursing on.
TEST(LayoutFile, MenusNestedBeyondTheLimitAreRefusedNotWalked) {
    std::string deep = "<Layout><scheme><menus>";
    for (int i = 0; i < 100; ++i) deep += "<menu caption=\"m\">";
    deep += "<menu caption=\"leaf\" id=\"0\" name=\"T\" plugin=\"P\"/>";
    for (int i = 0; i < 100; ++i) deep += "</menu>";
    deep += "</menus></scheme></Layout>";
    auto doc = lo::LoadLayoutDocumentFromText(deep);
    EXPECT_THROW(lo::LayoutLibOrder(doc->scheme(0)), EConfigError);
}

// ---- layoutConfig.xml ----

const char* const kSizes = R"(<?xml version="1.0" encoding="UTF-8"?>
<LayoutConfig xmlns="http://www.velmora.com/LayoutConfig">
  <scheme left="1" right="2" bottom="3">
    <site align="3" width="250" height="610">
      <page name="a">
        <client type="2" align="0" width="250" height="190" tabhide="x" />
        <client type="0" align="4" width="251" height="191" tabhide="y" />
      </page>
    </site>
    <site align="2" width="880" height="220">
      <page name="b">
        <client type="1" align="0" width="880" height="220" tabhide="false" />
      </page>
      <page name="c">
        <client type="1" align="0" width="881" height="221" tabhide="false" />
      </page>
    </site>
    <site align="1" width="7" height="8">
      <page>
        <client width="9" height="10" />
      </page>
    </site>
  </scheme>
</LayoutConfig>
)";

TEST(LayoutSizes, WalkReadsSitesAndPanelsInLayoutOrderAndStopsAtTheLayout) {
    auto doc = lc::LoadLayoutConfigDocumentFromText(kSizes);
    EXPECT_EQ(doc->scheme(0).left(), "1");
    // In the sizes file tabhide is plain text, so "y" comes back as it stands, whereas the layout
    // binding throws on a value that is not a Boolean.
    EXPECT_EQ(doc->scheme(0).site(0).page(0).client(1).tabhide(), "y");
    // Two sites built: the third site of the file is neither read nor written.
    lc::TLayoutSizes sizes;
    // The caller sets both lengths before the call, and they describe the layout that was built.
    // The number of sites decides how far the walk goes: two of the three in the file.
    sizes.Sites.resize(2);
    sizes.Panels.resize(4);
    EXPECT_EQ(lc::ReadLayoutSizes(*doc, 0, sizes), 4);
    EXPECT_EQ(sizes.Sites, (std::vector<lc::TLayoutSize>{{250, 610}, {880, 220}}));
    // Panels form one flat list across pages and sites: entries 0 and 1 are from page a, 2 from
    // page b and 3 from page c. Moving a client in the file therefore shifts the later entries.
    EXPECT_EQ(sizes.Panels, (std::vector<lc::TLayoutSize>{{250, 190}, {251, 191}, {880, 220}, {881, 221}}));

    // Fewer panels in the layout than in the file: the walk runs over all sites and the later
    // panels take the entries that follow; the count tells the caller.
    lc::TLayoutSizes fewer;
    fewer.Sites.resize(2);
    fewer.Panels.resize(3);
    // The result is the number of clients met in the walked sites, not the number stored: 4 here
    // against room for 3. The fourth size is dropped, and the last slot keeps the third client's
    // 880 by 220.
    EXPECT_EQ(lc::ReadLayoutSizes(*doc, 0, fewer), 4);
    EXPECT_EQ(fewer.Panels.back(), (lc::TLayoutSize{880, 220}));

    EXPECT_THROW(lc::ReadLayoutSizes(*doc, 1, sizes), EConfigError);
    // Both the site and its client lack sizes. The site is read before its clients, so the message
    // has to name the site's height and not the client's width.
    auto bad = lc::LoadLayoutConfigDocumentFromText(
        R"(<LayoutConfig><scheme><site width="5"><page><client/></page></site></scheme></LayoutConfig>)");
    lc::TLayoutSizes one;
    one.Sites.resize(1);
    try {
        lc::ReadLayoutSizes(*bad, 0, one);
        ADD_FAILURE() << "no error";
    } catch (const EConfigError& e) {
        EXPECT_STREQ(e.what(), "site height is missing");
    }
    EXPECT_THROW(lc::LoadLayoutConfigDocumentFromText("<Layout/>"), EConfigError);
    EXPECT_THROW(lc::LoadLayoutConfigDocumentFromText("<LayoutConfig><scheme>"), EConfigError);
}

// Sizes are patched into the loaded document, so attributes such as tabhide, the third site and
// the layout of the text must come through byte for byte.
TEST(LayoutSizes, WritingChangesOnlyTheSizesAndSaysWhetherAnyChanged) {
    auto doc = lc::LoadLayoutConfigDocumentFromText(kSizes);
    // The checks below compare whole texts, which works only while loading and writing kSizes
    // unchanged gives back the same bytes. Keep its spacing when editing it.
    EXPECT_EQ(doc->Text(), kSizes);  // the fixture is in the writer's own form
    lc::TLayoutSizes sizes;
    sizes.Sites.resize(2);
    sizes.Panels.resize(4);
    lc::ReadLayoutSizes(*doc, 0, sizes);
    // Writing the values just read must report no change, so a caller can tell that there is
    // nothing to save.
    EXPECT_FALSE(lc::WriteLayoutSizes(*doc, 0, sizes));
    EXPECT_EQ(doc->Text(), kSizes);

    // Index 1 of each list: the second site, 880 by 220, and the second client of page a, 251 by
    // 191. Changing one of each shows that the two lists do not get mixed up.
    sizes.Sites[1] = {900, 230};
    sizes.Panels[1] = {260, 180};
    EXPECT_TRUE(lc::WriteLayoutSizes(*doc, 0, sizes));
    std::string expected = kSizes;
    // Changes the first match only. If the text is not found, find gives npos and
    // std::string::replace throws, so an outdated pattern cannot pass unnoticed.
    auto replace = [&](const std::string& from, const std::string& to) {
        expected.replace(expected.find(from), from.size(), to);
    };
    // The closing bracket right after the height picks the site: the client of the same size has
    // tabhide following its height and must keep 880 by 220.
    replace(R"(width="880" height="220">)", R"(width="900" height="230">)");
    replace(R"(width="251" height="191")", R"(width="260" height="180")");
    EXPECT_EQ(doc->Text(), expected);

    // Saved atomically to its file and read back the same.
    const fs::path file =
        fs::temp_directory_path() / ("velmora-sizes-" + std::to_string(::getpid()) + ".xml");
    // The process id in the file name keeps test processes running side by side from writing to
    // the same file.
    doc->Document().SaveToFile(file);
    EXPECT_EQ(readAll(file), expected);
    lc::TLayoutSizes back;
    back.Sites.resize(2);
    back.Panels.resize(4);
    lc::ReadLayoutSizes(*lc::LoadLayoutConfigDocument(file), 0, back);
    EXPECT_EQ(back.Sites, sizes.Sites);
    EXPECT_EQ(back.Panels, sizes.Panels);
    fs::remove(file);
}

TEST(LayoutSizes, StartUpCorrectionsByDockingCode) {
    struct TCase {
        const char* Name;
        // One docking code per panel, at the same index as the panel it corrects.
        std::vector<uint8_t> Codes;
        int ClientWidth, ClientHeight;
        std::vector<lc::TLayoutSize> Sites;
        std::vector<lc::TLayoutSize> Expected;  // panels start as {100, 100} each
    };
    // Divisions are in whole numbers. Code 2 with width 1000 and site 0 at 301 gives 699 / 3 =
    // 233; code 5 with height 800 and site 1 at 201 gives 599 / 3 = 199. A site larger than the
    // client area gives a negative size: (100 - 200) / 3 is -33, where rounding down would give
    // -34. With fewer than two sites no code has an effect, not even 3, which needs no site size.
    const TCase cases[] = {
        {"left part: a third of what site 0 leaves", {2}, 1000, 800, {{301, 700}, {900, 200}}, {{233, 100}}},
        {"right parts: the first a third, the later ones site 0's width",
         {4, 1, 4, 4},
         1000,
         800,
         {{301, 700}, {900, 200}},
         {{233, 100}, {100, 100}, {301, 100}, {301, 100}}},
        {"top part: 210 high", {3}, 1000, 800, {{301, 700}, {900, 200}}, {{100, 210}}},
        {"bottom part: a third of what site 1 leaves",
         {5},
         1000,
         800,
         {{301, 700}, {900, 201}},
         {{100, 199}}},
        {"other codes unchanged",
         {0, 1, 6},
         1000,
         800,
         {{301, 700}, {900, 200}},
         {{100, 100}, {100, 100}, {100, 100}}},
        {"truncates towards zero", {2, 5}, 100, 100, {{200, 700}, {900, 300}}, {{-33, 100}, {100, -66}}},
        {"one site: nothing",
         {2, 3, 4, 5},
         1000,
         800,
         {{301, 700}},
         {{100, 100}, {100, 100}, {100, 100}, {100, 100}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        lc::TLayoutSizes s;
        s.Sites = c.Sites;
        // Both sides start at 100, so a side that a code should leave alone shows up as soon as it
        // changes.
        s.Panels.assign(c.Codes.size(), {100, 100});
        lc::CorrectLayoutSizes(c.Codes, c.ClientWidth, c.ClientHeight, s);
        EXPECT_EQ(s.Panels, c.Expected);
        // The site sizes are input only: the correction reads them but must leave them as they
        // were.
        EXPECT_EQ(s.Sites, c.Sites);
    }
}

// Sizes are matched to the layout by position alone, so the two files need the same sites, pages
// and clients in the same order. Someone who edits one of them has to edit the other, or this test
// fails.
TEST(LayoutSizes, ShippedFilesMirrorEachOther) {
    auto layout = lo::LoadLayoutDocument(fs::path(VELMORA_SOURCE_DIR) / "config/layout.xml");
    auto sizes = lc::LoadLayoutConfigDocument(fs::path(VELMORA_SOURCE_DIR) / "config/layoutConfig.xml");
    const lo::IXMLSchemeType s = layout->scheme(0);
    const lc::IXMLSchemeType z = sizes->scheme(0);
    // The counts are checked with ASSERT at each level because the loops use one index for both
    // files.
    ASSERT_EQ(s.sites().Count(), z.Count());
    for (int i = 0; i < z.Count(); ++i) {
        const lo::IXMLSiteType site = s.sites().site(i);
        EXPECT_EQ(site.align(), z.site(i).align());
        EXPECT_EQ(site.width(), z.site(i).width());
        EXPECT_EQ(site.height(), z.site(i).height());
        // A site may use fewer pages than the scheme has page captions, but not more.
        EXPECT_LE(site.Count(), s.pages().Count());
        ASSERT_EQ(site.Count(), z.site(i).Count());
        for (int p = 0; p < site.Count(); ++p) {
            ASSERT_EQ(site.page(p).Count(), z.site(i).page(p).Count());
            for (int c = 0; c < site.page(p).Count(); ++c) {
                const lo::IXMLclientType client = site.page(p).client(c);
                EXPECT_EQ(client.type(), z.site(i).page(p).client(c).type());
                EXPECT_EQ(client.width(), z.site(i).page(p).client(c).width());
                EXPECT_EQ(client.height(), z.site(i).page(p).client(c).height());
                // Type must be 0 to 2 and align 0 to 4. Type is also compared between the files
                // above, while a client's align is checked only for its range.
                EXPECT_GE(client.type(), 0);
                EXPECT_LE(client.type(), 2);
                EXPECT_GE(client.align(), 0);
                EXPECT_LE(client.align(), 4);
            }
        }
    }
    // Every menu leaf reads a command index; libraries are bare names.
    for (const lo::TLayoutLibEntry& e : lo::LayoutLibOrder(s)) {
        // A slash or backslash would make the plugin a path instead of a name.
        EXPECT_EQ(e.Plugin.find_first_of("/\\"), std::string::npos) << e.Plugin;
        EXPECT_FALSE(e.Name.empty());
    }
}

}  // namespace

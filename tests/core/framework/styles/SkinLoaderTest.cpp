// The grid styles built from a scheme, the theme and skin settings, and LoadSkin over a
// program folder of the test's own.
#include "TestSupport.h"
#include "skinLoader.h"
#include "testDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Creates the parent folders first, as the tests write into subfolders that do not exist yet.
// Binary mode keeps the \r\n and the GBK bytes as given, and trunc lets a test replace a file
// between two loads.
void writeFile(const fs::path& p, std::string_view bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// 0x00BBGGRR as the style file writes it.
constexpr int32_t tcolor(int r, int g, int b) {
    // Red sits in the low byte, the reverse of Qt's order: tcolor(0xFE, 0x81, 0x79) is 0x7981FE,
    // which item() then writes as the decimal 7963134.
    return r | (g << 8) | (b << 16);
}

// Builds one item element: color becomes the background of the style and FontColor its text
// colour. Nothing is escaped, so a name or font must not contain quotes, & or <.
std::string item(const char* name, int32_t color, int32_t fontColor, const char* font = "宋体", int size = 9,
                 bool bold = false) {
    return std::string("<item name=\"") + name + "\" color=\"" + std::to_string(color) + "\" FontName=\"" +
           font + "\" FontSize=\"" + std::to_string(size) + "\" FontBold=\"" + (bold ? "true" : "false") +
           "\" FontItalic=\"false\" FontUnderline=\"false\" FontStrikeOut=\"false\" FontColor=\"" +
           std::to_string(fontColor) + "\"/>";
}

// These backgrounds differ from each other and from the Grid and Table ones below, so a colour
// taken from the wrong item shows up in a comparison.
const int32_t kGood = tcolor(0x50, 0, 0), kBad = tcolor(0, 0x40, 0), kWarn = tcolor(0x50, 0x50, 0);
const int32_t kGridBack = tcolor(1, 2, 3), kTableBack = tcolor(4, 5, 6), kText = tcolor(0xC0, 0xC0, 0xC0);

// Wraps the caller's Base items in a full scheme with fixed Grid, Table and KLine items. The tests
// look a style up by its group name followed by its item name, such as "Grid默认" or "Table涨".
std::string scheme(const std::string& baseItems) {
    return "<Style current=\"0\" theme=\"0\"><scheme name=\"s\"><Base name=\"b\">" + baseItems +
           "</Base><Grid name=\"g\">" + item("默认", kGridBack, kText, "黑体", 11, true) +
           "</Grid><Table name=\"t\">" + item("涨", kTableBack, tcolor(0xFF, 0x54, 0x54)) +
           item("分隔线", 84, 0) + "</Table><KLine name=\"k\">" + item("阳线", 255, 255) +
           "</KLine></scheme></Style>";
}

// Uses the loader's own conversion for the expected values, so the tests that call it rely on
// ColourValuesOfTheFileBecomeQtColours to prove that conversion right.
QColor qcolor(int32_t c) {
    return ColorFromTColor(c);
}

class SkinLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { testApp(); }
};

}  // namespace

TEST_F(SkinLoaderTest, ColourValuesOfTheFileBecomeQtColours) {
    // System colours are expected from the running application's palette, since their actual
    // values depend on the platform and the style in force.
    const QPalette palette = QGuiApplication::palette();
    struct Case {
        // The value is signed, and braces forbid narrowing, hence the casts below. 0xFF000005 is
        // -16777211, which is how such a colour stands in a file.
        int32_t value;
        QColor expected;
    } const cases[] = {
        {0, QColor(0, 0, 0)},
        {0x0000FF, QColor(255, 0, 0)},
        {0xFF0000, QColor(0, 0, 255)},
        {0x7981FE, QColor(0xFE, 0x81, 0x79)},
        {0x02123456, QColor(0x56, 0x34, 0x12)},
        {0x1FFFFFFF, QColor()},                                                  // no colour
        {0x20000000, QColor()},                                                  // default
        {0x01000005, QColor()},                                                  // palette index
        {static_cast<int32_t>(0xFF000005), palette.color(QPalette::Base)},       // window
        {static_cast<int32_t>(0xFF000008), palette.color(QPalette::Text)},       // window text
        {static_cast<int32_t>(0xFF00000F), palette.color(QPalette::Button)},     // button face
        {static_cast<int32_t>(0xFF00000D), palette.color(QPalette::Highlight)},  // highlight
        {static_cast<int32_t>(0xFF000063), QColor()},                            // no such number
    };
    // The high byte decides the reading. 0x02123456 keeps only its low three bytes and gives red
    // 0x56, green 0x34, blue 0x12; a high byte of 0xFF looks up a system colour by its low byte;
    // and 0x01 gives an invalid QColor.
    for (const Case& c : cases) EXPECT_EQ(ColorFromTColor(c.value), c.expected) << std::hex << c.value;
}

TEST_F(SkinLoaderTest, QtColoursBecomeColourValuesOfTheFileAndBack) {
    struct Case {
        QColor colour;
        int32_t value;
    } const cases[] = {
        {QColor(0, 0, 0), 0},
        {QColor(255, 0, 0), 0x0000FF},
        {QColor(0, 0, 255), 0xFF0000},
        {QColor(0xFE, 0x81, 0x79), 0x7981FE},
        {QColor(0x12, 0x34, 0x56, 0x80), 0x563412},  // no alpha in the file
        {QColor(QStringLiteral("gold")), 0x00D7FF},
        {QColor::fromHsv(120, 255, 255), 0x00FF00},  // HSV and the other colour models convert to RGB first
        {QColor(), 0x1FFFFFFF},                      // no colour
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TColorFromColor(c.colour), c.value) << c.colour.name().toStdString();
        // The invalid colour is left out because its rgb() is opaque black, a valid colour, while
        // 0x1FFFFFFF reads back as an invalid QColor.
        if (c.colour.isValid()) {
            // QColor equality also compares the colour model and alpha, so the expected side is
            // rebuilt from rgb(). That turns the HSV case into RGB and drops the alpha 0x80,
            // neither of which the file can hold.
            EXPECT_EQ(ColorFromTColor(c.value), QColor(c.colour.rgb())) << std::hex << c.value;
        }
    }
    // Every plain value survives the way there and back.
    for (int32_t v : {0, 1, 0x100, 0x10000, 0x123456, 0xFFFFFF, 12632256, 5526783})
        EXPECT_EQ(TColorFromColor(ColorFromTColor(v)), v) << v;
}

TEST_F(SkinLoaderTest, GridAndTableItemsGetThreeVariantsWithTheBaseBackgrounds) {
    TStyleRepository rep;
    // Every Grid and Table item should give four styles: one under its own name and one for each
    // of the suffixes 利多, 利空 and 警示, whose background is taken from the Base item of that name.
    BuildStyleRepository(
        ParseStyle(scheme(item("利多", kGood, 1) + item("利空", kBad, 2) + item("警示", kWarn, 3)))
            .Get_Scheme(0),
        rep);

    // Base items under their own names.
    ASSERT_TRUE(rep.Find("Base利多"));
    // The Base font colours are the small numbers 1, 2 and 3, so a text colour copied from the
    // wrong item can be told apart.
    EXPECT_EQ(rep.Find("Base利多")->Color, qcolor(kGood));
    EXPECT_EQ(rep.Find("Base警示")->TextColor, qcolor(3));
    EXPECT_FALSE(rep.Find("Base利多利多"));  // Base items have no variants
    // The KLine items make no styles.
    EXPECT_FALSE(rep.Find("KLine阳线"));

    struct Case {
        const char* name;
        // The expected background alone; the text and font are checked separately below, as they
        // do not change between variants.
        int32_t back;
    } const cases[] = {
        {"Grid默认", kGridBack}, {"Grid默认利多", kGood},    {"Grid默认利空", kBad}, {"Grid默认警示", kWarn},
        {"Table涨", kTableBack}, {"Table涨利多", kGood},     {"Table涨利空", kBad},  {"Table涨警示", kWarn},
        {"Table分隔线", 84},     {"Table分隔线利多", kGood},
    };
    for (const Case& c : cases) {
        TGridStyle* s = rep.Find(QString::fromUtf8(c.name));
        // Find gives a null pointer for an unknown name, so this must stop the test before s is
        // dereferenced.
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(s->Color, qcolor(c.back)) << c.name;
    }
    // Everything but the background comes from the item itself.
    for (const char* name : {"Grid默认", "Grid默认利多", "Grid默认利空", "Grid默认警示"}) {
        // No null check is needed here: the loop above has already asserted that these four names
        // exist.
        TGridStyle* s = rep.Find(QString::fromUtf8(name));
        EXPECT_EQ(s->TextColor, qcolor(kText)) << name;
        ASSERT_TRUE(s->HasFont);
        EXPECT_EQ(s->Font.family(), QString::fromUtf8("黑体")) << name;
        // FontSize is a point size, unlike the chart palette, whose fonts are set in pixels.
        EXPECT_EQ(s->Font.pointSize(), 11);
        EXPECT_TRUE(s->Font.bold());
        EXPECT_FALSE(s->Font.italic());
    }
    // The variant takes only its background from 利空. The text stays the 0xFF5454 of 涨 and does not
    // become the Base item's font colour 2.
    EXPECT_EQ(rep.Find("Table涨利空")->TextColor, QColor(0xFF, 0x54, 0x54));
}

TEST_F(SkinLoaderTest, VariantsWithoutABaseItemOfTheirNameKeepTheItemsBackground) {
    struct Case {
        const char* label;
        std::string base;
        // Expected background per suffix, where kGridBack means that the item kept its own. The
        // row with "利多 " shows that names match exactly, as the trailing space is enough to miss.
        int32_t good, bad, warn;
    } const cases[] = {
        {"no Base items", "", kGridBack, kGridBack, kGridBack},
        {"only 利多", item("利多", kGood, 1), kGood, kGridBack, kGridBack},
        {"other names", item("利多 ", kGood, 1) + item("警告", kWarn, 1), kGridBack, kGridBack, kGridBack},
        {"first of two wins", item("利空", kBad, 1) + item("利空", kGood, 1), kGridBack, kBad, kGridBack},
    };
    for (const Case& c : cases) {
        // A fresh repository for each case, because rebuilding an existing one reuses its styles
        // and could carry state over from the row before.
        TStyleRepository rep;
        BuildStyleRepository(ParseStyle(scheme(c.base)).Get_Scheme(0), rep);
        EXPECT_EQ(rep.Find("Grid默认利多")->Color, qcolor(c.good)) << c.label;
        EXPECT_EQ(rep.Find("Grid默认利空")->Color, qcolor(c.bad)) << c.label;
        EXPECT_EQ(rep.Find("Grid默认警示")->Color, qcolor(c.warn)) << c.label;
    }
    // A scheme without any collection still gives the custom styles.
    TStyleRepository rep;
    BuildStyleRepository(ParseStyle("<Style><scheme/></Style>").Get_Scheme(0), rep);
    // The four are Cust1, Cust1_Num, Cust2 and Cust2_Num, which come from code and not from the
    // scheme.
    EXPECT_EQ(rep.Count(), 4);
}

TEST_F(SkinLoaderTest, TheFourCustomStylesAreFixed) {
    TStyleRepository rep;
    BuildStyleRepository(ParseStyle(scheme("")).Get_Scheme(0), rep);
    struct Case {
        const char* name;
        QColor text;
        const char* font;
    } const cases[] = {
        {"Cust1", QColor(0xFF, 0xFF, 0x00), "宋体"},
        {"Cust1_Num", QColor(0xFF, 0xFF, 0x00), "System"},
        {"Cust2", QColor(0xFE, 0x81, 0x79), "宋体"},
        {"Cust2_Num", QColor(0xFE, 0x81, 0x79), "System"},
    };
    for (const Case& c : cases) {
        TGridStyle* s = rep.Find(QString::fromUtf8(c.name));
        ASSERT_TRUE(s) << c.name;
        // An invalid QColor does not equal QColor(0, 0, 0), so this also proves that black was set
        // and not merely left unset.
        EXPECT_EQ(s->Color, QColor(0, 0, 0)) << c.name;
        EXPECT_EQ(s->TextColor, c.text) << c.name;
        ASSERT_TRUE(s->HasFont);
        EXPECT_EQ(s->Font.family(), QString::fromUtf8(c.font)) << c.name;
        EXPECT_EQ(s->Font.pointSize(), 12) << c.name;
    }
}

TEST_F(SkinLoaderTest, ApplyingAnotherSchemeChangesTheStylesInPlace) {
    TStyleRepository rep;
    BuildStyleRepository(ParseStyle(scheme(item("利多", kGood, 1))).Get_Scheme(0), rep);
    // The pointers are taken before the second build, because the point is what happens to someone
    // who keeps them across a change of scheme.
    TGridStyle* held = rep.Find("Grid默认利多");
    TGridStyle* dropped = rep.Find("Table涨");
    ASSERT_TRUE(held && dropped);

    // This scheme has a Base and a Grid but no Table, so "Grid默认利多" is refilled while "Table涨" has
    // nothing to fill it. The Grid item has an empty font name and size 0.
    const std::string other = "<Style><scheme><Base>" + item("利多", kWarn, 1) + "</Base><Grid>" +
                              item("默认", 7, 8, "", 0) + "</Grid></scheme></Style>";
    BuildStyleRepository(ParseStyle(other).Get_Scheme(0), rep);
    // The same address with new contents: callers may hold a TGridStyle pointer as long as the
    // repository lives, but must expect its values to change.
    EXPECT_EQ(rep.Find("Grid默认利多"), held);
    EXPECT_EQ(held->Color, qcolor(kWarn));
    // An item without a font name still has the size and flags it gives, in the default family.
    EXPECT_TRUE(held->HasFont);
    EXPECT_EQ(held->Font.family(), QFont().family());
    // A style the new scheme lacks is emptied, not freed.
    EXPECT_EQ(rep.Find("Table涨"), dropped);
    EXPECT_FALSE(dropped->Color.isValid());
    EXPECT_FALSE(dropped->TextColor.isValid());
    EXPECT_FALSE(dropped->HasFont);
}

TEST_F(SkinLoaderTest, ThemesSetTheControllersAsTheDataModuleDid) {
    using K = TLookAndFeelKind;
    struct Case {
        int theme;
        // In rows 1 to 3 the starting kind differs from the expected one, to show that the theme
        // sets it. In rows 0, 4 and 7 both are equal, so the kind must come out as it went in.
        K before, kind;
        bool native, skins;
        const char* skinName;
    } const cases[] = {
        {0, K::lfUltraFlat, K::lfUltraFlat, true, false, ""},
        {1, K::lfOffice11, K::lfStandard, false, false, ""},
        {2, K::lfOffice11, K::lfUltraFlat, false, false, ""},
        {3, K::lfStandard, K::lfOffice11, false, false, ""},
        {4, K::lfStandard, K::lfStandard, false, true, "Blue"},
        {7, K::lfUltraFlat, K::lfUltraFlat, false, false, ""},
    };
    for (const Case& c : cases) {
        TSkinController ctrl;
        ctrl.Kind = c.before;
        // Every theme is offered the name "Blue", but only theme 4 may keep it. The unknown theme
        // 7 ends with both the native look and skins off.
        ctrl.SetTheme(c.theme, QStringLiteral("Blue"));
        EXPECT_EQ(ctrl.Kind, c.kind) << c.theme;
        EXPECT_EQ(ctrl.NativeStyle, c.native) << c.theme;
        EXPECT_EQ(ctrl.UseSkins, c.skins) << c.theme;
        EXPECT_EQ(ctrl.SkinName, QString::fromUtf8(c.skinName)) << c.theme;
    }
    TSkinController ctrl;
    // Theme 4 turns skins on by its number alone; an empty name does not switch it back to another
    // look.
    ctrl.SetTheme(4, QString());
    EXPECT_TRUE(ctrl.UseSkins);
    EXPECT_TRUE(ctrl.SkinName.isEmpty());
    EXPECT_FALSE(ctrl.NativeStyle);
}

TEST_F(SkinLoaderTest, TheThemeSettingsAreReadFromTheIniInItsCodePage) {
    const fs::path dir = freshTestDir("skin-");
    // A missing ini is an ordinary case: both settings come back empty and nothing is thrown.
    EXPECT_TRUE(ReadSkinSettings(dir / "Marrowby.ini").SkinName.isEmpty());
    EXPECT_TRUE(ReadSkinSettings(dir / "Marrowby.ini").SkinFile.empty());
    // "蓝色" in GBK; section and keys in another case.
    writeFile(dir / "Marrowby.ini",
              "[Other]\r\nSkinName=x\r\n[theme]\r\nskinname = \xC0\xB6\xC9\xAB\r\nSKINFILE=blue.qss\r\n");
    // The SkinName=x under [Other] must not be taken, and the blanks around the equals sign must
    // not end up in the value.
    TSkinSettings s = ReadSkinSettings(dir / "Marrowby.ini");
    EXPECT_EQ(s.SkinName, QString::fromUtf8("蓝色"));
    EXPECT_EQ(s.SkinFile, "blue.qss");
}

TEST_F(SkinLoaderTest, TheUserSkinIsReadOnlyFromTheSkinsFolder) {
    const fs::path prog = freshTestDir("skin-");
    const fs::path outside = freshTestDir("skin-outside-");
    writeFile(prog / "skins" / "blue.qss", "QWidget { color: blue; }");
    writeFile(prog / "config" / "red.qss", "QWidget { color: red; }");
    writeFile(outside / "secret.qss", "secret");
    // The link itself lies in the skins folder but its target does not, so a check of the path
    // text alone would accept it.
    fs::create_symlink(outside / "secret.qss", prog / "skins" / "link.qss");

    TSkinController ctrl;
    EXPECT_TRUE(ctrl.LoadUserSkin(prog, "blue.qss"));
    EXPECT_EQ(ctrl.SkinStyleSheet, "QWidget { color: blue; }");

    // Capture starts after the good load and lasts over all the cases below, so the two log checks
    // at the end see the messages of every refused setting.
    LogCapture log;
    struct Case {
        const char* setting;
        bool loads;
    } const cases[] = {
        {"", false},                   // no setting: look unchanged
        {"missing.qss", false},        // not there
        {"../config/red.qss", false},  // only the name counts: skins/red.qss
        {"link.qss", false},           // resolves outside the folder
        {"..", false},
        {"C:\\Program Files\\Old\\Skins\\BLUE.QSS", true},  // a Windows path: skins/blue.qss
        {"skins/blue.qss", true},
    };
    for (const Case& c : cases) {
        TSkinController probe;
        // Starts from a known sheet so that a refused setting can be seen to leave the old one
        // untouched instead of clearing it.
        probe.SkinStyleSheet = QStringLiteral("before");
        EXPECT_EQ(probe.LoadUserSkin(prog, c.setting), c.loads) << c.setting;
        EXPECT_EQ(probe.SkinStyleSheet,
                  c.loads ? QStringLiteral("QWidget { color: blue; }") : QStringLiteral("before"))
            << c.setting;
    }
    EXPECT_TRUE(log.contains("link.qss"));
    // The file outside holds the word "secret" and also has it in its name, so neither its
    // contents nor the link's target may reach the log.
    EXPECT_FALSE(log.contains("secret"));
}

TEST_F(SkinLoaderTest, ThemesMapToQtStylesAndPalettes) {
    TSkinController ctrl;
    // The sheet is set once, before any theme, and stays in the controller throughout. Whether the
    // application gets it depends on UseSkins alone.
    ctrl.SkinStyleSheet = QStringLiteral("QPushButton { color: #123456; }");
    ctrl.SetTheme(1, {});
    ctrl.ApplyToApplication();
    // Style, palette and sheet belong to the one QApplication, so each step below starts from what
    // the step before left and has to replace it.
    EXPECT_EQ(QApplication::style()->name().toLower(), "windows");
    EXPECT_TRUE(qApp->styleSheet().isEmpty());

    ctrl.SetTheme(3, {});
    ctrl.ApplyToApplication();
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xD6, 0xE5, 0xF5));

    ctrl.SetTheme(4, QString());  // skins on the Office 11 kind, even without a skin name
    ctrl.ApplyToApplication();
    EXPECT_EQ(ctrl.QtStyleName(), "Fusion");
    EXPECT_EQ(qApp->styleSheet(), ctrl.SkinStyleSheet);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xD6, 0xE5, 0xF5));

    ctrl.SetTheme(2, {});
    ctrl.ApplyToApplication();
    // Leaving the skin must take the sheet off the application again, although the controller
    // still holds its text.
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    // A separate Fusion instance supplies the palette to expect. It is never handed to
    // QApplication, so the unique_ptr stays its owner. The comparison shows that the light blue
    // window colour of the last two steps is gone.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              fusion->standardPalette().color(QPalette::Window));
}

namespace {

// googletest builds a new fixture object for each test, so the controller and repository start
// fresh every time, and prog names a program folder of the test's own.
class LoadSkinTest : public SkinLoaderTest {
protected:
    void SetUp() override {
        // The base SetUp comes first because it provides the application object that LoadSkin
        // changes.
        SkinLoaderTest::SetUp();
        prog = freshTestDir("loadskin-");
    }
    // Fills the fixture's own ctrl and rep. Calling it twice in one test therefore acts like
    // reloading in a running program, where earlier state must be replaced.
    TLoadSkinResult load() { return LoadSkin(prog, ctrl, rep); }
    fs::path prog;
    TSkinController ctrl;
    TStyleRepository rep;
};

}  // namespace

TEST_F(LoadSkinTest, WithoutAStylesFileTheBuiltInSchemesAreUsedAndTheErrorLogged) {
    // Has to be created before load(), or the error would be logged before anyone captures it.
    LogCapture log;
    TLoadSkinResult r = load();
    EXPECT_TRUE(r.BuiltInSchemes);
    EXPECT_TRUE(log.contains("styles.xml"));
    // The expected index and name are read from the built-in document, so editing the shipped
    // schemes does not break this test.
    TXMLStyleType defaults = DefaultStyle();
    EXPECT_EQ(r.SchemeIndex, defaults.Get_Current());
    EXPECT_EQ(r.SchemeName, defaults.Get_Scheme(defaults.Get_Current()).Get_Name());
    // One style of each kind: plain Table items, a variant, a Base item and a custom style, to
    // show that the fallback goes through the whole build.
    for (const char* name : {"Table默认", "Table标题1", "Table数字利多", "Base利多", "Cust1"})
        EXPECT_TRUE(rep.Find(QString::fromUtf8(name))) << name;
    // A missing Marrowby.ini: no skin name, nothing loaded.
    EXPECT_TRUE(ctrl.SkinName.isEmpty());
    EXPECT_TRUE(ctrl.SkinStyleSheet.isEmpty());
}

TEST_F(LoadSkinTest, AMalformedOrEmptyStylesFileNeverEndsTheStart) {
    // Three ways to fail: tags left open, bytes that are no document, and a well-formed file
    // without a scheme. The second text is passed as a C string, so it ends at its zero byte and
    // only FF FE is written.
    for (const char* text :
         {"<Style current='0'><scheme name='x'>", "\xFF\xFE\x00", "<Style current='0'/>"}) {
        writeFile(prog / "config" / "styles.xml", text);
        LogCapture log;
        TLoadSkinResult r = load();
        // The third text parses without error, so the fallback must also look at the number of
        // schemes and not only at the parser's result.
        EXPECT_TRUE(r.BuiltInSchemes) << text;
        EXPECT_FALSE(LogCapture::lines().empty()) << text;
        EXPECT_TRUE(rep.Find("Table默认")) << text;
    }
}

TEST_F(LoadSkinTest, TheCurrentSchemeAndThemeOfTheFileAreApplied) {
    const std::string file = "<Style current=\"1\" theme=\"1\"><scheme name=\"a\"><Table>" +
                             item("默认", 1, 1) + "</Table></scheme><scheme name=\"b\"><Table>" +
                             item("默认", 2, 2) + "</Table></scheme></Style>";
    // Both schemes have an item 默认 but with colours 1 and 2, so the colour found afterwards tells
    // which scheme was built.
    writeFile(prog / "Config" / "styles.xml", file);  // the folder in another case
    TLoadSkinResult r = load();
    EXPECT_FALSE(r.BuiltInSchemes);
    // The index counts from zero, so current="1" means the second scheme, "b".
    EXPECT_EQ(r.SchemeIndex, 1);
    EXPECT_EQ(r.SchemeName, "b");
    EXPECT_EQ(r.Theme, 1);
    EXPECT_EQ(rep.Find("Table默认")->Color, qcolor(2));
    EXPECT_EQ(ctrl.Kind, TLookAndFeelKind::lfStandard);
    // load() goes all the way to the application: theme 1 sets lfStandard, and that is shown with
    // Qt's windows style.
    EXPECT_EQ(QApplication::style()->name().toLower(), "windows");
}

TEST_F(LoadSkinTest, ACurrentIndexOutsideTheSchemesFallsBackToTheFirst) {
    // 5 is past the end and -1 before the start. The text "x" is no number and reads as 0, which
    // is the first scheme anyway.
    for (const char* current : {"5", "-1", "x"}) {
        writeFile(prog / "config" / "styles.xml", std::string("<Style current=\"") + current +
                                                      "\"><scheme name=\"a\"><Table>" + item("默认", 3, 3) +
                                                      "</Table></scheme></Style>");
        TLoadSkinResult r = load();
        // Only the index is bad, so the file's own scheme is kept and not swapped for the built-in
        // ones.
        EXPECT_FALSE(r.BuiltInSchemes) << current;
        EXPECT_EQ(r.SchemeIndex, 0) << current;
        EXPECT_EQ(rep.Find("Table默认")->Color, qcolor(3)) << current;
    }
}

TEST_F(LoadSkinTest, ThemeFourAppliesTheSkinOfTheIni) {
    // The scheme is empty, as this test looks only at how the theme number and the ini work
    // together.
    writeFile(prog / "config" / "styles.xml",
              "<Style current=\"0\" theme=\"4\"><scheme name=\"a\"/></Style>");
    writeFile(prog / "config" / "Marrowby.ini", "[THEME]\r\nSkinName=Blue\r\nSkinFile=blue.qss\r\n");
    writeFile(prog / "skins" / "blue.qss", "QLabel { color: #0000ff; }");
    load();
    EXPECT_TRUE(ctrl.UseSkins);
    EXPECT_EQ(ctrl.SkinName, "Blue");
    // The sheet has passed from the ini's SkinFile through skins/blue.qss and the controller to
    // the application.
    EXPECT_EQ(qApp->styleSheet(), "QLabel { color: #0000ff; }");

    // Theme 0: native look, no skin, whatever the ini says.
    writeFile(prog / "config" / "styles.xml",
              "<Style current=\"0\" theme=\"0\"><scheme name=\"a\"/></Style>");
    // The ini still names the skin here, so the empty name and sheet below come from theme 0
    // alone.
    load();
    EXPECT_TRUE(ctrl.NativeStyle);
    EXPECT_FALSE(ctrl.UseSkins);
    EXPECT_TRUE(ctrl.SkinName.isEmpty());
    EXPECT_TRUE(qApp->styleSheet().isEmpty());

    // Theme 4 with an empty skin name still uses skins.
    writeFile(prog / "config" / "styles.xml",
              "<Style current=\"0\" theme=\"4\"><scheme name=\"a\"/></Style>");
    // Rewritten without SkinName. The sheet depends on SkinFile, so it must come back even though
    // the name stays empty.
    writeFile(prog / "config" / "Marrowby.ini", "[THEME]\r\nSkinFile=blue.qss\r\n");
    load();
    EXPECT_TRUE(ctrl.UseSkins);
    EXPECT_TRUE(ctrl.SkinName.isEmpty());
    EXPECT_EQ(qApp->styleSheet(), "QLabel { color: #0000ff; }");
}

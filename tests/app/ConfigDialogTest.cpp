// The options dialog over a fixture config/styles.xml of two built-in schemes and one of the
// user's: which scheme buttons are open, saving, deleting (with "current" kept on its scheme) and
// saving under a new name with its two refusals, the colour and font editing (the font choice
// with its colour), what "确定" and "取消" leave in the file, and the linked-program page.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "DataBindingLoginInfo.h"
#include "Global.h"
#include "appTestSupport.h"
#include "skinLoader.h"
#include "ufmConfig.h"
#include "ufmFontColor.h"

namespace fs = std::filesystem;

namespace {

// One item element of the style file, with colours as decimal numbers. Size 9 and the four false
// style flags are the same for all items, so a test that finds another size or a set flag sees its
// own edit. An empty font name gives an item without a font.
std::string item(const char* name, int color, const char* font, int fontColor) {
    return std::string("<item name=\"") + name + "\" color=\"" + std::to_string(color) + "\" FontName=\"" +
           font +
           "\" FontSize=\"9\" FontBold=\"false\" FontItalic=\"false\" FontUnderline=\"false\" "
           "FontStrikeOut=\"false\" FontColor=\"" +
           std::to_string(fontColor) + "\"/>";
}
// Five items in four groups, coloured base to base + 4 with font colours 1 to 5, so a number found
// later tells where it came from: 103 is the "日期" item of the scheme built on 100.
std::string scheme(const char* name, bool sysDef, int base) {
    return std::string("<scheme name=\"") + name + "\" SysDef=\"" + (sysDef ? "true" : "false") + "\">" +
           "<Base name=\"基本颜色\">" + item("利多", base, "宋体", 1) + item("利空", base + 1, "", 2) +
           "</Base>" + "<Grid name=\"行情表格\">" + item("默认", base + 2, "宋体", 3) + "</Grid>" +
           "<Table name=\"资讯表格\">" + item("日期", base + 3, "宋体", 4) + "</Table>" +
           "<KLine name=\"K线\">" + item("阳线", base + 4, "宋体", 5) + "</KLine></scheme>";
}

// Each test starts from a fresh file with the built-in schemes at index 0 and 1 and the user's own
// at index 2, which is also the current one. Confirmation questions end up in "questions" and get
// "answer" as their reply; message boxes are read from "boxes".
class ConfigDialog : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        const std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Style xmlns=\"http://www.velmora.com/Style\" current=\"2\" theme=\"3\">" +
            scheme("经典黑", true, 100) + scheme("明亮白", true, 200) + scheme("我的", false, 300) +
            "</Style>\n";
        // Written as the program writes it, so that bytes can be compared after a save.
        fs::create_directories(dir / "Config");
        ParseStyle(xml).SaveToFile(dir / "Config/styles.xml");
        original = readFile("Config/styles.xml");
        // Stands in for the modal question, which would otherwise wait for a click. It captures
        // the fixture, so TearDown has to take it out again.
        TfmConfig::SetConfirmProc([this](const QString& text, const QString&) {
            questions.push_back(text);
            return answer;
        });
        // The linked program is global state that outlives a test, so it is reset here and again
        // in TearDown.
        Global().G_MarrowbyID = 0;
    }
    // The hooks belong to the dialog class, not to one dialog, and the tests' lambdas capture the
    // fixture or local variables by reference. Left in place, they would be called in a later test
    // with those objects gone.
    void TearDown() override {
        TfmConfig::SetConfirmProc({});
        TfmConfig::SetFindProc({});
        TfmConfig::SetFontProc({});
        Global().G_MarrowbyID = 0;
        AppTest::TearDown();
    }
    // The text of one scheme element in the file as it stands.
    std::string schemeText(const std::string& file, const char* name) {
        // The closing quote is part of the search text, so "我的" does not find a scheme whose name
        // merely begins that way.
        const size_t start = file.find(std::string("<scheme name=\"") + name + "\"");
        if (start == std::string::npos) return {};
        // 9 is the length of "</scheme>", so the slice includes the closing tag. Schemes do not
        // nest, which makes the first closing tag after the start the right one.
        return file.substr(start, file.find("</scheme>", start) + 9 - start);
    }
    // Groups follow their order in the file: 0 Base, 1 Grid, 2 Table, 3 KLine. The index counts
    // the items within the group.
    QTreeWidgetItem* node(TfmConfig& d, int group, int index) {
        return d.tv1->topLevelItem(group)->child(index);
    }
    std::string original;
    std::vector<QString> questions;
    bool answer = true;
};

// The link is set before the dialog is built, because the dialog takes its selected row from it
// while opening. The other expected values come from the fixture's current="2" and theme="3".
TEST_F(ConfigDialog, OpensOnTheCurrentSchemeThemeAndLink) {
    Global().G_MarrowbyID = 8;
    TfmConfig d;
    EXPECT_EQ(d.cmbScheme->count(), 3);
    EXPECT_EQ(d.cmbScheme->currentIndex(), 2);
    EXPECT_EQ(d.rdogrp1->checkedId(), 3);
    EXPECT_EQ(d.lst1->count(), 20);
    EXPECT_EQ(d.lst1->currentRow(), 8);
    ASSERT_EQ(d.tv1->topLevelItemCount(), 4);
    EXPECT_EQ(d.tv1->topLevelItem(1)->text(0).toStdString(), "行情表格");
    // Two items in Base and one in each of the other three groups.
    EXPECT_EQ(d.ColorItems.size(), 5u);
    // Nothing selected: no colour or font to edit.
    EXPECT_FALSE(d.cmbColor->isEnabled());
    // Both editors work on the selected tree item, so they stay closed until there is one.
    EXPECT_FALSE(d.btnFont->isEnabled());
    d.tv1->setCurrentItem(node(d, 0, 1));  // "利空": no font name
    EXPECT_TRUE(d.cmbColor->isEnabled());
    EXPECT_EQ(d.btnFont->text().toStdString(), "(未定义)");
    d.tv1->setCurrentItem(node(d, 0, 0));
    EXPECT_EQ(d.btnFont->text().toStdString(), "宋体,9");
    EXPECT_EQ(readFile("Config/styles.xml"), original);  // looking changes nothing
}

TEST_F(ConfigDialog, SchemeButtonsOpenOnlyForTheUsersOwnSchemes) {
    TfmConfig d;
    for (int i : {0, 1}) {
        d.cmbScheme->setCurrentIndex(i);
        EXPECT_FALSE(d.actSchemeSave->isEnabled()) << i;
        EXPECT_FALSE(d.actSchemeDelete->isEnabled()) << i;
        // Saving under a new name leaves the chosen scheme alone, so it is open for built-in ones
        // as well.
        EXPECT_TRUE(d.actSchemeSaveAs->isEnabled()) << i;
    }
    d.cmbScheme->setCurrentIndex(2);
    EXPECT_TRUE(d.actSchemeSave->isEnabled());
    EXPECT_TRUE(d.actSchemeDelete->isEnabled());
}

// Edits two items of a built-in scheme, saves them under a new name, and then checks three things:
// the old schemes' text in the file, the new scheme's values, and the state the dialog is left in.
TEST_F(ConfigDialog, SaveAsCopiesABuiltInSchemeWithTheEditsAndLeavesItByteForByte) {
    TfmConfig d;
    d.cmbScheme->setCurrentIndex(0);
    d.tv1->setCurrentItem(node(d, 1, 0));
    d.cmbColor->setCurrentText(QStringLiteral("gold"));
    // Sets the font directly, without the font dialog; the button's text has to follow.
    d.SetSelectedFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 12));
    EXPECT_EQ(d.btnFont->text().toStdString(), "WenQuanYi Micro Hei,12");
    d.tv1->setCurrentItem(node(d, 0, 0));
    d.cmbColor->setCurrentIndex(0);  // "(未定义)"

    // Through the name dialog.
    QTimer::singleShot(0, [&] {
        // The trigger further down blocks in the name dialog's own event loop, and the zero timer
        // queued before it fires inside that loop. This is why the dialog is found as the active
        // modal window.
        auto* s = qobject_cast<TfmConfigSchemeSaveAs*>(QApplication::activeModalWidget());
        ASSERT_NE(s, nullptr);
        s->edtSchemeName->setText(QString::fromUtf8("新方案"));
        s->btnOk->click();
    });
    d.actSchemeSaveAs->trigger();
    EXPECT_TRUE(boxes.empty());
    const std::string saved = readFile("Config/styles.xml");
    // The edits were made while this scheme was chosen, yet they may only appear in the copy.
    EXPECT_EQ(schemeText(saved, "经典黑"), schemeText(original, "经典黑"));
    EXPECT_EQ(schemeText(saved, "明亮白"), schemeText(original, "明亮白"));
    EXPECT_EQ(schemeText(saved, "我的"), schemeText(original, "我的"));
    const IXMLStyleType file = LoadStyle(dir / "Config/styles.xml");
    // Three schemes from the fixture and the new one, which is appended at index 3.
    ASSERT_EQ(file.Count(), 4);
    IXMLSchemeType added = file.Get_Scheme(3);
    EXPECT_EQ(added.Get_Name(), "新方案");
    // The mark of a built-in scheme is not copied, and so the new scheme can be saved and deleted.
    EXPECT_FALSE(added.Get_SysDef());
    // The file keeps blue in the high byte: gold is red FF, green D7, blue 00, and becomes 00D7FF.
    EXPECT_EQ(added.Get_Grid().Get_Item(0).Get_Color(), 0x00D7FF);
    EXPECT_EQ(added.Get_Grid().Get_Item(0).Get_FontName(), "WenQuanYi Micro Hei");
    EXPECT_EQ(added.Get_Grid().Get_Item(0).Get_FontSize(), 12);
    // The value written for the "(未定义)" entry chosen above.
    EXPECT_EQ(added.Get_Base().Get_Item(0).Get_Color(), 0x1FFFFFFF);
    EXPECT_EQ(added.Get_Table().Get_Item(0).Get_Color(), 103);  // unedited items come along
    EXPECT_EQ(file.Get_Current(), 2);                           // saving is no choosing
    EXPECT_EQ(d.cmbScheme->count(), 4);
    // The dialog moves on to the new scheme, so further edits and a plain save go there.
    EXPECT_EQ(d.cmbScheme->currentText().toStdString(), "新方案");
    EXPECT_TRUE(d.actSchemeSave->isEnabled());
}

TEST_F(ConfigDialog, FontActionSetsTheItemsFontAndColourFromOneChoice) {
    struct Case {
        const char* what;
        int group, index;  // the item: "我的" scheme, its Grid "默认" (宋体) or Base "利空" (no font)
        bool presetFont;   // the choice opens on the item's font and colour
        // For the Grid item this is its font colour 3 from the fixture. The item without a font
        // expects an invalid colour although the file gives it font colour 2: without a font name,
        // its colour is not offered either.
        QColor presetColour;
        bool confirmed;
    } cases[] = {
        // First: the cases after it save their choice into the file.
        {"cancelled", 1, 0, true, ColorFromTColor(3), false},
        {"an item with a font", 1, 0, true, ColorFromTColor(3), true},
        {"an item without a font", 0, 1, false, QColor(), true},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, reading the file as the case before left it. The cases with
        // a font and without one edit different items, so the earlier save does not disturb the
        // later preset.
        TfmConfig d;
        d.cmbScheme->setCurrentIndex(2);
        d.tv1->setCurrentItem(node(d, c.group, c.index));
        // The dialog's own working item. The checks after the trigger read through this pointer to
        // see what the choice changed, before anything is saved.
        TColorItem* item = d.SelectedItem();
        ASSERT_NE(item, nullptr) << c.what;
        const QString fontBefore = item->FontName;
        const int32_t colourBefore = item->FontColor;
        QFont presetFont;
        QColor presetColour;
        // Takes the place of the font dialog. Both references carry values in and out: they arrive
        // with the preset, which is noted, and leave with the choice. They are overwritten in the
        // cancelled case too, so that case proves that the return value alone decides.
        TfmConfig::SetFontProc([&](QFont& f, QColor& colour) {
            presetFont = f;
            presetColour = colour;
            f = QFont(QStringLiteral("WenQuanYi Micro Hei"), 11);
            f.setBold(true);
            colour = QColor(0x33, 0x66, 0xCC);
            return c.confirmed;
        });
        d.actFont->trigger();
        EXPECT_EQ(presetFont.family() == QString::fromUtf8("宋体"), c.presetFont) << c.what;
        EXPECT_EQ(presetColour, c.presetColour) << c.what;
        if (!c.confirmed) {
            // A refused choice must leave font and colour as they were, and there is nothing to
            // save, so the case ends here.
            EXPECT_EQ(item->FontName, fontBefore) << c.what;
            EXPECT_EQ(item->FontColor, colourBefore) << c.what;
            continue;
        }
        EXPECT_EQ(item->FontName, QStringLiteral("WenQuanYi Micro Hei")) << c.what;
        EXPECT_EQ(item->FontSize, 11) << c.what;
        EXPECT_EQ(item->FontStyle, int(TColorItem::fsBold)) << c.what;
        // Red 33, green 66 and blue CC turn round into CC6633.
        EXPECT_EQ(item->FontColor, 0xCC6633) << c.what << ": the colour as the style file keeps it (BGR)";
        EXPECT_EQ(d.btnFont->text().toStdString(), "WenQuanYi Micro Hei,11") << c.what;
        // "保存" writes the colour with the font.
        d.actSchemeSave->trigger();
        // Read back from disk, so the checks see what was written and not the dialog's memory.
        const IXMLStyleType file = LoadStyle(dir / "Config/styles.xml");
        IXMLSchemeType mine = file.Get_Scheme(2);
        IXMLItemType saved =
            c.group == 1 ? mine.Get_Grid().Get_Item(c.index) : mine.Get_Base().Get_Item(c.index);
        EXPECT_EQ(saved.Get_FontColor(), 0xCC6633) << c.what;
        EXPECT_EQ(saved.Get_FontName(), "WenQuanYi Micro Hei") << c.what;
        EXPECT_TRUE(saved.Get_FontBold()) << c.what;
    }
}

TEST_F(ConfigDialog, FontDialogCarriesAColourChoice) {
    TfmFontColor d(QFont(QStringLiteral("WenQuanYi Micro Hei"), 12), QColor(0x80, 0x00, 0x00));
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("字体"));
    EXPECT_EQ(d.SelectedFont().family(), QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(d.SelectedFont().pointSize(), 12);
    EXPECT_EQ(d.cmbFontColor->currentText(), QStringLiteral("maroon")) << "a named colour shows by its name";
    // The cases run in order on one dialog. "#12" comes after "#123456" and still gives 800000, so
    // unusable text falls back to the preset and not to the last good colour.
    struct Case {
        const char* typed;
        QColor chosen;
    } cases[] = {
        {"gold", QColor(0xFF, 0xD7, 0x00)},
        {"#123456", QColor(0x12, 0x34, 0x56)},
        {"#12", QColor(0x80, 0x00, 0x00)},  // no colour yet: the preset stays
        {"", QColor(0x80, 0x00, 0x00)},
    };
    for (const Case& c : cases) {
        d.cmbFontColor->setEditText(QString::fromLatin1(c.typed));
        EXPECT_EQ(d.SelectedColor(), c.chosen) << c.typed;
        // The swatch is coloured through its style sheet, which has to contain the colour in the
        // form "#ffd700".
        EXPECT_TRUE(d.lblSwatch->styleSheet().contains(c.chosen.name())) << c.typed;
    }
    // A name of the list selects its line, so the box shows that colour's swatch.
    d.cmbFontColor->setEditText(QStringLiteral("Gold"));
    // The typed capital letter does not matter: the box settles on the line of the lower-case
    // name.
    EXPECT_EQ(d.cmbFontColor->currentIndex(), d.cmbFontColor->findText(QStringLiteral("gold")));
    // Without a preset colour the choice starts on black.
    TfmFontColor plain{QFont(), QColor()};
    // An invalid colour means no preset.
    EXPECT_EQ(plain.SelectedColor(), QColor(Qt::black));
    EXPECT_EQ(plain.cmbFontColor->currentText(), QStringLiteral("black"));

    d.cmbFontColor->setCurrentText(QStringLiteral("gold"));
    d.show();
    // Gives the shown dialog time to lay out and paint before it is grabbed.
    spinFor(50);
    const fs::path out = fs::current_path() / "artifacts";
    fs::create_directories(out);
    EXPECT_TRUE(d.grab().save(QString::fromStdString((out / "options-font-colour.png").string())));
}

// One refusal for a built-in name and one for the user's own, each with its own text. The name
// accepted at the end differs from "我的" by a trailing space, so names are not trimmed before they
// are compared.
TEST_F(ConfigDialog, SaveAsRefusesTheNameOfAnyScheme) {
    TfmConfig d;
    struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"明亮白", "不能与系统内置方案名相同"},
        {"我的", "方案配置 [我的] 已存在"},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that exactly one box per refusal can be required.
        boxes.clear();
        EXPECT_FALSE(d.SaveSchemeAs(QString::fromUtf8(c.name)));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text.toStdString(), c.text);
        EXPECT_EQ(boxes[0].Caption.toStdString(), "系统提示");
        EXPECT_EQ(boxes[0].Icon, TMsgIcon::Error);
    }
    // Compared after both refusals: neither may have written anything.
    EXPECT_EQ(readFile("Config/styles.xml"), original);
    // Names compare exactly: another case is another name.
    EXPECT_TRUE(d.SaveSchemeAs(QString::fromUtf8("我的 ")));
}

TEST_F(ConfigDialog, SaveWritesTheEditsIntoTheOwnScheme) {
    TfmConfig d;
    // The dialog opens on the user's own scheme, so no scheme has to be chosen first. This is the
    // single KLine item.
    d.tv1->setCurrentItem(node(d, 3, 0));
    d.cmbColor->setCurrentText(QStringLiteral("#102030"));
    d.actSchemeSave->trigger();
    // A plain save reports its success in a box, unlike saving under a new name, which shows none.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text.toStdString(), "保存成功!");
    EXPECT_EQ(boxes[0].Icon, TMsgIcon::Information);
    IXMLStyleType file = LoadStyle(dir / "Config/styles.xml");
    // #102030 is red 10, green 20, blue 30, kept with blue first as 302010.
    EXPECT_EQ(file.Get_Scheme(2).Get_KLine().Get_Item(0).Get_Color(), 0x302010);
    EXPECT_EQ(schemeText(readFile("Config/styles.xml"), "经典黑"), schemeText(original, "经典黑"));
}

TEST_F(ConfigDialog, DeleteKeepsCurrentOnTheSchemeItNamed) {
    // (schemes, current, deleted) -> current after
    struct {
        // Indices into four schemes: two built-in ones, "我的" and the copy added below. With
        // current 3 and 2 deleted, the scheme that was at 3 now stands at 2, so current has to
        // become 2 to go on naming it.
        int current, deleted, after;
    } cases[] = {
        {2, 2, 0},  // the current one goes: the first built-in one
        {3, 2, 2},  // a scheme before the current one goes: the index moves with it
        {2, 3, 2},  // one after it: unchanged
    };
    for (const auto& c : cases) {
        IXMLStyleType f = LoadStyle(dir / "Config/styles.xml");
        // The cases need a second scheme that can be deleted. It is copied from the user's own, so
        // it is not built in, and since each case ends by restoring the three-scheme file, it is
        // added every time.
        if (f.Count() < 4) {
            f.AppendCopy(f.Get_Scheme(2)).Set_Name("另一个");
        }
        f.Set_Current(c.current);
        // Saved before the dialog is built, since the dialog works from the file.
        f.Save();
        const int before = f.Count();
        TfmConfig d;
        // Choosing in the box does not change the file's current scheme, which lets a case delete
        // another scheme than the current one.
        d.cmbScheme->setCurrentIndex(c.deleted);
        const std::string name = d.cmbScheme->currentText().toStdString();
        questions.clear();
        // The same dialog is asked twice, first refused and then confirmed, which also shows that
        // a refusal leaves the delete action usable.
        answer = false;
        d.actSchemeDelete->trigger();
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].toStdString(), "确定要删除配置 [" + name + "] 吗?");
        EXPECT_EQ(LoadStyle(dir / "Config/styles.xml").Count(), before);  // "No" keeps it
        answer = true;
        d.actSchemeDelete->trigger();
        IXMLStyleType after = LoadStyle(dir / "Config/styles.xml");
        EXPECT_EQ(after.Count(), before - 1);
        EXPECT_EQ(after.Get_Current(), c.after) << c.current << " " << c.deleted;
        EXPECT_EQ(d.cmbScheme->count(), before - 1);
        // The choice goes to the scheme before the deleted one: after deleting index 2 the box
        // stands on 1. This is independent of the file's current index.
        EXPECT_EQ(d.cmbScheme->currentIndex(), c.deleted - 1);
        // Put the fixture back for the next case.
        ParseStyle(original).SaveToFile(dir / "Config/styles.xml");
    }
}

// Three dialogs in turn: one cancelled after an edit, one confirmed with nothing changed, and one
// confirmed with another scheme, theme and linked program.
TEST_F(ConfigDialog, CancelLeavesTheFileOkStoresThemeSchemeAndLink) {
    // The remembered user is linked to program 8 with an executable, the same pair as in the
    // globals set below. A changed link has to reach both places.
    writeFile("UserData/LoginInfo.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UserInfo LastServer=\"0\" LastUser=\"0\">"
              "<User ID=\"u\" SavePassword=\"False\" RelaMarrowby=\"8\" RelaMarrowbyExec=\"/opt/tdx/tdxw\" "
              "ProxyType=\"0\" ProxyHost=\"\" ProxyPort=\"0\" ProxyAuth=\"False\" "
              "ProxyPassword=\"\"/></UserInfo>\n");
    Global().G_MarrowbyID = 8;
    Global().G_MarrowbyExec = QStringLiteral("/opt/tdx/tdxw");
    {
        TfmConfig d;
        d.tv1->setCurrentItem(node(d, 1, 0));
        d.cmbColor->setCurrentText(QStringLiteral("red"));
        d.btnCancel->click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    // The colour edit lived only in the dialog, so the file is still the same to the byte.
    EXPECT_EQ(readFile("Config/styles.xml"), original);
    {
        // "确定" with the same link: the executable stays.
        TfmConfig d;
        // Row 8 is still selected and equals the stored link, so this counts as no change of
        // program.
        d.btnOk->click();
        EXPECT_EQ(Global().G_MarrowbyExec.toStdString(), "/opt/tdx/tdxw");
    }
    TfmConfig d;
    d.cmbScheme->setCurrentIndex(1);
    // The button's id in the group is the theme number.
    d.rdogrp1->button(1)->click();
    // The row is the program's number: row 5 is stored as link 5.
    d.lst1->setCurrentRow(5);
    d.btnOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const IXMLStyleType file = LoadStyle(dir / "Config/styles.xml");
    EXPECT_EQ(file.Get_Theme(), 1);
    EXPECT_EQ(file.Get_Current(), 1);
    EXPECT_EQ(Global().G_MarrowbyID, 5);
    EXPECT_TRUE(Global().G_MarrowbyExec.isEmpty());  // the old program's executable is not the new one's
    auto info = databinding::LoadUserInfo(dir / "UserData/LoginInfo.xml");
    // The link was changed in the login file as well, and the executable emptied with it, while
    // the user's ID is untouched.
    EXPECT_EQ(info->User(0).RelaMarrowby(), 5);
    EXPECT_EQ(info->User(0).RelaMarrowbyExec(), "");
    EXPECT_EQ(info->User(0).ID(), "u");
}

// Runs the search three times: with two programs found, with none found, and with the real finder
// and no display.
TEST_F(ConfigDialog, AutoSelectTakesTheFirstRunningProgram) {
    TfmConfig d;
    std::vector<int> asked;
    // Reports programs 5 and 8 as running. The search starts at 0 and the lower number wins. The
    // list of questions is a local captured by reference, so the hook is replaced before the test
    // ends.
    TfmConfig::SetFindProc([&](int i) {
        asked.push_back(i);
        return i == 5 || i == 8;
    });
    d.btn1->click();
    EXPECT_EQ(d.lst1->currentRow(), 5);
    // Shows that the search began at the top of the list, not at the selected row.
    EXPECT_EQ(asked.front(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text.toStdString(), "已自动选择[同花顺]做为默认的行情软件\n\r单击确定保存设置");
    EXPECT_EQ(boxes[0].Icon, TMsgIcon::Information);
    TfmConfig::SetFindProc([](int) { return false; });
    boxes.clear();
    // A search without a result is an error box of its own, so the user learns that nothing was
    // selected.
    d.btn1->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text.toStdString(), "没有在当前运行的程序中检测到支持的行情软件");
    EXPECT_EQ(boxes[0].Icon, TMsgIcon::Error);
    // Without an X server the real finder finds nothing and breaks nothing.
    TfmConfig::SetFindProc({});
    // The variable belongs to the whole test process, so its value is kept and put back right
    // after the click for the tests that follow. If it was not set before, it stays unset.
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    boxes.clear();
    d.btn1->click();
    if (!display.isEmpty()) qputenv("DISPLAY", display);
    // The real finder came back without a crash and ended in a single box.
    ASSERT_EQ(boxes.size(), 1u);
}

// Leaves pictures of both pages and of the name dialog in the "artifacts" folder of the working
// directory. It checks that they could be saved, not what they show.
TEST_F(ConfigDialog, Pictures) {
    TfmConfig d;
    d.tv1->expandAll();
    d.tv1->setCurrentItem(node(d, 1, 0));
    const fs::path out = fs::current_path() / "artifacts";
    fs::create_directories(out);
    d.show();
    spinFor(50);
    EXPECT_TRUE(d.grab().save(QString::fromStdString((out / "options-linked.png").string())));
    // The dialog opens on the linked-program page, so the look page has to be brought forward, and
    // given time to paint, before its picture.
    d.pgc1->setCurrentIndex(1);
    spinFor(50);
    EXPECT_TRUE(d.grab().save(QString::fromStdString((out / "options-look.png").string())));
    // Shown without its modal loop, so the test is not held up. It is declared after its parent
    // and therefore destroyed first, which keeps the parent from deleting a child that lives on
    // the stack.
    TfmConfigSchemeSaveAs s(&d);
    s.edtSchemeName->setText(QString::fromUtf8("我的方案"));
    s.show();
    spinFor(50);
    EXPECT_TRUE(s.grab().save(QString::fromStdString((out / "options-saveas.png").string())));
}

}  // namespace

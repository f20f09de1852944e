#include "ufmKeyWizzard.h"

#include "Global.h"
#include "PluginBaseIntf.h"
#include "PluginFormBase.h"
#include "WindowList.h"
#include "cxGridExt.h"
#include "gbkText.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"

namespace {

TstkCodeNameEx rec(const char* code, const char* nameUtf8, const char* simp) {
    TstkCodeNameEx r{};
    r.Code = std::string(code);
    r.Name = platform::utf8ToGbk(nameUtf8);
    r.SimpCode = std::string(simp);
    return r;
}

// A window that takes the key wizard its own way.
class TWizForm : public TPluginForm, public IPluginKeyWizzard {
public:
    explicit TWizForm(int AAnswer) : FAnswer(AAnswer) { setFocusPolicy(Qt::StrongFocus); }
    int HandleKeyWizzard() override { return FAnswer; }
    void SetCode(const std::string& ACode, uint8_t AMarket) override {
        Code = ACode;
        Market = AMarket;
    }
    QPoint GetPos() override { return QPoint(40, 50); }
    std::string Code;
    int Market = 0;
    QString Typed;

protected:
    void keyPressEvent(QKeyEvent* e) override { Typed += e->text(); }

private:
    int FAnswer;
};

// A stand-in for the chart window: records the keys it receives.
class TKeyLog : public QWidget {
public:
    std::vector<int> Keys;

protected:
    void keyPressEvent(QKeyEvent* e) override { Keys.push_back(e->key()); }
    void keyReleaseEvent(QKeyEvent* e) override { Keys.push_back(-e->key()); }
};

void press(QWidget* w, int key, const QString& text = QString(),
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &e);
}

void typeText(QWidget* w, const QString& s) {
    for (QChar c : s) press(w, Qt::Key_A, QString(c));
}

void focus(QWidget* w) {
    w->show();
    QApplication::setActiveWindow(w);
    w->activateWindow();
    w->setFocus();
    QApplication::processEvents();
}

class KeyWizzard : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        Chart = std::make_unique<TKeyLog>();
        Global().G_SocketState = TSocketState::ssLogon;
        Global().G_StockCodeList = &List;
        List.Records_SH = {rec("600000", "浦发银行", "PFYH"), rec("600036", "招商银行", "ZSYH"),
                           rec("601600", "中国铝业", "ZGLY"), rec("000001", "上证指数", "SZZS")};
        List.Records_SZ = {rec("000001", "平安银行", "PAYH"), rec("000600", "建投能源", "JTNY"),
                           rec("300600", "瑞特股份", "RTGF"), rec("000002", "万科Ａ", "WKA")};
        List.DataChanged();
        Wizard = std::make_unique<TfmKeyWizzard>();
        Hook = std::make_unique<TKeyWizzardHook>();
        Hook->SetChartWindow([this] { return Chart.get(); });
        SetKeyWizzardStockHandler(
            [this](const std::string& c, uint8_t m) { Shown.push_back(std::to_string(m) + c); });
    }
    void TearDown() override {
        SetKeyWizzardStockHandler(nullptr);
        Hook.reset();
        Wizard.reset();
        Global().G_StockCodeList = nullptr;
        Global().G_SocketState = TSocketState::ssUnknow;
        Global().G_intfKeyWizzard = nullptr;
        Global().G_iKeyWizHandleID = 0;
    }
    QStringList visibleCodes() {
        QStringList out;
        TKeyWizzardFilter* f = Wizard->Filter();
        for (int r = 0; r < f->rowCount(); ++r) out << f->index(r, 0).data().toString();
        return out;
    }

    TStockCodeList List;
    std::unique_ptr<TfmKeyWizzard> Wizard;
    std::unique_ptr<TKeyWizzardHook> Hook;
    std::unique_ptr<TKeyLog> Chart;
    std::vector<std::string> Shown;
};

}  // namespace

TEST_F(KeyWizzard, FilterByCodeOrInitials) {
    struct Case {
        const char* typed;
        QStringList codes;
    };
    const Case cases[] = {
        {"600", {"SH600000", "SH600036", "SH601600", "SZ000600", "SZ300600"}},
        {"sh6", {"SH600000", "SH600036", "SH601600"}},  // the prefix is part of the text
        {"h60", {"SH600000", "SH600036", "SH601600"}},
        {"payh", {"SZ000001"}},
        {"PaYh", {"SZ000001"}},
        {"yh", {"SH600000", "SH600036", "SZ000001"}},
        {"SZ0000", {"SZ000001", "SZ000002"}},  // 上证指数's initials SZZS hold no "SZ0000"
        {"sz", {"SH000001", "SZ000001", "SZ000600", "SZ300600", "SZ000002"}},
        {"WKA", {"SZ000002"}},
        {"%", {}},  // never a pattern
        {"6_0", {}},
        {"6*", {}},
        {"?", {}},
        {"",
         {"SH600000", "SH600036", "SH601600", "SH000001", "SZ000001", "SZ000600", "SZ300600", "SZ000002"}},
        {"999", {}},
    };
    for (const auto& c : cases) {
        Wizard->Edit()->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(visibleCodes(), c.codes) << c.typed;
    }
}

TEST_F(KeyWizzard, KeysByAnswerOfTheWindow) {
    struct Case {
        int answer;
        QString typed;
        bool opens;
        QString edit;
        QString windowGets;
    };
    const Case cases[] = {
        {0, "6", true, "6", ""},     {0, "pa", true, "pa", ""}, {1, "60", true, "60", ""},
        {2, "6a", false, "", "6a"},                             // the window takes letters and digits itself
        {-1, "6a", false, "", "6a"}, {0, "-", false, "", "-"},  // not a letter or digit
    };
    for (const auto& c : cases) {
        TWizForm form(c.answer);
        focus(&form);
        typeText(&form, c.typed);
        EXPECT_EQ(Wizard->isVisible(), c.opens) << c.answer << " " << c.typed.toStdString();
        EXPECT_EQ(Wizard->Edit()->text(), c.edit) << c.answer;
        EXPECT_EQ(form.Typed, c.windowGets) << c.answer;
        if (c.answer == 1) {
            EXPECT_EQ(Wizard->pos(), QPoint(40, 50));
        }
        Wizard->hide();
    }
}

TEST_F(KeyWizzard, BackspaceEscapeAndLogon) {
    TWizForm form(0);
    focus(&form);
    typeText(&form, "60");
    press(&form, Qt::Key_Backspace);
    EXPECT_TRUE(Wizard->isVisible());
    EXPECT_EQ(Wizard->Edit()->text(), "6");
    press(&form, Qt::Key_Backspace);  // one character left: the wizard closes
    EXPECT_FALSE(Wizard->isVisible());
    EXPECT_EQ(Wizard->Edit()->text(), "");

    typeText(&form, "6");
    press(&form, Qt::Key_Escape);
    EXPECT_FALSE(Wizard->isVisible());

    // Ctrl+letter is a shortcut, not a search.
    press(&form, Qt::Key_A, "a", Qt::ControlModifier);
    EXPECT_FALSE(Wizard->isVisible());

    // Before the login the keys go their normal way.
    Global().G_SocketState = TSocketState::ssLoging;
    typeText(&form, "6");
    EXPECT_FALSE(Wizard->isVisible());
    EXPECT_EQ(form.Typed, "a6");  // the shortcut and the digit both reached the window
}

TEST_F(KeyWizzard, EnterHandsTheStockOn) {
    // Answer 0 without a search-bar plug-in: the chart window shows it.
    {
        TWizForm form(0);
        focus(&form);
        typeText(&form, "payh");
        EXPECT_EQ(Wizard->FocusedCode(), "000001");
        EXPECT_EQ(Wizard->FocusedMarket(), 2);
        EXPECT_TRUE(Wizard->ChooseFocused());
        EXPECT_FALSE(Wizard->isVisible());
        EXPECT_EQ(Shown, std::vector<std::string>{"2000001"});
        EXPECT_TRUE(form.Code.empty());
    }
    // Answer 1: the window itself.
    {
        TWizForm form(1);
        focus(&form);
        typeText(&form, "sh600036");
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(Wizard->Grid(), &release);
        EXPECT_EQ(form.Code, "600036");
        EXPECT_EQ(form.Market, 1);
        EXPECT_FALSE(Wizard->isVisible());
        EXPECT_EQ(Shown.size(), 1u);
    }
    // Nothing to show it: the loss is logged, not silent.
    {
        SetKeyWizzardStockHandler(nullptr);
        LogCapture log;
        TWizForm form(0);
        focus(&form);
        typeText(&form, "zsyh");
        EXPECT_FALSE(StrToKey("600036", 1));
        EXPECT_TRUE(log.contains("600036"));
    }
    // Not while the wizard is hidden.
    Wizard->hide();
    EXPECT_FALSE(StrToKey("600036", 1));
}

TEST_F(KeyWizzard, WindowClosedUnderTheWizardIsNotTouched) {
    auto form = std::make_unique<TWizForm>(1);
    focus(form.get());
    typeText(form.get(), "601");
    ASSERT_TRUE(Wizard->isVisible());
    form.reset();  // closes while the wizard holds it
    EXPECT_TRUE(Wizard->ChooseFocused());
    // The stock is still shown, in the chart window.
    EXPECT_EQ(Shown, std::vector<std::string>{"1601600"});
    EXPECT_EQ(Global().G_intfKeyWizzard, nullptr);
}

TEST_F(KeyWizzard, ArrowsGoToTheChartWindow) {
    TWizForm form(0);
    focus(&form);
    press(&form, Qt::Key_Up);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(&form, &release);
    EXPECT_EQ(Chart->Keys, (std::vector<int>{Qt::Key_Up, -Qt::Key_Left}));

    // With the wizard open the arrows move in its list.
    typeText(&form, "6");
    ASSERT_TRUE(Wizard->isVisible());
    const int before = Wizard->Grid()->currentIndex().row();
    press(Wizard->Grid(), Qt::Key_Down);
    EXPECT_EQ(Chart->Keys.size(), 2u);
    EXPECT_EQ(Wizard->Grid()->currentIndex().row(), before + 1);
    Wizard->hide();

    // No chart window, or not logged in: the keys stay where they were.
    Chart.reset();
    press(&form, Qt::Key_Down);
    Chart = std::make_unique<TKeyLog>();
    Global().G_SocketState = TSocketState::ssLoging;
    press(&form, Qt::Key_Down);
    EXPECT_TRUE(Chart->Keys.empty());
}

// Text fields and modal dialogs keep their keys: no wizard, no arrows taken to the chart.
TEST_F(KeyWizzard, TextFieldsKeepTheirKeys) {
    TWizForm form(0);
    auto* edit = new QLineEdit(&form);
    auto* readOnly = new QLineEdit(&form);
    readOnly->setReadOnly(true);
    focus(&form);

    edit->setFocus();
    typeText(edit, "600");
    press(edit, Qt::Key_Left);
    EXPECT_FALSE(Wizard->isVisible());
    EXPECT_EQ(edit->text(), "600");
    EXPECT_TRUE(Chart->Keys.empty());

    // A read-only field is not typed into: the wizard opens as for the window.
    readOnly->setFocus();
    typeText(readOnly, "6");
    EXPECT_TRUE(Wizard->isVisible());
    Wizard->hide();
}

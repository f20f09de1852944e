/*
 * Turns the style file and the theme settings into the application's look and the shared grid
 * styles. LoadSkin drives it: it picks a scheme and a theme, lets the controller load a skin sheet
 * and set the Qt style, palette and style sheet, and then fills the repository from the scheme.
 * That order matters, because desktop colour numbers are looked up in the application palette,
 * which must already be the new one. Besides the controller, two function-level statics remember
 * the native style name and the style last set, so repeated calls can return to the first and
 * avoid setting the second again.
 */
#include "skinLoader.h"

#include "FrameworkLog.h"
#include "IniFiles.h"
#include "cjkFonts.h"
#include "gbkText.h"
#include "programPath.h"

#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>

#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr int32_t kColorNone = 0x1FFFFFFF;
constexpr int32_t kColorDefault = 0x20000000;
// A style sheet is text of a few kilobytes; a larger file is not a skin.
constexpr std::uintmax_t kMaxSkinFileSize = 1u << 20;

void logLine(const std::string& text) {
    FrameworkLog("skin: " + text);
}

// Desktop colour numbers with a counterpart in a Qt palette.
bool systemColorRole(int index, QPalette::ColorGroup& group, QPalette::ColorRole& role) {
    // Active suits every number but 17, which switches to Disabled. On a false result role is left
    // unset, so the caller must test the result before using it.
    group = QPalette::Active;
    switch (index) {
        case 4:
        case 30:
            role = QPalette::Window;
            return true;  // menu, menu bar
        case 5:
            role = QPalette::Base;
            return true;  // window
        case 7:
            role = QPalette::WindowText;
            return true;  // menu text
        case 8:
            role = QPalette::Text;
            return true;  // window text
        case 13:
        case 29:
            role = QPalette::Highlight;
            return true;  // highlight, menu highlight
        case 14:
            role = QPalette::HighlightedText;
            return true;
        case 15:
            role = QPalette::Button;
            return true;  // button face
        case 16:
            role = QPalette::Dark;
            return true;  // button shadow
        case 17:
            group = QPalette::Disabled;
            role = QPalette::Text;
            return true;  // grey text
        case 18:
            role = QPalette::ButtonText;
            return true;
        case 20:
            role = QPalette::Light;
            return true;  // button highlight
        case 21:
            role = QPalette::Shadow;
            return true;  // 3D dark shadow
        case 22:
            role = QPalette::Midlight;
            return true;  // 3D light
        case 23:
            role = QPalette::ToolTipText;
            return true;  // info text
        case 24:
            role = QPalette::ToolTipBase;
            return true;  // info background
        case 26:
            role = QPalette::Link;
            return true;  // hot light
        default:
            return false;
    }
}

QFont itemFont(const TXMLItemType& item) {
    // Starts from the application's default font; an empty family name keeps its family.
    QFont font;
    const std::string family = item.Get_FontName();
    if (!family.empty()) font.setFamily(QString::fromStdString(family));
    // Sizes outside 1 to 999 are ignored and the default size stays, as setPointSize needs a
    // positive value.
    if (int32_t size = item.Get_FontSize(); size > 0 && size < 1000) font.setPointSize(size);
    font.setBold(item.Get_FontBold());
    font.setItalic(item.Get_FontItalic());
    font.setUnderline(item.Get_FontUnderline());
    font.setStrikeOut(item.Get_FontStrikeOut());
    return font;
}

void assignItem(TGridStyle& style, const TXMLItemType& item) {
    // Either colour may come out invalid, which stands for no colour; HasFont is set even when the
    // item names no font family.
    style.Color = ColorFromTColor(item.Get_Color());
    style.TextColor = ColorFromTColor(item.Get_FontColor());
    style.Font = itemFont(item);
    style.HasFont = true;
}

QPalette office11Palette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0xD6, 0xE5, 0xF5));
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xEE, 0xF3, 0xFA));
    p.setColor(QPalette::Button, QColor(0xC3, 0xDA, 0xF9));
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(0xE3, 0xEF, 0xFF));
    p.setColor(QPalette::Mid, QColor(0x9E, 0xBE, 0xF5));
    p.setColor(QPalette::Dark, QColor(0x6F, 0x9D, 0xD9));
    p.setColor(QPalette::Shadow, QColor(0x00, 0x2D, 0x96));
    p.setColor(QPalette::Highlight, QColor(0x31, 0x6A, 0xC5));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    p.setColor(QPalette::ToolTipText, Qt::black);
    // setColor without a group writes the Active, Inactive and Disabled groups alike, so these
    // grey entries must come after the general ones or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x8D, 0x8D, 0x8D));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x8D, 0x8D, 0x8D));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x8D, 0x8D, 0x8D));
    return p;
}

// The application's own style, noted before the first change. (With a style sheet in force
// the application's style is a wrapper without a name.)
const QString& nativeStyleName() {
    // The lambda runs once, on the first call, so that call has to come before any setStyle. No
    // style, or one without a name, gives "Fusion".
    static const QString name = [] {
        QString n = QApplication::style() ? QApplication::style()->name() : QString();
        return n.isEmpty() ? QStringLiteral("Fusion") : n;
    }();
    return name;
}

// The style last set here; the application's style cannot tell it under a style sheet.
QString& appliedStyleName() {
    // Empty until a style has been set, so the first ApplyToApplication does not skip setting one.
    static QString name;
    return name;
}

bool isInside(const fs::path& file, const fs::path& dir) {
    // Compares whole path components, not characters: with dir /app/skins the file
    // /app/skins2/a.qss differs at the second component and is refused, though the text begins
    // alike. The folder itself does not count as inside. Both paths must be canonical, or ".." and
    // links would defeat the comparison.
    auto [d, f] = std::mismatch(dir.begin(), dir.end(), file.begin(), file.end());
    return d == dir.end() && f != file.end();
}

}  // namespace

QColor ColorFromTColor(int32_t AColor) {
    if (AColor == kColorNone || AColor == kColorDefault) return {};
    // Unsigned, so that the shift brings in zeros: 0xFF00000F gives kind 0xFF, where the signed
    // value would give -1.
    const uint32_t bits = static_cast<uint32_t>(AColor);
    const uint32_t kind = bits >> 24;
    if (kind == 0xFF) {
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
        // Only the low byte is the number: 0xFF00000F is number 15 and gives the Button colour.
        // Numbers without a counterpart yield an invalid colour.
        if (!systemColorRole(static_cast<int>(bits & 0xFF), group, role)) return {};
        // The colour is read from the palette of this moment; a later palette change does not
        // reach values already stored.
        return QGuiApplication::palette().color(group, role);
    }
    // 0x02BBGGRR is a colour matched in the palette of the device: the colour itself.
    if (kind != 0x00 && kind != 0x02) return {};
    // Red sits in the lowest byte: 0x0000FFFF becomes red 255, green 255, blue 0, which is yellow.
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF));
}

int32_t TColorFromColor(const QColor& AColor) {
    if (!AColor.isValid()) return kColorNone;
    // Converts colours held as HSV or the like, so that the components are those of RGB. Red 255,
    // green 128, blue 0 gives 0x000080FF.
    const QColor rgb = AColor.toRgb();
    return static_cast<int32_t>(static_cast<uint32_t>(rgb.red()) | (static_cast<uint32_t>(rgb.green()) << 8) |
                                (static_cast<uint32_t>(rgb.blue()) << 16));
}

TSkinSettings ReadSkinSettings(const fs::path& AIniFile) {
    TSkinSettings settings;
    try {
        TMemIniFile ini(AIniFile);
        // The values are converted from GBK to UTF-8. An exception is logged and not passed on, so
        // the caller gets whatever was filled in before it.
        settings.SkinName =
            QString::fromStdString(platform::gbkToUtf8(ini.ReadString("THEME", "SkinName", "")));
        settings.SkinFile = platform::gbkToUtf8(ini.ReadString("THEME", "SkinFile", ""));
    } catch (const std::exception& e) {
        logLine(std::string("cannot read the theme settings: ") + e.what());
    }
    return settings;
}

// ---------------------------------------------------------------------------------------------
// TSkinController

bool TSkinController::LoadUserSkin(const fs::path& AProgramDir, const std::string& ASkinFile) {
    if (ASkinFile.empty()) return false;
    // Both kinds of slash separate, whatever the platform: "old\blue.qss" gives "blue.qss", and
    // "skins/" leaves an empty name, which is refused below.
    const size_t cut = ASkinFile.find_last_of("/\\");
    const std::string name = cut == std::string::npos ? ASkinFile : ASkinFile.substr(cut + 1);
    if (name.empty() || name == "." || name == "..") {
        logLine("SkinFile \"" + ASkinFile + "\" names no file");
        return false;
    }
    try {
        const fs::path dir = platform::resolvePath(AProgramDir, "skins");
        const fs::path file = platform::resolvePath(dir, name);
        std::error_code ec;
        // canonical resolves links and fails for a path that does not exist, so a missing folder
        // or file shows up in ec.
        const fs::path realDir = fs::canonical(dir, ec);
        // Skipped when the folder failed, because a second call would overwrite the first error in
        // ec.
        const fs::path realFile = ec ? fs::path() : fs::canonical(file, ec);
        if (ec || !fs::is_regular_file(realFile)) {
            logLine("skin file not found: " + file.string());
            return false;
        }
        // Tested on the resolved paths, since a link inside the folder has a harmless name but may
        // lead elsewhere.
        if (!isInside(realFile, realDir)) {
            logLine("skin file outside the skins folder refused: " + file.string());
            return false;
        }
        // The size is checked before the buffer is allocated, so a huge file costs no memory.
        const std::uintmax_t size = fs::file_size(realFile, ec);
        if (ec || size > kMaxSkinFileSize) {
            logLine("skin file too large or unreadable: " + file.string());
            return false;
        }
        std::ifstream in(realFile, std::ios::binary);
        std::string text(static_cast<size_t>(size), '\0');
        // Also fails when the file could not be opened or has become shorter since its size was
        // taken. An empty file passes and loads an empty style sheet.
        if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
            logLine("cannot read the skin file " + file.string());
            return false;
        }
        // Both fields are set only after a complete read, so each failure above leaves the earlier
        // skin and its path together. Nothing visible changes until ApplyToApplication.
        SkinStyleSheet = QString::fromUtf8(text);
        SkinStyleSheetFile = realFile;
        return true;
    } catch (const std::exception& e) {
        logLine("SkinFile \"" + ASkinFile + "\": " + e.what());
        return false;
    }
}

void TSkinController::SetTheme(int ATheme, const QString& ASkinName) {
    switch (ATheme) {
        case 1:
            Kind = TLookAndFeelKind::lfStandard;
            break;
        case 2:
            Kind = TLookAndFeelKind::lfUltraFlat;
            break;
        case 3:
            Kind = TLookAndFeelKind::lfOffice11;
            break;
        // The kind chosen before stays in force: SetTheme(2) followed by SetTheme(4) uses the skin
        // on top of lfUltraFlat, and without an earlier choice it is lfOffice11.
        default:
            break;
    }
    NativeStyle = ATheme == 0;
    SkinName = ATheme == 4 ? ASkinName : QString();
    UseSkins = ATheme == 4;
}

QString TSkinController::QtStyleName() const {
    // NativeStyle is asked first, because Kind keeps its last value under theme 0.
    if (NativeStyle) return nativeStyleName();
    return Kind == TLookAndFeelKind::lfStandard ? QStringLiteral("Windows") : QStringLiteral("Fusion");
}

QPalette TSkinController::Palette() const {
    if (!NativeStyle && Kind == TLookAndFeelKind::lfOffice11) return office11Palette();
    // The palette comes from a fresh instance of the style, which the factory hands over to the
    // caller; the unique_ptr deletes it again. An unknown name gives no instance and so a default
    // palette.
    std::unique_ptr<QStyle> style(QStyleFactory::create(QtStyleName()));
    return style ? style->standardPalette() : QPalette();
}

QString TSkinController::StyleSheet() const {
    return UseSkins ? SkinStyleSheet : QString();
}

void TSkinController::ApplyToApplication() const {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    // Called for its side effect: it records the native style before setStyle below replaces it.
    // Without this, theme 0 could not find its way back.
    nativeStyleName();
    const QString name = QtStyleName();
    // Setting a style makes Qt restyle all widgets, so an unchanged one is skipped.
    if (appliedStyleName().compare(name, Qt::CaseInsensitive) != 0) {
        if (QStyle* style = QStyleFactory::create(name)) {
            // The application takes ownership of the style. When the factory knows no such name,
            // the current style stays and the remembered name is not updated, so the next call
            // tries again.
            QApplication::setStyle(style);
            appliedStyleName() = name;
        } else {
            logLine("Qt style \"" + name.toStdString() + "\" is not available");
        }
    }
    // Set after the style, because setStyle may replace the palette. This and the style sheet are
    // applied even when the style stayed the same.
    QApplication::setPalette(Palette());
    // An empty string removes the sheet of a skin used before.
    app->setStyleSheet(StyleSheet());
}

TSkinController& SkinController() {
    static TSkinController controller;
    return controller;
}

// ---------------------------------------------------------------------------------------------
// Grid styles

void ResetStyles(TStyleRepository& ARepository) {
    for (int i = 0; i < ARepository.Count(); ++i) {
        TGridStyle* style = ARepository.Items(i);
        TGridStyle empty;
        // Only the name is carried over, so a style that the next scheme lacks stays in the
        // repository, empty but under its name.
        empty.Name = style->Name;
        *style = std::move(empty);
    }
}

void BuildStyleRepository(TXMLSchemeType AScheme, TStyleRepository& ARepository) {
    // Compared byte by byte with the UTF-8 item names, so these literals must be compiled as
    // UTF-8.
    static const char* const kVariants[] = {"利多", "利空", "警示"};
    // The font substitutes are installed before any of the fonts below is made.
    InstallCjkFontSubstitutes();
    ResetStyles(ARepository);

    // The Base items are read first, since the variants of the Grid and Table items need the
    // colours collected here.
    TXMLBaseType base = AScheme.Get_Base();
    QColor variantColor[3];
    bool variantFound[3] = {};
    for (int i = 0; i < base.Count(); ++i) {
        TXMLItemType item = base.Get_Item(i);
        const std::string name = item.Get_Name();
        assignItem(*ARepository.Add(QStringLiteral("Base") + QString::fromStdString(name)), item);
        for (int v = 0; v < 3; ++v)
            if (!variantFound[v] && name == kVariants[v]) {
                // The flag makes the first item of a name win, and it also tells a found item
                // without a colour from no item at all.
                variantFound[v] = true;
                variantColor[v] = ColorFromTColor(item.Get_Color());
            }
    }

    // Each item yields four styles, a plain one and three variants. An item "Code" in Grid gives
    // "GridCode", "GridCode利多", "GridCode利空" and "GridCode警示".
    auto buildCollection = [&](const QString& prefix, const TXMLItemCollection& collection) {
        for (int i = 0; i < collection.Count(); ++i) {
            TXMLItemType item = collection.Get_Item(i);
            const QString name = prefix + QString::fromStdString(item.Get_Name());
            assignItem(*ARepository.Add(name), item);
            for (int v = 0; v < 3; ++v) {
                TGridStyle* style = ARepository.Add(name + QString::fromUtf8(kVariants[v]));
                assignItem(*style, item);
                // Only the background is replaced; text colour and font remain the item's own. A
                // Base item "利多" with colour 0x0000FF makes "GridCode利多" red, and without such an
                // item the variant looks like "GridCode".
                if (variantFound[v]) style->Color = variantColor[v];
            }
        }
    };
    buildCollection(QStringLiteral("Grid"), AScheme.Get_Grid());
    buildCollection(QStringLiteral("Table"), AScheme.Get_Table());

    struct TCustom {
        const char* Name;
        int32_t TextColor;
        const char* Font;
    };
    static const TCustom kCustom[] = {{"Cust1", 0x00FFFF, "宋体"},
                                      {"Cust1_Num", 0x00FFFF, "System"},
                                      {"Cust2", 0x7981FE, "宋体"},
                                      {"Cust2_Num", 0x7981FE, "System"}};
    // These four do not depend on the scheme. Their colours have red in the low byte too: 0x00FFFF
    // is yellow, and 0x7981FE is red 254, green 129, blue 121.
    for (const TCustom& c : kCustom) {
        TGridStyle* style = ARepository.Add(QString::fromUtf8(c.Name));
        style->Color = ColorFromTColor(0);
        style->TextColor = ColorFromTColor(c.TextColor);
        style->Font = QFont(QString::fromUtf8(c.Font));
        style->Font.setPointSize(12);
        style->HasFont = true;
    }
}

// ---------------------------------------------------------------------------------------------
// LoadSkin

TLoadSkinResult LoadSkin(const fs::path& AProgramDir, TSkinController& AController,
                         TStyleRepository& ARepository) {
    TLoadSkinResult result;
    TXMLStyleType style =
        LoadStyleOrDefault(platform::resolvePath(AProgramDir, "config/styles.xml"), &result.BuiltInSchemes);
    // Read before the style may be replaced below, so the theme of a file without schemes still
    // counts.
    result.Theme = style.Get_Theme();
    if (style.Count() == 0) {
        logLine("config/styles.xml holds no scheme; using the built-in schemes");
        style = DefaultStyle();
        result.BuiltInSchemes = true;
    }
    // Taken from the style finally used, so the index fits its schemes: with 3 schemes, a current
    // of 3 or -1 becomes 0.
    int index = style.Get_Current();
    if (index < 0 || index >= style.Count()) {
        logLine("scheme " + std::to_string(index) + " does not exist; using scheme 0");
        index = 0;
    }
    result.SchemeIndex = index;
    TXMLSchemeType scheme = style.Get_Scheme(index);
    result.SchemeName = scheme.Get_Name();

    const TSkinSettings settings =
        ReadSkinSettings(platform::resolvePath(AProgramDir, "config/Marrowby.ini"));
    // The result is not needed: after a failure the controller still holds the skin loaded before,
    // and SetTheme decides whether it is shown.
    AController.LoadUserSkin(AProgramDir, settings.SkinFile);
    AController.SetTheme(result.Theme, settings.SkinName);
    AController.ApplyToApplication();

    // Must follow ApplyToApplication, because desktop colours in the scheme are resolved against
    // the palette set there.
    BuildStyleRepository(scheme, ARepository);
    return result;
}

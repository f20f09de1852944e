#pragma once
// Applying the look: the current style scheme of config/styles.xml becomes the shared grid
// styles, and the file's theme with the skin settings of config/Marrowby.ini ([THEME] SkinName,
// SkinFile) becomes the application's Qt style, palette and style sheet. The data module calls
// LoadSkin at start-up and after the options dialog changed the look. Main thread.
#include "StyleRepository.h"
#include "styles.h"

#include <QColor>
#include <QPalette>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <string>

// A colour value of the style file: 0x00BBGGRR; 0xFF0000nn is the desktop colour number nn
// (taken from the application palette where Qt has a counterpart); 0x1FFFFFFF ("no colour"),
// 0x20000000 ("default") and unknown forms are no colour (an invalid QColor).
QColor ColorFromTColor(int32_t AColor);
// The other way, for what the options dialog writes: 0x00BBGGRR of the colour (alpha dropped),
// 0x1FFFFFFF ("no colour") for an invalid one.
int32_t TColorFromColor(const QColor& AColor);

// The theme section of the main program's settings file; both empty when the file or a key is
// missing or the file cannot be read.
struct TSkinSettings {
    QString SkinName;
    std::string SkinFile;  // UTF-8
};
TSkinSettings ReadSkinSettings(const std::filesystem::path& AIniFile);

// The look-and-feel kinds the themes 1 to 3 choose.
enum class TLookAndFeelKind { lfStandard, lfUltraFlat, lfOffice11 };

// The look-and-feel and skin controllers of the data module, and their Qt counterparts:
//   native style (theme 0)  the application's own Qt style with its standard palette
//   lfStandard              "Windows" with its standard palette
//   lfUltraFlat             "Fusion" with its standard palette
//   lfOffice11              "Fusion" with a blue Office 2003 palette
//   skins (theme 4)         the style of the kind, plus the user skin: a Qt style sheet file
class TSkinController {
public:
    TLookAndFeelKind Kind = TLookAndFeelKind::lfOffice11;
    bool NativeStyle = false;
    QString SkinName = QStringLiteral("UserSkin");
    bool UseSkins = false;
    QString SkinStyleSheet;  // the user skin last loaded
    std::filesystem::path SkinStyleSheetFile;

    // Loads the user skin named by the SkinFile setting. Only its file name counts: the file is
    // read from the program folder's skins/ folder, and one that resolves outside that folder
    // (a link) is refused. An empty setting, a missing or unreadable file keep the skin loaded
    // before (the look stays unchanged); failures are logged. True when a skin was loaded.
    bool LoadUserSkin(const std::filesystem::path& AProgramDir, const std::string& ASkinFile);

    // Theme t: 1, 2, 3 choose the kind; native style exactly for 0; skins exactly for 4, named
    // ASkinName (an empty name included); other themes leave the kind and use neither.
    void SetTheme(int ATheme, const QString& ASkinName);

    QString QtStyleName() const;
    QPalette Palette() const;
    // The user skin while skins are used, else empty.
    QString StyleSheet() const;
    // Sets the application's style, palette and style sheet; nothing without a QApplication.
    void ApplyToApplication() const;
};

// The controllers of the process (main thread only).
TSkinController& SkinController();

// Empties every style in place (no colours, no font): windows keep pointers to the styles.
void ResetStyles(TStyleRepository& ARepository);

// The grid styles of a scheme, after ResetStyles:
// - every Base item: "Base" + item name;
// - every Grid and Table item: <collection> + name, and the same + "利多", + "利空", + "警示";
// each with the item's background, text colour and font; the "利多", "利空" and "警示" variants
//   then take the background of the first Base item of that name, when there is one;
// - "Cust1", "Cust1_Num", "Cust2", "Cust2_Num": black background, 12 points, fonts "宋体" and
//   "System", text $00FFFF and $7981FE.
void BuildStyleRepository(TXMLSchemeType AScheme, TStyleRepository& ARepository);

struct TLoadSkinResult {
    int Theme = 0;
    int SchemeIndex = 0;          // of the schemes used
    std::string SchemeName;       // UTF-8
    bool BuiltInSchemes = false;  // the built-in schemes stood in for the file's
};

// The whole look: config/styles.xml (the built-in schemes when it is missing or broken, the
// first scheme when "current" names none), config/Marrowby.ini, the skin, the Qt look and the
// grid styles. Never raises for bad files; what it had to replace is logged.
TLoadSkinResult LoadSkin(const std::filesystem::path& AProgramDir, TSkinController& AController,
                         TStyleRepository& ARepository);

/*
 * Decides whether a window belongs to a linked program by looking AIndex up in a fixed rule table.
 * A class rule compares the window class alone, and MarrowbyWindowClass hands that class out. The
 * title rules compare UTF-8 text after cutting the title to its first characters, and one of them
 * also asks for an MDI client.
 */
#include "RelaMarrowbyMatch.h"

namespace {

enum TRule { rNone, rClass, rBegins, rEquals, rContains, rContainsWithMDI };

struct TEntry {
    TRule rule;
    const char* text;
};

// Entry i is the program of index i.
constexpr TEntry kPrograms[] = {
    {rNone, nullptr},
    {rBegins, "大智慧Level-2证券行情分析系统"},
    {rClass, "THJ32Main"},
    {rEquals, "钱龙旗舰2006"},
    {rEquals, "钱龙旗舰2007"},
    {rBegins, "同花顺"},
    {rClass, "TForm1HSINFOnewline"},
    {rNone, nullptr},
    {rClass, "TdxW_MainFrame_Class"},
    {rBegins, "分析家"},
    {rBegins, "飞狐交易师"},
    {rBegins, "中国银河证券股份有限公司海王星"},
    {rBegins, "国泰君安钱龙金典版"},
    {rBegins, "中信证券网上交易至信版"},
    {rEquals, "申银万国神网e通金典版"},
    {rEquals, "申银万国神网e通旗舰版"},
    {rContains, "金典2005"},
    {rContains, "华泰证券网"},
    {rContainsWithMDI, "大智慧"},
    {rContains, "广发同花顺"},
};
// Taken from the table, so the index checks follow when an entry is appended.
constexpr int kProgramCount = static_cast<int>(sizeof kPrograms / sizeof kPrograms[0]);

// The first AMax characters of UTF-8 text (a character being a lead byte with its continuation
// bytes), as a window title read into a buffer of AMax + 1 characters.
std::string_view firstChars(std::string_view s, size_t AMax) {
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Continuation bytes have the form 10xxxxxx and are not counted. With AMax 1, a three-byte
        // character followed by "A" is cut at byte 3.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == AMax) return s.substr(0, i);
            ++chars;
        }
    }
    return s;
}

}  // namespace

const char* MarrowbyWindowClass(int AIndex) {
    if (AIndex < 0 || AIndex >= kProgramCount || kPrograms[AIndex].rule != rClass) return nullptr;
    return kPrograms[AIndex].text;
}

bool MarrowbyWindowMatches(int AIndex, std::string_view ATitle, std::string_view AClassName,
                           bool AHasMDIClient) {
    if (AIndex < 0 || AIndex >= kProgramCount) return false;
    const TEntry& e = kPrograms[AIndex];
    // Has to come before the comparisons, because these entries have a null text.
    if (e.rule == rNone) return false;
    if (e.rule == rClass) return AClassName == e.text;
    const std::string_view title = firstChars(ATitle, 1023);
    const std::string_view text = e.text;
    switch (e.rule) {
        case rBegins:
            // substr stops at the end of the title, so a title shorter than text simply compares
            // unequal.
            return title.substr(0, text.size()) == text;
        case rEquals:
            return title == text;
        case rContains:
            return title.find(text) != std::string_view::npos;
        case rContainsWithMDI:
            return AHasMDIClient && title.find(text) != std::string_view::npos;
        default:
            return false;
    }
}

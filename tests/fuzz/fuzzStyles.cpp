// A style file from disk: reading never crashes; every value the binding reads survives
// writing the document and reading it back.
#include "styles.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Everything the readers take from a document, in reading order.
struct Reading {
    std::vector<std::string> texts;
    std::vector<int64_t> numbers;
};

// A tab that a character reference put into an attribute is written as it is and read back as
// a blank, as XML attribute values are; that is no loss of the binding's.
std::string normalised(std::string s) {
    for (char& c : s)
        if (c == '\t') c = ' ';
    return s;
}

Reading readAll(TXMLStyleType style) {
    Reading r;
    r.texts.push_back(normalised(style.Get_Xmlns()));
    r.numbers.push_back(style.Get_Current());
    r.numbers.push_back(style.Get_Theme());
    r.numbers.push_back(style.Count());
    for (int s = 0; s < style.Count(); ++s) {
        TXMLSchemeType scheme = style.Get_Scheme(s);
        r.texts.push_back(normalised(scheme.Get_Name()));
        r.numbers.push_back(scheme.Get_SysDef());
        const TXMLItemCollection groups[] = {scheme.Get_Base(), scheme.Get_Grid(), scheme.Get_Table(),
                                             scheme.Get_KLine()};
        for (const TXMLItemCollection& group : groups) {
            r.texts.push_back(normalised(group.Get_Name()));
            r.numbers.push_back(group.Count());
            for (int i = 0; i < group.Count(); ++i) {
                TXMLItemType item = group.Get_Item(i);
                r.texts.push_back(normalised(item.Get_Name()));
                r.texts.push_back(normalised(item.Get_FontName()));
                r.numbers.insert(r.numbers.end(), {item.Get_Color(), item.Get_FontSize(), item.Get_FontBold(),
                                                   item.Get_FontItalic(), item.Get_FontUnderline(),
                                                   item.Get_FontStrikeOut(), item.Get_FontColor()});
            }
        }
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TXMLStyleType style;
    try {
        style = ParseStyle(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const EStyleFileError&) {
        return 0;
    }
    const Reading first = readAll(style);  // also creates the collections a scheme lacks
    const std::string saved = style.SaveToString();
    TXMLStyleType again;
    try {
        again = ParseStyle(saved);
    } catch (const EStyleFileError&) {
        std::abort();  // what was written must read back
    }
    const Reading second = readAll(again);
    if (first.texts != second.texts || first.numbers != second.numbers) std::abort();
    return 0;
}

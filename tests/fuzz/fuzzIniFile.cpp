// Ini text from disk: parsing never fails, what is written back reads back the same, and
// writing one key changes no other entry.
#include "IniFiles.h"
#include "gbkText.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    TMemIniFile ini;
    ini.SetText(text);

    TMemIniFile again;
    again.SetText(ini.GetText());
    if (again.GetText() != ini.GetText()) std::abort();
    for (const std::string& section : ini.ReadSections()) {
        for (const std::string& key : ini.ReadSection(section)) {
            if (again.ReadString(section, key, "\x01") != ini.ReadString(section, key, "\x02")) std::abort();
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadBool(section, key, false);
        }
    }

    auto sections = ini.ReadSections();
    if (sections.empty()) return 0;
    const std::string& section = sections.front();
    try {
        ini.WriteString(section, "FuzzKey", "value");
    } catch (const std::invalid_argument&) {
        return 0;  // a section name the writer refuses (e.g. with a ']' inside)
    }
    if (ini.ReadString(section, "fuzzkey", "") != "value") std::abort();
    for (const std::string& s : again.ReadSections())
        for (const std::string& key : again.ReadSection(s)) {
            bool written = platform::equalsIgnoreAsciiCase(s, section) &&
                           platform::equalsIgnoreAsciiCase(key, "FuzzKey");
            if (!written && ini.ReadString(s, key, "\x01") != again.ReadString(s, key, "\x02")) std::abort();
        }
    return 0;
}

// Arbitrary bytes as an update list. Besides not crashing: every entry the parser accepts has a
// relative `dest` that stays inside its folder and an empty or 32-digit hexadecimal `dest_MD5`.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "UpdateList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        TUpdateList l = ParseUpdateList(std::string_view(reinterpret_cast<const char*>(data), size));
        if (!l.files) return 0;
        for (const TUpdateFileEntry& e : *l.files) {
            if (e.dest.empty() || e.dest[0] == '/' || e.dest[0] == '\\') std::abort();
            if (e.dest.find("..") != std::string::npos && !IsSafeRelativePath(e.dest)) std::abort();
            if (!e.dest_MD5.empty() && !IsMd5Hex(e.dest_MD5)) std::abort();
        }
    } catch (const EUpdateListError&) {
    }
    return 0;
}

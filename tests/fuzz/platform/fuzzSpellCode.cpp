// First byte: flags (signed), second: the length limit; the rest is the text.
#include "IMCode.h"
#include "RelaMarrowbyMatch.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

// Checks that a spell code never exceeds the length limit, then runs the C-string variant and the
// window matcher on the same text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int flags = static_cast<int8_t>(data[0]);
    const int maxLen = data[1];
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string code = MakeSpellCode(text, flags, maxLen);
    if (code.size() > static_cast<size_t>(maxLen)) std::abort();
    // The copy supplies the terminating zero that the view lacks; the returned buffer is released
    // with free.
    const std::string z(text);
    if (char* p = GetSpellCode(z.c_str(), flags, maxLen)) std::free(p);
    (void)MarrowbyWindowMatches(maxLen % 21, text, text, flags & 1);
    return 0;
}

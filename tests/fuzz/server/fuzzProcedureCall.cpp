// Parses request texts as they arrive (GBK), and checks that a parsed call's normalised
// argument text parses back to the same call. The same bytes go to the reader of stored reply
// rows (JSON arrays of fields), which must refuse or read them without harm.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gbkText.h"
#include "procedureCall.h"

using namespace quoteserver;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> fields;
    if (parseFieldArray(bytes, fields) && size > 0 && fields.size() > size) std::abort();
    const std::string utf8 = platform::gbkToUtf8(bytes);
    auto call = parseProcedureCall(utf8);
    if (!call) return 0;
    const std::string again = "sp_JMW_" + call->name + " " + call->argsKey();
    auto back = parseProcedureCall(again);
    if (!back || back->args != call->args || back->name != call->name) std::abort();
    return 0;
}

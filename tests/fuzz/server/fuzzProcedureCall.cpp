// Parses request texts as they arrive (GBK), and checks that a parsed call's normalised
// argument text parses back to the same call.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gbkText.h"
#include "procedureCall.h"

using namespace quoteserver;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string utf8 = platform::gbkToUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  auto call = parseProcedureCall(utf8);
  if (!call) return 0;
  const std::string again = "sp_JMW_" + call->name + " " + call->argsKey();
  auto back = parseProcedureCall(again);
  if (!back || back->args != call->args || back->name != call->name) std::abort();
  return 0;
}

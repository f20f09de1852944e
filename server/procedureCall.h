#pragma once
// Stored-procedure request texts of the plug-ins: "sp_JMW_" (any letter case), the procedure's
// name, and comma-separated arguments, e.g. "sp_JMW_选股器 9,16,'600000'" or
// "[sp_JMW_Ilvo资金] 11, 16". The text is only ever parsed into a name and values; it is never
// run as SQL.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quoteserver {

struct ProcedureArg {
    enum class Kind { Number, Text, Null };
    Kind kind = Kind::Null;
    std::string value;  // the number's canonical text, or the text's characters (UTF-8)

    bool operator==(const ProcedureArg&) const = default;
};

struct ProcedureCall {
    std::string name;  // after the prefix, as written
    std::vector<ProcedureArg> args;

    // The first n arguments as one normalised text: numbers without a plus sign or leading zeros,
    // texts in single quotes with inner quotes doubled, NULL; joined by commas without blanks.
    std::string argsKey(size_t n) const;
    std::string argsKey() const { return argsKey(args.size()); }
    // One argument in the same normalised form.
    static std::string argText(const ProcedureArg& a);
};

inline constexpr std::string_view kProcedurePrefix = "sp_JMW_";
inline constexpr size_t kMaxProcedureText = 16384;
inline constexpr size_t kMaxProcedureArgs = 64;

// The call in a UTF-8 request text; nothing when the text is not such a call (error says why).
// Accepted around the call: blanks, brackets around the name, parentheses around the arguments,
// blanks around commas, one trailing semicolon.
std::optional<ProcedureCall> parseProcedureCall(std::string_view text, std::string* error = nullptr);

// The texts of a stored reply row: a JSON array of strings, numbers (their text), true and false
// (1 and 0) and null (the empty text). False for anything else.
bool parseFieldArray(std::string_view json, std::vector<std::string>& out);

}  // namespace quoteserver

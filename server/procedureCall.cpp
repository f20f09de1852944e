/*
 * Two hand-written, bounds-checked parsers and the text form of a call. One parser reads a request
 * into a name and typed arguments, with numbers reduced to a canonical spelling; the other reads a
 * JSON array into plain texts. Writing the parsed arguments back gives the same key for different
 * spellings of a call, so "+7, 'a'" and "007,N'a'" both become "7,'a'".
 */
#include "procedureCall.h"

namespace quoteserver {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// Only ASCII letters change, so the bytes of UTF-8 characters pass through untouched; std::tolower
// would depend on the locale and is undefined for negative char values.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lower(s[i]) != lower(prefix[i])) return false;
    return true;
}

// A single pass with one cursor, i: each successful rule leaves it just past what it took. A rule
// that fails stores its reason through why() and returns false, which run() turns into an empty
// result. The cursor is not reset, so an object serves one run, and the text it views must stay
// alive meanwhile.
class Parser {
public:
    explicit Parser(std::string_view t) : s(t) {}

    std::optional<ProcedureCall> run(std::string* error) {
        ProcedureCall call;
        skipBlanks();
        if (!name(call.name)) return fail(error);
        skipBlanks();
        bool paren = false;
        if (peek('(')) {
            ++i;
            paren = true;
            skipBlanks();
        }
        // Without parentheses the list is empty at the end or at a semicolon, with them only at
        // the closing one, so "sp_JMW_a", "sp_JMW_a;" and "sp_JMW_a()" all give no arguments.
        const bool empty = paren ? peek(')') : (atEnd() || peek(';'));
        if (!empty) {
            // After a comma another argument is required: "1," fails with "missing argument" and
            // "(1,)" with "bad argument".
            for (;;) {
                ProcedureArg a;
                skipBlanks();
                if (!argument(a)) return fail(error);
                // Tested before the append, so the 64th argument is still taken and the 65th
                // refused.
                if (call.args.size() == kMaxProcedureArgs) return fail(error, "too many arguments");
                call.args.push_back(std::move(a));
                skipBlanks();
                if (!peek(',')) break;
                ++i;
            }
        }
        if (paren) {
            if (!peek(')')) return fail(error, "missing )");
            ++i;
            skipBlanks();
        }
        if (peek(';')) {
            ++i;
            skipBlanks();
        }
        // Anything left over rejects the whole call, such as a second semicolon or the 2 in
        // "sp_JMW_a 1 2".
        if (!atEnd()) return fail(error, "unexpected text after the arguments");
        return call;
    }

private:
    // The parameter why hides the method of that name here; when it is null, the reason the
    // failing rule left in FWhy is used.
    std::optional<ProcedureCall> fail(std::string* error, const char* why = nullptr) {
        if (error) *error = why ? why : FWhy;
        return std::nullopt;
    }

    // Takes the name with or without brackets and checks both forms alike, so brackets do not let
    // in blanks: "[sp_JMW_a b]" is refused. The prefix may be in any case, while the rest keeps
    // its spelling.
    bool name(std::string& out) {
        std::string_view n;
        if (peek('[')) {
            const size_t close = s.find(']', i + 1);
            if (close == std::string_view::npos) return why("missing ]");
            n = s.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            const size_t from = i;
            while (!atEnd() && !isBlank(s[i]) && s[i] != '(' && s[i] != ',' && s[i] != ';') ++i;
            n = s.substr(from, i - from);
        }
        if (!startsWithNoCase(n, kProcedurePrefix)) return why("not a stored procedure of this system");
        n.remove_prefix(kProcedurePrefix.size());
        if (n.empty()) return why("no procedure name");
        for (char c : n) {
            // Without the cast, bytes from 0x80 up, as in Chinese names, would be negative where
            // char is signed and be taken for control characters.
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || c == '\'' || c == '"' || c == ';' || c == '[' || c == ']' || c == '(' ||
                c == ')' || c == ',' || isBlank(c))
                return why("bad character in the procedure name");
        }
        out.assign(n);
        return true;
    }

    bool argument(ProcedureArg& a) {
        if (atEnd()) return why("missing argument");
        // An N is skipped only when a quote follows directly; otherwise it may be the start of
        // null.
        if ((s[i] == 'N' || s[i] == 'n') && i + 1 < s.size() && s[i + 1] == '\'') ++i;
        if (s[i] == '\'') {
            a.kind = ProcedureArg::Kind::Text;
            ++i;
            for (;;) {
                if (atEnd()) return why("unterminated text");
                if (s[i] == '\'') {
                    // A doubled quote stands for one quote inside the text, so 'a''b' yields a'b;
                    // a single one ends it.
                    if (i + 1 < s.size() && s[i + 1] == '\'') {
                        a.value.push_back('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    return true;
                }
                a.value.push_back(s[i++]);
            }
        }
        // The word counts only when a delimiter or the end follows. "nullx" falls through to the
        // number rule and fails there as a bad argument.
        if (startsWithNoCase(s.substr(i), "null")) {
            const size_t after = i + 4;
            if (after == s.size() || isBlank(s[after]) || s[after] == ',' || s[after] == ')' ||
                s[after] == ';') {
                a.kind = ProcedureArg::Kind::Null;
                i = after;
                return true;
            }
        }
        // A number: sign, digits, an optional fraction.
        a.kind = ProcedureArg::Kind::Number;
        bool negative = false;
        if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
        const size_t intFrom = i;
        while (!atEnd() && isDigit(s[i])) ++i;
        std::string_view intPart = s.substr(intFrom, i - intFrom);
        std::string_view fracPart;
        if (!atEnd() && s[i] == '.') {
            const size_t fracFrom = ++i;
            while (!atEnd() && isDigit(s[i])) ++i;
            fracPart = s.substr(fracFrom, i - fracFrom);
            // A point needs digits after it but not before it: "1." is refused, while ".5" becomes
            // "0.5".
            if (fracPart.empty()) return why("bad number");
        }
        if (intPart.empty() && fracPart.empty()) return why("bad argument");
        while (intPart.size() > 1 && intPart.front() == '0') intPart.remove_prefix(1);
        if (intPart.empty()) intPart = "0";
        a.value.assign(intPart);
        if (!fracPart.empty()) a.value.append(".").append(fracPart);
        // The sign is restored only if a digit other than zero remains: "-007" gives "-7", but
        // "-0.00" gives "0.00". Trailing zeros stay, so 7.5 and 7.50 are different values.
        if (negative && a.value.find_first_not_of("0.") != std::string::npos) a.value = "-" + a.value;
        return true;
    }

    bool why(const char* text) {
        // Just the pointer is kept, so the text must outlive the parser; the callers pass string
        // literals.
        FWhy = text;
        return false;
    }
    void skipBlanks() {
        while (!atEnd() && isBlank(s[i])) ++i;
    }
    bool atEnd() const { return i >= s.size(); }
    bool peek(char c) const { return !atEnd() && s[i] == c; }

    std::string_view s;
    size_t i = 0;
    const char* FWhy = "not a stored procedure call";
};

}  // namespace

// Quoting keeps the kinds apart: the text NULL comes out as 'NULL', the null value without quotes.
// Inner quotes are doubled, so O'K becomes 'O''K'.
std::string ProcedureCall::argText(const ProcedureArg& a) {
    switch (a.kind) {
        case ProcedureArg::Kind::Number:
            return a.value;
        case ProcedureArg::Kind::Null:
            return "NULL";
        case ProcedureArg::Kind::Text:
            break;
    }
    std::string out = "'";
    for (char c : a.value) {
        if (c == '\'') out.push_back('\'');
        out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

// An n beyond the argument count takes them all, and 0 gives an empty key. For the arguments 9,
// 016, '600000' and n = 2 the result is "9,16".
std::string ProcedureCall::argsKey(size_t n) const {
    std::string out;
    for (size_t k = 0; k < n && k < args.size(); ++k) {
        if (k) out.push_back(',');
        out += argText(args[k]);
    }
    return out;
}

namespace {

// The lead byte shows the length and each further byte carries six bits: U+4E2D becomes E4 B8 AD.
// Surrogates are not checked here, so the caller must have combined or refused them.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Needs four hex digits from at onwards. After a false, v may hold a partial value.
bool hex4(std::string_view s, size_t at, uint32_t& v) {
    if (at + 4 > s.size()) return false;
    v = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const char c = s[i];
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0) return false;
        v = v * 16 + static_cast<uint32_t>(d);
    }
    return true;
}

}  // namespace

// out is emptied first and filled while reading, so after a false it may hold the fields that came
// before the error.
bool parseFieldArray(std::string_view s, std::vector<std::string>& out) {
    out.clear();
    size_t i = 0;
    auto blanks = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    };
    blanks();
    if (i >= s.size() || s[i++] != '[') return false;
    blanks();
    // An empty array succeeds with no fields, provided only blanks follow the bracket.
    if (i < s.size() && s[i] == ']') return ++i, blanks(), i == s.size();
    for (;;) {
        blanks();
        if (i >= s.size()) return false;
        std::string v;
        if (s[i] == '"') {
            // Every branch leaves i on the last character it used, and the loop's own step moves
            // past it.
            for (++i;; ++i) {
                if (i >= s.size()) return false;
                const char c = s[i];
                if (c == '"') break;
                if (static_cast<unsigned char>(c) < 0x20) return false;
                if (c != '\\') {
                    v.push_back(c);
                    continue;
                }
                if (++i >= s.size()) return false;
                switch (s[i]) {
                    case '"':
                        v.push_back('"');
                        break;
                    case '\\':
                        v.push_back('\\');
                        break;
                    case '/':
                        v.push_back('/');
                        break;
                    case 'b':
                        v.push_back('\b');
                        break;
                    case 'f':
                        v.push_back('\f');
                        break;
                    case 'n':
                        v.push_back('\n');
                        break;
                    case 'r':
                        v.push_back('\r');
                        break;
                    case 't':
                        v.push_back('\t');
                        break;
                    case 'u': {
                        uint32_t cp;
                        if (!hex4(s, i + 1, cp)) return false;
                        i += 4;
                        if (cp >= 0xD800 && cp < 0xDC00) {
                            uint32_t lo;
                            // A high surrogate must be followed at once by an escaped low one. i
                            // is on the last hex digit here, so the backslash is at i + 1, the u
                            // at i + 2 and the digits start at i + 3.
                            if (i + 2 >= s.size() || s[i + 1] != '\\' || s[i + 2] != 'u' ||
                                !hex4(s, i + 3, lo) || lo < 0xDC00 || lo > 0xDFFF)
                                return false;
                            i += 6;
                            // Each half gives ten bits: D83D and DE00 make 0x10000 + 0xF400 +
                            // 0x200 = 0x1F600.
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                            return false;
                        }
                        appendUtf8(v, cp);
                        break;
                    }
                    default:
                        return false;
                }
            }
            ++i;
        } else {
            // A number or a literal, as its text; true and false as 1 and 0, null as the empty text.
            const size_t from = i;
            // The token ends at a comma, bracket or blank. In "[1,]" the last token is empty and
            // matches no case below, so a trailing comma is refused.
            while (i < s.size() && s[i] != ',' && s[i] != ']' && s[i] != ' ' && s[i] != '\t' &&
                   s[i] != '\n' && s[i] != '\r')
                ++i;
            const std::string_view tok = s.substr(from, i - from);
            if (tok == "true")
                v = "1";
            else if (tok == "false")
                v = "0";
            else if (tok == "null")
                v.clear();
            else if (!tok.empty() && tok.find_first_not_of("+-0123456789.eE") == std::string_view::npos)
                v.assign(tok);
            else
                return false;
        }
        out.push_back(std::move(v));
        blanks();
        if (i >= s.size()) return false;
        if (s[i] == ',') {
            ++i;
            continue;
        }
        if (s[i] != ']') return false;
        ++i;
        blanks();
        return i == s.size();
    }
}

// The limit counts bytes, not characters, and is tested before any parsing. On success error is
// left untouched.
std::optional<ProcedureCall> parseProcedureCall(std::string_view text, std::string* error) {
    if (text.size() > kMaxProcedureText) {
        if (error) *error = "request text too long";
        return std::nullopt;
    }
    return Parser(text).run(error);
}

}  // namespace quoteserver

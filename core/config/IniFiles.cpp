/*
 * Parses ini text into sections and lines, edits them in memory and writes the whole text back to
 * disk. Parsing keeps the raw text of a line beside the key and value cut from it; lookups use the
 * cut parts and output joins the raw ones, so an edit must change both. Integers and Booleans are
 * stored as text through WriteString and parsed again on reading. Edits stay in memory until
 * UpdateFile builds the full text and swaps it in by rename.
 */
#include "IniFiles.h"

#include "gbkText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace {

std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

bool sameName(std::string_view a, std::string_view b) {
    return platform::equalsIgnoreAsciiCase(trim(a), trim(b));
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// A name that would read back as something else (or as another line kind) is refused rather
// than written: the file must read back exactly as it was written.
void checkSectionName(std::string_view name) {
    std::string_view t = trim(name);
    // SetText ends a name at the first ], so a]b would read back as a.
    if (t.empty() || hasLineBreak(t) || t.find(']') != std::string_view::npos)
        throw std::invalid_argument("ini section name not storable: " + std::string(name));
}

void checkKey(std::string_view key) {
    std::string_view t = trim(key);
    // With value 1, a key a=b would read back as key a with value b=1. A leading ; would make the
    // line a comment, and a leading [ could make it a header.
    if (t.empty() || hasLineBreak(t) || t.find('=') != std::string_view::npos || t[0] == '[' || t[0] == ';')
        throw std::invalid_argument("ini key not storable: " + std::string(key));
}

void checkValue(std::string_view value) {
    if (hasLineBreak(value)) throw std::invalid_argument("ini value with a line break");
}

[[noreturn]] void throwErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

TMemIniFile::TMemIniFile(std::filesystem::path fileName) : FFileName(std::move(fileName)) {
    std::error_code ec;
    if (!std::filesystem::exists(FFileName, ec)) {
        SetText({});
        return;
    }
    std::ifstream in(FFileName, std::ios::binary);
    if (!in) throwErrno("cannot open " + FFileName.string());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throwErrno("cannot read " + FFileName.string());
    SetText(text);
}

void TMemIniFile::SetText(std::string_view text) {
    FSections.clear();
    // The unnamed section comes first so that FSections.back() exists for lines read before a
    // header, and it is there even for empty text.
    FSections.emplace_back();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        std::string_view raw =
            text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        // CR LF counts as one line end: after a one-letter line the scan goes from 1 to 3. A lone
        // CR or LF moves it by one.
        if (end == std::string_view::npos)
            pos = text.size();
        else
            pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);

        std::string_view t = trim(raw);
        size_t close = t.find(']');
        // A [ without a ] is no header and goes on to the key test, so [a=1 is read as key [a with
        // value 1.
        if (!t.empty() && t[0] == '[' && close != std::string_view::npos) {
            TSection s;
            s.header = std::string(raw);
            s.name = std::string(trim(t.substr(1, close - 1)));
            s.named = true;
            FSections.push_back(std::move(s));
            continue;
        }
        TLine line;
        line.raw = std::string(raw);
        size_t eq = t.find('=');
        // Comments, lines without = and lines with nothing before it are kept as raw text only.
        // The first = splits: a=b=c gives key a and value b=c.
        if (!t.empty() && t[0] != ';' && eq != std::string_view::npos && !trim(t.substr(0, eq)).empty()) {
            line.isKey = true;
            line.key = std::string(trim(t.substr(0, eq)));
            line.value = std::string(trim(t.substr(eq + 1)));
        }
        FSections.back().lines.push_back(std::move(line));
    }
}

std::string TMemIniFile::GetText() const {
    std::string out;
    for (const TSection& s : FSections) {
        if (s.named) out += s.header + "\r\n";
        for (const TLine& l : s.lines) out += l.raw + "\r\n";
    }
    return out;
}

const TMemIniFile::TSection* TMemIniFile::findSection(std::string_view name) const {
    for (const TSection& s : FSections)
        if (s.named && sameName(s.name, name)) return &s;
    return nullptr;
}

TMemIniFile::TSection* TMemIniFile::findSection(std::string_view name) {
    return const_cast<TSection*>(static_cast<const TMemIniFile*>(this)->findSection(name));
}

const TMemIniFile::TLine* TMemIniFile::findKey(const TSection& s, std::string_view key) {
    for (const TLine& l : s.lines)
        if (l.isKey && sameName(l.key, key)) return &l;
    return nullptr;
}

// A key that exists with an empty value gives the empty text, not def.
std::string TMemIniFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view def) const {
    const TSection* s = findSection(section);
    const TLine* l = s ? findKey(*s, key) : nullptr;
    return l ? l->value : std::string(def);
}

void TMemIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // All three checks run before anything changes, so a refused write leaves the content as it
    // was.
    checkSectionName(section);
    checkKey(key);
    checkValue(value);
    std::string v(trim(value));
    TSection* s = findSection(section);
    if (!s) {
        TSection ns;
        ns.name = std::string(trim(section));
        ns.header = "[" + ns.name + "]";
        ns.named = true;
        FSections.push_back(std::move(ns));
        // The pointer is taken after push_back, which may move the sections to new storage.
        s = &FSections.back();
    }
    if (TLine* l = const_cast<TLine*>(findKey(*s, key))) {
        l->value = v;
        // The key keeps its stored spelling but blanks around the = are lost: Port = 1 becomes
        // Port=2 when 2 is written under port.
        l->raw = l->key + "=" + v;
        return;
    }
    // A new key goes after the section's last non-blank line, so blank separator lines stay last.
    size_t at = s->lines.size();
    while (at > 0 && trim(s->lines[at - 1].raw).empty()) --at;
    TLine nl;
    nl.isKey = true;
    nl.key = std::string(trim(key));
    nl.value = v;
    nl.raw = nl.key + "=" + v;
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(nl));
}

namespace {

// The sign comes before the base prefix: -$10 gives -16, while $-10 fails, since from_chars takes
// no minus sign for an unsigned type.
std::optional<int32_t> parseInteger(std::string_view t) {
    t = trim(t);
    bool neg = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        neg = t[0] == '-';
        t.remove_prefix(1);
    }
    int base = 10;
    if (!t.empty() && t[0] == '$') {
        base = 16;
        t.remove_prefix(1);
    } else if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    }
    // A lone sign or prefix leaves no digits. A missing key, read as empty text, also ends here
    // and so gives the caller's default.
    if (t.empty()) return std::nullopt;
    uint64_t v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v, base);
    if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
    if (base == 16) {  // hexadecimal spells the 32-bit pattern: $FFFFFFFF is -1
        if (v > 0xFFFFFFFFull) return std::nullopt;
        uint32_t bits = static_cast<uint32_t>(v);
        // Negation is done on the unsigned bits, where it wraps without overflow: -$1 gives
        // $FFFFFFFF, which is -1.
        return static_cast<int32_t>(neg ? 0u - bits : bits);
    }
    // The negative side reaches one further: -2147483648 is accepted and 2147483648 refused.
    if (neg ? v > 0x80000000ull : v > 0x7FFFFFFFull) return std::nullopt;
    return static_cast<int32_t>(neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
}

}  // namespace

int32_t TMemIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    return parseInteger(ReadString(section, key, {})).value_or(def);
}

void TMemIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

bool TMemIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    std::optional<int32_t> v = parseInteger(ReadString(section, key, {}));
    return v ? *v != 0 : def;
}

void TMemIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

bool TMemIniFile::SectionExists(std::string_view section) const {
    return findSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(std::string_view section, std::string_view key) const {
    const TSection* s = findSection(section);
    return s && findKey(*s, key);
}

std::vector<std::string> TMemIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const TSection& s : FSections) {
        if (!s.named) continue;
        bool seen = false;
        for (const std::string& n : names) seen = seen || sameName(n, s.name);
        if (!seen) names.push_back(s.name);
    }
    return names;
}

std::vector<std::string> TMemIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    // findKey returns the first line of a name, so comparing its address with the current line
    // drops later duplicates.
    if (const TSection* s = findSection(section))
        for (const TLine& l : s->lines)
            if (l.isKey && findKey(*s, l.key) == &l) keys.push_back(l.key);
    return keys;
}

void TMemIniFile::EraseSection(std::string_view section) {
    // Every section of this name goes; if only the first did, a later one of the same name would
    // become readable in its place.
    for (auto it = FSections.begin(); it != FSections.end();) {
        if (it->named && sameName(it->name, section))
            it = FSections.erase(it);
        else
            ++it;
    }
}

void TMemIniFile::DeleteKey(std::string_view section, std::string_view key) {
    TSection* s = findSection(section);
    if (!s) return;
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it) {
        if (it->isKey && sameName(it->key, key)) {
            s->lines.erase(it);
            return;
        }
    }
}

void TMemIniFile::UpdateFile() const {
    if (FFileName.empty()) throw std::invalid_argument("ini file without a name");
    // The process id separates processes and the counter separates calls within one, so concurrent
    // writers do not share a temporary name.
    static std::atomic<unsigned> counter{0};
    std::filesystem::path tmp = FFileName;
    tmp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) throwErrno("cannot create " + tmp.string());
    struct stat old {};
    // The rename puts a new file in place of the old one, so the old permission bits are copied to
    // it first.
    if (::stat(FFileName.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    const std::string text = GetText();
    const char* p = text.data();
    size_t left = text.size();
    bool ok = true;
    while (ok && left > 0) {
        // A call may take only part of the text, so the loop advances by what was taken; a zero
        // count ends it as a failure.
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) {
            p += n;
            left -= static_cast<size_t>(n);
        }
    }
    // The content is flushed before the rename, so the final name is not given to data that is
    // still only in the cache.
    ok = ok && ::fsync(fd) == 0;
    // The close and unlink calls below may overwrite errno, so the cause is kept first.
    int saved = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmp.c_str(), FFileName.c_str()) != 0) ok = false, saved = errno;
    if (!ok) {
        ::unlink(tmp.c_str());
        errno = saved ? saved : EIO;
        throwErrno("cannot write " + FFileName.string());
    }
    // Flushing the directory makes the rename itself lasting. The new file is already in place, so
    // a failure here is not reported.
    int dir = ::open(FFileName.parent_path().empty() ? "." : FFileName.parent_path().c_str(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

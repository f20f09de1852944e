#pragma once
// In-memory ini file with the semantics of Windows profile files, which the grid settings,
// PluginsVersion.ini, the theme section and the per-user files were written with:
// - section and key names compare without regard to ASCII case (GBK bytes compare exactly);
// - names and values are trimmed of blanks and tabs; quotes are ordinary characters;
// - a line starting with ';' is a comment; lines before the first section belong to none;
// - when a section or key occurs twice, the first occurrence is the one read and written.
// Text is kept as the file's own bytes (GBK); nothing is converted. Writing keeps every other
// line (comments, unknown lines, other sections) as it was. Plain C++, no Qt.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class TMemIniFile {
public:
    TMemIniFile() = default;
    // Reads the file when it exists; a missing file is an empty ini. An unreadable file raises
    // std::system_error (nothing is lost: the file is left as it is).
    explicit TMemIniFile(std::filesystem::path fileName);

    const std::filesystem::path& FileName() const { return FFileName; }
    // Where UpdateFile writes; the content is kept.
    void SetFileName(std::filesystem::path fileName) { FFileName = std::move(fileName); }

    // Replaces the content with the parsed text (any line-end convention).
    void SetText(std::string_view text);
    // The content as file bytes, CR LF line ends.
    std::string GetText() const;

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Decimal or hexadecimal ("$1F", "0x1F") with an optional sign; anything else gives `def`.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    // "0" is false, any other integer true; text that is not an integer gives `def`.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    void WriteBool(std::string_view section, std::string_view key, bool value);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(std::string_view section) const;  // its keys, in file order
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

    // Writes the whole content to FileName(): a temporary file beside it, flushed to disk, then
    // renamed over the old one, so a failed write never leaves a half-written file behind.
    // Raises std::system_error on failure.
    void UpdateFile() const;

private:
    struct TLine {
        std::string raw;    // the line as read (or as last written)
        std::string key;    // trimmed key of a key line, empty otherwise
        std::string value;  // trimmed value of a key line
        bool isKey = false;
    };
    struct TSection {
        std::string header;  // the "[name]" line as read; empty for the lines before any section
        std::string name;
        bool named = false;
        std::vector<TLine> lines;
    };

    const TSection* findSection(std::string_view name) const;
    TSection* findSection(std::string_view name);
    static const TLine* findKey(const TSection& s, std::string_view key);

    std::filesystem::path FFileName;
    std::vector<TSection> FSections;  // FSections[0] holds the lines before the first section
};

// An in-memory ini file shared between threads. It adds only its lock: callers bracket their
// reads and writes with Lock and Unlock (or hold it through std::lock_guard / std::scoped_lock).
// The lock may be taken again by the thread that holds it, as a step of several may call
// another that locks too.
class TThreadSafeIniFile : public TMemIniFile {
public:
    using TMemIniFile::TMemIniFile;

    void Lock() { FCS.lock(); }
    void Unlock() { FCS.unlock(); }
    // BasicLockable.
    void lock() { Lock(); }
    void unlock() { Unlock(); }

private:
    std::recursive_mutex FCS;
};

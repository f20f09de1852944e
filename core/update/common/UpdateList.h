#pragma once
// The update list: the offered version and date, the installed versions it may be applied to,
// and the files with their download URL and digests. Every `dest` and `dest_MD5` is checked
// here, before anything is written: a list naming a path outside the installation, or a digest
// that is no 32-digit hexadecimal text, is refused whole. Plain C++ and pugixml.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class EUpdateListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TUpdateFileEntry {
    std::string dest;      // relative path in the installation and in the update folder
    std::string dest_MD5;  // digest of the installed file; when set the download is a zlib stream
    std::string src;       // URL of the download
    std::string src_MD5;   // digest of the downloaded bytes, may be empty
};

struct TUpdateList {
    bool hasRoot = false;
    std::optional<std::string> version;   // root attribute `version`
    std::optional<std::string> lastTime;  // root attribute `LastTime`
    // Upper-cased `BaseVersion` texts, present when the root has an `UpdateInfo` child.
    std::optional<std::vector<std::string>> baseVersions;
    // Present when the root has an `UpdateFiles` child.
    std::optional<std::vector<TUpdateFileEntry>> files;
};

// Parses the list's bytes. Raises EUpdateListError for text that is not XML and for an entry that
// fails the checks above; a document without root element gives hasRoot false.
TUpdateList ParseUpdateList(std::string_view bytes);

// A relative path that stays inside its base folder: not empty, not absolute ("/x", "\x", "C:x"),
// no ".." component, no NUL or control character.
bool IsSafeRelativePath(std::string_view path);
// 32 hexadecimal digits, either case.
bool IsMd5Hex(std::string_view text);

// Checks a detached Ed25519 signature (Base64 of its 64 bytes, blanks around it ignored) of the
// list's bytes against a public key (Base64 of its 32 bytes). False for any malformed input.
bool VerifyListSignature(std::string_view listBytes, std::string_view signatureBase64,
                         std::string_view publicKeyBase64);
// True when `publicKeyBase64` is the Base64 text of 32 bytes.
bool IsValidListPublicKey(std::string_view publicKeyBase64);

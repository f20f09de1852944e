/*
 * Turns the bytes of an update list into a TUpdateList and verifies a signature over such bytes.
 * ParseUpdateList walks the XML and throws at the first entry whose dest or dest_MD5 fails the two
 * text checks, so a caller gets a whole list or an exception. Parsing looks at no signature and
 * VerifyListSignature does no parsing: a caller that needs both calls both, on the same unchanged
 * bytes.
 */
#include "UpdateList.h"

#include "gbkText.h"

#include <sodium.h>
#include <pugixml.hpp>

#include <algorithm>
#include <vector>

bool IsSafeRelativePath(std::string_view path) {
    if (path.empty()) return false;
    if (path.front() == '/' || path.front() == '\\') return false;
    if (path.size() >= 2 && path[1] == ':') return false;  // a drive letter
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7f) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        // Whole parts are compared: "a/../b" and "a\..\b" are refused, while "a/..b" passes
        // because its dots belong to a name.
        if (part == "..") return false;
        start = end + 1;
    }
    // A name made only of separators and dots names no file.
    return path.find_first_not_of("/\\.") != std::string_view::npos && path.back() != '/' &&
           path.back() != '\\';
}

bool IsMd5Hex(std::string_view text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

TUpdateList ParseUpdateList(std::string_view bytes) {
    pugi::xml_document doc;
    pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size());
    TUpdateList list;
    // Empty or blank text ends up here and counts as a list without root, not as an error, so this
    // test has to stand before the general one below.
    if (r.status == pugi::status_no_document_element) return list;
    if (!r) throw EUpdateListError(r.description());
    pugi::xml_node root = doc.document_element();
    if (!root) return list;
    list.hasRoot = true;
    if (pugi::xml_attribute a = root.attribute("version")) list.version = a.value();
    if (pugi::xml_attribute a = root.attribute("LastTime")) list.lastTime = a.value();
    if (pugi::xml_node info = root.child("UpdateInfo")) {
        std::vector<std::string> bases;
        // The children's own names do not matter, just their BaseVersion. An UpdateInfo without
        // one leaves an empty vector, which callers can tell from the nullopt of a missing
        // UpdateInfo.
        for (pugi::xml_node c = info.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            if (pugi::xml_node b = c.child("BaseVersion"))
                bases.push_back(platform::asciiUpper(b.text().get()));
        }
        list.baseVersions = std::move(bases);
    }
    if (pugi::xml_node filesNode = root.child("UpdateFiles")) {
        std::vector<TUpdateFileEntry> files;
        for (pugi::xml_node c = filesNode.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            TUpdateFileEntry e{c.attribute("dest").value(), c.attribute("dest_MD5").value(),
                               c.attribute("src").value(), c.attribute("src_MD5").value()};
            if (!IsSafeRelativePath(e.dest))
                throw EUpdateListError("unsafe dest path: " + e.dest.substr(0, 200));
            if (!e.dest_MD5.empty() && !IsMd5Hex(e.dest_MD5))
                throw EUpdateListError("dest_MD5 is not an MD5 digest: " + e.dest_MD5.substr(0, 64));
            files.push_back(std::move(e));
        }
        list.files = std::move(files);
    }
    return list;
}

namespace {

std::optional<std::vector<unsigned char>> decodeBase64(std::string_view text, size_t expected) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (text.empty() || sodium_init() < 0) return std::nullopt;
    std::vector<unsigned char> out(text.size());
    size_t len = 0;
    const char* end = nullptr;
    // No characters are ignored, so a line break inside the text fails; end and len then prove
    // that the whole text was used and gave the expected size.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size() || len != expected)
        return std::nullopt;
    out.resize(len);
    return out;
}

}  // namespace

bool IsValidListPublicKey(std::string_view publicKeyBase64) {
    return decodeBase64(publicKeyBase64, crypto_sign_PUBLICKEYBYTES).has_value();
}

bool VerifyListSignature(std::string_view listBytes, std::string_view signatureBase64,
                         std::string_view publicKeyBase64) {
    // libsodium gets bare pointers and reads fixed sizes from them, so the exact lengths enforced
    // by decodeBase64 must hold before the call.
    auto key = decodeBase64(publicKeyBase64, crypto_sign_PUBLICKEYBYTES);
    auto sig = decodeBase64(signatureBase64, crypto_sign_BYTES);
    if (!key || !sig) return false;
    return crypto_sign_verify_detached(sig->data(), reinterpret_cast<const unsigned char*>(listBytes.data()),
                                       listBytes.size(), key->data()) == 0;
}

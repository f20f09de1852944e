/*
 * Reads and changes two kinds of XML file: one with version and update elements, and one with
 * proxy attributes on a User element. Every function loads the file anew through loadRoot and
 * keeps no state between calls. Problems are reported as EVersionFileError. ChangeVersion replaces
 * the file by way of a temporary one, so a failed save leaves the old content in place.
 */
#include "VersionFile.h"

#include "gbkText.h"
#include "numberText.h"
#include "protectedPassword.h"

#include <pugixml.hpp>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace fs = std::filesystem;

namespace versionfile {

namespace {

// The returned node is only a handle into doc, so the caller must keep doc alive as long as it
// uses the node.
pugi::xml_node loadRoot(pugi::xml_document& doc, const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw EVersionFileError("file not found: " + file.string());
    pugi::xml_parse_result r = doc.load_file(file.c_str());
    if (!r) throw EVersionFileError(file.string() + ": " + r.description());
    pugi::xml_node root = doc.document_element();
    if (!root) throw EVersionFileError(file.string() + ": no document element");
    return root;
}

// An empty text leaves the element in place without children, so a later ReadVersion finds it and
// returns an empty string.
void setText(pugi::xml_node node, const std::string& text) {
    // The element keeps no other content than its text.
    while (node.first_child()) node.remove_child(node.first_child());
    if (!text.empty()) node.append_child(pugi::node_pcdata).set_value(text.c_str());
}

}  // namespace

std::string ReadVersion(const fs::path& file) {
    pugi::xml_document doc;
    pugi::xml_node root = loadRoot(doc, file);
    pugi::xml_node v = root.child("version");
    if (!v) throw EVersionFileError(file.string() + ": no version element");
    return v.text().get();
}

void ChangeVersion(const fs::path& file, const std::string& version, const std::string& date) {
    pugi::xml_document doc;
    pugi::xml_node root = loadRoot(doc, file);
    pugi::xml_node v = root.child("version");
    pugi::xml_node u = root.child("update");
    // Both elements are looked up before either is changed, so an unsuitable file is refused
    // without writing.
    if (!v || !u) throw EVersionFileError(file.string() + ": no version or update element");
    setText(v, version);
    setText(u, date);

    fs::path tmp = file;
    // Stays in the same directory because rename cannot move a file across file systems; the
    // process id keeps two processes from sharing one temporary file.
    tmp += ".tmp" + std::to_string(::getpid());
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::string bytes = out.str();
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) throw EVersionFileError("cannot write " + tmp.string() + ": " + std::strerror(errno));
    // fflush hands the buffered bytes to the system before fsync can force them to disk; both come
    // before the rename, so the new name never stands for content not yet written.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0 &&
              ::fsync(fileno(f)) == 0;
    // fclose stands first so that the file is closed even when writing failed; its own failure
    // also counts.
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok) fs::rename(tmp, file, ec);
    if (!ok || ec) {
        fs::remove(tmp, ec);
        throw EVersionFileError("cannot save " + file.string());
    }
}

void ReadProxyConfig(const fs::path& file, TProxyConfig& out, const std::function<void(TProxyField)>& stored) {
    // Reports a field once its value is in out. The order of the steps below is therefore visible
    // to the caller: an exception leaves the earlier fields reported and the later ones not.
    auto done = [&](TProxyField f) {
        if (stored) stored(f);
    };
    pugi::xml_document doc;
    pugi::xml_node root = loadRoot(doc, file);
    pugi::xml_node user = root.child("User");
    if (!user) throw EVersionFileError(file.string() + ": no User element");

    auto integer = [&](const char* name) -> int64_t {
        pugi::xml_attribute a = user.attribute(name);
        // A missing attribute counts as 0, whereas one that is present but not numeric is an
        // error. Missing text attributes give empty strings in the same way.
        if (!a) return 0;
        auto v = platform::parseInteger(a.value());
        if (!v) throw EVersionFileError(std::string(name) + " is not a number: " + a.value());
        return *v;
    };
    out.ProxyType = int32_t(integer("ProxyType"));
    done(pfType);
    out.ProxyHost = user.attribute("ProxyHost").value();
    done(pfHost);
    out.ProxyPort = uint16_t(integer("ProxyPort"));
    done(pfPort);
    if (pugi::xml_attribute a = user.attribute("ProxyAuth")) {
        auto b = platform::parseBoolean(a.value());
        if (!b) throw EVersionFileError(std::string("ProxyAuth is not a Boolean: ") + a.value());
        out.ProxyAuth = *b;
    } else {
        out.ProxyAuth = false;
    }
    done(pfAuth);
    out.ProxyUser = user.attribute("ProxyUser").value();
    done(pfUser);
    out.ProxyPassword = platform::unprotectPassword(user.attribute("ProxyPassword").value());
    done(pfPassword);
}

}  // namespace versionfile

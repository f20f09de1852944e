/*
 * Reads and writes the values of XML configuration elements through pugixml and keeps one document
 * tied to its file. The attribute readers turn text that does not convert into EConfigError, while
 * the writers reuse an attribute or create it. The child helpers look only at siblings of one
 * name, so other elements in between do not affect an index. A document is filled by Load,
 * LoadFromText or New, edited through Root, and serialised by Text, which SaveToFile writes out.
 * Save needs a file name first, from Load or SetFileName.
 */
#include "ConfigXml.h"

#include "numberText.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace fs = std::filesystem;

namespace databinding {

const char* BooleanText(bool value) {
    return value ? "True" : "False";
}

int64_t ReadInteger(const pugi::xml_node& node, const char* name) {
    pugi::xml_attribute a = node.attribute(name);
    if (!a) return 0;
    auto v = platform::parseInteger(a.value());
    if (!v) throw EConfigError(std::string(name) + " is not a number: \"" + a.value() + "\"");
    return *v;
}

bool ReadBoolean(const pugi::xml_node& node, const char* name) {
    pugi::xml_attribute a = node.attribute(name);
    if (!a) return false;
    auto v = platform::parseBoolean(a.value());
    if (!v) throw EConfigError(std::string(name) + " is not a Boolean: \"" + a.value() + "\"");
    return *v;
}

std::string ReadText(const pugi::xml_node& node, const char* name) {
    return node.attribute(name).value();
}

namespace {
// Reusing an existing attribute keeps its place in the element and prevents a second one of the
// same name.
pugi::xml_attribute attributeOf(pugi::xml_node node, const char* name) {
    pugi::xml_attribute a = node.attribute(name);
    return a ? a : node.append_attribute(name);
}
}  // namespace

void WriteInteger(pugi::xml_node node, const char* name, int64_t value) {
    attributeOf(node, name).set_value(std::to_string(value).c_str());
}

void WriteBoolean(pugi::xml_node node, const char* name, bool value) {
    attributeOf(node, name).set_value(BooleanText(value));
}

// The view need not end in a zero byte, so it is copied into a string before pugixml reads it as a
// C string.
void WriteText(pugi::xml_node node, const char* name, std::string_view value) {
    attributeOf(node, name).set_value(std::string(value).c_str());
}

std::string ElementText(const pugi::xml_node& node) {
    return node.text().get();
}

// Attributes survive, since only child nodes are removed. Empty text adds no node, which leaves
// the element without content.
void SetElementText(pugi::xml_node node, std::string_view text) {
    while (node.first_child()) node.remove_child(node.first_child());
    if (!text.empty()) node.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
}

pugi::xml_node NthChild(const pugi::xml_node& parent, const char* name, int index) {
    int i = 0;
    if (index >= 0)
        for (pugi::xml_node n = parent.child(name); n; n = n.next_sibling(name), ++i)
            if (i == index) return n;
    return {};
}

int ChildCount(const pugi::xml_node& parent, const char* name) {
    int i = 0;
    for (pugi::xml_node n = parent.child(name); n; n = n.next_sibling(name)) ++i;
    return i;
}

// Inserting after the last sibling of that name keeps the group together: adding a to a, a, b
// gives a, a, a, b.
pugi::xml_node AddChild(pugi::xml_node parent, const char* name) {
    pugi::xml_node last;
    for (pugi::xml_node n = parent.child(name); n; n = n.next_sibling(name)) last = n;
    return last ? parent.insert_child_after(name, last) : parent.append_child(name);
}

// With three children, index 3 or more appends, and -1 is treated as 0 and inserts before the
// first.
pugi::xml_node InsertChild(pugi::xml_node parent, const char* name, int index) {
    if (index >= ChildCount(parent, name)) return AddChild(parent, name);
    return parent.insert_child_before(name, NthChild(parent, name, index < 0 ? 0 : index));
}

namespace {

// The declaration and comments stay when a file is written back.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments;

void checkParsed(const pugi::xml_parse_result& r, const pugi::xml_document& doc, const std::string& what) {
    if (!r) throw EConfigError(what + ": " + r.description() + " at byte " + std::to_string(r.offset));
    if (!doc.document_element()) throw EConfigError(what + ": no document element");
}

}  // namespace

// A missing file is reported before the current document is cleared. The name is stored only once
// parsing has succeeded.
void TXMLDocumentFile::Load(const fs::path& file) {
    std::error_code ec;
    // The error_code form keeps a file system failure from throwing its own exception type, so
    // callers see EConfigError.
    if (!fs::is_regular_file(file, ec)) throw EConfigError(file.string() + ": file not found");
    FDoc.reset();
    checkParsed(FDoc.load_file(file.c_str(), kParseOptions), FDoc, file.string());
    FFileName = file;
}

void TXMLDocumentFile::LoadFromText(std::string_view text) {
    FDoc.reset();
    checkParsed(FDoc.load_buffer(text.data(), text.size(), kParseOptions), FDoc, "XML text");
}

// The declaration is appended before the root because XML allows it only at the very start.
void TXMLDocumentFile::New(const char* rootName) {
    FDoc.reset();
    pugi::xml_node decl = FDoc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    FDoc.append_child(rootName);
}

std::string TXMLDocumentFile::Text() const {
    std::ostringstream out;
    FDoc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

void TXMLDocumentFile::Save() const {
    if (FFileName.empty()) throw EConfigError("the document has no file name");
    SaveToFile(FFileName);
}

void TXMLDocumentFile::SaveToFile(const fs::path& file) const {
    const std::string bytes = Text();
    // The temporary file sits beside the target so the rename stays within one file system, and
    // the process id keeps two processes from writing the same one.
    fs::path tmp = file;
    tmp += ".tmp" + std::to_string(::getpid());
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) throw EConfigError("cannot write " + tmp.string() + ": " + std::strerror(errno));
    // The order matters: fflush hands the buffered bytes to the system, then fsync forces them to
    // disk, all before the rename makes them visible.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0 &&
              ::fsync(fileno(f)) == 0;
    // fclose stands first so that the file is closed even when an earlier step failed.
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok) fs::rename(tmp, file, ec);
    if (!ok || ec) {
        fs::remove(tmp, ec);
        throw EConfigError("cannot save " + file.string());
    }
}

}  // namespace databinding

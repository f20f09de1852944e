/*
 * Reads style-scheme XML into a shared document, gives access to it by attribute name and child
 * index, and writes it back. Loading runs from bytes through parseDocument, which settles the
 * encoding, to GetStyle, which checks the root and returns the binding; new and built-in documents
 * pass through GetStyle as well. Bindings hold no values of their own: getters convert the
 * attribute text at the call and setters change the shared tree, so a change shows through other
 * bindings of the same element.
 */
#include "styles.h"

#include "FrameworkLog.h"
#include "gbkText.h"
#include "numberText.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Far beyond any real scheme file; a larger one is not read into memory.
constexpr std::uintmax_t kMaxStyleFileSize = 16u << 20;

// Attribute text to values; a missing or unreadable value reads as 0 or false. Integers from
// 2^31 up wrap (colours are written unsigned as well).
int32_t readInteger(std::string_view s) {
    // Going through uint32_t keeps the low 32 bits: 4294967295 becomes -1.
    return static_cast<int32_t>(static_cast<uint32_t>(platform::parseInteger(s).value_or(0)));
}

bool readBoolean(std::string_view s) {
    return platform::parseBoolean(s).value_or(false);
}

// The encoding the XML declaration names, lower-cased; empty when there is none.
std::string declaredEncoding(std::string_view bytes) {
    // A byte order mark settles the encoding, so the declaration is not consulted and the parser
    // detects it by itself.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return {};
    if (bytes.substr(0, 5) != "<?xml") return {};
    std::string_view decl = bytes.substr(0, bytes.find("?>"));
    size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return {};
    size_t q = decl.find_first_of("\"'", at);
    if (q == std::string_view::npos) return {};
    size_t qe = decl.find(decl[q], q + 1);
    if (qe == std::string_view::npos) return {};
    return platform::asciiLower(decl.substr(q + 1, qe - q - 1));
}

bool isGbkFamily(const std::string& encoding) {
    return encoding == "gb2312" || encoding == "gbk" || encoding == "gb18030" || encoding == "cp936" ||
           encoding == "x-gbk";
}

// parse_default leaves comments and the XML declaration out of the tree, so neither is carried
// from a loaded file to a saved one.
std::shared_ptr<TStyleDocument> parseDocument(std::string_view bytes, const std::string& origin) {
    auto doc = std::make_shared<TStyleDocument>();
    pugi::xml_parse_result r;
    if (isGbkFamily(declaredEncoding(bytes))) {
        // UTF-8 is forced for the converted text because its declaration still names the old
        // encoding. load_buffer copies its input, so utf8 may go out of scope afterwards.
        std::string utf8 = platform::gbkToUtf8(bytes);
        r = doc->Doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
    } else {
        r = doc->Doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
    }
    if (!r) throw EStyleFileError(origin + ": " + r.description() + " at offset " + std::to_string(r.offset));
    return doc;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TXMLStyleNode

std::string TXMLStyleNode::GetText(const char* AName) const {
    return FNode.attribute(AName).value();
}

int32_t TXMLStyleNode::GetInteger(const char* AName) const {
    return readInteger(FNode.attribute(AName).value());
}

bool TXMLStyleNode::GetBoolean(const char* AName) const {
    return readBoolean(FNode.attribute(AName).value());
}

void TXMLStyleNode::SetText(const char* AName, std::string_view AValue) {
    pugi::xml_attribute a = FNode.attribute(AName);
    if (!a) a = FNode.append_attribute(AName);
    a.set_value(std::string(AValue).c_str());
}

void TXMLStyleNode::SetInteger(const char* AName, int32_t AValue) {
    SetText(AName, std::to_string(AValue));
}

void TXMLStyleNode::SetBoolean(const char* AName, bool AValue) {
    SetText(AName, AValue ? "true" : "false");
}

int TXMLStyleNode::CountOf(const char* ATag) const {
    int n = 0;
    for (pugi::xml_node c = FNode.child(ATag); c; c = c.next_sibling(ATag)) ++n;
    return n;
}

// Index counts only the children with this tag: among item, note, item, index 1 is the second
// item. A negative index skips the walk and raises.
pugi::xml_node TXMLStyleNode::ChildAt(const char* ATag, int Index) const {
    if (Index >= 0) {
        int i = 0;
        for (pugi::xml_node c = FNode.child(ATag); c; c = c.next_sibling(ATag))
            if (i++ == Index) return c;
    }
    throw std::out_of_range(std::string(ATag) + " index " + std::to_string(Index) + " out of range");
}

pugi::xml_node TXMLStyleNode::AddChild(const char* ATag) {
    pugi::xml_node c = FNode.append_child(ATag);
    if (!c) throw std::logic_error(std::string("cannot add ") + ATag + " to an unbound element");
    return c;
}

pugi::xml_node TXMLStyleNode::InsertChild(const char* ATag, int Index) {
    // An Index equal to the count has no child to stand before, so it appends. With two children,
    // 0 and 1 insert, 2 appends and 3 raises in ChildAt.
    if (Index == CountOf(ATag)) return AddChild(ATag);
    return FNode.insert_child_before(ATag, ChildAt(ATag, Index));
}

// pugixml frees the removed nodes, so bindings to the element or to anything below it must not be
// used afterwards.
void TXMLStyleNode::DeleteChild(const char* ATag, int Index) {
    FNode.remove_child(ChildAt(ATag, Index));
}

pugi::xml_node TXMLStyleNode::SingleChild(const char* ATag) {
    if (pugi::xml_node c = FNode.child(ATag)) return c;
    return AddChild(ATag);
}

// ---------------------------------------------------------------------------------------------
// TXMLSchemeType, TXMLStyleType

TXMLSchemeType TXMLSchemeType::Clone() const {
    // The copy becomes the top element of a new document without a file name, so edits to it do
    // not reach this one; AppendCopy brings them in.
    auto doc = std::make_shared<TStyleDocument>();
    pugi::xml_node copy = doc->Doc.append_copy(FNode);
    return {doc, copy};
}

// The nodes are copied into this document, so the result is bound to FDoc and does not depend on
// the source's document.
TXMLSchemeType TXMLStyleType::AppendCopy(const TXMLSchemeType& AScheme) {
    pugi::xml_node copy = FNode.append_copy(AScheme.Node());
    if (!copy) throw std::logic_error("cannot append a scheme to an unbound element");
    return {FDoc, copy};
}

void TXMLStyleType::Save() const {
    if (!FDoc || FDoc->FileName.empty()) throw EStyleFileError("style document without a file name");
    SaveToFile(FDoc->FileName);
}

std::string TXMLStyleType::SaveToString() const {
    if (!FDoc) throw EStyleFileError("unbound style document");
    std::ostringstream text;
    // The declaration is written by hand to name the encoding; format_no_declaration keeps pugixml
    // from adding a second one.
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    FDoc->Doc.save(text, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return text.str();
}

void TXMLStyleType::SaveToFile(const fs::path& AFileName) const {
    const std::string text = SaveToString();
    static std::atomic<unsigned> counter{0};
    // The temporary file lies beside the target because a rename cannot cross file systems.
    fs::path tmp = AFileName;
    tmp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing brings buffered write errors out before the check; the end of the block then
        // closes the file ahead of the rename.
        out.flush();
        if (!out) {
            std::error_code ec;
            fs::remove(tmp, ec);
            throw EStyleFileError("cannot write " + tmp.string());
        }
    }
    std::error_code ec;
    fs::rename(tmp, AFileName, ec);
    if (ec) {
        fs::remove(tmp, ec);
        throw EStyleFileError("cannot replace " + AFileName.string());
    }
}

// ---------------------------------------------------------------------------------------------
// Entry functions

TXMLStyleType GetStyle(std::shared_ptr<TStyleDocument> Doc) {
    if (!Doc) throw std::invalid_argument("GetStyle without a document");
    pugi::xml_node root = Doc->Doc.document_element();
    // The parser reports text without an element as an error, so loaded text does not get a new
    // root here; a fresh document, as from NewStyle, does.
    if (!root) {
        root = Doc->Doc.append_child("Style");
        root.append_attribute("xmlns").set_value(C_StyleNamespace);
    } else if (std::string_view(root.name()) != "Style") {
        throw EStyleFileError("the root element is <" + std::string(root.name()).substr(0, 64) +
                              ">, not <Style>");
    }
    return {std::move(Doc), root};
}

TXMLStyleType ParseStyle(std::string_view Bytes) {
    return GetStyle(parseDocument(Bytes, "style text"));
}

TXMLStyleType LoadStyle(const fs::path& FileName) {
    std::error_code ec;
    if (!fs::is_regular_file(FileName, ec)) throw EStyleFileError(FileName.string() + ": file not found");
    std::uintmax_t size = fs::file_size(FileName, ec);
    if (ec) throw EStyleFileError(FileName.string() + ": " + ec.message());
    if (size > kMaxStyleFileSize) throw EStyleFileError(FileName.string() + ": file too large");
    std::ifstream in(FileName, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    // A file that became shorter since its size was taken raises here instead of being parsed with
    // zero bytes at its end.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw EStyleFileError(FileName.string() + ": cannot read");
    auto doc = parseDocument(bytes, FileName.string());
    doc->FileName = FileName;
    // GetStyle does not know the file, so its name is added here. parseDocument already received
    // it as origin and stays outside the try, or the name would appear twice.
    try {
        return GetStyle(std::move(doc));
    } catch (const EStyleFileError& e) {
        throw EStyleFileError(FileName.string() + ": " + e.what());
    }
}

TXMLStyleType NewStyle() {
    return GetStyle(std::make_shared<TStyleDocument>());
}

// The text is parsed anew at each call, so edits to one result do not show in another. The
// document has no file name, so Save raises until one is set.
TXMLStyleType DefaultStyle() {
    return ParseStyle(DefaultStylesXml());
}

TXMLStyleType LoadStyleOrDefault(const fs::path& FileName, bool* AUsedDefault) {
    if (AUsedDefault) *AUsedDefault = false;
    try {
        // Only EStyleFileError leads to the built-in schemes; other exceptions, such as
        // std::bad_alloc, pass to the caller.
        return LoadStyle(FileName);
    } catch (const EStyleFileError& e) {
        FrameworkLog(std::string("style schemes: ") + e.what() + "; using the built-in schemes");
    }
    if (AUsedDefault) *AUsedDefault = true;
    TXMLStyleType style = DefaultStyle();
    style.Document()->FileName = FileName;
    return style;
}

#pragma once
// What the bindings of the configuration files share: the error they raise, attribute values
// read and written as the files have always spelled them (numberText.h), and
// one XML document tied to its file, saved through a temporary file renamed into place so that a
// crash never leaves half a file. Texts are UTF-8; callers convert at their border.
#include <pugixml.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace databinding {

class EConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Numbers and truth values are read as numberText.h says; Booleans are written "True" / "False".
const char* BooleanText(bool value);  // "True" / "False"

// Attribute values of an element: an absent attribute reads as 0 / False / empty; a present one
// that does not convert raises EConfigError naming the attribute.
int64_t ReadInteger(const pugi::xml_node& node, const char* name);
bool ReadBoolean(const pugi::xml_node& node, const char* name);
std::string ReadText(const pugi::xml_node& node, const char* name);
void WriteInteger(pugi::xml_node node, const char* name, int64_t value);
void WriteBoolean(pugi::xml_node node, const char* name, bool value);
void WriteText(pugi::xml_node node, const char* name, std::string_view value);

// The element's own text (its character data); setting it drops any other content.
std::string ElementText(const pugi::xml_node& node);
void SetElementText(pugi::xml_node node, std::string_view text);

// Repeated child elements of one name: the index-th (an empty node when there is none), their
// number, one more after the last, one before the index-th (after the last for an index beyond).
pugi::xml_node NthChild(const pugi::xml_node& parent, const char* name, int index);
int ChildCount(const pugi::xml_node& parent, const char* name);
pugi::xml_node AddChild(pugi::xml_node parent, const char* name);
pugi::xml_node InsertChild(pugi::xml_node parent, const char* name, int index);

class TXMLDocumentFile {
public:
    // Raises EConfigError when the file is missing, unreadable, malformed or has no document
    // element; the message names the file and, for a malformed file, the place of the fault.
    void Load(const std::filesystem::path& file);
    // Parses bytes instead of a file (fuzzing, tests); same errors.
    void LoadFromText(std::string_view text);
    // A new document: the XML declaration and the empty root element.
    void New(const char* rootName);

    // Writes the document to FileName() / `file`; raises EConfigError, the old file then unchanged.
    void Save() const;
    void SaveToFile(const std::filesystem::path& file) const;
    std::string Text() const;  // as it would be saved

    const std::filesystem::path& FileName() const { return FFileName; }
    void SetFileName(const std::filesystem::path& file) { FFileName = file; }
    pugi::xml_node Root() const { return FDoc.document_element(); }

private:
    pugi::xml_document FDoc;
    std::filesystem::path FFileName;
};

// A binding of a whole file (a class with Document()): loaded from a file or from text, or new.
template <class T>
std::unique_ptr<T> LoadBinding(const std::filesystem::path& file) {
    auto r = std::make_unique<T>();
    r->Document().Load(file);
    return r;
}
template <class T>
std::unique_ptr<T> LoadBindingFromText(std::string_view text) {
    auto r = std::make_unique<T>();
    r->Document().LoadFromText(text);
    return r;
}
template <class T>
std::unique_ptr<T> NewBinding(const char* rootName) {
    auto r = std::make_unique<T>();
    r->Document().New(rootName);
    return r;
}

}  // namespace databinding

#pragma once
// Config/Version.xml: root `lastversion` with the child elements `version` (the installed
// version text) and `update` (the date of the installed update).
#include "ConfigXml.h"

#include <memory>

namespace databinding {

class IXMLLastversionType {
public:
    // The child's text; empty when the child is missing (it is not created in the file).
    std::string version() const { return ElementText(Root().child("version")); }
    std::string update() const { return ElementText(Root().child("update")); }
    // Sets the child's text, adding the child when it is missing.
    void Setversion(std::string_view v) { SetElementText(child("version"), v); }
    void Setupdate(std::string_view v) { SetElementText(child("update"), v); }
    bool HasChild(const char* name) const { return bool(Root().child(name)); }

    void Save() const { FDoc.Save(); }
    std::string Text() const { return FDoc.Text(); }
    TXMLDocumentFile& Document() { return FDoc; }
    pugi::xml_node Root() const { return FDoc.Root(); }

private:
    pugi::xml_node child(const char* name) {
        pugi::xml_node n = Root().child(name);
        return n ? n : Root().append_child(name);
    }
    TXMLDocumentFile FDoc;
};

std::unique_ptr<IXMLLastversionType> LoadLastversion(const std::filesystem::path& file);
std::unique_ptr<IXMLLastversionType> LoadLastversionFromText(std::string_view text);
std::unique_ptr<IXMLLastversionType> NewLastversion();

}  // namespace databinding

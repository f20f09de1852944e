#pragma once
// Config/Servers.xml: root `Servers` with `area` elements (name) in the order of the login
// dialog's lines, each with `Srv` elements (host, port); only an area's first `Srv` is used.
#include "ConfigXml.h"

#include <memory>

namespace databinding {

class IXMLSrvType {
public:
    explicit IXMLSrvType(pugi::xml_node node) : FNode(node) {}
    std::string host() const { return ReadText(FNode, "host"); }
    void Sethost(std::string_view v) { WriteText(FNode, "host", v); }
    // Raises EConfigError when the text is not a port number (1..65535): an area fails when it
    // is used, not when the file is read.
    uint16_t port() const;
    void Setport(int v) { WriteInteger(FNode, "port", v); }
    pugi::xml_node Node() const { return FNode; }

private:
    pugi::xml_node FNode;
};

class IXMLAreaType {
public:
    explicit IXMLAreaType(pugi::xml_node node) : FNode(node) {}
    std::string name() const { return ReadText(FNode, "name"); }
    void Setname(std::string_view v) { WriteText(FNode, "name", v); }
    int Count() const;
    IXMLSrvType Srv(int index) const;  // raises EConfigError for an index out of range
    IXMLSrvType Add();
    IXMLSrvType Insert(int index);
    pugi::xml_node Node() const { return FNode; }

private:
    pugi::xml_node FNode;
};

class IXMLServersType {
public:
    int Count() const;
    IXMLAreaType area(int index) const;  // raises EConfigError for an index out of range
    IXMLAreaType Add();
    IXMLAreaType Insert(int index);

    void Save() const { FDoc.Save(); }
    std::string Text() const { return FDoc.Text(); }
    TXMLDocumentFile& Document() { return FDoc; }
    pugi::xml_node Root() const { return FDoc.Root(); }

private:
    TXMLDocumentFile FDoc;
};

std::unique_ptr<IXMLServersType> LoadServers(const std::filesystem::path& file);
std::unique_ptr<IXMLServersType> LoadServersFromText(std::string_view text);
std::unique_ptr<IXMLServersType> NewServers();

// Where a login goes: the first `Srv` of an area.
struct TServerAddress {
    std::string host;
    uint16_t port = 0;
};
// Raises EConfigError when the area has no `Srv`, an empty host or a bad port.
TServerAddress FirstServer(const IXMLAreaType& area);

}  // namespace databinding

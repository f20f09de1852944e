/*
 * Reads and edits a server list made of areas that hold servers, and picks the address to use for
 * an area. Positions are zero-based, and a lookup outside the list raises EConfigError instead of
 * returning an empty view. FirstServer combines these lookups with the host and port checks.
 */
#include "DataBindingServers.h"

#include "numberText.h"

namespace databinding {

// Checks the range before narrowing, so 0 and 65536 raise instead of 65536 wrapping to 0. For a
// missing attribute pugixml gives empty text, not a null pointer, so the message can still be
// built.
uint16_t IXMLSrvType::port() const {
    pugi::xml_attribute a = FNode.attribute("port");
    auto v = platform::parseInteger(a.value());
    if (!v || *v < 1 || *v > 65535)
        throw EConfigError(std::string("not a port number: \"") + a.value() + "\"");
    return uint16_t(*v);
}

int IXMLAreaType::Count() const {
    return ChildCount(FNode, "Srv");
}

IXMLSrvType IXMLAreaType::Srv(int index) const {
    pugi::xml_node n = NthChild(FNode, "Srv", index);
    if (!n) throw EConfigError("area \"" + name() + "\" has no server " + std::to_string(index));
    return IXMLSrvType(n);
}

IXMLSrvType IXMLAreaType::Add() {
    return IXMLSrvType(AddChild(FNode, "Srv"));
}
IXMLSrvType IXMLAreaType::Insert(int index) {
    return IXMLSrvType(InsertChild(FNode, "Srv", index));
}

int IXMLServersType::Count() const {
    return ChildCount(Root(), "area");
}

IXMLAreaType IXMLServersType::area(int index) const {
    pugi::xml_node n = NthChild(Root(), "area", index);
    if (!n) throw EConfigError("no server area " + std::to_string(index));
    return IXMLAreaType(n);
}

IXMLAreaType IXMLServersType::Add() {
    return IXMLAreaType(AddChild(Root(), "area"));
}
IXMLAreaType IXMLServersType::Insert(int index) {
    return IXMLAreaType(InsertChild(Root(), "area", index));
}

std::unique_ptr<IXMLServersType> LoadServers(const std::filesystem::path& file) {
    return LoadBinding<IXMLServersType>(file);
}
std::unique_ptr<IXMLServersType> LoadServersFromText(std::string_view text) {
    return LoadBindingFromText<IXMLServersType>(text);
}
std::unique_ptr<IXMLServersType> NewServers() {
    return NewBinding<IXMLServersType>("Servers");
}

// Only entry 0 counts; an area without servers raises in Srv. The host is checked before the port,
// so an entry wrong in both is reported for its host.
TServerAddress FirstServer(const IXMLAreaType& area) {
    IXMLSrvType srv = area.Srv(0);
    TServerAddress a;
    a.host = srv.host();
    if (a.host.empty()) throw EConfigError("area \"" + area.name() + "\": the server has no host");
    a.port = srv.port();
    return a;
}

}  // namespace databinding

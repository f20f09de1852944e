#include "DataBindingServers.h"

namespace databinding {

namespace {

// The index-th child of that name, or an empty node.
pugi::xml_node nth(const pugi::xml_node& parent, const char* name, int index) {
    int i = 0;
    if (index >= 0)
        for (pugi::xml_node n = parent.child(name); n; n = n.next_sibling(name), ++i)
            if (i == index) return n;
    return {};
}

int countOf(const pugi::xml_node& parent, const char* name) {
    int i = 0;
    for (pugi::xml_node n = parent.child(name); n; n = n.next_sibling(name)) ++i;
    return i;
}

pugi::xml_node addAfterLast(pugi::xml_node parent, const char* name) {
    pugi::xml_node last;
    for (pugi::xml_node n = parent.child(name); n; n = n.next_sibling(name)) last = n;
    return last ? parent.insert_child_after(name, last) : parent.append_child(name);
}

pugi::xml_node insertAt(pugi::xml_node parent, const char* name, int index) {
    if (index >= countOf(parent, name)) return addAfterLast(parent, name);
    return parent.insert_child_before(name, nth(parent, name, index < 0 ? 0 : index));
}

}  // namespace

uint16_t IXMLSrvType::port() const {
    pugi::xml_attribute a = FNode.attribute("port");
    auto v = ParseInteger(a.value());
    if (!v || *v < 1 || *v > 65535) throw EConfigError(std::string("not a port number: \"") + a.value() + "\"");
    return uint16_t(*v);
}

int IXMLAreaType::Count() const { return countOf(FNode, "Srv"); }

IXMLSrvType IXMLAreaType::Srv(int index) const {
    pugi::xml_node n = nth(FNode, "Srv", index);
    if (!n) throw EConfigError("area \"" + name() + "\" has no server " + std::to_string(index));
    return IXMLSrvType(n);
}

IXMLSrvType IXMLAreaType::Add() { return IXMLSrvType(addAfterLast(FNode, "Srv")); }
IXMLSrvType IXMLAreaType::Insert(int index) { return IXMLSrvType(insertAt(FNode, "Srv", index)); }

int IXMLServersType::Count() const { return countOf(Root(), "area"); }

IXMLAreaType IXMLServersType::area(int index) const {
    pugi::xml_node n = nth(Root(), "area", index);
    if (!n) throw EConfigError("no server area " + std::to_string(index));
    return IXMLAreaType(n);
}

IXMLAreaType IXMLServersType::Add() { return IXMLAreaType(addAfterLast(Root(), "area")); }
IXMLAreaType IXMLServersType::Insert(int index) { return IXMLAreaType(insertAt(Root(), "area", index)); }

std::unique_ptr<IXMLServersType> LoadServers(const std::filesystem::path& file) {
    auto r = std::make_unique<IXMLServersType>();
    r->Document().Load(file);
    return r;
}

std::unique_ptr<IXMLServersType> LoadServersFromText(std::string_view text) {
    auto r = std::make_unique<IXMLServersType>();
    r->Document().LoadFromText(text);
    return r;
}

std::unique_ptr<IXMLServersType> NewServers() {
    auto r = std::make_unique<IXMLServersType>();
    r->Document().New("Servers");
    return r;
}

TServerAddress FirstServer(const IXMLAreaType& area) {
    IXMLSrvType srv = area.Srv(0);
    TServerAddress a;
    a.host = srv.host();
    if (a.host.empty()) throw EConfigError("area \"" + area.name() + "\": the server has no host");
    a.port = srv.port();
    return a;
}

}  // namespace databinding

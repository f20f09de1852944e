/*
 * Loads layout documents, checks that they really are layouts, and flattens a scheme into the
 * ordered list of plug-in libraries it names. Loading goes through the shared binding templates
 * and then checkedRoot, so a caller receives a document only if its root passed. LayoutLibOrder
 * walks sites, pages and clients, then the system models, then the menus, appending to one vector
 * that the menu step also searches for duplicates. CountLayoutLibs repeats the walk without the
 * menus.
 */
#include "DataBindingLayout.h"

#include "numberText.h"

#include <cstring>
#include <limits>

namespace databinding::layout {

// Unlike ReadInteger, an absent attribute is an error here instead of 0.
int IXMLNodeView::RequiredInteger(const char* name) const {
    pugi::xml_attribute a = FNode.attribute(name);
    const std::string where = std::string(FNode.name()) + " " + name;
    if (!a) throw EConfigError(where + " is missing");
    auto v = platform::parseInteger(a.value());
    // The range is tested on the wide value before narrowing, so 2147483648 is refused and does
    // not wrap to a negative number.
    if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())
        throw EConfigError(where + " is not a number: \"" + a.value() + "\"");
    return int(*v);
}

// NthChild gives an empty node for an index out of range, which is turned into an error here.
IXMLSchemeType IXMLLayoutType::scheme(int index) const {
    pugi::xml_node n = NthChild(Root(), "scheme", index);
    if (!n) throw EConfigError("the layout has no scheme " + std::to_string(index));
    return IXMLSchemeType(n);
}

namespace {

// A root without xmlns is accepted; one with a different namespace is refused. On an error the
// document is freed with the pointer.
std::unique_ptr<IXMLLayoutType> checkedRoot(std::unique_ptr<IXMLLayoutType> doc) {
    pugi::xml_node root = doc->Root();
    if (std::strcmp(root.name(), "Layout") != 0)
        throw EConfigError(std::string("not a layout file: the root element is ") + root.name());
    pugi::xml_attribute ns = root.attribute("xmlns");
    if (ns && std::strcmp(ns.value(), C_LayoutNamespace) != 0)
        throw EConfigError(std::string("not a layout file: namespace ") + ns.value());
    return doc;
}

// Only ASCII letters are folded, so "Abc.dll" matches "ABC.DLL" while bytes outside that range
// must be identical.
bool sameLibrary(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// Menus nest as deep as the file says; a file nesting deeper than this is refused rather than
// walked on the stack.
constexpr int kMaxMenuDepth = 64;

// Walks depth first, so leaves are added in file order. Top menus start at depth 1, so level 64 is
// accepted and level 65 raises the error.
void addMenuLibs(const IXMLMenuType& menu, int depth, std::vector<TLayoutLibEntry>& out) {
    if (depth > kMaxMenuDepth) throw EConfigError("menus nest deeper than " + std::to_string(kMaxMenuDepth));
    if (menu.IsSubmenu()) {
        for (int i = 0, n = menu.Count(); i < n; ++i) addMenuLibs(menu.menu(i), depth + 1, out);
        return;
    }
    const std::string plugin = menu.plugin();
    // The search covers the client and system model entries too, so a plug-in already listed by
    // those gets no menu entry, and the first menu naming a new one supplies its name.
    for (const TLayoutLibEntry& e : out)
        if (sameLibrary(e.Plugin, plugin)) return;
    out.push_back({plugin, menu.name(), llrMenu});
}

}  // namespace

std::unique_ptr<IXMLLayoutType> LoadLayoutDocument(const std::filesystem::path& file) {
    return checkedRoot(LoadBinding<IXMLLayoutType>(file));
}
std::unique_ptr<IXMLLayoutType> LoadLayoutDocumentFromText(std::string_view text) {
    return checkedRoot(LoadBindingFromText<IXMLLayoutType>(text));
}
std::unique_ptr<IXMLLayoutType> NewLayoutDocument() {
    auto doc = NewBinding<IXMLLayoutType>("Layout");
    doc->Root().append_attribute("xmlns").set_value(C_LayoutNamespace);
    return doc;
}

// Client and system model entries are not merged: a library used by two clients appears twice.
// Menus must come last for their duplicate check to see the others.
std::vector<TLayoutLibEntry> LayoutLibOrder(const IXMLSchemeType& scheme) {
    std::vector<TLayoutLibEntry> out;
    const IXMLSitesType sites = scheme.sites();
    for (int s = 0; s < sites.Count(); ++s) {
        const IXMLSiteType site = sites.site(s);
        for (int p = 0; p < site.Count(); ++p) {
            const IXMLPageType page = site.page(p);
            for (int c = 0; c < page.Count(); ++c) {
                const IXMLclientType client = page.client(c);
                for (int l = 0; l < client.Count(); ++l)
                    out.push_back({client.lib(l).plugin(), client.lib(l).name(), llrClient});
            }
        }
    }
    const IXMLSysModelsType sys = scheme.sysmodels();
    for (int l = 0; l < sys.Count(); ++l)
        out.push_back({sys.lib(l).plugin(), sys.lib(l).name(), llrSysModel});
    // Leaves directly under `menus` make no item and load nothing.
    const IXMLMenusType menus = scheme.menus();
    for (int m = 0; m < menus.Count(); ++m)
        if (menus.menu(m).IsSubmenu()) addMenuLibs(menus.menu(m), 1, out);
    return out;
}

// Repeated libraries count each time: clients holding 3 and 1 libraries plus 2 system models give
// 6, whatever the menus name.
int CountLayoutLibs(const IXMLSchemeType& scheme) {
    int n = 0;
    const IXMLSitesType sites = scheme.sites();
    for (int s = 0; s < sites.Count(); ++s) {
        const IXMLSiteType site = sites.site(s);
        for (int p = 0; p < site.Count(); ++p) {
            const IXMLPageType page = site.page(p);
            for (int c = 0; c < page.Count(); ++c) n += page.client(c).Count();
        }
    }
    return n + scheme.sysmodels().Count();
}

}  // namespace databinding::layout

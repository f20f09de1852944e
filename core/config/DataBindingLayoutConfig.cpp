/*
 * Carries the widths and heights of dock sites and panels between an XML tree and a plain
 * TLayoutSizes, and adjusts panel sizes for start-up. Loading yields a document whose root has
 * been checked; ReadLayoutSizes and WriteLayoutSizes then walk one scheme with a single running
 * panel counter. Both walks must visit clients in the same order, because that position alone ties
 * Panels[k] to a client. The vectors in TLayoutSizes are never resized here, so the caller's sizes
 * decide how far a walk goes. Element views are only handles into the document, which must outlive
 * them.
 */
#include "DataBindingLayoutConfig.h"

#include "numberText.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace databinding::layoutconfig {

namespace {

// Presence, syntax and range are tested in that order, and the range before the cast, so
// "2147483648" raises instead of wrapping to a negative size.
int sizeOf(const pugi::xml_node& node, const char* name) {
    pugi::xml_attribute a = node.attribute(name);
    const std::string where = std::string(node.name()) + " " + name;
    if (!a) throw EConfigError(where + " is missing");
    auto v = platform::parseInteger(a.value());
    if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())
        throw EConfigError(where + " is not a number: \"" + a.value() + "\"");
    return int(*v);
}

// Turns a missing child into an error that names parent, child and position, so the view classes
// built here never wrap an empty node.
template <class T>
T item(const pugi::xml_node& parent, const char* name, int index) {
    pugi::xml_node n = NthChild(parent, name, index);
    if (!n) throw EConfigError(std::string(parent.name()) + " has no " + name + " " + std::to_string(index));
    return T(n);
}

// An empty root has the name "" in pugixml, so it fails the first test like any other wrong root.
std::unique_ptr<IXMLLayoutConfigType> checkedRoot(std::unique_ptr<IXMLLayoutConfigType> doc) {
    pugi::xml_node root = doc->Root();
    if (std::strcmp(root.name(), "LayoutConfig") != 0)
        throw EConfigError(std::string("not a layout sizes file: the root element is ") + root.name());
    pugi::xml_attribute ns = root.attribute("xmlns");
    if (ns && std::strcmp(ns.value(), C_LayoutConfigNamespace) != 0)
        throw EConfigError(std::string("not a layout sizes file: namespace ") + ns.value());
    return doc;
}

// Sets the attribute to the number unless it already says it; answers whether it changed.
bool setSize(pugi::xml_node node, const char* name, int value) {
    // The comparison is textual: "0210" against 210 counts as a change and is rewritten as "210".
    // An absent attribute counts as a change too.
    const std::string text = std::to_string(value);
    pugi::xml_attribute a = node.attribute(name);
    if (a && text == a.value()) return false;
    WriteInteger(node, name, value);
    return true;
}

}  // namespace

int IXMLClientType::width() const {
    return sizeOf(FNode, "width");
}
int IXMLClientType::height() const {
    return sizeOf(FNode, "height");
}
int IXMLSiteType::width() const {
    return sizeOf(FNode, "width");
}
int IXMLSiteType::height() const {
    return sizeOf(FNode, "height");
}

IXMLClientType IXMLPageType::client(int index) const {
    return item<IXMLClientType>(FNode, "client", index);
}
IXMLPageType IXMLSiteType::page(int index) const {
    return item<IXMLPageType>(FNode, "page", index);
}
IXMLSiteType IXMLSchemeType::site(int index) const {
    return item<IXMLSiteType>(FNode, "site", index);
}
IXMLSchemeType IXMLLayoutConfigType::scheme(int index) const {
    pugi::xml_node n = NthChild(Root(), "scheme", index);
    if (!n) throw EConfigError("the layout sizes have no scheme " + std::to_string(index));
    return IXMLSchemeType(n);
}

std::unique_ptr<IXMLLayoutConfigType> LoadLayoutConfigDocument(const std::filesystem::path& file) {
    return checkedRoot(LoadBinding<IXMLLayoutConfigType>(file));
}
std::unique_ptr<IXMLLayoutConfigType> LoadLayoutConfigDocumentFromText(std::string_view text) {
    return checkedRoot(LoadBindingFromText<IXMLLayoutConfigType>(text));
}
std::unique_ptr<IXMLLayoutConfigType> NewLayoutConfigDocument() {
    auto doc = NewBinding<IXMLLayoutConfigType>("LayoutConfig");
    doc->Setxmlns(C_LayoutConfigNamespace);
    return doc;
}

int ReadLayoutSizes(const IXMLLayoutConfigType& doc, int schemeIndex, TLayoutSizes& sizes) {
    const IXMLSchemeType scheme = doc.scheme(schemeIndex);
    // Runs on across pages and sites and is never reset: sites with 2 and 1 clients fill
    // Panels[0], Panels[1] and Panels[2].
    size_t k = 0;
    // Sites beyond sizes.Sites are not entered, so their clients are neither read nor counted;
    // with no Sites the answer is 0.
    for (size_t i = 0; i < sizes.Sites.size() && int(i) < scheme.Count(); ++i) {
        const IXMLSiteType site = scheme.site(int(i));
        // Both getters run before the assignment, so a bad height leaves this entry wholly as it
        // was.
        sizes.Sites[i] = {site.width(), site.height()};
        for (int p = 0; p < site.Count(); ++p) {
            const IXMLPageType page = site.page(p);
            // Clients beyond Panels are still counted, so the answer can exceed Panels.size(), but
            // their sizes are not read and cannot raise.
            for (int c = 0; c < page.Count(); ++c, ++k)
                if (k < sizes.Panels.size())
                    sizes.Panels[k] = {page.client(c).width(), page.client(c).height()};
        }
    }
    return int(k);
}

bool WriteLayoutSizes(IXMLLayoutConfigType& doc, int schemeIndex, const TLayoutSizes& sizes) {
    // The view is const, yet writes through its nodes reach the document. A missing scheme raises
    // here, before anything has changed.
    const IXMLSchemeType scheme = doc.scheme(schemeIndex);
    bool changed = false;
    size_t k = 0;
    for (size_t i = 0; i < sizes.Sites.size() && int(i) < scheme.Count(); ++i) {
        const IXMLSiteType site = scheme.site(int(i));
        // The |= operator always evaluates its right side; a short-circuiting || would skip the
        // remaining writes after the first change.
        changed |= setSize(site.Node(), "width", sizes.Sites[i].Width);
        changed |= setSize(site.Node(), "height", sizes.Sites[i].Height);
        for (int p = 0; p < site.Count(); ++p) {
            const IXMLPageType page = site.page(p);
            // Stops once Panels is used up, leaving further clients untouched, while the outer
            // loops go on to write the remaining site sizes.
            for (int c = 0; c < page.Count() && k < sizes.Panels.size(); ++c, ++k) {
                changed |= setSize(page.client(c).Node(), "width", sizes.Panels[k].Width);
                changed |= setSize(page.client(c).Node(), "height", sizes.Panels[k].Height);
            }
        }
    }
    return changed;
}

void CorrectLayoutSizes(const std::vector<uint8_t>& dockingCodes, int clientWidth, int clientHeight,
                        TLayoutSizes& sizes) {
    // Also guarantees that Sites[0] and Sites[1], used below, exist.
    if (sizes.Sites.size() <= 1) return;
    // Sizes come from a file: the arithmetic is wide enough for any of them.
    auto clamp = [](int64_t v) {
        return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    // Both values depend only on sites and client area, which the loop leaves alone, so they hold
    // for all panels. A client width of 1000 and a site 0 width of 200 give 800 / 3 = 266.
    const int third = clamp((int64_t(clientWidth) - sizes.Sites[0].Width) / 3);
    const int lower = clamp((int64_t(clientHeight) - sizes.Sites[1].Height) / 3);
    // Becomes 1 at the first code 4 panel and stays there. With the widths above, codes 4, 2, 4
    // give 266, 266, 200.
    int n = 0;
    // A panel without a docking code keeps its size, and surplus codes are ignored.
    for (size_t k = 0; k < sizes.Panels.size() && k < dockingCodes.size(); ++k) {
        TLayoutSize& s = sizes.Panels[k];
        switch (dockingCodes[k]) {
            case 2:
                s.Width = third;
                break;
            case 4:
                if (n == 1) {
                    s.Width = sizes.Sites[0].Width;
                } else {
                    s.Width = third;
                    ++n;
                }
                break;
            case 3:
                s.Height = 210;
                break;
            case 5:
                s.Height = lower;
                break;
            default:
                break;
        }
    }
}

}  // namespace databinding::layoutconfig

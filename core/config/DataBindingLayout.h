#pragma once
// config/layout.xml: what the main window builds around its MDI area. Root `Layout` (namespace
// C_LayoutNamespace) with `scheme` elements; a scheme holds `pages` (`PageProp` caption), `sites`
// (`site` align width height > `page` name > `client` type align width height tabhide
// hidecaption > `lib` plugin name caption), `menus` (`menu` caption id index name plugin, nested
// to any depth) and `sysmodels` (`lib`). The program only reads this file.
//
// Reading rules: an integer attribute the program reads must be there and be a 32-bit decimal
// (otherwise EConfigError naming element and attribute); a missing text attribute reads as empty
// text; a missing Boolean reads as false; a missing child of `scheme` reads as an empty element.
#include "ConfigXml.h"

#include <memory>
#include <string>
#include <vector>

namespace databinding::layout {

inline constexpr const char* C_LayoutNamespace = "http://www.velmora.com/Layout";

// Client kinds (`client` `type`).
enum TLayoutClientType : int { lctTable = 0, lctGrid = 1, lctPlain = 2 };

// A view over one element; copies are cheap and refer to the same element.
class IXMLNodeView {
public:
    explicit IXMLNodeView(pugi::xml_node node = {}) : FNode(node) {}
    pugi::xml_node Node() const { return FNode; }

protected:
    // The attribute as a 32-bit integer; raises when it is missing or not a number.
    int RequiredInteger(const char* name) const;
    pugi::xml_node FNode;
};

// Repeated children of one name under one element, as a collection.
template <class T>
class IXMLCollection : public IXMLNodeView {
public:
    using IXMLNodeView::IXMLNodeView;
    int Count() const { return ChildCount(FNode, T::C_ElementName); }
    // Raises EConfigError for a position outside 0..Count()-1.
    T Items(int index) const {
        pugi::xml_node n = NthChild(FNode, T::C_ElementName, index);
        if (!n)
            throw EConfigError(std::string(FNode.name()) + " has no " + T::C_ElementName + " " +
                               std::to_string(index));
        return T(n);
    }
    T Add() { return T(AddChild(FNode, T::C_ElementName)); }
    T Insert(int index) { return T(InsertChild(FNode, T::C_ElementName, index)); }
};

class IXMLLibType : public IXMLNodeView {
public:
    static constexpr const char* C_ElementName = "lib";
    using IXMLNodeView::IXMLNodeView;
    std::string plugin() const { return ReadText(FNode, "plugin"); }
    std::string name() const { return ReadText(FNode, "name"); }
    std::string caption() const { return ReadText(FNode, "caption"); }
    void Setplugin(std::string_view v) { WriteText(FNode, "plugin", v); }
    void Setname(std::string_view v) { WriteText(FNode, "name", v); }
    void Setcaption(std::string_view v) { WriteText(FNode, "caption", v); }
};

class IXMLclientType : public IXMLCollection<IXMLLibType> {
public:
    static constexpr const char* C_ElementName = "client";
    using IXMLCollection::IXMLCollection;
    int type() const { return RequiredInteger("type"); }
    int align() const { return RequiredInteger("align"); }
    int width() const { return RequiredInteger("width"); }
    int height() const { return RequiredInteger("height"); }
    bool tabhide() const { return ReadBoolean(FNode, "tabhide"); }
    void Settype(int v) { WriteInteger(FNode, "type", v); }
    void Setalign(int v) { WriteInteger(FNode, "align", v); }
    void Setwidth(int v) { WriteInteger(FNode, "width", v); }
    void Setheight(int v) { WriteInteger(FNode, "height", v); }
    void Sethidecaption(bool v) { WriteBoolean(FNode, "hidecaption", v); }
    IXMLLibType lib(int index) const { return Items(index); }
};

class IXMLPageType : public IXMLCollection<IXMLclientType> {
public:
    static constexpr const char* C_ElementName = "page";
    using IXMLCollection::IXMLCollection;
    std::string name() const { return ReadText(FNode, "name"); }
    void Setname(std::string_view v) { WriteText(FNode, "name", v); }
    IXMLclientType client(int index) const { return Items(index); }
};

class IXMLSiteType : public IXMLCollection<IXMLPageType> {
public:
    static constexpr const char* C_ElementName = "site";
    using IXMLCollection::IXMLCollection;
    int align() const { return RequiredInteger("align"); }
    int width() const { return RequiredInteger("width"); }
    int height() const { return RequiredInteger("height"); }
    void Setalign(int v) { WriteInteger(FNode, "align", v); }
    void Setwidth(int v) { WriteInteger(FNode, "width", v); }
    void Setheight(int v) { WriteInteger(FNode, "height", v); }
    IXMLPageType page(int index) const { return Items(index); }
};

class IXMLSitesType : public IXMLCollection<IXMLSiteType> {
public:
    using IXMLCollection::IXMLCollection;
    IXMLSiteType site(int index) const { return Items(index); }
};

class IXMLPagePropType : public IXMLNodeView {
public:
    static constexpr const char* C_ElementName = "PageProp";
    using IXMLNodeView::IXMLNodeView;
    std::string caption() const { return ReadText(FNode, "caption"); }
    void Setcaption(std::string_view v) { WriteText(FNode, "caption", v); }
};

class IXMLPagesType : public IXMLCollection<IXMLPagePropType> {
public:
    using IXMLCollection::IXMLCollection;
    IXMLPagePropType PageProp(int index) const { return Items(index); }
};

class IXMLMenuType : public IXMLCollection<IXMLMenuType> {
public:
    static constexpr const char* C_ElementName = "menu";
    using IXMLCollection::IXMLCollection;
    std::string caption() const { return ReadText(FNode, "caption"); }
    int id() const { return RequiredInteger("id"); }
    std::string name() const { return ReadText(FNode, "name"); }
    std::string plugin() const { return ReadText(FNode, "plugin"); }
    void Setcaption(std::string_view v) { WriteText(FNode, "caption", v); }
    void Setid(int v) { WriteInteger(FNode, "id", v); }
    void Setindex(int v) { WriteInteger(FNode, "index", v); }
    void Setname(std::string_view v) { WriteText(FNode, "name", v); }
    void Setplugin(std::string_view v) { WriteText(FNode, "plugin", v); }
    // A submenu has `menu` children; any other element is a leaf that runs a command. (Only
    // `menu` children count: a comment inside a leaf must not turn it into an empty submenu.)
    bool IsSubmenu() const { return Count() > 0; }
    IXMLMenuType menu(int index) const { return Items(index); }
};

class IXMLMenusType : public IXMLCollection<IXMLMenuType> {
public:
    using IXMLCollection::IXMLCollection;
    IXMLMenuType menu(int index) const { return Items(index); }
};

class IXMLSysModelsType : public IXMLCollection<IXMLLibType> {
public:
    using IXMLCollection::IXMLCollection;
    IXMLLibType lib(int index) const { return Items(index); }
};

class IXMLSchemeType : public IXMLNodeView {
public:
    static constexpr const char* C_ElementName = "scheme";
    using IXMLNodeView::IXMLNodeView;
    // A missing child reads as an empty collection (nothing is added to the document).
    IXMLPagesType pages() const { return IXMLPagesType(FNode.child("pages")); }
    IXMLSitesType sites() const { return IXMLSitesType(FNode.child("sites")); }
    IXMLMenusType menus() const { return IXMLMenusType(FNode.child("menus")); }
    IXMLSysModelsType sysmodels() const { return IXMLSysModelsType(FNode.child("sysmodels")); }
};

class IXMLLayoutType {
public:
    int Count() const { return ChildCount(Root(), "scheme"); }
    IXMLSchemeType scheme(int index) const;  // raises EConfigError for a position out of range
    IXMLSchemeType Add() { return IXMLSchemeType(AddChild(Root(), "scheme")); }
    IXMLSchemeType Insert(int index) { return IXMLSchemeType(InsertChild(Root(), "scheme", index)); }

    std::string Text() const { return FDoc.Text(); }
    TXMLDocumentFile& Document() { return FDoc; }
    pugi::xml_node Root() const { return FDoc.Root(); }

private:
    TXMLDocumentFile FDoc;
};

// Parses the file and binds its root; raises EConfigError when the file is missing, malformed, or
// its root is not `Layout` (in our namespace, or in none).
std::unique_ptr<IXMLLayoutType> LoadLayoutDocument(const std::filesystem::path& file);
std::unique_ptr<IXMLLayoutType> LoadLayoutDocumentFromText(std::string_view text);
std::unique_ptr<IXMLLayoutType> NewLayoutDocument();

// What the builder loads, in the order of the plug-in list (whose 1-based positions are the
// request tags): the libs of all clients (site, page, client, lib), then the libs of
// `sysmodels`, then the library of every leaf menu (submenus of `menus`, depth first) whose
// library file no earlier entry names (compared without regard to ASCII case).
enum TLayoutLibRole : uint8_t { llrClient, llrSysModel, llrMenu };
struct TLayoutLibEntry {
    std::string Plugin;  // library file name
    std::string Name;    // class name
    TLayoutLibRole Role = llrClient;
};
std::vector<TLayoutLibEntry> LayoutLibOrder(const IXMLSchemeType& scheme);

// The progress maximum: the libs of all clients plus those of `sysmodels`.
int CountLayoutLibs(const IXMLSchemeType& scheme);

}  // namespace databinding::layout

#pragma once
// config/layoutConfig.xml: the sizes the user gave the dock sites and panels of the layout.
// Root `LayoutConfig` (namespace C_LayoutConfigNamespace) with `scheme` (left right bottom) >
// `site` (align width height) > `page` (name) > `client` (type align width height tabhide).
// The file mirrors config/layout.xml: its i-th site is the layout's i-th site, and its clients,
// walked site by site, page by page, client by client, are the layout's panels in the same walk.
// The program reads and writes only the `width` and `height` of sites and clients.
#include "ConfigXml.h"

#include <memory>
#include <vector>

namespace databinding::layoutconfig {

inline constexpr const char* C_LayoutConfigNamespace = "http://www.velmora.com/LayoutConfig";

class IXMLClientType {
public:
    static constexpr const char* C_ElementName = "client";
    explicit IXMLClientType(pugi::xml_node node) : FNode(node) {}
    // The sizes raise EConfigError when missing or not a 32-bit number.
    int width() const;
    int height() const;
    int type() const { return int(ReadInteger(FNode, "type")); }
    int align() const { return int(ReadInteger(FNode, "align")); }
    std::string tabhide() const { return ReadText(FNode, "tabhide"); }
    void Setwidth(int v) { WriteInteger(FNode, "width", v); }
    void Setheight(int v) { WriteInteger(FNode, "height", v); }
    void Settype(int v) { WriteInteger(FNode, "type", v); }
    void Setalign(int v) { WriteInteger(FNode, "align", v); }
    void Settabhide(std::string_view v) { WriteText(FNode, "tabhide", v); }
    pugi::xml_node Node() const { return FNode; }

private:
    pugi::xml_node FNode;
};

class IXMLPageType {
public:
    static constexpr const char* C_ElementName = "page";
    explicit IXMLPageType(pugi::xml_node node) : FNode(node) {}
    std::string name() const { return ReadText(FNode, "name"); }
    void Setname(std::string_view v) { WriteText(FNode, "name", v); }
    int Count() const { return ChildCount(FNode, "client"); }
    IXMLClientType client(int index) const;  // raises EConfigError out of range
    IXMLClientType Add() { return IXMLClientType(AddChild(FNode, "client")); }
    IXMLClientType Insert(int index) { return IXMLClientType(InsertChild(FNode, "client", index)); }
    pugi::xml_node Node() const { return FNode; }

private:
    pugi::xml_node FNode;
};

class IXMLSiteType {
public:
    static constexpr const char* C_ElementName = "site";
    explicit IXMLSiteType(pugi::xml_node node) : FNode(node) {}
    int width() const;  // raise EConfigError when missing or not a 32-bit number
    int height() const;
    int align() const { return int(ReadInteger(FNode, "align")); }
    void Setwidth(int v) { WriteInteger(FNode, "width", v); }
    void Setheight(int v) { WriteInteger(FNode, "height", v); }
    void Setalign(int v) { WriteInteger(FNode, "align", v); }
    int Count() const { return ChildCount(FNode, "page"); }
    IXMLPageType page(int index) const;  // raises EConfigError out of range
    IXMLPageType Add() { return IXMLPageType(AddChild(FNode, "page")); }
    IXMLPageType Insert(int index) { return IXMLPageType(InsertChild(FNode, "page", index)); }
    pugi::xml_node Node() const { return FNode; }

private:
    pugi::xml_node FNode;
};

class IXMLSchemeType {
public:
    explicit IXMLSchemeType(pugi::xml_node node) : FNode(node) {}
    std::string left() const { return ReadText(FNode, "left"); }
    std::string right() const { return ReadText(FNode, "right"); }
    std::string bottom() const { return ReadText(FNode, "bottom"); }
    void Setleft(std::string_view v) { WriteText(FNode, "left", v); }
    void Setright(std::string_view v) { WriteText(FNode, "right", v); }
    void Setbottom(std::string_view v) { WriteText(FNode, "bottom", v); }
    int Count() const { return ChildCount(FNode, "site"); }
    IXMLSiteType site(int index) const;  // raises EConfigError out of range
    IXMLSiteType Add() { return IXMLSiteType(AddChild(FNode, "site")); }
    IXMLSiteType Insert(int index) { return IXMLSiteType(InsertChild(FNode, "site", index)); }
    pugi::xml_node Node() const { return FNode; }

private:
    pugi::xml_node FNode;
};

class IXMLLayoutConfigType {
public:
    std::string xmlns() const { return ReadText(Root(), "xmlns"); }
    void Setxmlns(std::string_view v) { WriteText(Root(), "xmlns", v); }
    int Count() const { return ChildCount(Root(), "scheme"); }
    IXMLSchemeType scheme(int index) const;  // raises EConfigError out of range
    IXMLSchemeType Add() { return IXMLSchemeType(AddChild(Root(), "scheme")); }
    IXMLSchemeType Insert(int index) { return IXMLSchemeType(InsertChild(Root(), "scheme", index)); }

    void Save() const { FDoc.Save(); }
    std::string Text() const { return FDoc.Text(); }
    TXMLDocumentFile& Document() { return FDoc; }
    pugi::xml_node Root() const { return FDoc.Root(); }

private:
    TXMLDocumentFile FDoc;
};

// Raises EConfigError when the file is missing, malformed, or its root is not `LayoutConfig`
// (in our namespace or in none).
std::unique_ptr<IXMLLayoutConfigType> LoadLayoutConfigDocument(const std::filesystem::path& file);
std::unique_ptr<IXMLLayoutConfigType> LoadLayoutConfigDocumentFromText(std::string_view text);
std::unique_ptr<IXMLLayoutConfigType> NewLayoutConfigDocument();

// The sizes of the built layout, in the file's walk order.
struct TLayoutSize {
    int Width = 0;
    int Height = 0;
    bool operator==(const TLayoutSize&) const = default;
};
struct TLayoutSizes {
    std::vector<TLayoutSize> Sites;   // one per dock page site
    std::vector<TLayoutSize> Panels;  // one per dock panel
};

// Reads the sizes of scheme `schemeIndex` into `sizes` for as many sites and panels as `sizes`
// holds and the file has; answers how many panel entries the walk met. Raises EConfigError for
// a missing scheme or a missing or wrong size that is read; `sizes` then keeps what was read.
int ReadLayoutSizes(const IXMLLayoutConfigType& doc, int schemeIndex, TLayoutSizes& sizes);
// Writes `sizes` into scheme `schemeIndex` by the same walk; nothing else in the document
// changes. Answers whether any written value differs from what the file held.
bool WriteLayoutSizes(IXMLLayoutConfigType& doc, int schemeIndex, const TLayoutSizes& sizes);

// The start-up corrections of panel sizes by the docking code of each panel (DockPanelDefine.h:
// 2 left, 3 top, 4 right, 5 bottom part of a split), applied only with more than one site:
// code 2: width (client width - width of site 0) / 3; code 4: the first such panel likewise, later
// ones the width of site 0; code 3: height 210; code 5: height (client height - height of site 1)
// / 3; other codes unchanged. Divisions truncate towards zero.
void CorrectLayoutSizes(const std::vector<uint8_t>& dockingCodes, int clientWidth, int clientHeight,
                        TLayoutSizes& sizes);

}  // namespace databinding::layoutconfig

#pragma once
// Typed binding over the style-scheme file config/styles.xml:
//
//   <Style xmlns="http://www.velmora.com/Style" current="0" theme="0">
//     <scheme name="..." SysDef="true">
//       <Base name="..."><item name="利多" color="..." FontName="..." FontSize="9" .../></Base>
//       <Grid .../> <Table .../> <KLine .../>
//     </scheme>
//   </Style>
//
// A binding is a light handle (document + element); copies share the document, which lives as
// long as any binding of it. Element and attribute names are case-sensitive. Text is UTF-8.
// Plain C++ over pugixml, no Qt (the fuzz build compiles it too).
#include <pugixml.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// The namespace of the root element; the same for reading, creating and writing.
inline constexpr const char* C_StyleNamespace = "http://www.velmora.com/Style";

// A style file that cannot be read, parsed or written.
class EStyleFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The document all bindings of one file share, with the file it came from (where Save writes).
struct TStyleDocument {
    pugi::xml_document Doc;
    std::filesystem::path FileName;
};

// Shared part of every binding: the document and the bound element, and the attribute
// conversions. A missing or unreadable integer reads as 0, a Boolean as false.
class TXMLStyleNode {
public:
    TXMLStyleNode() = default;
    TXMLStyleNode(std::shared_ptr<TStyleDocument> ADoc, pugi::xml_node ANode)
        : FDoc(std::move(ADoc)), FNode(ANode) {}

    bool Bound() const { return static_cast<bool>(FNode); }
    pugi::xml_node Node() const { return FNode; }
    const std::shared_ptr<TStyleDocument>& Document() const { return FDoc; }

protected:
    std::string GetText(const char* AName) const;
    int32_t GetInteger(const char* AName) const;
    bool GetBoolean(const char* AName) const;
    void SetText(const char* AName, std::string_view AValue);
    void SetInteger(const char* AName, int32_t AValue);
    void SetBoolean(const char* AName, bool AValue);

    // Repeated children named ATag: count, the Index-th (0-based), a new one appended or
    // inserted before the Index-th (Index = count appends), and removal. A bad index raises
    // std::out_of_range.
    int CountOf(const char* ATag) const;
    pugi::xml_node ChildAt(const char* ATag, int Index) const;
    pugi::xml_node AddChild(const char* ATag);
    pugi::xml_node InsertChild(const char* ATag, int Index);
    void DeleteChild(const char* ATag, int Index);
    // The first child named ATag, created (appended) when there is none.
    pugi::xml_node SingleChild(const char* ATag);

    std::shared_ptr<TStyleDocument> FDoc;
    pugi::xml_node FNode;
};

// <item>: one named colour and font.
class TXMLItemType : public TXMLStyleNode {
public:
    using TXMLStyleNode::TXMLStyleNode;
    std::string Get_Name() const { return GetText("name"); }
    int32_t Get_Color() const { return GetInteger("color"); }
    std::string Get_FontName() const { return GetText("FontName"); }
    int32_t Get_FontSize() const { return GetInteger("FontSize"); }
    bool Get_FontBold() const { return GetBoolean("FontBold"); }
    bool Get_FontItalic() const { return GetBoolean("FontItalic"); }
    bool Get_FontUnderline() const { return GetBoolean("FontUnderline"); }
    bool Get_FontStrikeOut() const { return GetBoolean("FontStrikeOut"); }
    int32_t Get_FontColor() const { return GetInteger("FontColor"); }
    void Set_Name(std::string_view Value) { SetText("name", Value); }
    void Set_Color(int32_t Value) { SetInteger("color", Value); }
    void Set_FontName(std::string_view Value) { SetText("FontName", Value); }
    void Set_FontSize(int32_t Value) { SetInteger("FontSize", Value); }
    void Set_FontBold(bool Value) { SetBoolean("FontBold", Value); }
    void Set_FontItalic(bool Value) { SetBoolean("FontItalic", Value); }
    void Set_FontUnderline(bool Value) { SetBoolean("FontUnderline", Value); }
    void Set_FontStrikeOut(bool Value) { SetBoolean("FontStrikeOut", Value); }
    void Set_FontColor(int32_t Value) { SetInteger("FontColor", Value); }
};

// <Base>, <Grid>, <Table>, <KLine>: a named collection of <item>.
class TXMLItemCollection : public TXMLStyleNode {
public:
    using TXMLStyleNode::TXMLStyleNode;
    std::string Get_Name() const { return GetText("name"); }
    void Set_Name(std::string_view Value) { SetText("name", Value); }
    int Count() const { return CountOf("item"); }
    TXMLItemType Get_Item(int Index) const { return {FDoc, ChildAt("item", Index)}; }
    TXMLItemType Add() { return {FDoc, AddChild("item")}; }
    TXMLItemType Insert(int Index) { return {FDoc, InsertChild("item", Index)}; }
    void Delete(int Index) { DeleteChild("item", Index); }
};

class TXMLBaseType : public TXMLItemCollection {
public:
    using TXMLItemCollection::TXMLItemCollection;
};
class TXMLGridType : public TXMLItemCollection {
public:
    using TXMLItemCollection::TXMLItemCollection;
};
class TXMLTableType : public TXMLItemCollection {
public:
    using TXMLItemCollection::TXMLItemCollection;
};
class TXMLKLineType : public TXMLItemCollection {
public:
    using TXMLItemCollection::TXMLItemCollection;
};

// <scheme>: a named set of the four collections. A collection the element lacks is created
// empty when asked for.
class TXMLSchemeType : public TXMLStyleNode {
public:
    using TXMLStyleNode::TXMLStyleNode;
    std::string Get_Name() const { return GetText("name"); }
    bool Get_SysDef() const { return GetBoolean("SysDef"); }
    TXMLBaseType Get_Base() { return {FDoc, SingleChild("Base")}; }
    TXMLGridType Get_Grid() { return {FDoc, SingleChild("Grid")}; }
    TXMLTableType Get_Table() { return {FDoc, SingleChild("Table")}; }
    TXMLKLineType Get_KLine() { return {FDoc, SingleChild("KLine")}; }
    void Set_Name(std::string_view Value) { SetText("name", Value); }
    void Set_SysDef(bool Value) { SetBoolean("SysDef", Value); }

    // A deep copy in a document of its own (the options dialog edits one before it becomes
    // part of the file).
    TXMLSchemeType Clone() const;
};

// <Style>: the document root, a collection of <scheme>.
class TXMLStyleType : public TXMLStyleNode {
public:
    using TXMLStyleNode::TXMLStyleNode;
    std::string Get_Xmlns() const { return GetText("xmlns"); }
    int32_t Get_Current() const { return GetInteger("current"); }
    int32_t Get_Theme() const { return GetInteger("theme"); }
    TXMLSchemeType Get_Scheme(int Index) const { return {FDoc, ChildAt("scheme", Index)}; }
    void Set_Xmlns(std::string_view Value) { SetText("xmlns", Value); }
    void Set_Current(int32_t Value) { SetInteger("current", Value); }
    void Set_Theme(int32_t Value) { SetInteger("theme", Value); }
    TXMLSchemeType Add() { return {FDoc, AddChild("scheme")}; }
    TXMLSchemeType Insert(int Index) { return {FDoc, InsertChild("scheme", Index)}; }
    void Delete(int Index) { DeleteChild("scheme", Index); }
    int Count() const { return CountOf("scheme"); }

    // Appends a copy of a scheme (of this or another document) and returns the copy.
    TXMLSchemeType AppendCopy(const TXMLSchemeType& AScheme);

    // The document as file bytes: UTF-8 with its XML declaration, indented.
    std::string SaveToString() const;
    // Writes the document to the file it was loaded from (SaveToFile for another one).
    void Save() const;
    // Writes through a temporary file renamed over the old one, so a failed write leaves the
    // previous file whole. Raises EStyleFileError.
    void SaveToFile(const std::filesystem::path& AFileName) const;
};

using IXMLStyleType = TXMLStyleType;
using IXMLSchemeType = TXMLSchemeType;
using IXMLBaseType = TXMLBaseType;
using IXMLGridType = TXMLGridType;
using IXMLTableType = TXMLTableType;
using IXMLKLineType = TXMLKLineType;
using IXMLItemType = TXMLItemType;

// Binds the root of a document as <Style>; an empty document receives a new root <Style> in
// the style namespace. A document whose root is another element raises EStyleFileError.
TXMLStyleType GetStyle(std::shared_ptr<TStyleDocument> Doc);
// Loads and binds a style file. A missing, unreadable or malformed file raises EStyleFileError.
// A file that declares a GBK-family encoding (GB2312, GBK, GB18030) is read as such.
TXMLStyleType LoadStyle(const std::filesystem::path& FileName);
// The same from bytes in memory (the file's content).
TXMLStyleType ParseStyle(std::string_view Bytes);
// A new document of version "1.0" holding an empty root <Style> in the style namespace.
TXMLStyleType NewStyle();

// The schemes the program ships with (the content of the shipped config/styles.xml).
std::string_view DefaultStylesXml();
TXMLStyleType DefaultStyle();
// LoadStyle; when that fails the built-in schemes, with the error written to the framework
// log, and *AUsedDefault set. Either way the document's file name is FileName, so saving
// creates or repairs the file.
TXMLStyleType LoadStyleOrDefault(const std::filesystem::path& FileName, bool* AUsedDefault = nullptr);

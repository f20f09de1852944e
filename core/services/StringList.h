#pragma once
// A list of strings, each with an untyped object slot, with name=value lookup and saving to a
// text file: the string list the locked lists of ThreadClass build on.
#include <QString>

#include <filesystem>
#include <vector>

enum class TTextEncoding {
    teANSI,     // GBK bytes, no preamble (the system's 8-bit code page)
    teUTF8,     // UTF-8 with its byte-order mark
    teUnicode,  // UTF-16 little-endian with its byte-order mark
};

class TStringList {
public:
    TStringList() = default;
    virtual ~TStringList() = default;

    // Comparisons of IndexOf and IndexOfName; off by default, as the system's lists are.
    bool CaseSensitive = false;

    int Count() const { return static_cast<int>(FItems.size()); }
    const QString& Strings(int Index) const;
    void* Objects(int Index) const;
    void SetObject(int Index, void* AObject);
    QString Names(int Index) const;             // the part before the first '=', or empty
    QString Values(const QString& Name) const;  // the part after the first '=' of that name's entry

    int Add(const QString& S);
    int AddObject(const QString& S, void* AObject);
    void AddStrings(const TStringList& Strings);
    void Insert(int Index, const QString& S);
    void InsertObject(int Index, const QString& S, void* AObject);
    void Delete(int Index);
    void Exchange(int Index1, int Index2);
    void Clear() { FItems.clear(); }
    int IndexOf(const QString& S) const;
    int IndexOfName(const QString& Name) const;

    // Every entry followed by carriage return and line feed. An unwritable file raises
    // std::runtime_error.
    void SaveToFile(const std::filesystem::path& FileName) const;
    void SaveToFile(const std::filesystem::path& FileName, TTextEncoding Encoding) const;

private:
    struct TItem {
        QString S;
        void* Object = nullptr;
    };
    void CheckIndex(int Index) const;
    bool Same(const QString& A, const QString& B) const;

    std::vector<TItem> FItems;
};

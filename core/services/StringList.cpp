/*
 * Keeps strings with their object pointers in one vector, so both move together on insert, delete
 * and exchange. Access by index goes through CheckIndex, which throws std::out_of_range, while
 * lookups by text scan from the front and return the first match or -1. Saving builds the whole
 * text, converts it and then writes it in one go.
 */
#include "StringList.h"

#include "gbkText.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

// The reference points into the list and lasts only until the entries change.
const QString& TStringList::Strings(int Index) const {
    CheckIndex(Index);
    return FItems[Index].S;
}

void* TStringList::Objects(int Index) const {
    CheckIndex(Index);
    return FItems[Index].Object;
}

void TStringList::SetObject(int Index, void* AObject) {
    CheckIndex(Index);
    FItems[Index].Object = AObject;
}

QString TStringList::Names(int Index) const {
    const QString& s = Strings(Index);
    qsizetype eq = s.indexOf(u'=');
    return eq < 0 ? QString() : s.left(eq);
}

QString TStringList::Values(const QString& Name) const {
    int index = IndexOfName(Name);
    if (index < 0) return {};
    const QString& s = FItems[index].S;
    // Cuts at the first '=' only: "a=b=c" gives "b=c". An unknown name and an empty value both
    // read as empty.
    return s.mid(s.indexOf(u'=') + 1);
}

int TStringList::Add(const QString& S) {
    return AddObject(S, nullptr);
}

int TStringList::AddObject(const QString& S, void* AObject) {
    FItems.push_back({S, AObject});
    return Count() - 1;
}

void TStringList::AddStrings(const TStringList& Strings) {
    // A vector must not insert a range of its own elements, since growing would invalidate it,
    // hence the copy.
    if (&Strings == this) {
        std::vector<TItem> copy = FItems;
        FItems.insert(FItems.end(), copy.begin(), copy.end());
        return;
    }
    FItems.insert(FItems.end(), Strings.FItems.begin(), Strings.FItems.end());
}

void TStringList::Insert(int Index, const QString& S) {
    InsertObject(Index, S, nullptr);
}

void TStringList::InsertObject(int Index, const QString& S, void* AObject) {
    // Index may equal Count, which appends.
    if (Index < 0 || Index > Count()) throw std::out_of_range("list index out of bounds");
    FItems.insert(FItems.begin() + Index, TItem{S, AObject});
}

void TStringList::Delete(int Index) {
    CheckIndex(Index);
    // The object pointer is dropped with its entry; what it points to is not freed.
    FItems.erase(FItems.begin() + Index);
}

void TStringList::Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FItems[Index1], FItems[Index2]);
}

int TStringList::IndexOf(const QString& S) const {
    for (int i = 0; i < Count(); ++i)
        if (Same(FItems[i].S, S)) return i;
    return -1;
}

int TStringList::IndexOfName(const QString& Name) const {
    for (int i = 0; i < Count(); ++i) {
        const QString& s = FItems[i].S;
        qsizetype eq = s.indexOf(u'=');
        if (eq >= 0 && Same(s.left(eq), Name)) return i;
    }
    return -1;
}

void TStringList::SaveToFile(const std::filesystem::path& FileName) const {
    SaveToFile(FileName, TTextEncoding::teANSI);
}

void TStringList::SaveToFile(const std::filesystem::path& FileName, TTextEncoding Encoding) const {
    QString text;
    for (const TItem& item : FItems) {
        text += item.S;
        text += QStringLiteral("\r\n");
    }
    std::string bytes;
    switch (Encoding) {
        case TTextEncoding::teANSI:
            bytes = platform::utf8ToGbk(text.toStdString());
            break;
        case TTextEncoding::teUTF8:
            bytes = "\xEF\xBB\xBF" + text.toStdString();
            break;
        case TTextEncoding::teUnicode: {
            bytes = "\xFF\xFE";
            for (QChar c : text) {
                // Low byte first: U+4E2D is written as 2D 4E.
                bytes.push_back(static_cast<char>(c.unicode() & 0xFF));
                bytes.push_back(static_cast<char>(c.unicode() >> 8));
            }
            break;
        }
    }
    // Opened only after the conversion, because "wb" empties an existing file at once. The pointer
    // closes it on every way out.
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(FileName.c_str(), "wb"), &std::fclose);
    if (!f) throw std::runtime_error("cannot create file " + FileName.string());
    // Flushed here because an error at fclose would go unseen; a full disk may show only when the
    // buffer is written out.
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() || std::fflush(f.get()) != 0)
        throw std::runtime_error("cannot write file " + FileName.string());
}

void TStringList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) throw std::out_of_range("list index out of bounds");
}

bool TStringList::Same(const QString& A, const QString& B) const {
    return A.compare(B, CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

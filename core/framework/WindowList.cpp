/*
 * Keeps each text and its object together in one vector entry, so inserting or deleting never
 * separates them. Calls that alter the list emit Changed after the vector is updated, so a
 * listener reads the new state; calls that alter nothing stay silent. The objects are plain
 * pointers that the list neither owns nor watches, so an entry has to be deleted by whoever
 * destroys its object.
 */
#include "WindowList.h"

#include <algorithm>

TWindowList::TWindowList(QObject* parent) : QObject(parent) {}

TWindowList::~TWindowList() = default;

QString TWindowList::Strings(int Index) const {
    return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].Text : QString();
}

QObject* TWindowList::Objects(int Index) const {
    return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].Object : nullptr;
}

void TWindowList::SetStrings(int Index, const QString& S) {
    if (Index < 0 || Index >= Count() || FItems[static_cast<size_t>(Index)].Text == S) return;
    FItems[static_cast<size_t>(Index)].Text = S;
    emit Changed();
}

int TWindowList::AddObject(const QString& S, QObject* AObject) {
    FItems.push_back({S, AObject});
    emit Changed();
    return Count() - 1;
}

void TWindowList::InsertObject(int Index, const QString& S, QObject* AObject) {
    // With three entries, index -5 becomes 0 and index 9 becomes 3, which appends.
    Index = std::clamp(Index, 0, Count());
    FItems.insert(FItems.begin() + Index, {S, AObject});
    emit Changed();
}

int TWindowList::IndexOf(const QString& S) const {
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<size_t>(i)].Text == S) return i;
    return -1;
}

int TWindowList::IndexOfObject(const QObject* AObject) const {
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<size_t>(i)].Object == AObject) return i;
    return -1;
}

void TWindowList::Delete(int Index) {
    if (Index < 0 || Index >= Count()) return;
    FItems.erase(FItems.begin() + Index);
    emit Changed();
}

void TWindowList::Clear() {
    if (FItems.empty()) return;
    FItems.clear();
    emit Changed();
}

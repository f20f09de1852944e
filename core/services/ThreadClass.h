#pragma once
// The periodic timer thread and the locked containers shared between threads: generic lists for
// the worker framework and string lists for general use.
#include "StringList.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A thread that calls its event once per interval. The wait is cut into 50 ms slices so that a
// terminate or a pause request is honoured at the next slice boundary at the latest; pausing is a
// flag tested at slice boundaries and before each pass, never a suspension of the thread, so a
// paused timer never holds a lock or a pending call into the main thread.
class TThreadTimer {
public:
    using TNotifyEvent = std::function<void(TThreadTimer* Sender)>;
    static constexpr int SliceMs = 50;

    // CreateSuspended: the thread is made but runs only after Start (or Resume). A class derived
    // from this one that overrides WaitSlice must be created suspended and must call Terminate and
    // WaitFor in its own destructor, since the thread calls the override.
    explicit TThreadTimer(bool CreateSuspended);
    virtual ~TThreadTimer();
    TThreadTimer(const TThreadTimer&) = delete;
    TThreadTimer& operator=(const TThreadTimer&) = delete;

    // Milliseconds between the end of one pass and the start of the next; read at the start of
    // each wait, so a change takes effect with the next wait.
    std::atomic<int32_t> Interval{10000};

    void SetOnTimer(TNotifyEvent Value);

    void Start();      // runs a thread created suspended; nothing when it runs already
    void Terminate();  // the thread ends at the next slice boundary, or when its handler returns
    bool Terminated() const { return FTerminated.load(); }
    void Suspend();  // passes stop at the next slice boundary or before the next pass
    void Resume();   // continues an interrupted wait; starts a thread created suspended
    bool Suspended() const;
    void WaitFor();  // joins the thread; nothing when it never ran
    bool Finished() const { return FFinished.load(); }

protected:
    // One slice of the wait (SliceMs). Returns false when the thread was asked to terminate.
    virtual bool WaitSlice();

private:
    void Execute();
    bool WaitWhilePaused();  // false when terminated

    mutable std::mutex FMutex;
    std::condition_variable FWake;
    std::thread FThread;
    TNotifyEvent FOnTimer;
    bool FStarted = false;
    bool FPaused = false;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
};

// A list of T under a re-entrant lock. The unlocked operations are virtual so that the locked
// twins honour an override; the hooks hear of every item added, removed or extracted, on the
// thread that changed the list (inside the lock when the change came through a locked operation).
// Count and item access are not locked: bracket a multi-step read with Lock/Unlock.
template <class T>
class TThreadList {
public:
    TThreadList() = default;
    virtual ~TThreadList() = default;
    TThreadList(const TThreadList&) = delete;
    TThreadList& operator=(const TThreadList&) = delete;

    void Lock() { FCS.lock(); }
    void Unlock() { FCS.unlock(); }

    virtual int Add(const T& Value) {
        FItems.push_back(Value);
        OnAddNotify(FItems.back());
        return static_cast<int>(FItems.size()) - 1;
    }
    virtual void Insert(int Index, const T& Value) {
        if (Index < 0 || Index > Count()) throw std::out_of_range("list index out of bounds");
        FItems.insert(FItems.begin() + Index, Value);
        OnAddNotify(FItems[Index]);
    }
    virtual void Delete(int Index) {
        CheckIndex(Index);
        T item = std::move(FItems[Index]);
        FItems.erase(FItems.begin() + Index);
        OnRemovedNotify(item);
    }
    // The index the item had, or -1 when it was not in the list.
    virtual int Remove(const T& Value) {
        int index = IndexOf(Value);
        if (index >= 0) Delete(index);
        return index;
    }
    // Takes the item out; the extracted hook hears of it instead of the removed one.
    virtual T Extract(const T& Value) {
        int index = IndexOf(Value);
        if (index < 0) return T{};
        T item = std::move(FItems[index]);
        FItems.erase(FItems.begin() + index);
        OnExtractedNotify(item);
        return item;
    }
    virtual void Clear() {
        std::vector<T> items;
        items.swap(FItems);
        for (const T& item : items) OnRemovedNotify(item);
    }

    int Add_Safe(const T& Value) {
        std::lock_guard lock(FCS);
        return Add(Value);
    }
    void Insert_Safe(int Index, const T& Value) {
        std::lock_guard lock(FCS);
        Insert(Index, Value);
    }
    void Delete_Safe(int Index) {
        std::lock_guard lock(FCS);
        Delete(Index);
    }
    int Remove_Safe(const T& Value) {
        std::lock_guard lock(FCS);
        return Remove(Value);
    }
    void Clear_Safe() {
        std::lock_guard lock(FCS);
        Clear();
    }

    int Count() const { return static_cast<int>(FItems.size()); }
    const T& operator[](int Index) const { return FItems.at(Index); }
    T& operator[](int Index) { return FItems.at(Index); }
    int IndexOf(const T& Value) const {
        for (std::size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i] == Value) return static_cast<int>(i);
        return -1;
    }
    auto begin() { return FItems.begin(); }
    auto end() { return FItems.end(); }

protected:
    virtual void OnAddNotify(const T& Item) {}
    virtual void OnRemovedNotify(const T& Item) {}
    virtual void OnExtractedNotify(const T& Item) {}

private:
    void CheckIndex(int Index) const {
        if (Index < 0 || Index >= Count()) throw std::out_of_range("list index out of bounds");
    }

    std::recursive_mutex FCS;
    std::vector<T> FItems;
};

// A locked list that owns its objects: an object removed, deleted or cleared from it, or still
// in it when the list goes, is freed. Extract hands an object back without freeing it.
template <class T>
class TThreadObjectList {
public:
    TThreadObjectList() = default;
    virtual ~TThreadObjectList() = default;
    TThreadObjectList(const TThreadObjectList&) = delete;
    TThreadObjectList& operator=(const TThreadObjectList&) = delete;

    void Lock() { FCS.lock(); }
    void Unlock() { FCS.unlock(); }

    int Add_Safe(std::unique_ptr<T> Value) {
        std::lock_guard lock(FCS);
        FItems.push_back(std::move(Value));
        OnAddNotify(FItems.back().get());
        return static_cast<int>(FItems.size()) - 1;
    }
    void Insert_Safe(int Index, std::unique_ptr<T> Value) {
        std::lock_guard lock(FCS);
        if (Index < 0 || Index > Count()) throw std::out_of_range("list index out of bounds");
        auto it = FItems.insert(FItems.begin() + Index, std::move(Value));
        OnAddNotify(it->get());
    }
    int Remove_Safe(const T* Value) {
        std::lock_guard lock(FCS);
        int index = IndexOf(Value);
        if (index >= 0) DeleteLocked(index);
        return index;
    }
    void Delete_Safe(int Index) {
        std::lock_guard lock(FCS);
        if (Index < 0 || Index >= Count()) throw std::out_of_range("list index out of bounds");
        DeleteLocked(Index);
    }
    void Clear_Safe() {
        std::lock_guard lock(FCS);
        std::vector<std::unique_ptr<T>> items;
        items.swap(FItems);
        for (auto& item : items) OnRemovedNotify(item.get());
    }
    std::unique_ptr<T> Extract_Safe(const T* Value) {
        std::lock_guard lock(FCS);
        int index = IndexOf(Value);
        if (index < 0) return nullptr;
        std::unique_ptr<T> item = std::move(FItems[index]);
        FItems.erase(FItems.begin() + index);
        OnExtractedNotify(item.get());
        return item;
    }

    int Count() const { return static_cast<int>(FItems.size()); }
    T* operator[](int Index) const { return FItems.at(Index).get(); }
    int IndexOf(const T* Value) const {
        for (std::size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i].get() == Value) return static_cast<int>(i);
        return -1;
    }

protected:
    virtual void OnAddNotify(T* Item) {}
    virtual void OnExtractedNotify(T* Item) {}
    virtual void OnRemovedNotify(T* Item) {}  // the object is freed right after

private:
    void DeleteLocked(int Index) {
        std::unique_ptr<T> item = std::move(FItems[Index]);
        FItems.erase(FItems.begin() + Index);
        OnRemovedNotify(item.get());
    }

    std::recursive_mutex FCS;
    std::vector<std::unique_ptr<T>> FItems;
};

// The locked operations shared by both locked string lists: each holds the list's lock for the
// whole of the unlocked operation of the same name; lookups take TReadLock, everything else (saving
// included) the exclusive lock.
template <class TMutex, template <class> class TReadLock>
class TLockedStringList : public TStringList {
public:
    int Add_Safe(const QString& S) {
        return Write([&] { return Add(S); });
    }
    int AddObject_Safe(const QString& S, void* AObject) {
        return Write([&] { return AddObject(S, AObject); });
    }
    void AddStrings_Safe(const TStringList& Strings) {
        Write([&] { AddStrings(Strings); });
    }
    void Insert_Safe(int Index, const QString& S) {
        Write([&] { Insert(Index, S); });
    }
    void InsertObject_Safe(int Index, const QString& S, void* AObject) {
        Write([&] { InsertObject(Index, S, AObject); });
    }
    void Delete_Safe(int Index) {
        Write([&] { Delete(Index); });
    }
    void Exchange_Safe(int Index1, int Index2) {
        Write([&] { Exchange(Index1, Index2); });
    }
    int IndexOf_Safe(const QString& S) {
        TReadLock<TMutex> lock(FLock);
        return IndexOf(S);
    }
    int IndexOfName_Safe(const QString& Name) {
        TReadLock<TMutex> lock(FLock);
        return IndexOfName(Name);
    }
    void SaveToFile_Safe(const std::filesystem::path& FileName) {
        Write([&] { SaveToFile(FileName); });
    }
    void SaveToFile_Safe(const std::filesystem::path& FileName, TTextEncoding Encoding) {
        Write([&] { SaveToFile(FileName, Encoding); });
    }

protected:
    template <class F>
    auto Write(F&& AOperation) {
        std::unique_lock lock(FLock);
        return AOperation();
    }

    TMutex FLock;
};

// A string list under one re-entrant lock: a locked operation may be called inside Lock.
class TThreadSafeStringList : public TLockedStringList<std::recursive_mutex, std::unique_lock> {
public:
    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }
};

// A string list under a many-readers, one-writer lock. The lock is not re-entrant: a thread
// holding LockRead or LockWrite uses the unlocked operations, not the _Safe ones.
class TMREWStringList : public TLockedStringList<std::shared_mutex, std::shared_lock> {
public:
    void LockRead() { FLock.lock_shared(); }
    void UnlockRead() { FLock.unlock_shared(); }
    void LockWrite() { FLock.lock(); }
    void UnlockWrite() { FLock.unlock(); }
};

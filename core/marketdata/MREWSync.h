#pragma once
// The multi-reader, single-writer lock of the store. std::shared_mutex underneath, with the
// re-entry the store's code relies on: a thread may take the read lock again while it holds it,
// take the read or the write lock again while it holds the write lock, and ask for the write lock
// while it holds the read lock (its read lock is then given up until the write lock ends, so
// another writer may come first).
#include <atomic>
#include <shared_mutex>
#include <thread>

class TMultiReadExclusiveWriteSynchronizer {
public:
    TMultiReadExclusiveWriteSynchronizer() = default;
    TMultiReadExclusiveWriteSynchronizer(const TMultiReadExclusiveWriteSynchronizer&) = delete;
    TMultiReadExclusiveWriteSynchronizer& operator=(const TMultiReadExclusiveWriteSynchronizer&) = delete;

    void BeginRead();
    void EndRead();
    // False when the calling thread held the read lock and gave it up on the way.
    bool BeginWrite();
    void EndWrite();

private:
    int& readDepth();     // of the calling thread on this lock
    void forgetThread();  // drops the calling thread's entry when its depth is 0

    std::shared_mutex mutex_;
    std::atomic<std::thread::id> writer_{};
    int writeDepth_ = 0;  // touched by the writer only
};

using TMREWSync = TMultiReadExclusiveWriteSynchronizer;

// Scoped read and write sections over any object with LockRead/UnlockRead and
// LockWrite/UnlockWrite (store objects, buffer files, the quick index).
template <class T>
class TReadLock {
public:
    explicit TReadLock(T& obj) : obj_(obj) { obj_.LockRead(); }
    ~TReadLock() { obj_.UnlockRead(); }
    TReadLock(const TReadLock&) = delete;
    TReadLock& operator=(const TReadLock&) = delete;

private:
    T& obj_;
};

template <class T>
class TWriteLock {
public:
    explicit TWriteLock(T& obj) : obj_(obj) { obj_.LockWrite(); }
    ~TWriteLock() { obj_.UnlockWrite(); }
    TWriteLock(const TWriteLock&) = delete;
    TWriteLock& operator=(const TWriteLock&) = delete;

private:
    T& obj_;
};

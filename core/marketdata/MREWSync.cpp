#include "MREWSync.h"

#include <stdexcept>

namespace {
// Read depth of the calling thread per lock it holds. A plain array, not a vector: a thread-local
// with a destructor is gone before static objects are destroyed at exit, and a static store
// object whose destructor takes its lock would then touch freed memory.
struct TReadDepth {
    const void* lock;
    int depth;
};
constexpr int kMaxHeldLocks = 64;  // read locks one thread holds at the same time
thread_local TReadDepth t_reads[kMaxHeldLocks];
thread_local int t_readCount = 0;
}  // namespace

int& TMultiReadExclusiveWriteSynchronizer::readDepth() {
    for (int i = 0; i < t_readCount; ++i)
        if (t_reads[i].lock == this) return t_reads[i].depth;
    if (t_readCount == kMaxHeldLocks) throw std::length_error("too many read locks held by one thread");
    t_reads[t_readCount] = {this, 0};
    return t_reads[t_readCount++].depth;
}

void TMultiReadExclusiveWriteSynchronizer::forgetThread() {
    for (int i = 0; i < t_readCount; ++i)
        if (t_reads[i].lock == this) {
            if (t_reads[i].depth == 0) t_reads[i] = t_reads[--t_readCount];
            return;
        }
}

void TMultiReadExclusiveWriteSynchronizer::BeginRead() {
    int& depth = readDepth();
    if (depth == 0 && writer_.load(std::memory_order_relaxed) != std::this_thread::get_id())
        mutex_.lock_shared();
    ++depth;
}

void TMultiReadExclusiveWriteSynchronizer::EndRead() {
    int& depth = readDepth();
    if (depth == 0) return;  // unbalanced: nothing held
    if (--depth == 0) {
        if (writer_.load(std::memory_order_relaxed) != std::this_thread::get_id()) mutex_.unlock_shared();
        forgetThread();
    }
}

bool TMultiReadExclusiveWriteSynchronizer::BeginWrite() {
    const auto me = std::this_thread::get_id();
    if (writer_.load(std::memory_order_relaxed) == me) {
        ++writeDepth_;
        return true;
    }
    int& depth = readDepth();
    const bool keptRead = depth == 0;
    if (!keptRead) mutex_.unlock_shared();
    mutex_.lock();
    writer_.store(me, std::memory_order_relaxed);
    writeDepth_ = 1;
    if (depth == 0) forgetThread();
    return keptRead;
}

void TMultiReadExclusiveWriteSynchronizer::EndWrite() {
    if (writer_.load(std::memory_order_relaxed) != std::this_thread::get_id()) return;  // not ours
    if (--writeDepth_ > 0) return;
    writer_.store(std::thread::id{}, std::memory_order_relaxed);
    int& depth = readDepth();
    mutex_.unlock();
    if (depth > 0)
        mutex_.lock_shared();  // back to the read lock the thread still holds
    else
        forgetThread();
}

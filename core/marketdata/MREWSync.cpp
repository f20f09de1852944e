#include "MREWSync.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
// Read depth of the calling thread per lock; a thread holds few locks at a time.
thread_local std::vector<std::pair<const void*, int>> t_reads;
}  // namespace

int& TMultiReadExclusiveWriteSynchronizer::readDepth() {
    for (auto& e : t_reads)
        if (e.first == this) return e.second;
    t_reads.emplace_back(this, 0);
    return t_reads.back().second;
}

void TMultiReadExclusiveWriteSynchronizer::forgetThread() {
    auto it = std::find_if(t_reads.begin(), t_reads.end(), [this](const auto& e) { return e.first == this; });
    if (it != t_reads.end() && it->second == 0) t_reads.erase(it);
}

void TMultiReadExclusiveWriteSynchronizer::BeginRead() {
    int& depth = readDepth();
    if (depth == 0 && writer_.load(std::memory_order_relaxed) != std::this_thread::get_id()) mutex_.lock_shared();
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
    if (depth > 0) mutex_.lock_shared();  // back to the read lock the thread still holds
    else forgetThread();
}

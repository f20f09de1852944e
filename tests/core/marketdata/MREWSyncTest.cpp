#include "MREWSync.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// A store object kept in a static, as a program's global store is: its destructor takes its lock
// after the thread's own thread-locals are gone.
struct StaticLockUser {
    TMultiReadExclusiveWriteSynchronizer lock;
    ~StaticLockUser() {
        lock.BeginRead();
        lock.EndRead();
        lock.BeginWrite();
        lock.EndWrite();
    }
};

}  // namespace

TEST(MREWSync, LockTakenByAStaticObjectAtExit) {
    EXPECT_EXIT(
        {
            static StaticLockUser user;
            user.lock.BeginRead();
            user.lock.EndRead();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(MREWSync, NestedReadsWritesAndUpgrade) {
    TMultiReadExclusiveWriteSynchronizer lock;
    lock.BeginRead();
    lock.BeginRead();
    EXPECT_FALSE(lock.BeginWrite());  // upgrade: the read lock was given up on the way
    lock.BeginRead();                 // read inside the write
    lock.EndRead();
    lock.EndWrite();
    lock.EndRead();
    lock.EndRead();
    // Released completely: another thread can write.
    std::thread other([&] {
        lock.BeginWrite();
        lock.EndWrite();
    });
    other.join();
}

TEST(MREWSync, ManyLocksHeldAtOnceByOneThread) {
    std::vector<TMultiReadExclusiveWriteSynchronizer> locks(40);
    for (auto& l : locks) l.BeginRead();
    for (auto& l : locks) l.EndRead();
    for (auto& l : locks) {  // all released: each can be written
        l.BeginWrite();
        l.EndWrite();
    }
}

/*
 * Checks two kinds of object pool, one built on lists and one on a linked queue, with a small
 * object that numbers itself and counts its resets. An object goes out through AllocBuffer_Safe
 * and comes back through RecycleBuffer_Safe; with the list pool, ReleaseBuffer may come in between
 * to take it off the used list. The tests follow three counts: objects made, idle and handed out.
 * The list pool hands out its last idle object, while the linked pool keeps one in its queue and
 * makes a new one instead.
 */
#include "IOCPBasic.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// SetUp zeroes both counters, so serials start at 0 in each test. They are atomic because the
// threaded test makes objects from several threads.
std::atomic<int> g_made{0};
std::atomic<int> g_destroyed{0};

// Numbers itself in making order and counts its resets; flags a second hand-out.
class Counted : public TIOCPPoolableObject {
public:
    explicit Counted(TIOCPPoolBasic* owner) : TIOCPPoolableObject(owner), serial(g_made.fetch_add(1)) {}
    ~Counted() override { g_destroyed.fetch_add(1); }
    void Reset() override { ++resets; }
    const int serial;
    int resets = 0;
    std::atomic<bool> inUse{false};
};

// Throws after its base part is built, which stands for an object that cannot be made.
class Failing : public TIOCPPoolableObject {
public:
    explicit Failing(TIOCPPoolBasic* owner) : TIOCPPoolableObject(owner) { throw std::runtime_error("no"); }
};

// Keeps log lines of level Warning and above and puts the former sink back when destroyed. The
// sink holds this object's address, so tests declare it before their pools: it then outlives them
// and can still take what they log while being destroyed.
struct LogCapture {
    LogCapture() {
        old = SetServerIOLogSink([this](ServerIOLogLevel level, std::string_view text) {
            if (level >= ServerIOLogLevel::Warning) lines.emplace_back(text);
        });
    }
    ~LogCapture() { SetServerIOLogSink(old); }
    bool has(const std::string& text) const {
        for (auto& l : lines)
            if (l == text) return true;
        return false;
    }
    ServerIOLogSink old;
    std::vector<std::string> lines;
};

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_made = 0;
        g_destroyed = 0;
    }
};

}  // namespace

TEST_F(PoolTest, ListPoolMakesInAdvanceAndHandsOutTheFirstMadeFirst) {
    TIOCPPoolBasicWithList pool(nullptr, poolableClass<Counted>(), 3);
    EXPECT_EQ(pool.GetFullCount(), 3);
    EXPECT_EQ(pool.GetValidCount(), 3);
    EXPECT_EQ(pool.GetCount(), 0);
    TIOCPPoolableObject* p = nullptr;
    ASSERT_TRUE(pool.AllocBuffer_Safe(p));
    EXPECT_EQ(static_cast<Counted*>(p)->serial, 0);
    EXPECT_EQ(p->GetOwner(), &pool);
    EXPECT_EQ(pool.GetCount(), 1);
    EXPECT_EQ(pool.GetValidCount(), 2);
}

TEST_F(PoolTest, ListPoolGivenBackTwiceHoldsTheObjectOnceAndNeverHandsItOutTwice) {
    TIOCPPoolBasicWithList pool(nullptr, poolableClass<Counted>(), 0);
    TIOCPPoolableObject* a = nullptr;
    ASSERT_TRUE(pool.AllocBuffer_Safe(a));
    // Only the first ReleaseBuffer finds the object in the used list. Both recycles succeed and
    // reset it, giving 2 resets, yet the idle list holds it once.
    EXPECT_TRUE(pool.ReleaseBuffer(a));
    EXPECT_FALSE(pool.ReleaseBuffer(a));
    EXPECT_TRUE(pool.RecycleBuffer_Safe(a));
    EXPECT_TRUE(pool.RecycleBuffer_Safe(a));
    EXPECT_EQ(pool.GetValidCount(), 1);
    EXPECT_EQ(static_cast<Counted*>(a)->resets, 2);
    EXPECT_EQ(a->GetState(), TIOCPPoolableObject::TUseState::usUnused);

    // The idle list has just one object, so b gets it and c has to be a new one, which brings the
    // made count to 2.
    TIOCPPoolableObject* b = nullptr;
    TIOCPPoolableObject* c = nullptr;
    ASSERT_TRUE(pool.AllocBuffer_Safe(b));
    ASSERT_TRUE(pool.AllocBuffer_Safe(c));
    EXPECT_EQ(b, a);
    EXPECT_NE(c, a);
    EXPECT_EQ(pool.GetFullCount(), 2);
}

TEST_F(PoolTest, ListPoolRecycleOfAnObjectStillListedAsUsedTakesItOutOfTheUsedList) {
    TIOCPPoolBasicWithList pool(nullptr, poolableClass<Counted>(), 0);
    TIOCPPoolableObject* a = nullptr;
    ASSERT_TRUE(pool.AllocBuffer_Safe(a));
    ASSERT_TRUE(pool.RecycleBuffer_Safe(a));  // no ReleaseBuffer first
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_FALSE(pool.IsUsed(a));
    TIOCPPoolableObject* b = nullptr;
    ASSERT_TRUE(pool.AllocBuffer_Safe(b));
    EXPECT_EQ(b, a);
    EXPECT_EQ(pool.GetCount(), 1);
    EXPECT_EQ(pool.GetValidCount(), 0);
}

TEST_F(PoolTest, ListPoolRefusesAnObjectOfAnotherPool) {
    LogCapture log;
    TIOCPPoolBasicWithList one(nullptr, poolableClass<Counted>(), 1);
    TIOCPPoolBasicWithList two(nullptr, poolableClass<Counted>(), 0);
    TIOCPPoolableObject* p = nullptr;
    ASSERT_TRUE(one.AllocBuffer_Safe(p));
    EXPECT_FALSE(two.RecycleBuffer_Safe(p));
    EXPECT_EQ(two.GetValidCount(), 0);
    EXPECT_FALSE(log.lines.empty());
}

TEST_F(PoolTest, MakingFailureIsReportedAndHandsOutNothing) {
    LogCapture log;
    // The two objects wanted in advance fail without an exception leaving the constructor. The
    // pool is then empty, and a later request tries again and returns false.
    TIOCPPoolBasicWithList pool(nullptr, poolableClass<Failing>(), 2);
    EXPECT_EQ(pool.GetFullCount(), 0);
    TIOCPPoolableObject* p = nullptr;
    EXPECT_FALSE(pool.AllocBuffer_Safe(p));
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_TRUE(log.has("申请内存失败"));
}

TEST_F(PoolTest, FacadeHookThatThrowsFailsTheMaking) {
    struct Picky : TIOCPPoolBasicWithList {
        // The last argument leaves the making to InitPool. It has to run in this constructor's
        // body, because virtual calls made while the base is under construction would not reach
        // the DoAllocMem below. Serial 0 passes the hook and serial 1 is refused, so one of the
        // two objects stays.
        Picky() : TIOCPPoolBasicWithList(nullptr, poolableClass<Counted>(), 2, true) { InitPool(); }
        void DoAllocMem(TIOCPPoolableObject* p) override {
            if (static_cast<Counted*>(p)->serial % 2 == 1) throw std::runtime_error("odd");
            ++hooked;
        }
        int hooked = 0;
    } pool;
    EXPECT_EQ(pool.hooked, 1);
    EXPECT_EQ(pool.GetFullCount(), 1);
    EXPECT_EQ(g_destroyed.load(), 1);  // the refused object is freed at once
}

TEST_F(PoolTest, DestroyingAPoolDestroysObjectsStillHandedOut) {
    {
        // One object is made in advance and one on demand. The pointer is overwritten on purpose,
        // as nothing is given back here.
        TIOCPPoolBasicWithList list(nullptr, poolableClass<Counted>(), 1);
        TIOCPPoolableObject* p = nullptr;
        ASSERT_TRUE(list.AllocBuffer_Safe(p));
        ASSERT_TRUE(list.AllocBuffer_Safe(p));
        // Two in advance and the queue's own make three. Two hand-outs leave one in the queue, so
        // the third makes a fourth object.
        TIOCPPoolBasicWithDoubleLink linked(nullptr, poolableClass<Counted>(), 2);
        ASSERT_TRUE(linked.AllocBuffer_Safe(p));
        ASSERT_TRUE(linked.AllocBuffer_Safe(p));
        ASSERT_TRUE(linked.AllocBuffer_Safe(p));
    }
    EXPECT_EQ(g_destroyed.load(), g_made.load());
    EXPECT_EQ(g_made.load(), 2 + 4);
}

TEST_F(PoolTest, LinkedPoolKeepsItsLastObjectAndMakesANewOne) {
    TIOCPPoolBasicWithDoubleLink pool(nullptr, poolableClass<Counted>(), 0);
    EXPECT_EQ(pool.GetFullCount(), 1);
    EXPECT_EQ(pool.GetValidCount(), 1);
    TIOCPPoolableObject* p = nullptr;
    ASSERT_TRUE(pool.AllocBuffer_Safe(p));
    EXPECT_EQ(static_cast<Counted*>(p)->serial, 1);  // not the queue's only object
    EXPECT_EQ(pool.GetFullCount(), 2);
    EXPECT_EQ(pool.GetCount(), 1);
    EXPECT_EQ(p->GetState(), TIOCPPoolableObject::TUseState::usUsed);
    // The object goes to the tail behind serial 0, so the queue holds two and can hand out its
    // head.
    ASSERT_TRUE(pool.RecycleBuffer_Safe(p));
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_EQ(static_cast<Counted*>(p)->resets, 1);
    TIOCPPoolableObject* q = nullptr;
    ASSERT_TRUE(pool.AllocBuffer_Safe(q));
    EXPECT_EQ(static_cast<Counted*>(q)->serial, 0);  // the head goes first once it has a successor
}

TEST_F(PoolTest, LinkedPoolRefusesASecondGiveBack) {
    LogCapture log;
    TIOCPPoolBasicWithDoubleLink pool(nullptr, poolableClass<Counted>(), 2);
    EXPECT_EQ(pool.GetFullCount(), 3);
    EXPECT_EQ(pool.GetCount(), 0);
    TIOCPPoolableObject* p = nullptr;
    ASSERT_TRUE(pool.AllocBuffer_Safe(p));
    EXPECT_TRUE(pool.RecycleBuffer_Safe(p));
    EXPECT_FALSE(pool.RecycleBuffer_Safe(p));
    EXPECT_FALSE(log.lines.empty());
    EXPECT_EQ(pool.GetCount(), 0);
    // Everything in the queue is handed out once before anything repeats.
    std::set<TIOCPPoolableObject*> seen;
    // Ten requests are more than the three objects made so far, so the loop also covers objects
    // made on demand. None is given back, so a repeated pointer would mean one object with two
    // holders.
    for (int i = 0; i < 10; ++i) {
        TIOCPPoolableObject* q = nullptr;
        ASSERT_TRUE(pool.AllocBuffer_Safe(q));
        EXPECT_TRUE(seen.insert(q).second);
    }
}

// Four threads take and give back objects of each pool in turn. The exchange on inUse returns the
// former value, so true means another holder still has the object.
TEST_F(PoolTest, ConcurrentHandOutAndGiveBackNeverShareAnObject) {
    TIOCPPoolBasicWithDoubleLink linked(nullptr, poolableClass<Counted>(), 4);
    TIOCPPoolBasicWithList listed(nullptr, poolableClass<Counted>(), 4);
    for (TIOCPPoolBasic* pool :
         {static_cast<TIOCPPoolBasic*>(&linked), static_cast<TIOCPPoolBasic*>(&listed)}) {
        std::atomic<int> clashes{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                std::vector<TIOCPPoolableObject*> held;
                for (int i = 0; i < 20000; ++i) {
                    TIOCPPoolableObject* p = nullptr;
                    if (!pool->AllocBuffer_Safe(p)) continue;
                    if (static_cast<Counted*>(p)->inUse.exchange(true)) clashes.fetch_add(1);
                    held.push_back(p);
                    // Round 0 gives back one object, rounds 1 and 2 keep theirs and round 3 gives
                    // back three, so the threads hold varying numbers. The size test matters when
                    // a failed request has skipped a giving round.
                    if (held.size() > 3 || i % 3 == 0) {
                        for (auto* h : held) {
                            // Cleared before the object goes back. Afterwards another thread may
                            // already hold it, and a flag still set would count as a false clash.
                            static_cast<Counted*>(h)->inUse.store(false);
                            // ReleaseBuffer is called with the pool's lock held by the caller. The
                            // leftovers after the loop are recycled without it, so both ways back
                            // are used.
                            if (auto* lp = dynamic_cast<TIOCPPoolBasicWithList*>(pool))
                                lp->Lock(), lp->ReleaseBuffer(h), lp->Unlock();
                            pool->RecycleBuffer_Safe(h);
                        }
                        held.clear();
                    }
                }
                for (auto* h : held) {
                    static_cast<Counted*>(h)->inUse.store(false);
                    pool->RecycleBuffer_Safe(h);
                }
            });
        for (auto& th : threads) th.join();
        EXPECT_EQ(clashes.load(), 0);
        // With all threads joined nothing is out, so the idle count has to equal the made count; a
        // lost or doubly queued object would show here.
        EXPECT_EQ(pool->GetCount(), 0);
        EXPECT_EQ(pool->GetValidCount(), pool->GetFullCount());
    }
}

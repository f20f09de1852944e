/*
 * Tests TstkFile, which opens its stream on request and creates what is missing, and the reentrant
 * read/write lock of TstkObject. The lock tests first nest holds on one thread, then let writers
 * and readers compete through the scoped guards, and last release a write hold while a read hold
 * remains. Other threads are needed to show whether the lock is really free or held, since the
 * owning thread would simply be let in again.
 */
#include "stkClassBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "testUtil.h"
#include "threadWait.h"
#include "waitUntil.h"

namespace fs = std::filesystem;

TEST(stkFile, OpenCreatesFolderAndEmptyFileOnce) {
    testutil::TempDir dir;
    const auto name = (dir.path() / "a" / "b" / "blocks.dat").string();
    TstkFile f(name);
    EXPECT_FALSE(f.Active());
    f.Open();
    EXPECT_TRUE(f.Active());
    EXPECT_TRUE(fs::exists(name));
    EXPECT_EQ(fs::file_size(name), 0u);
    TFileStream* first = f.File();
    f.Open();  // already open: the same stream
    EXPECT_EQ(f.File(), first);
    // Opened for reading, others may read and write.
    TFileStream writer(name, fmOpenReadWrite | fmShareDenyNone);
    writer.WriteBuffer("abc", 3);
    char buf[3];
    f.File()->ReadBuffer(buf, 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    f.Close();
    EXPECT_FALSE(f.Active());
    EXPECT_EQ(f.File(), nullptr);
    EXPECT_EQ(fs::file_size(name), 3u);  // an existing file is not emptied by Open
    f.Open();
    EXPECT_EQ(f.File()->Size(), 3);
}

TEST(stkObject, LockIsReentrantAsTheStoreUsesIt) {
    TstkObject o;
    o.LockWrite();
    o.LockWrite();  // again by the writer
    o.LockRead();   // read inside write
    o.UnlockRead();
    o.UnlockWrite();
    o.UnlockWrite();
    o.LockRead();
    o.LockRead();   // nested read
    o.LockWrite();  // upgrade
    o.UnlockWrite();
    o.UnlockRead();
    o.UnlockRead();

    // After all that the lock is free for another thread.
    std::atomic<bool> got{false};
    // A leaked hold would make the join below hang instead of failing the expectation, because
    // this thread would wait forever in LockWrite.
    std::thread t([&] {
        o.LockWrite();
        got = true;
        o.UnlockWrite();
    });
    t.join();
    EXPECT_TRUE(got);
}

TEST(stkObject, WriterExcludesReadersAndWriters) {
    TstkObject o;
    int a = 0, b = 0;  // kept equal by every writer
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < 3; ++w)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                TWriteLock<TstkObject> lock(o);
                ++a;
                // Giving up the processor between the two increments makes it likely that a reader
                // let in too early meets a != b.
                std::this_thread::yield();
                ++b;
            }
        });
    for (int r = 0; r < 3; ++r)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                TReadLock<TstkObject> lock(o);
                // The second read hold must be granted even while a writer waits, or this reader
                // and that writer would block each other.
                TReadLock<TstkObject> again(o);
                if (a != b) torn = true;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_FALSE(torn);
    EXPECT_EQ(a, 6000);
    EXPECT_EQ(b, 6000);
}

TEST(stkObject, ReadInsideWriteEndsInTheRightOrder) {
    TstkObject o;
    o.LockWrite();
    o.LockRead();
    o.UnlockWrite();  // still reading: other readers may come, writers wait
    std::atomic<bool> readerIn{false}, writerIn{false};
    std::thread r([&] {
        o.LockRead();
        readerIn = true;
        o.UnlockRead();
    });
    r.join();
    EXPECT_TRUE(readerIn);
    std::atomic<pid_t> writer{0};
    std::thread w([&] {
        writer = testsupport::currentThreadId();
        o.LockWrite();
        writerIn = true;
        o.UnlockWrite();
    });
    ASSERT_TRUE(eventually([&] { return writer.load() != 0; }));
    // Without this wait, writerIn could be false merely because the thread had not yet reached
    // LockWrite.
    ASSERT_TRUE(testsupport::eventuallyWaitsOn(writer, &o, sizeof o));  // asleep on the object's lock
    EXPECT_FALSE(writerIn);
    o.UnlockRead();
    w.join();
    EXPECT_TRUE(writerIn);
}

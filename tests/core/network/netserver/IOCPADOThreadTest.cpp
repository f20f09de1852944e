/*
 * Runs a pool of database workers against a file in a fresh directory and checks that posted items
 * become rows, that the connection closes on the worker thread, and that a failing item stays
 * inside the worker. The pool's owner pointer leads each worker to the test's Journal, where it
 * notes its thread, its timeouts and the order of its end. Tests post items to the port, poll the
 * atomic attempt count, then destroy the pool before they read the events or open the file
 * themselves.
 */
#include "IOCPADOThread.h"

#include "netserverTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The mutex guards the list and the plain fields that DoProcMethod writes; `attempts` is atomic
// because tests poll it while the worker runs.
struct Journal {
    std::mutex m;
    std::vector<std::string> events;
    std::thread::id worker, finaliser;
    std::atomic<int> attempts{0};
    std::int32_t commandTimeout = 0, connectTimeout = 0;

    void add(std::string e) {
        std::lock_guard lock(m);
        events.push_back(std::move(e));
    }
};

// Writes each work item (transferred bytes, key) as a row, through its own connection.
class RowWriterThread : public TIOCPADODealThread {
public:
    using TIOCPADODealThread::TIOCPADODealThread;
    ~RowWriterThread() override {
        // The base destructor has not run yet, so the connection member can still be asked for its
        // state.
        journal().add(FADOConnection.Connected() ? "freed while connected" : "freed");
    }

    void DoProcMethod(std::uint32_t ATrans, std::uintptr_t AKey, void* AOv) override {
        Journal& j = journal();
        // Counted before any database work, so an item that fails counts too. The last insert may
        // therefore still be running when a test sees the full count; destroying the pool waits
        // for it.
        j.attempts++;
        {
            std::lock_guard lock(j.m);
            j.worker = std::this_thread::get_id();
            j.commandTimeout = FADOQuery1.CommandTimeout;
            j.connectTimeout = FADOConnection.ConnectionTimeout;
        }
        // Repeated for each item, which IF NOT EXISTS makes harmless. This is also the first use
        // of the connection, so a path that cannot be opened fails here.
        FADOConnection.ExecuteDirect("CREATE TABLE IF NOT EXISTS work (trans INTEGER, key INTEGER)");
        FADOQuery1.SQL = "INSERT INTO work (trans, key) VALUES (?, ?)";
        FADOQuery1.SetParam(1, static_cast<std::int64_t>(ATrans));
        FADOQuery1.SetParam(2, static_cast<std::int64_t>(AKey));
        FADOQuery1.ExecSQL();
    }
    void Finalize() override {
        journal().finaliser = std::this_thread::get_id();
        // The base call stands between the two notes: the id is taken on the calling thread, and
        // the event then tells whether the base closed the connection.
        TIOCPADODealThread::Finalize();
        journal().add(FADOConnection.Connected() ? "finalised while connected" : "finalised");
    }

private:
    // The owner travels as void*, so the cast holds only for a pool constructed with a Journal
    // pointer, as start() does.
    Journal& journal() { return *static_cast<Journal*>(Owner().Owner()); }
};

class TIOCPADOThreadPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = freshTestDir("velmora-ado-");
        // The managers' set-up: one thread of their own class, timeouts of their choosing.
        options.PrevOptions.ThreadClass = &IOCPThreadClass<RowWriterThread>;
        options.PrevOptions.ThreadCount = 1;
        options.ConnectionString = (dir / "server.db").string();
        options.QueryTimeout = 7;
        options.ConnectTimeout = 9;
    }
    void TearDown() override {
        // The pool goes first so that its worker is done with the file before the directory is
        // removed; after a test's own reset this does nothing.
        pool.reset();
        fs::remove_all(dir);
    }
    void start() {
        pool = std::make_unique<TIOCPADOThreadPool>(&journal, &options, TIOCPADOThreadPool::OptionsLength());
        pool->SetOnExcept([this](TIOCPThread*, std::uint32_t, std::uintptr_t, void*, const std::exception&) {
            journal.add("OnExcept");
        });
        // A failed ASSERT leaves start() only; the calling test goes on.
        ASSERT_TRUE(pool->Init());
        ASSERT_TRUE(pool->Start());
    }

    fs::path dir;
    Journal journal;
    TIOCPADOThreadPool::TOptions options;
    std::unique_ptr<TIOCPADOThreadPool> pool;
};

}  // namespace

TEST_F(TIOCPADOThreadPoolTest, BaseOptionsSizeIsRefused) {
    try {
        TIOCPADOThreadPool p(nullptr, &options, TIOCPThreadPool::OptionsLength());
        FAIL() << "no exception";
    } catch (const EIOCPError& e) {
        EXPECT_STREQ(e.what(), "参数不匹配");
    }
}

TEST_F(TIOCPADOThreadPoolTest, WorkItemsAreWrittenOneAfterAnotherInPostingOrder) {
    start();
    EXPECT_EQ(pool->GetConnectionString(), options.ConnectionString);
    EXPECT_EQ(pool->GetQueryTimeout(), 7);
    EXPECT_EQ(pool->GetConnectTimeout(), 9);
    EXPECT_FALSE(fs::exists(dir / "server.db"));  // nothing connects before the first item
    const int items = 200;
    // One value rises while the other falls, from (0, 5000) to (199, 4801), so swapped columns or
    // a changed order would show.
    for (int i = 0; i < items; ++i) pool->GetIOCP()->PostQueuedCompletionStatus(i, 5000 - i, nullptr);
    ASSERT_TRUE(eventually([&] { return journal.attempts.load() == items; }));
    std::thread::id worker = journal.worker;
    pool.reset();

    EXPECT_EQ(journal.commandTimeout, 7);
    EXPECT_EQ(journal.connectTimeout, 9);
    // The connection was closed on the worker thread itself, before the thread object went.
    EXPECT_EQ(journal.finaliser, worker);
    EXPECT_EQ(journal.events, (std::vector<std::string>{"finalised", "freed"}));

    TDBConnection db;
    db.ConnectionString = options.ConnectionString;
    TDBQuery q(&db);
    // Rows come back in insertion order, so with a single worker row n must be item n.
    q.SQL = "SELECT trans, key FROM work ORDER BY rowid";
    q.Open();
    int n = 0;
    for (; !q.Eof(); q.Next(), ++n) {
        EXPECT_EQ(q.AsInteger(0), n);
        // The column was selected as "key", so this lookup also checks that case does not matter.
        EXPECT_EQ(q.AsInteger(q.FieldIndex("KEY")), 5000 - n);
    }
    EXPECT_EQ(n, items);
}

TEST_F(TIOCPADOThreadPoolTest, StartsWithoutADatabaseAndDropsTheFailuresOfItsItems) {
    IOCPLogCapture log;
    // The parent folder does not exist, so opening fails again for each item.
    options.ConnectionString = (dir / "missing-folder" / "server.db").string();
    start();  // succeeds: Ready does not connect
    pool->GetIOCP()->PostQueuedCompletionStatus(1, 1, nullptr);
    pool->GetIOCP()->PostQueuedCompletionStatus(2, 2, nullptr);
    ASSERT_TRUE(eventually([&] { return journal.attempts.load() == 2; }));  // the worker survived the first
    pool.reset();
    EXPECT_EQ(journal.events, (std::vector<std::string>{"finalised", "freed"}));  // no OnExcept
    ASSERT_EQ(log.errors().size(), 2u);
    EXPECT_NE(log.errors()[0].find("cannot open database"), std::string::npos);
}

TEST_F(TIOCPADOThreadPoolTest, TheTerminalsEmptyConnectionStringStartsAnIdleWorker) {
    options.ConnectionString.clear();
    start();
    EXPECT_TRUE(pool->Threads(0)->Started());
    pool.reset();
    EXPECT_EQ(journal.attempts.load(), 0);
    EXPECT_EQ(journal.events, (std::vector<std::string>{"finalised", "freed"}));
}

TEST_F(TIOCPADOThreadPoolTest, ADatabaseThreadInAPlainPoolIsNotReady) {
    TIOCPThreadPool::TOptions plain{"", &IOCPThreadClass<TIOCPADODealThread>, 1};
    TIOCPThreadPool p(nullptr, &plain, TIOCPThreadPool::OptionsLength());
    // Init makes the thread all the same; the refusal comes only when Start asks whether it is
    // ready.
    ASSERT_TRUE(p.Init());
    EXPECT_FALSE(p.Start());
}

// The plug-in timer pass with real plug-in libraries: which plug-ins run and where, the keep-alive
// rule, pausing, closing, and stopping the timer thread while it waits for the main thread.
#include <QElapsedTimer>
#include <QThread>

#include <mutex>
#include <thread>

#include "Global.h"
#include "PluginBase.h"
#include "PluginTimer.h"
#include "ThreadClass.h"
#include "TimerPlugin.h"
#include "appTestSupport.h"
#include "waitUntil.h"

namespace {

std::mutex g_journalLock;
std::vector<std::string> g_journal;

void journal(const char* event) {
    std::lock_guard lock(g_journalLock);
    g_journal.push_back(event);
}

std::vector<std::string> journalled() {
    std::lock_guard lock(g_journalLock);
    return g_journal;
}

class TimerPass : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        {
            std::lock_guard lock(g_journalLock);
            g_journal.clear();
        }
        for (const char* cls :
             {"TTimerPluginFaulty", "TTimerPluginTick", "TTimerPluginIdle", "TTimerPluginTock"}) {
            auto lib = TPluginLib::Create(QStringLiteral("TimerTestPlugin"), QString::fromLatin1(cls));
            ASSERT_TRUE(lib) << cls;
            ASSERT_TRUE(lib->Plugin()) << cls;
            lib->Plugin()->CallCmd(C_CMD_TIMER_JOURNAL, reinterpret_cast<void*>(&journal), 0);
            list.Add(std::move(lib));
        }
        pass.SetPluginList([this] { return &list; });
        pass.SetHeartBeat([this] {
            heartBeats.fetch_add(1);
            heartBeatOffMain.store(QThread::currentThread() != qApp->thread());
            return sendWorks.load();
        });
        pass.SetClock([this] {
            return TPluginTimerPass::TClock::time_point(std::chrono::seconds(clockSeconds.load()));
        });
    }
    void TearDown() override {
        list.Clear();
        AppTest::TearDown();
    }
    TPluginBase* plugin(int index) { return list.Items(index)->Plugin(); }
    // One pass on a thread of its own while this (main) thread serves the hand-overs.
    void runPass() {
        std::atomic<bool> done{false};
        std::thread t([&] {
            pass.OnPluginTimer(nullptr);
            done.store(true);
        });
        ASSERT_TRUE(waitUntil([&] { return done.load(); }, 60000));
        t.join();
    }

    TPluginList list;
    TPluginTimerPass pass;
    std::atomic<int> heartBeats{0};
    std::atomic<bool> heartBeatOffMain{false};
    std::atomic<bool> sendWorks{true};
    std::atomic<int64_t> clockSeconds{1000};
};

TEST_F(TimerPass, DuePluginsRunOnTheMainThreadInOrderAndTheKeepAliveLeavesFromTheTimerThread) {
    std::vector<std::string> order;  // the plug-ins' work and the pauses, as they came
    pass.SetOnPause([&](int ms) {
        const auto done = journalled();
        order.push_back((done.empty() ? std::string("?") : done.back()) + ", pause " + std::to_string(ms));
    });
    runPass();
    // The faulty one raised and the pass went on; the idle one never takes part.
    EXPECT_EQ(journalled(), (std::vector<std::string>{"faulty main", "tick main", "tock main"}));
    // 20 ms after each DoTimer, the faulty one's too.
    EXPECT_EQ(order, (std::vector<std::string>{"faulty main, pause 20", "tick main, pause 20",
                                               "tock main, pause 20"}));
    EXPECT_EQ(heartBeats.load(), 1);
    EXPECT_TRUE(heartBeatOffMain.load());
    ASSERT_TRUE(pass.LastHeartBeatTime().has_value());
    EXPECT_EQ(pass.LastHeartBeatTime()->time_since_epoch(), std::chrono::seconds(1000));
}

TEST_F(TimerPass, PluginsRunAtTheirNextTimeAndOnesThatNeverSetItRunEveryPass) {
    plugin(1)->CallCmd(C_CMD_TIMER_NEXT, nullptr, 3600);  // tick: again in an hour
    runPass();
    runPass();
    EXPECT_EQ(journalled(), (std::vector<std::string>{"faulty main", "tick main", "tock main", "faulty main",
                                                      "tock main"}));
}

TEST_F(TimerPass, KeepAliveOnlyAfterMoreThanTenWholeSeconds) {
    struct Step {
        int64_t at;
        int beatsAfter;
    };
    // Sent at 1000; 1010 is ten whole seconds: not yet; 1011 is more.
    const Step steps[] = {{1000, 1}, {1005, 1}, {1010, 1}, {1011, 2}, {1021, 2}, {1022, 3}};
    for (const Step& s : steps) {
        clockSeconds = s.at;
        pass.OnPluginTimer(nullptr);  // on the main thread itself: no hand-over needed
        EXPECT_EQ(heartBeats.load(), s.beatsAfter) << "at " << s.at;
    }
}

TEST_F(TimerPass, NoSecondGenerationPluginMeansNoKeepAliveTimeIsNoted) {
    sendWorks = false;
    pass.OnPluginTimer(nullptr);
    pass.OnPluginTimer(nullptr);
    EXPECT_EQ(heartBeats.load(), 2);  // tried at every pass
    EXPECT_FALSE(pass.LastHeartBeatTime().has_value());
    // And the real keep-alive answers false without a protocol plug-in.
    Global().G_Protocols[1] = TProtocolRec{};
    EXPECT_FALSE(SendHeartBeat());
}

TEST_F(TimerPass, PausedOrClosingPassesDoNothing) {
    pass.Pause();
    runPass();
    EXPECT_TRUE(journalled().empty());
    EXPECT_EQ(heartBeats.load(), 0);
    pass.Resume();
    G_AppIsTerm = true;
    runPass();
    EXPECT_TRUE(journalled().empty());
    EXPECT_EQ(heartBeats.load(), 0);
    G_AppIsTerm = false;
    runPass();
    EXPECT_EQ(journalled().size(), 3u);
    EXPECT_EQ(heartBeats.load(), 1);
}

TEST_F(TimerPass, PauseDuringAPassEndsItAtTheNextCheck) {
    plugin(0)->CallCmd(C_CMD_TIMER_SLOW, nullptr, 150);  // the faulty one is first and slow
    std::atomic<bool> done{false};
    std::thread t([&] {
        pass.OnPluginTimer(nullptr);
        done.store(true);
    });
    ASSERT_TRUE(waitUntil([] { return !journalled().empty(); }, 60000));
    pass.Pause();  // while the first DoTimer runs
    ASSERT_TRUE(waitUntil([&] { return done.load(); }, 60000));
    t.join();
    EXPECT_EQ(journalled(), (std::vector<std::string>{"faulty main"}));
    EXPECT_EQ(heartBeats.load(), 0);
}

// The real timer thread: passes at the start and after each interval; stopping it from the main
// thread while it waits for the main thread returns at once.
TEST_F(TimerPass, TimerThreadStopsWithoutDeadlockWhileWaitingForTheMainThread) {
    TThreadTimer timer(true);
    timer.Interval = 100;
    timer.SetOnTimer([this](TThreadTimer* sender) { pass.OnPluginTimer(sender); });
    timer.Start();
    ASSERT_TRUE(waitUntil([&] { return heartBeats.load() >= 1; }, 60000));
    ASSERT_TRUE(waitUntil([] { return journalled().size() >= 6; }, 60000))
        << "a second pass after the interval";

    // The main thread stops serving: the next pass waits for it. Stopping must not wait for that
    // (a deadlock here would hang the test until CTest's time-out).
    ASSERT_TRUE(eventually([&] { return pass.HandOversWaiting() == 1; }));
    timer.Terminate();
    timer.WaitFor();
    EXPECT_TRUE(timer.Finished());
    EXPECT_EQ(pass.HandOversWaiting(), 0);
    // The hand-over that was given up does not run later.
    const size_t before = journalled().size();
    settle();
    EXPECT_EQ(journalled().size(), before);
}

// The default keep-alive: the second-generation plug-in builds it into the shared send buffer
// under the send lock.
class TRecordingProtocol : public IPluginProtocol {
public:
    TFinishPackEvent GetFinishEvent() override { return {}; }
    TProcessPackageHeaderEvent GetProcHeadEvent() override { return {}; }
    uint32_t GetLoginBuffer(uint8_t*, int, const char*, const char*, const char*) override { return 0; }
    TSendDataEvent GetSendDataEvent() override { return {}; }
    void SetLoginSuccessEvent(TSuccessEvent) override {}
    void HeartBeat(uint8_t* Buff, int MaxLen) override {
        buffer = Buff;
        capacity = MaxLen;
        std::thread other([this] {
            lockedMeanwhile = !Global().G_Send_Locker.try_lock();
            if (!lockedMeanwhile) Global().G_Send_Locker.unlock();
        });
        other.join();
    }
    uint8_t* buffer = nullptr;
    int capacity = 0;
    bool lockedMeanwhile = false;
};

TEST_F(TimerPass, DefaultKeepAliveUsesTheSendBufferUnderTheSendLock) {
    TRecordingProtocol protocol;
    Global().G_Protocols[1].Intf = &protocol;
    EXPECT_TRUE(SendHeartBeat());
    Global().G_Protocols[1] = TProtocolRec{};
    EXPECT_EQ(protocol.buffer, Global().s_buffer);
    EXPECT_EQ(protocol.capacity, 0x80000);
    EXPECT_TRUE(protocol.lockedMeanwhile);
}

}  // namespace

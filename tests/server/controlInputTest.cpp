// The control input of quote-server: lines from a pipe standing in for its standard input, the
// script at its times, a stop signal, and an end that waits for nothing.
#include "controlInput.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "waitUntil.h"

using namespace quoteserver;

namespace {

struct Received {
    std::mutex lock;
    std::vector<ControlCommand> commands;
    std::vector<std::string> errors;
    std::atomic<int> stops{0};

    size_t commandCount() {
        std::lock_guard<std::mutex> g(lock);
        return commands.size();
    }
};

ControlCommand command(ControlCommand::Kind kind, std::string user = {}) {
    ControlCommand c;
    c.kind = kind;
    c.user = std::move(user);
    return c;
}

class ControlInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::pipe(FPipe), 0);
        // The stop signal is blocked here before the input's thread is made, as the server blocks
        // its stop signals in every thread; the input takes it through its signal descriptor.
        sigemptyset(&FSignals);
        sigaddset(&FSignals, SIGUSR1);
        ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &FSignals, &FOldMask), 0);
    }
    void TearDown() override {
        input.reset();
        if (FPipe[1] >= 0) ::close(FPipe[1]);
        ::close(FPipe[0]);
        pthread_sigmask(SIG_SETMASK, &FOldMask, nullptr);
    }
    void startInput(std::vector<ScheduledCommand> script = {}) {
        input = std::make_unique<ControlInput>(
            FPipe[0], std::move(script), FSignals,
            [this](const ControlCommand& c) {
                std::lock_guard<std::mutex> g(got.lock);
                got.commands.push_back(c);
            },
            [this] { ++got.stops; },
            [this](const std::string& e) {
                std::lock_guard<std::mutex> g(got.lock);
                got.errors.push_back(e);
            });
    }
    void write(const std::string& text) {
        ASSERT_EQ(::write(FPipe[1], text.data(), text.size()), ssize_t(text.size()));
    }
    void closeWriter() {
        ::close(FPipe[1]);
        FPipe[1] = -1;
    }

    Received got;
    std::unique_ptr<ControlInput> input;

private:
    int FPipe[2] = {-1, -1};
    sigset_t FSignals{}, FOldMask{};
};

TEST_F(ControlInputTest, LinesInAnyPiecesAndTheLastOneWithoutItsEnd) {
    startInput();
    write("sta");
    write("ts\nbogus line\ndrop u1\n# a comment\n\npu");
    write("sh");
    closeWriter();
    ASSERT_TRUE(eventually([&] { return got.commandCount() == 3; }));
    std::lock_guard<std::mutex> g(got.lock);
    EXPECT_EQ(got.commands, (std::vector<ControlCommand>{command(ControlCommand::Kind::Stats),
                                                         command(ControlCommand::Kind::Drop, "u1"),
                                                         command(ControlCommand::Kind::Push)}));
    ASSERT_EQ(got.errors.size(), 1u);
    EXPECT_NE(got.errors[0].find("bogus line"), std::string::npos) << got.errors[0];
}

TEST_F(ControlInputTest, ScriptRunsInTimeOrderBesideTheInputAndASignalAsksForTheStop) {
    ScheduledCommand first{0, command(ControlCommand::Kind::Push)};
    ScheduledCommand second{30, command(ControlCommand::Kind::Sync)};
    startInput({first, second});
    ASSERT_TRUE(eventually([&] { return got.commandCount() == 2; }));
    {
        std::lock_guard<std::mutex> g(got.lock);
        EXPECT_EQ(got.commands[0].kind, ControlCommand::Kind::Push);
        EXPECT_EQ(got.commands[1].kind, ControlCommand::Kind::Sync);
    }
    // The end of the input ends nothing else: the signal still comes through.
    closeWriter();
    ASSERT_EQ(::kill(::getpid(), SIGUSR1), 0);
    ASSERT_TRUE(eventually([&] { return got.stops.load() == 1; }));
}

TEST_F(ControlInputTest, GoesWithTheInputOpenAndAScriptCommandStillAhead) {
    startInput({ScheduledCommand{3600000, command(ControlCommand::Kind::Push)}});
    write("stats\n");
    ASSERT_TRUE(eventually([&] { return got.commandCount() == 1; }));
    input.reset();  // joined: returns without the input's end or the command's time
    EXPECT_EQ(got.commandCount(), 1u);
}

}  // namespace

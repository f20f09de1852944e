#pragma once
// Where a running quote server takes its control commands from: lines of its standard input, the
// commands of a script at their times, and the stop signals. One thread of its own waits on all
// three and is joined when the object goes, so nothing outlives the server it steers.
#include <signal.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "serverControl.h"

namespace quoteserver {

class ControlInput {
public:
    using CommandSink = std::function<void(const ControlCommand&)>;
    using ErrorSink = std::function<void(const std::string&)>;

    // Reads command lines from `fd` until its end, runs `script` (times from now) and calls
    // `onStop` for each of `stopSignals`, which the caller has blocked in every thread. Throws
    // std::system_error when the signals or the wake-up cannot be set up.
    ControlInput(int fd, std::vector<ScheduledCommand> script, const sigset_t& stopSignals,
                 CommandSink onCommand, std::function<void()> onStop, ErrorSink onError);
    ~ControlInput();
    ControlInput(const ControlInput&) = delete;
    ControlInput& operator=(const ControlInput&) = delete;

private:
    void run();
    void takeLines(bool atEnd);

    int FInput;
    std::vector<ScheduledCommand> FScript;
    CommandSink FOnCommand;
    std::function<void()> FOnStop;
    ErrorSink FOnError;
    int FSignals = -1;        // signal descriptor of the stop signals
    int FWake[2] = {-1, -1};  // written to when the object goes
    std::string FPending;     // bytes of a line not yet ended
    std::thread FThread;
};

}  // namespace quoteserver

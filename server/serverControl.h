#pragma once
// Commands that steer a running quote server for tests, read from its standard input (one per
// line) or from a script file given with --script ("at MS COMMAND" runs COMMAND MS milliseconds
// after start; "#" starts a comment):
//   drop USER     close every connection of the account, without a message
//   drop-all      close every connection
//   kick USER     tell the account's sessions they were logged in elsewhere, then close them
//   delay MS      hold every reply MS milliseconds (0: answer at once)
//   push          send the registered quotes now
//   sync          synchronise the per-stock stores with the database now (with --sync-store)
//   stats         print the connection and session counts to standard output
//   quit          stop the server
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quoteserver {

struct ControlCommand {
    enum class Kind { Drop, DropAll, Kick, Delay, Push, Sync, Stats, Quit };
    Kind kind = Kind::Stats;
    std::string user;
    int64_t millis = 0;

    bool operator==(const ControlCommand&) const = default;
};

struct ScheduledCommand {
    int64_t atMillis = 0;
    ControlCommand command;
};

// Nothing for a blank or comment line; error set for a line that is not a command.
std::optional<ControlCommand> parseControlLine(std::string_view line, std::string* error = nullptr);

// The commands of a script in time order; false with error naming the line when one is wrong.
bool parseControlScript(std::string_view text, std::vector<ScheduledCommand>& out,
                        std::string* error = nullptr);

}  // namespace quoteserver

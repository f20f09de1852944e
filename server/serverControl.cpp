/*
 * Turns text into ControlCommand values, either from a single line or from a whole script whose
 * commands are then sorted by time. A line loses its comment, is split into words, and its first
 * word decides how many more must follow. A script line may start with a time; what follows it
 * goes through parseControlLine(), so both forms accept the same commands. Nothing is executed
 * here.
 */
#include "serverControl.h"

#include <algorithm>
#include <charconv>

namespace quoteserver {

namespace {

// The words are views into line and live no longer than its text. A carriage return counts as a
// blank, so scripts with CRLF line ends parse too.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const size_t from = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > from) out.push_back(line.substr(from, i - from));
    }
    return out;
}

// The whole word must be a number that fits: 250 passes, while 250ms, -5 and a value too large for
// int64_t fail.
bool number(std::string_view s, int64_t& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && out >= 0;
}

std::string_view stripComment(std::string_view line) {
    const size_t hash = line.find('#');
    return hash == std::string_view::npos ? line : line.substr(0, hash);
}

}  // namespace

std::optional<ControlCommand> parseControlLine(std::string_view line, std::string* error) {
    const auto w = words(stripComment(line));
    // Cleared first, so that with no result an empty error means a blank line and a filled one a
    // bad line.
    if (error) error->clear();
    if (w.empty()) return std::nullopt;
    ControlCommand c;
    auto bad = [&](const char* why) -> std::optional<ControlCommand> {
        if (error) *error = std::string(why) + ": " + std::string(line);
        return std::nullopt;
    };
    const std::string_view verb = w[0];
    if (verb == "drop" || verb == "kick") {
        if (w.size() != 2) return bad("needs one account");
        c.kind = verb == "drop" ? ControlCommand::Kind::Drop : ControlCommand::Kind::Kick;
        c.user = std::string(w[1]);
    } else if (verb == "delay") {
        if (w.size() != 2 || !number(w[1], c.millis)) return bad("needs milliseconds");
        c.kind = ControlCommand::Kind::Delay;
    } else if (w.size() != 1) {
        return bad("takes no argument");
    } else if (verb == "drop-all") {
        c.kind = ControlCommand::Kind::DropAll;
    } else if (verb == "push") {
        c.kind = ControlCommand::Kind::Push;
    } else if (verb == "sync") {
        c.kind = ControlCommand::Kind::Sync;
    } else if (verb == "stats") {
        c.kind = ControlCommand::Kind::Stats;
    } else if (verb == "quit") {
        c.kind = ControlCommand::Kind::Quit;
    } else {
        return bad("unknown command");
    }
    return c;
}

bool parseControlScript(std::string_view text, std::vector<ScheduledCommand>& out, std::string* error) {
    out.clear();
    int lineNo = 0;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        ++lineNo;
        const auto w = words(stripComment(line));
        if (w.empty()) continue;
        ScheduledCommand s;
        std::string_view rest = stripComment(line);
        if (w[0] == "at") {
            if (w.size() < 3 || !number(w[1], s.atMillis)) {
                if (error) *error = "line " + std::to_string(lineNo) + ": expected \"at MS COMMAND\"";
                return false;
            }
            // Cuts after the time: "at 500 push" leaves " push". The number cannot match inside
            // "at", so find() stops at the right place.
            rest = rest.substr(rest.find(w[1]) + w[1].size());
        }
        std::string why;
        auto c = parseControlLine(rest, &why);
        // rest holds at least one word here, so no result can only mean a bad command.
        if (!c) {
            if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        }
        s.command = *c;
        out.push_back(std::move(s));
    }
    // Lines without a time have 0 and come first; the stable sort keeps script order among equal
    // times.
    std::stable_sort(out.begin(), out.end(), [](const ScheduledCommand& a, const ScheduledCommand& b) {
        return a.atMillis < b.atMillis;
    });
    return true;
}

}  // namespace quoteserver

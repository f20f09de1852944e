/*
 * Routes each log line to one process-wide sink held in a function-local static, so logging also
 * works during static initialisation in other files. One mutex guards the slot, and the trace
 * scope sends its enter and exit lines the same way.
 */
#include "serverioLog.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace {

std::mutex& sinkLock() {
    static std::mutex m;
    return m;
}
ServerIOLogSink& sinkSlot() {
    static ServerIOLogSink sink;
    return sink;
}

}  // namespace

ServerIOLogSink SetServerIOLogSink(ServerIOLogSink sink) {
    std::lock_guard<std::mutex> g(sinkLock());
    ServerIOLogSink old = std::move(sinkSlot());
    sinkSlot() = std::move(sink);
    return old;
}

void ServerIOLog(ServerIOLogLevel level, std::string_view text) {
    ServerIOLogSink sink;
    {
        // The sink is copied under the lock and called after it is released, so a sink may itself
        // log or replace the sink without deadlocking. A call already under way can still run the
        // previous sink after a replacement.
        std::lock_guard<std::mutex> g(sinkLock());
        sink = sinkSlot();
    }
    if (sink) {
        sink(level, text);
        return;
    }
    if (level >= ServerIOLogLevel::Warning)
        std::fprintf(stderr, "%s: %.*s\n", level == ServerIOLogLevel::Error ? "error" : "warning",
                     static_cast<int>(text.size()), text.data());
}

ServerIOTraceScope::ServerIOTraceScope(std::string_view method) : FMethod(method) {
    ServerIOLog(ServerIOLogLevel::Trace, std::string("enter ").append(FMethod));
}

ServerIOTraceScope::~ServerIOTraceScope() {
    ServerIOLog(ServerIOLogLevel::Trace, std::string("exit ").append(FMethod));
}

/*
 * Sends each message to the installed sink or, without one, to standard error; the sink sits in a
 * static slot under one mutex, and trace scopes log through the same path.
 */
#include "IOCPLog.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace netserver {
namespace {

std::mutex& sinkLock() {
  static std::mutex m;
  return m;
}
IOCPLogSink& sinkSlot() {
  static IOCPLogSink sink;
  return sink;
}

}  // namespace

IOCPLogSink SetIOCPLogSink(IOCPLogSink sink) {
  std::lock_guard<std::mutex> g(sinkLock());
  IOCPLogSink old = std::move(sinkSlot());
  sinkSlot() = std::move(sink);
  return old;
}

void IOCPLog(IOCPLogLevel level, std::string_view text) {
  IOCPLogSink sink;
  {
    std::lock_guard<std::mutex> g(sinkLock());
    // Copied so that the call below runs without the lock; a sink that calls SetIOCPLogSink would
    // otherwise deadlock.
    sink = sinkSlot();
  }
  if (sink) {
    sink(level, text);
    return;
  }
  if (level >= IOCPLogLevel::Warning)
    std::fprintf(stderr, "%s: %.*s\n", level == IOCPLogLevel::Error ? "error" : "warning",
                 static_cast<int>(text.size()), text.data());
}

// Only a view is kept, so the characters must outlive the scope.
IOCPTraceScope::IOCPTraceScope(std::string_view method) : FMethod(method) {
  IOCPLog(IOCPLogLevel::Trace, std::string("enter ").append(FMethod));
}

IOCPTraceScope::~IOCPTraceScope() { IOCPLog(IOCPLogLevel::Trace, std::string("exit ").append(FMethod)); }

}  // namespace netserver

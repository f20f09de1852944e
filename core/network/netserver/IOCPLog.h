#pragma once
// Diagnostic messages of the server-side framework. One process-wide sink; without one, warnings
// and errors go to standard error and traces are dropped. Text is GBK like every log line.
#include <functional>
#include <string_view>

namespace netserver {

enum class IOCPLogLevel { Trace, Info, Warning, Error };

using IOCPLogSink = std::function<void(IOCPLogLevel, std::string_view)>;

// Replaces the sink (an empty function restores the default); returns the previous one.
IOCPLogSink SetIOCPLogSink(IOCPLogSink sink);
void IOCPLog(IOCPLogLevel level, std::string_view text);

// Entry and exit of a method, sent as traces.
class IOCPTraceScope {
public:
  explicit IOCPTraceScope(std::string_view method);
  ~IOCPTraceScope();
  IOCPTraceScope(const IOCPTraceScope&) = delete;
  IOCPTraceScope& operator=(const IOCPTraceScope&) = delete;

private:
  std::string_view FMethod;
};

}  // namespace netserver

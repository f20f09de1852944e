#pragma once
// Diagnostic messages of the server-side framework. One process-wide sink; without one, warnings
// and errors go to standard error and traces are dropped. Text is GBK like every log line.
#include <functional>
#include <string_view>

enum class ServerIOLogLevel { Trace, Info, Warning, Error };

using ServerIOLogSink = std::function<void(ServerIOLogLevel, std::string_view)>;

// Replaces the sink (an empty function restores the default); returns the previous one.
ServerIOLogSink SetServerIOLogSink(ServerIOLogSink sink);
void ServerIOLog(ServerIOLogLevel level, std::string_view text);

// Entry and exit of a method, sent as traces.
class ServerIOTraceScope {
public:
    explicit ServerIOTraceScope(std::string_view method);
    ~ServerIOTraceScope();
    ServerIOTraceScope(const ServerIOTraceScope&) = delete;
    ServerIOTraceScope& operator=(const ServerIOTraceScope&) = delete;

private:
    std::string_view FMethod;
};

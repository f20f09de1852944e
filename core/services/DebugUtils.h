#pragma once
// A per-thread method trace. A worker records the methods it is in; when it catches an exception
// it marks the trace so the frames active at that moment survive the unwinding, and sends them
// with the exception to the "velmora.trace" logging category.
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

class TDebuger {
public:
    using TDebugOutputEvent = std::function<void(void* Sender, const std::exception& E)>;

    void EnterMethod(const QString& AMethodName);
    // Drops the last frame unless it is marked, then yields the rest of the time slice.
    void ExitMethod();
    void IsRaisedException();  // marks the last frame
    void ClearTrace();

    std::uint32_t BeginTicks();
    std::uint32_t EndTicks() const;  // milliseconds since BeginTicks, wrapping like the tick count

    // Every frame as an entered method, then the exception (to AOutputMethod when it is set, else
    // to the log), then every frame as an exited method in reverse order.
    void OutputDebug(const std::exception& e, const TDebugOutputEvent& AOutputMethod, void* ASender) const;

    int Count() const { return static_cast<int>(FStackTrace.size()); }
    const QString& Method(int Index) const { return FStackTrace.at(Index).Name; }
    bool Marked(int Index) const { return FStackTrace.at(Index).Raised; }

    QString DebugErrorInfo;

private:
    struct TFrame {
        QString Name;
        bool Raised = false;
    };
    std::vector<TFrame> FStackTrace;
    std::uint32_t FTicks = 0;
};

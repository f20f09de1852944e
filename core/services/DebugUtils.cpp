/*
 * Keeps a stack of entered method names and a millisecond timer, and logs the stack around an
 * exception. IsRaisedException has to come before the ExitMethod of the failing frame, and the
 * kept frames stay until ClearTrace.
 */
#include "DebugUtils.h"

#include <QLoggingCategory>

#include <chrono>
#include <thread>

Q_LOGGING_CATEGORY(lcTrace, "velmora.trace")

namespace {

std::uint32_t tickCount() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
}

}  // namespace

void TDebuger::EnterMethod(const QString& AMethodName) {
    FStackTrace.push_back({AMethodName, false});
    // Restarts the one shared timer, so a nested call also resets its caller's measurement.
    BeginTicks();
}

void TDebuger::ExitMethod() {
    // A marked frame also shields those below it: with A, B entered and B marked, two exits remove
    // nothing.
    if (!FStackTrace.empty() && !FStackTrace.back().Raised) FStackTrace.pop_back();
    std::this_thread::yield();
}

void TDebuger::IsRaisedException() {
    if (!FStackTrace.empty()) FStackTrace.back().Raised = true;
}

void TDebuger::ClearTrace() {
    FStackTrace.clear();
}

std::uint32_t TDebuger::BeginTicks() {
    FTicks = tickCount();
    return FTicks;
}

std::uint32_t TDebuger::EndTicks() const {
    // Unsigned subtraction survives the wrap: from 0xFFFFFFF0 to 0x10 is 32.
    return tickCount() - FTicks;
}

void TDebuger::OutputDebug(const std::exception& e, const TDebugOutputEvent& AOutputMethod,
                           void* ASender) const {
    for (const TFrame& frame : FStackTrace) qCDebug(lcTrace).noquote() << "Enter" << frame.Name;
    if (AOutputMethod)
        AOutputMethod(ASender, e);
    else
        qCWarning(lcTrace).noquote() << "Exception:" << e.what();
    for (auto it = FStackTrace.rbegin(); it != FStackTrace.rend(); ++it)
        qCDebug(lcTrace).noquote() << "Exit" << it->Name;
}

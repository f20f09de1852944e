#pragma once
// Waiting for a condition another thread makes true, without an event loop (the Qt tests use
// testsupport::waitUntil of qtTestApp.h). The limit is generous: it is only reached when the
// condition never comes, and CI machines run many tests at once.
#include <chrono>
#include <functional>

namespace testsupport {

constexpr std::chrono::milliseconds kWaitLimit{20000};

// Polls cond() until it holds or `limit` passes; answers cond() at the end.
bool eventually(const std::function<bool()>& cond, std::chrono::milliseconds limit = kWaitLimit);

}  // namespace testsupport

using testsupport::eventually;

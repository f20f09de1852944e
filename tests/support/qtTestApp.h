#pragma once
// The Qt side of the test support: the one application object of a test program and waits that
// keep its event loop running. Every wait is bounded.
#include <QApplication>

#include <functional>

namespace testsupport {

// The program's one offscreen QApplication, made on first use and kept for the whole process
// (Qt allows one per process; widget tests make it before their first widget).
QApplication& app();
// The same application for a program that shows Qt WebEngine pages: the browser's flags (no
// sandbox, which Chromium refuses as root; no GPU offscreen) and the shared GL context must be
// set before the application exists, so such a program calls this first.
QApplication& webEngineApp();

// Runs the event loop until cond() holds or ms pass; answers cond() at the end. It wakes as
// soon as an event arrives (and every 2 ms, for a condition another thread makes true), and
// deletes what deleteLater() left, as a running loop would.
bool waitUntil(const std::function<bool()>& cond, int ms = 60000);  // generous: CI runs many tests at once

// Delivers what is already due (posted events, deferred deletes, zero-time timers) without waiting
// for anything new: after it, a test can assert that something posted did NOT happen.
void settle();

// Runs the event loop for ms. Only for showing that something does NOT happen within a time;
// anything a test waits for goes through waitUntil.
void spin(int ms);

}  // namespace testsupport

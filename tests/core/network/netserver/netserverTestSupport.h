/*
 * Collects the error texts the framework logs in one process-wide list behind a mutex: making a
 * capture empties the list and installs the log procedure, destroying it removes the procedure, so
 * one capture at a time can be in use.
 */
#pragma once
#include "testDir.h"
#include "waitUntil.h"
// Helpers of the worker-framework tests: waiting for a condition and collecting the framework's
// diagnostics.
#include "IOCPDefine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class IOCPLogCapture {
public:
    IOCPLogCapture() {
        clear();
        SetIOCPLogProc(&IOCPLogCapture::record);
    }
    ~IOCPLogCapture() { SetIOCPLogProc(nullptr); }
    // Returns a copy made under the lock, so a test can read it while other threads go on logging.
    static std::vector<std::string> errors() {
        std::lock_guard lock(mutex());
        return store();
    }

private:
    static void record(TIOCPLogKind kind, const std::string& text) {
        if (kind != TIOCPLogKind::ikError) return;
        std::lock_guard lock(mutex());
        store().push_back(text);
    }
    static void clear() {
        std::lock_guard lock(mutex());
        store().clear();
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& store() {
        static std::vector<std::string> s;
        return s;
    }
};

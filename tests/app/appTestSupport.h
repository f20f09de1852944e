#pragma once
// What the main program's tests share: one offscreen application, a fresh program folder per
// test (configuration files, runtime and key folders inside it), recorded message boxes, and
// bounded waits that keep the event loop running.
#include <QApplication>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AppHost.h"
#include "qtTestApp.h"

// The application object and the event-loop waits of the shared test support.
using testsupport::settle;
using testsupport::spin;
using testsupport::waitUntil;
// The names the window tests were written with.
inline bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
    return waitUntil(done, timeoutMs);
}
inline void spinFor(int ms) {
    spin(ms);
}
inline QApplication& testApp() {
    return testsupport::app();
}

struct TRecordedBox {
    QString Text;
    QString Caption;
    TMsgIcon Icon;
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void writeFile(const std::string& relative, const std::string& text);
    std::string readFile(const std::string& relative) const;

    std::filesystem::path dir;
    std::filesystem::path runtime;
    std::vector<TRecordedBox> boxes;
};

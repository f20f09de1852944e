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

QApplication& testApp();

// Runs the event loop until `done` answers true or `timeoutMs` have passed; answers `done()`.
bool spinUntil(const std::function<bool()>& done, int timeoutMs);
void spinFor(int ms);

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

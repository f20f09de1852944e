#pragma once
// Shared pieces of the framework tests: one QApplication for the process, a capture of the
// framework log, a journal that test plug-in libraries write into, and a scratch folder.
#include "FrameworkLog.h"

#include <unistd.h>
#include <QApplication>
#include <filesystem>
#include <string>
#include <vector>
#include "qtTestApp.h"

inline QApplication* testApp() {
    return &testsupport::app();
}

// Collects what the framework logs while it is alive.
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        FPrev = SetFrameworkLogProc(&LogCapture::add);
    }
    ~LogCapture() { SetFrameworkLogProc(FPrev); }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> v;
        return v;
    }
    bool contains(const std::string& text) const {
        for (const auto& l : lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

private:
    static void add(std::string_view text) { lines().emplace_back(text); }
    TFrameworkLogProc FPrev = nullptr;
};

inline std::vector<std::string>& journalLines() {
    static std::vector<std::string> v;
    return v;
}
inline void journalAdd(const char* event) {
    journalLines().emplace_back(event);
}

// A fresh folder under the system's temporary folder, removed afterwards.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& tag)
        : FPath(std::filesystem::temp_directory_path() /
                ("velmora-fw-" + tag + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(FPath);
        std::filesystem::create_directories(FPath);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    const std::filesystem::path& path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

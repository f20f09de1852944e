#pragma once
// Temporary folders of the tests: a fresh one per test, named by the process and the test so
// that parallel CTest runs never share one, and a private one per suite that goes when its owner
// does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

inline std::filesystem::path freshTestDir(const char* prefix) {
    auto dir = std::filesystem::temp_directory_path() /
               (std::string(prefix) + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The whole content of a file; empty when it cannot be read.
inline std::string readWholeFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

namespace testsupport {

// A new private folder /tmp/<prefix>XXXXXX (short: socket paths below it stay under 108 bytes);
// throws std::runtime_error when none can be made.
std::filesystem::path makeTempDir(const char* prefix);

// A folder made by makeTempDir, removed with everything in it when destroyed.
class TempDir {
public:
    explicit TempDir(const char* prefix) : FPath(makeTempDir(prefix)) {}
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return FPath; }
    std::string file(std::string_view name) const { return (FPath / name).string(); }

private:
    std::filesystem::path FPath;
};

}  // namespace testsupport

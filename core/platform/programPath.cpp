#include "programPath.h"

#include "gbkText.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {
std::mutex& overrideLock() {
    static std::mutex m;
    return m;
}
fs::path& overrideDir() {
    static fs::path dir;
    return dir;
}
}  // namespace

void SetProgramDirForTests(const fs::path& dir) {
    std::lock_guard<std::mutex> lock(overrideLock());
    overrideDir() = dir;
}

fs::path programDir() {
    {
        std::lock_guard<std::mutex> lock(overrideLock());
        if (!overrideDir().empty()) return overrideDir();
    }
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path();
    return exe.parent_path();
}

namespace {

std::vector<std::string> splitComponents(std::string_view relative) {
    std::vector<std::string> parts;
    std::string cur;
    auto flush = [&] {
        if (cur.empty() || cur == ".") {
            cur.clear();
            return;
        }
        if (cur == "..") throw std::invalid_argument("path leaves its base folder: " + std::string(relative));
        parts.push_back(std::move(cur));
        cur.clear();
    };
    if (!relative.empty() && (relative[0] == '/' || relative[0] == '\\'))
        throw std::invalid_argument("absolute path where a relative one is expected: " +
                                    std::string(relative));
    for (char c : relative) {
        if (c == '/' || c == '\\')
            flush();
        else
            cur.push_back(c);
    }
    flush();
    return parts;
}

// Entries of `dir` named `part` in another spelling.
std::vector<std::string> otherSpellings(const fs::path& dir, const std::string& part) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name != part && equalsIgnoreAsciiCase(name, part)) out.push_back(std::move(name));
    }
    return out;
}

// The spelling of parts[i..] below `dir` under which the whole path exists, the given spelling
// tried first. Folders that differ only in case (an empty config/ beside Config/) are each
// tried, so one of them never hides a file that the other holds.
bool resolveExisting(const fs::path& dir, const std::vector<std::string>& parts, size_t i, fs::path& out) {
    if (i == parts.size()) {
        out = dir;
        return true;
    }
    std::error_code ec;
    if (fs::exists(dir / parts[i], ec) && resolveExisting(dir / parts[i], parts, i + 1, out)) return true;
    for (const std::string& name : otherSpellings(dir, parts[i]))
        if (resolveExisting(dir / name, parts, i + 1, out)) return true;
    return false;
}

}  // namespace

fs::path resolvePath(const fs::path& base, std::string_view relative) {
    const std::vector<std::string> parts = splitComponents(relative);
    fs::path result;
    if (resolveExisting(base, parts, 0, result)) return result;
    // Missing: the longest existing prefix (first spelling found), the rest as given.
    result = base;
    bool matching = true;
    for (const std::string& part : parts) {
        if (matching) {
            std::error_code ec;
            if (fs::exists(result / part, ec)) {
                result /= part;
                continue;
            }
            const std::vector<std::string> names = otherSpellings(result, part);
            if (!names.empty()) {
                result /= names.front();
                continue;
            }
            matching = false;
        }
        result /= part;
    }
    return result;
}

fs::path ensureDir(const fs::path& base, std::string_view relative) {
    fs::path dir = resolvePath(base, relative);
    fs::create_directories(dir);
    return dir;
}

fs::path setAside(const fs::path& file, std::string_view suffix, std::error_code& error) {
    error.clear();
    for (int n = 1; n < 10000; ++n) {
        fs::path aside = file;
        aside += std::string(suffix);
        if (n > 1) aside += "." + std::to_string(n);
        // link() never replaces an existing name, so two processes cannot pick the same one.
        if (::link(file.c_str(), aside.c_str()) == 0) {
            if (::unlink(file.c_str()) != 0) {
                error = std::error_code(errno, std::generic_category());
                ::unlink(aside.c_str());
                return {};
            }
            return aside;
        }
        if (errno == EEXIST) continue;
        // A file system without hard links: a rename to a name not taken.
        if (errno == EPERM || errno == EOPNOTSUPP || errno == EXDEV) {
            std::error_code ec;
            if (fs::exists(aside, ec)) continue;
            fs::rename(file, aside, error);
            return error ? fs::path() : aside;
        }
        error = std::error_code(errno, std::generic_category());
        return {};
    }
    error = std::make_error_code(std::errc::file_exists);
    return {};
}

}  // namespace platform

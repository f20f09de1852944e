#include "programPath.h"

#include "gbkText.h"

#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

fs::path programDir() {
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
        throw std::invalid_argument("absolute path where a relative one is expected: " + std::string(relative));
    for (char c : relative) {
        if (c == '/' || c == '\\')
            flush();
        else
            cur.push_back(c);
    }
    flush();
    return parts;
}

}  // namespace

fs::path resolvePath(const fs::path& base, std::string_view relative) {
    fs::path result = base;
    bool matching = true;
    for (const std::string& part : splitComponents(relative)) {
        if (matching) {
            std::error_code ec;
            if (fs::exists(result / part, ec)) {
                result /= part;
                continue;
            }
            // Prefer an exact spelling; otherwise take the first entry equal without regard to case.
            bool found = false;
            for (fs::directory_iterator it(result, ec), end; !ec && it != end; it.increment(ec)) {
                std::string name = it->path().filename().string();
                if (equalsIgnoreAsciiCase(name, part)) {
                    result /= name;
                    found = true;
                    break;
                }
            }
            if (found) continue;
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

}  // namespace platform

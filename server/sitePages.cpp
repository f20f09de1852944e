/*
 * Turns one request into an answer value, with no HTTP library involved: a file to send, a
 * redirect, or an error page. The request path is first reduced to plain segments, then joined to
 * the root and resolved on disk, and only the resolved path decides whether the file lies inside
 * the folder and needs the day's token. Refusals go through the same error builder, which looks up
 * the site's own page with that same containment check. Nothing is modified after construction, so
 * the const methods keep no state between requests.
 */
#include "sitePages.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <stdexcept>

#include "WebKey.h"

namespace quoteserver {

namespace {

namespace fs = std::filesystem;

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kTokenMarker = ".token";
// A site error page must be shorter than this, since one that fills the buffer is passed over for
// the built-in page.
constexpr size_t kMaxErrorPage = 64 * 1024;

// Resolves links and dot segments on disk. Failure, including a path that does not exist, gives an
// empty string, which callers must test for.
std::string realPath(const fs::path& APath) {
    char buf[PATH_MAX];
    return ::realpath(APath.c_str(), buf) ? std::string(buf) : std::string();
}

bool isRegularFile(const std::string& APath) {
    struct stat st {};
    return ::stat(APath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "/a/b/" of the segments, each percent-encoded but for unreserved characters: a redirect names the
// folder itself, whatever bytes the request spelled it with.
std::string folderPath(const fs::path& ARelative) {
    std::string out = "/";
    for (const auto& part : ARelative) {
        for (unsigned char c : part.string()) {
            if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
                out.push_back(static_cast<char>(c));
            } else {
                static const char hex[] = "0123456789ABCDEF";
                // Byte 0xE4 becomes "%E4": the high four bits pick 'E', the low four '4'.
                out += {'%', hex[c >> 4], hex[c & 15]};
            }
        }
        out.push_back('/');
    }
    return out;
}

bool endsWith(std::string_view AText, std::string_view AEnd) {
    return AText.size() >= AEnd.size() && AText.substr(AText.size() - AEnd.size()) == AEnd;
}

const char* builtInTitle(int AStatus) {
    switch (AStatus) {
        case 400:
            return "请求无效";
        case 403:
            return "访问被拒绝";
        case 404:
            return "页面不存在";
        case 405:
            return "不支持的请求方法";
        default:
            return "请求无法完成";
    }
}

std::string builtInPage(int AStatus) {
    const std::string title = builtInTitle(AStatus);
    return "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" + title +
           "</title></head><body><h1>" + title + "</h1><p>" + std::to_string(AStatus) +
           "</p><p><a href=\"/\">返回资讯首页</a></p></body></html>\n";
}

}  // namespace

std::string siteContentType(const fs::path& AFile) {
    std::string ext = AFile.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".html" || ext == ".htm" || ext == ".aspx") return kHtml;
    if (ext == ".css") return "text/css; charset=utf-8";
    if (ext == ".js") return "text/javascript; charset=utf-8";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".png") return "image/png";
    if (ext == ".gif") return "image/gif";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".ico") return "image/x-icon";
    return "application/octet-stream";
}

SitePages::SitePages(const fs::path& AFolder, std::string ATokenPrefix, DayProc AToday)
    : FPrefix(std::move(ATokenPrefix)), FToday(std::move(AToday)) {
    const std::string real = realPath(AFolder);
    struct stat st {};
    if (real.empty() || ::stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw std::runtime_error("site: no folder " + AFolder.string());
    // Kept resolved because insideFile compares it as text with other resolved paths.
    FRoot = real;
    if (!FToday) FToday = &SitePages::localDay;
}

uint32_t SitePages::localDay() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm_year counts from 1900 and tm_mon from 0, so 5 March 2024 gives 2024 * 10000 + 3 * 100 + 5
    // = 20240305.
    return static_cast<uint32_t>((tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday);
}

bool SitePages::insideFile(const fs::path& APath, fs::path& AReal) const {
    const std::string real = realPath(APath);
    const std::string root = FRoot.string();
    // A matching prefix is not enough: with root "/srv/site", "/srv/site2/a" matches too, but has
    // '2' where the separator must stand. The size test comes first so that this index is valid.
    if (real.empty() || real.size() <= root.size() + 1 || real.compare(0, root.size(), root) != 0 ||
        real[root.size()] != '/')
        return false;
    if (!isRegularFile(real)) return false;
    AReal = real;
    return true;
}

SiteAnswer SitePages::error(int AStatus, std::string AReason) const {
    SiteAnswer a;
    a.status = AStatus;
    a.reason = std::move(AReason);
    a.contentType = kHtml;
    fs::path page;
    if (insideFile(FRoot / "errors" / (std::to_string(AStatus) + ".html"), page)) {
        std::ifstream in(page, std::ios::binary);
        std::string text;
        text.resize(kMaxErrorPage);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(in.gcount()));
        // End of file is reached only when the read asked for more than the file held, so this
        // tells a whole page from a cut one.
        if (!text.empty() && in.eof()) {
            a.body = std::move(text);
            return a;
        }
    }
    a.body = builtInPage(AStatus);
    return a;
}

SiteAnswer SitePages::answer(std::string_view AMethod, std::string_view APath,
                             const std::multimap<std::string, std::string>& AQuery) const {
    if (AMethod != "GET" && AMethod != "HEAD") return error(405, "method");
    // A NUL would end the name early in the C calls below, so the file looked up would differ from
    // the path checked.
    if (APath.empty() || APath.front() != '/' || APath.find('\0') != std::string_view::npos)
        return error(400, "not a path");
    // The path's own segments below the folder; nothing it says can climb out of it.
    fs::path relative;
    size_t start = 1;
    // "/a//b/" yields "a", an empty segment, "b" and a last empty one; the empty ones are skipped,
    // leaving "a/b".
    while (start <= APath.size()) {
        const size_t slash = std::min(APath.find('/', start), APath.size());
        const std::string_view segment = APath.substr(start, slash - start);
        start = slash + 1;
        if (segment.empty() || segment == ".") continue;
        if (segment == "..") return error(400, "parent folder in the path");
        if (segment.front() == '.') return error(404, "hidden name");
        relative /= std::string(segment);
    }
    fs::path target = FRoot / relative;
    std::error_code ec;
    // The error_code overload does not throw; a failed lookup counts as no folder and ends as a
    // 404 below.
    if (fs::is_directory(target, ec)) {
        if (APath.back() != '/') {
            SiteAnswer a;
            a.status = 301;
            a.location = folderPath(relative);
            return a;
        }
        target /= "index.html";
    } else if (APath.back() == '/') {
        return error(404, "no such folder");
    }
    fs::path real;
    if (!insideFile(target, real)) return error(404, "no such page in the site");
    if (endsWith(real.string(), kTokenMarker)) return error(404, "token marker");
    // Only the marker's existence counts, not its content: "x.html.token" guards "x.html". Testing
    // beside the resolved file means a link to a guarded page needs the token as well.
    if (isRegularFile(real.string() + kTokenMarker)) {
        const auto pwd = AQuery.find("pwd");
        if (pwd == AQuery.end()) return error(403, "no token");
        // The day is asked for on each request, so the accepted token changes with the date
        // without a restart.
        if (pwd->second != WebKeyOfDay(FPrefix, FToday())) return error(403, "wrong token");
    }
    SiteAnswer a;
    a.file = real;
    a.contentType = siteContentType(real);
    return a;
}

}  // namespace quoteserver

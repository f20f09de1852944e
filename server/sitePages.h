#pragma once
// What the substitute information site answers, without a socket: the folder's rules (see
// sample/sampleSite.h) applied to one request's method, decoded path and query values.
// - GET and HEAD only (405 otherwise).
// - A path with a ".." segment is refused (400); a hidden name (".x") and anything whose real
//   path, links resolved, lies outside the folder is answered as missing (404), as is a missing
//   page, a folder without index.html and the token markers themselves.
// - A folder named without its trailing "/" is redirected to it (301).
// - A page with a marker beside it is answered only when the query value "pwd" is the web token
//   of the day (the terminal's own token code, WebKeyOfDay); otherwise the site's refusal page
//   (403).
// Errors carry the site's page errors/<status>.html when it has one, else a page built in, both
// in Chinese.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quoteserver {

struct SiteAnswer {
    int status = 200;
    std::filesystem::path file;  // status 200: the file to send (its real path)
    std::string body;            // otherwise: the page to send
    std::string contentType;     // of the file or the body, with the charset for text
    std::string location;        // status 301: the path to go to (the query is the HTTP side's)
    std::string reason;          // why a request was refused, for the log
};

class SitePages {
public:
    // The day (yyyymmdd) whose token opens the token pages; the local date when not given.
    using DayProc = std::function<uint32_t()>;

    // AFolder must be an existing folder (std::runtime_error otherwise); its real path is taken
    // now. ATokenPrefix is the text the terminal's token starts from.
    SitePages(const std::filesystem::path& AFolder, std::string ATokenPrefix, DayProc AToday = {});

    SiteAnswer answer(std::string_view AMethod, std::string_view APath,
                      const std::multimap<std::string, std::string>& AQuery) const;

    // The answer of an error: the site's page for AStatus, or the one built in.
    SiteAnswer error(int AStatus, std::string AReason) const;

    const std::filesystem::path& folder() const { return FRoot; }
    // The local date as yyyymmdd.
    static uint32_t localDay();

private:
    // The real path of ARelative below the folder when it is a regular file inside it.
    bool insideFile(const std::filesystem::path& APath, std::filesystem::path& AReal) const;

    std::filesystem::path FRoot;  // real path
    std::string FPrefix;
    DayProc FToday;
};

// The content type of a file name by its extension (text types with charset=utf-8).
std::string siteContentType(const std::filesystem::path& AFile);

}  // namespace quoteserver

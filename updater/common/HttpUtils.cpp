/*
 * Takes URLs apart by plain text search, without decoding anything. SplitUrl cuts off the scheme,
 * then the path, and last splits what is left into host and port. It writes host and path before
 * all checks are done, so they count only when it returns true.
 */
#include "HttpUtils.h"

#include "gbkText.h"

std::string UrlFileName(std::string_view URL) {
    size_t p = URL.rfind('/');
    if (p == std::string_view::npos) return {};
    return std::string(URL.substr(p + 1));
}

bool SplitUrl(std::string_view URL, std::string& host, uint16_t& port, std::string& path) {
    std::string_view rest = URL;
    if (size_t s = rest.find("//"); s != std::string_view::npos) {
        // The scheme keeps its colon, "http:", which is why the comparison includes it. An empty
        // one, as in "//host/x", is accepted.
        std::string_view scheme = rest.substr(0, s);
        if (!scheme.empty() && !platform::equalsIgnoreAsciiCase(scheme, "http:")) return false;
        rest.remove_prefix(s + 2);
    }
    size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    // A query without a path ("host?x") still belongs to the path.
    if (size_t q = authority.find('?'); q != std::string_view::npos) {
        path = "/" + std::string(authority.substr(q));
        authority = authority.substr(0, q);
    }
    std::string_view portText;
    if (!authority.empty() && authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        // Stored without brackets: "[::1]:8080" gives "::1" and 8080. BuildRequest puts them back.
        host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            portText = after.substr(1);
            if (portText.empty()) return false;
        }
    } else {
        size_t colon = authority.rfind(':');
        host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty()) return false;
        }
    }
    if (host.empty()) return false;
    port = 80;
    if (!portText.empty()) {
        // Five digits keep the sum at 99999 or less, so the range check below sees the true value.
        if (portText.size() > 5) return false;
        uint32_t v = 0;
        for (char c : portText) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + uint32_t(c - '0');
        }
        if (v == 0 || v > 65535) return false;
        port = uint16_t(v);
    }
    return true;
}

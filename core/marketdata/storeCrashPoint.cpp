/*
 * Kills the process at one named moment, chosen through the environment. point() parses the
 * setting on first use and keeps it for the life of the process, and Reached compares names and
 * counts hits against it. ReachedFile builds the name from a path first, but only when Armed says
 * a point is set.
 */
#include "storeCrashPoint.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace storecrash {

namespace {

struct TPoint {
    std::string Name;
    long Nth = 0;  // 0: no point named
    std::atomic<long> Seen{0};
};

TPoint& point() {
    static TPoint* p = [] {
        auto* t = new TPoint;  // never freed: a point may be reached while statics are destroyed
#ifdef VELMORA_CRASH_POINTS
        if (const char* v = std::getenv("VELMORA_CRASH_AT"); v && *v) {
            std::string s(v);
            long nth = 1;
            // Splits at the last '#', so "a#b#3" names "a#b" with count 3. "NAME#" parses as 0 and
            // arms nothing.
            if (const size_t hash = s.rfind('#'); hash != std::string::npos) {
                char* end = nullptr;
                nth = std::strtol(s.c_str() + hash + 1, &end, 10);
                if (!end || *end != '\0' || nth < 1) nth = 0;  // a malformed count names nothing
                s.resize(hash);
            }
            if (!s.empty() && nth > 0) {
                t->Name = std::move(s);
                t->Nth = nth;
            }
        }
#endif
        return t;
    }();
    return *p;
}

}  // namespace

bool Armed() noexcept {
    return point().Nth != 0;
}

void Reached(std::string_view AName) noexcept {
    TPoint& p = point();
    if (p.Nth == 0 || AName != p.Name) return;
    // fetch_add returns the count before this hit, so with Nth 3 just the call that sees 2 goes
    // on, whichever thread makes it.
    if (p.Seen.fetch_add(1) + 1 == p.Nth) {
        ::kill(::getpid(), SIGKILL);
        ::_exit(137);  // not reached: SIGKILL cannot be caught
    }
}

// "/data/sh/x.dat" with "header" gives "sh/x.dat:header". A path without a folder gives
// "x.dat:header".
std::string PointName(std::string_view AFile, std::string_view AMoment) {
    const size_t slash = AFile.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? AFile : AFile.substr(slash + 1);
    std::string_view folder;
    if (slash != std::string_view::npos) {
        const std::string_view dir = AFile.substr(0, slash);
        const size_t up = dir.find_last_of('/');
        folder = up == std::string_view::npos ? dir : dir.substr(up + 1);
    }
    std::string out;
    out.reserve(folder.size() + name.size() + AMoment.size() + 2);
    if (!folder.empty()) out.append(folder).append("/");
    out.append(name).append(":").append(AMoment);
    return out;
}

// Building the name can throw when memory runs out; the catch keeps that from ending the process
// through noexcept.
void ReachedFile(std::string_view AFile, std::string_view AMoment) noexcept {
    if (!Armed()) return;
    try {
        Reached(PointName(AFile, AMoment));
    } catch (...) {
    }
}

}  // namespace storecrash

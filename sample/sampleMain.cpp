// sample-gen: writes the quote server's sample database and its information site.
//   sample-gen --out FILE [--site DIR] [--seed N] [--stocks N] [--days N] [--today yyyymmdd]
//              [--user ID:PASSWORD[:LEVEL]]... [--free-login LEVEL]
//   sample-gen --db FILE --site DIR     (the site from an existing database)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "sampleGenerator.h"
#include "sampleSite.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: sample-gen --out FILE [--site DIR] [--seed N] [--stocks N] [--days N]\n"
                 "                  [--today yyyymmdd] [--user ID:PASSWORD[:LEVEL]]... [--free-login LEVEL]\n"
                 "       sample-gen --db FILE --site DIR\n");
}

// Accepts the text only if strtoull used all of it: "12x" fails because end stops at the x, and an
// empty text fails because end has not moved.
bool parseNumber(const char* text, unsigned long long& out) {
    char* end = nullptr;
    out = std::strtoull(text, &end, 10);
    return end && *end == 0 && end != text;
}

}  // namespace

int main(int argc, char** argv) {
    sample::SampleOptions opt;
    std::string out, from, site;
    bool usersGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        // The numeric options parse their value inside the branch condition. A bad number
        // therefore matches no branch and falls to the last else, which prints the usage and
        // returns 2.
        unsigned long long n = 0;
        if (a == "--out" && hasValue) {
            out = argv[++i];
        } else if (a == "--db" && hasValue) {
            from = argv[++i];
        } else if (a == "--site" && hasValue) {
            site = argv[++i];
        } else if (a == "--seed" && hasValue && parseNumber(argv[i + 1], n)) {
            opt.seed = n;
            ++i;
        } else if (a == "--stocks" && hasValue && parseNumber(argv[i + 1], n)) {
            opt.stocksPerMarket = static_cast<int>(n);
            ++i;
        } else if (a == "--days" && hasValue && parseNumber(argv[i + 1], n)) {
            opt.tradingDays = static_cast<int>(n);
            ++i;
        } else if (a == "--today" && hasValue && parseNumber(argv[i + 1], n)) {
            opt.today = static_cast<uint32_t>(n);
            ++i;
        } else if (a == "--free-login" && hasValue && parseNumber(argv[i + 1], n) && n > 0 && n < 65536) {
            opt.freeLoginLevel = static_cast<int>(n);
            ++i;
        } else if (a == "--user" && hasValue) {
            const std::string userArg = argv[++i];
            const size_t c1 = userArg.find(':');
            // An account needs an id and a colon; the password after the colon may be empty.
            if (c1 == std::string::npos || c1 == 0) {
                usage();
                return 2;
            }
            const size_t c2 = userArg.find(':', c1 + 1);
            sample::SampleUser u;
            u.id = userArg.substr(0, c1);
            // ID:PW:32 gives the password PW and level 32, while ID:PW runs to the end of the text
            // and keeps the default level 16. The second colon ends the password, so a password
            // cannot contain one.
            u.password = userArg.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
            if (c2 != std::string::npos) u.level = std::atoi(userArg.c_str() + c2 + 1);
            // The first --user drops the built-in account; later ones add to the list.
            if (!usersGiven) opt.users.clear();
            usersGiven = true;
            opt.users.push_back(u);
        } else {
            usage();
            return 2;
        }
    }
    // Either a new database (and maybe its site), or the site of an existing one.
    if (out.empty() == from.empty() || (!from.empty() && site.empty())) {
        // The test above is true when both or neither of --out and --db are given, and when --db
        // comes without --site.
        usage();
        return 2;
    }
    try {
        if (!out.empty()) sample::generateSample(out, opt);
        // Runs after generateSample, because the site is written from the database at that path.
        if (!site.empty()) sample::writeSampleSite(out.empty() ? from : out, site);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sample-gen: %s\n", e.what());
        // 1 means the work failed, 2 that the command line was wrong.
        return 1;
    }
    return 0;
}

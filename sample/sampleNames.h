#pragma once
// Every name the sample market is made of: stocks, securities houses and their branches,
// newspapers, research houses, holders, experts and executives, and the overseas stocks. They are
// invented names of the usual shapes, so that no made-up trade, headline or price is pinned on a
// real firm or source; the database and the information site both take them from here.
// The excluded names are real ones (listed companies, brokerages, newspapers, institutions) that
// must never appear in the sample: the stock-name generator refuses them, and the sample's tests
// look for them in every text it writes.
#include <span>
#include <string>
#include <string_view>

namespace sample::names {

// A stock's industry word, with the sector (an index into Sectors()) it puts the stock in.
struct TIndustryWord {
    const char* Word;
    int Sector;
};

// Stock names are a head followed by an industry word ("澄岚" + "电子").
std::span<const char* const> StockHeads();
std::span<const TIndustryWord> IndustryWords();
std::span<const char* const> Sectors();

// Securities houses ("...证券"), and the cities and streets of their branches.
std::span<const char* const> SecuritiesHouses();
std::span<const char* const> BranchCities();
std::span<const char* const> BranchStreets();
// "<house><city><street>营业部"; every argument is taken modulo the length of its list.
std::string Branch(size_t AHouse, size_t ACity, size_t AStreet);
// The trading seat of institutions, beside the branches in big-trade rows.
inline constexpr const char* kInstitutionSeat = "机构专用";

// Sources of news: papers and the site's own desks.
std::span<const char* const> Newspapers();
// Research houses of the research reports.
std::span<const char* const> ResearchHouses();
// Holders in the holder and H-share tables (funds, institutions, and plain "控股股东").
std::span<const char* const> Holders();
// Experts and authors: a surname and a role, plainly nobody in particular.
std::span<const char* const> Experts();
// Executives in the insiders' trades: a surname and 先生/女士.
std::span<const char* const> Executives();

// Overseas-listed stocks: an invented ticker and name.
struct TOverseasStock {
    const char* Ticker;
    const char* Name;
};
std::span<const TOverseasStock> OverseasStocks();

// Real names that must never appear in the sample.
std::span<const char* const> ExcludedNames();
// False when AName contains one of the excluded names.
bool Allowed(std::string_view AName);

}  // namespace sample::names

#include "quoteStore.h"

#include "gbkText.h"

namespace quoteserver {

namespace {

constexpr const char* kQuoteColumns =
    "market, code, yclose, open, high, low, close, volume, amount, b1, b1vol, b2, b2vol, b3, b3vol, b4, b4vol, b5, "
    "b5vol, s1, s1vol, s2, s2vol, s3, s3vol, s4, s4vol, s5, s5vol, inner_vol, outer_vol";

QuoteRow readQuote(const Statement& st) {
  QuoteRow q;
  q.market = static_cast<int>(st.getInt(0));
  q.code = st.getText(1);
  for (size_t i = 0; i < q.v.size(); ++i) q.v[i] = st.getDouble(static_cast<int>(i) + 2);
  return q;
}

std::vector<BarRow> readBars(Statement& st) {
  std::vector<BarRow> out;
  while (st.step()) {
    BarRow b;
    b.date = static_cast<uint32_t>(st.getInt(0));
    b.open = st.getDouble(1);
    b.high = st.getDouble(2);
    b.low = st.getDouble(3);
    b.close = st.getDouble(4);
    b.volume = st.getDouble(5);
    b.amount = st.getDouble(6);
    out.push_back(b);
  }
  return out;
}

}  // namespace

std::optional<MarketInfo> QuoteStore::market(int market) {
  auto st = FDb.prepare(
      "SELECT trade_date, trade_time, closed, codes_date, codes_time FROM markets WHERE market = ?1");
  st.bind(1, market);
  if (!st.step()) return std::nullopt;
  MarketInfo m;
  m.market = market;
  m.tradeDate = static_cast<uint32_t>(st.getInt(0));
  m.tradeTime = static_cast<uint32_t>(st.getInt(1));
  m.closed = st.getInt(2) != 0;
  m.codesDate = static_cast<uint32_t>(st.getInt(3));
  m.codesTime = static_cast<uint32_t>(st.getInt(4));
  return m;
}

std::vector<StockRow> QuoteStore::codeTable(int market) {
  auto st = FDb.prepare("SELECT code, name, simp_code, is_index FROM stocks WHERE market = ?1 ORDER BY seq, code");
  st.bind(1, market);
  std::vector<StockRow> out;
  while (st.step()) {
    StockRow r;
    r.market = market;
    r.code = st.getText(0);
    r.nameGbk = platform::utf8ToGbk(st.getText(1));
    r.simpCode = st.getText(2);
    r.isIndex = st.getInt(3) != 0;
    out.push_back(std::move(r));
  }
  return out;
}

std::optional<StockRow> QuoteStore::stock(int market, const std::string& code) {
  auto st = FDb.prepare("SELECT name, simp_code, is_index FROM stocks WHERE market = ?1 AND code = ?2");
  st.bind(1, market).bind(2, code);
  if (!st.step()) return std::nullopt;
  StockRow r;
  r.market = market;
  r.code = code;
  r.nameGbk = platform::utf8ToGbk(st.getText(0));
  r.simpCode = st.getText(1);
  r.isIndex = st.getInt(2) != 0;
  return r;
}

std::optional<QuoteRow> QuoteStore::quote(int market, const std::string& code) {
  auto st = FDb.prepare(std::string("SELECT ") + kQuoteColumns + " FROM quotes WHERE market = ?1 AND code = ?2");
  st.bind(1, market).bind(2, code);
  if (!st.step()) return std::nullopt;
  return readQuote(st);
}

std::vector<QuoteRow> QuoteStore::quotes(int market) {
  auto st = FDb.prepare(std::string("SELECT q.") + kQuoteColumns +
                        " FROM quotes q LEFT JOIN stocks s ON s.market = q.market AND s.code = q.code "
                        "WHERE q.market = ?1 ORDER BY s.seq, q.code");
  st.bind(1, market);
  std::vector<QuoteRow> out;
  while (st.step()) out.push_back(readQuote(st));
  return out;
}

std::vector<BarRow> QuoteStore::dayBars(int market, const std::string& code) {
  auto st = FDb.prepare(
      "SELECT date, open, high, low, close, volume, amount FROM day_bars WHERE market = ?1 AND code = ?2 "
      "ORDER BY date");
  st.bind(1, market).bind(2, code);
  return readBars(st);
}

std::vector<BarRow> QuoteStore::minutes(int market, const std::string& code) {
  auto st = FDb.prepare(
      "SELECT hour_minute, open, high, low, close, volume, amount FROM minutes WHERE market = ?1 AND code = ?2 "
      "ORDER BY hour_minute");
  st.bind(1, market).bind(2, code);
  return readBars(st);
}

std::vector<ExRightBatch> QuoteStore::exRightBatches() {
  auto st = FDb.prepare(
      "SELECT date, code, market, dividend, bonus, extension, issue, issue_price FROM ex_rights "
      "ORDER BY date, market, code");
  std::vector<ExRightBatch> out;
  while (st.step()) {
    const auto date = static_cast<uint32_t>(st.getInt(0));
    if (out.empty() || out.back().date != date || out.back().rows.size() == 50) out.push_back({date, {}});
    ExRightRow r;
    r.code = st.getText(1);
    r.market = static_cast<int>(st.getInt(2));
    r.dividend = st.getDouble(3);
    r.bonus = st.getDouble(4);
    r.extension = st.getDouble(5);
    r.issue = st.getDouble(6);
    r.issuePrice = st.getDouble(7);
    out.back().rows.push_back(std::move(r));
  }
  return out;
}

std::vector<PointRow> QuoteStore::points(int market, const std::string& code) {
  auto st = FDb.prepare("SELECT date, ztype FROM bs_points WHERE market = ?1 AND code = ?2 ORDER BY date");
  st.bind(1, market).bind(2, code);
  std::vector<PointRow> out;
  while (st.step()) out.push_back({static_cast<uint32_t>(st.getInt(0)), static_cast<uint8_t>(st.getInt(1))});
  return out;
}

std::vector<ScoreRow> QuoteStore::scores(int market, const std::string& code) {
  auto st =
      FDb.prepare("SELECT date, score, train FROM score_days WHERE market = ?1 AND code = ?2 ORDER BY date");
  st.bind(1, market).bind(2, code);
  std::vector<ScoreRow> out;
  while (st.step())
    out.push_back({static_cast<uint32_t>(st.getInt(0)), st.getDouble(1), static_cast<uint16_t>(st.getInt(2))});
  return out;
}

std::vector<SectorRow> QuoteStore::sectors(bool withMembers) {
  auto st = FDb.prepare(
      "SELECT s.code, s.name, s.simp_code, q.open, q.high, q.low, q.close, q.yclose, q.volume, q.amount "
      "FROM sectors s LEFT JOIN sector_quotes q ON q.code = s.code ORDER BY s.seq, s.code");
  std::vector<SectorRow> out;
  while (st.step()) {
    SectorRow r;
    r.code = st.getText(0);
    r.nameGbk = platform::utf8ToGbk(st.getText(1));
    r.simpCode = st.getText(2);
    for (size_t i = 0; i < r.quote.size(); ++i) r.quote[i] = st.getDouble(static_cast<int>(i) + 3);
    out.push_back(std::move(r));
  }
  if (withMembers) {
    auto m = FDb.prepare("SELECT market, code FROM sector_members WHERE sector_code = ?1 ORDER BY idx");
    for (auto& s : out) {
      m.reset();
      m.bind(1, s.code);
      while (m.step()) s.members.emplace_back(static_cast<int>(m.getInt(0)), m.getText(1));
    }
  }
  return out;
}

std::vector<PoolRow> QuoteStore::pool() {
  auto st = FDb.prepare("SELECT market, code, date FROM pool_members ORDER BY idx");
  std::vector<PoolRow> out;
  while (st.step())
    out.push_back({static_cast<int>(st.getInt(0)), st.getText(1), static_cast<uint32_t>(st.getInt(2))});
  return out;
}

}  // namespace quoteserver

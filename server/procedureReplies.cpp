#include "procedureReplies.h"

#include <algorithm>
#include <bit>

#include "gbkText.h"
#include "quoteDatabase.h"

namespace quoteserver {

namespace {

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool hex4(std::string_view s, size_t at, uint32_t& v) {
  if (at + 4 > s.size()) return false;
  v = 0;
  for (size_t i = at; i < at + 4; ++i) {
    const char c = s[i];
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return true;
}

}  // namespace

bool parseFieldArray(std::string_view s, std::vector<std::string>& out) {
  out.clear();
  size_t i = 0;
  auto blanks = [&] {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  };
  blanks();
  if (i >= s.size() || s[i++] != '[') return false;
  blanks();
  if (i < s.size() && s[i] == ']') return ++i, blanks(), i == s.size();
  for (;;) {
    blanks();
    if (i >= s.size()) return false;
    std::string v;
    if (s[i] == '"') {
      for (++i;; ++i) {
        if (i >= s.size()) return false;
        const char c = s[i];
        if (c == '"') break;
        if (static_cast<unsigned char>(c) < 0x20) return false;
        if (c != '\\') {
          v.push_back(c);
          continue;
        }
        if (++i >= s.size()) return false;
        switch (s[i]) {
          case '"': v.push_back('"'); break;
          case '\\': v.push_back('\\'); break;
          case '/': v.push_back('/'); break;
          case 'b': v.push_back('\b'); break;
          case 'f': v.push_back('\f'); break;
          case 'n': v.push_back('\n'); break;
          case 'r': v.push_back('\r'); break;
          case 't': v.push_back('\t'); break;
          case 'u': {
            uint32_t cp;
            if (!hex4(s, i + 1, cp)) return false;
            i += 4;
            if (cp >= 0xD800 && cp < 0xDC00) {
              uint32_t lo;
              if (i + 2 >= s.size() || s[i + 1] != '\\' || s[i + 2] != 'u' || !hex4(s, i + 3, lo) || lo < 0xDC00 ||
                  lo > 0xDFFF)
                return false;
              i += 6;
              cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
              return false;
            }
            appendUtf8(v, cp);
            break;
          }
          default: return false;
        }
      }
      ++i;
    } else {
      // A number or a literal, as its text; true and false as 1 and 0, null as the empty text.
      const size_t from = i;
      while (i < s.size() && s[i] != ',' && s[i] != ']' && s[i] != ' ' && s[i] != '\t' && s[i] != '\n' && s[i] != '\r') ++i;
      const std::string_view tok = s.substr(from, i - from);
      if (tok == "true") v = "1";
      else if (tok == "false") v = "0";
      else if (tok == "null") v.clear();
      else if (!tok.empty() && tok.find_first_not_of("+-0123456789.eE") == std::string_view::npos) v.assign(tok);
      else return false;
    }
    out.push_back(std::move(v));
    blanks();
    if (i >= s.size()) return false;
    if (s[i] == ',') {
      ++i;
      continue;
    }
    if (s[i] != ']') return false;
    ++i;
    blanks();
    return i == s.size();
  }
}

std::vector<std::string> candidateArgKeys(const ProcedureCall& call) {
  std::vector<std::string> texts;
  for (const auto& a : call.args) texts.push_back(ProcedureCall::argText(a));
  std::vector<std::string> keys;
  for (size_t n = texts.size() + 1; n-- > 0;) {
    const size_t wild = std::min(n, kMaxWildcardArgs);
    std::vector<unsigned> masks;
    for (unsigned m = 0; m < (1u << wild); ++m) masks.push_back(m);
    // Fewer stars first; among equals, stars on later arguments first (a higher bit is a later
    // argument, so the larger mask puts its stars further right).
    std::stable_sort(masks.begin(), masks.end(), [](unsigned a, unsigned b) {
      const int pa = std::popcount(a), pb = std::popcount(b);
      return pa != pb ? pa < pb : a > b;
    });
    for (unsigned m : masks) {
      std::string key;
      for (size_t k = 0; k < n; ++k) {
        if (k) key.push_back(',');
        key += (k < wild && (m >> k & 1u)) ? std::string("*") : texts[k];
      }
      keys.push_back(std::move(key));
    }
  }
  return keys;
}

std::optional<ProcedureReply> answerProcedure(TDBConnection& db, const ProcedureCall& call) {
  ProcedureReply reply;
  {
    TDBQuery st(&db);
    st.SQL = "SELECT data_date, data_time FROM sp_procedures WHERE name = ?1";
    st.SetParam(1, call.name);
    st.Open();
    if (st.Eof()) return std::nullopt;
    reply.date = static_cast<uint32_t>(st.AsInteger(0));
    reply.time = static_cast<uint32_t>(st.AsInteger(1));
  }
  // The rows of every candidate key in one statement; the values are only ever bound and
  // compared with the stored keys. A row without fields is an explicit empty answer.
  const auto keys = candidateArgKeys(call);
  TDBQuery rows(&db);
  rows.SQL = "SELECT args, fields, field_end FROM sp_reply_rows WHERE name = ?1 AND args IN (";
  for (size_t i = 0; i < keys.size(); ++i) rows.SQL += (i ? ",?" : "?") + std::to_string(i + 2);
  rows.SQL += ") ORDER BY args, row_no";
  rows.SetParam(1, call.name);
  for (size_t i = 0; i < keys.size(); ++i) rows.SetParam(static_cast<int>(i) + 2, keys[i]);

  size_t best = keys.size();  // the position in keys of the answer kept so far
  std::string bestText, key, text;
  bool started = false;
  auto endKey = [&] {
    const auto stop = keys.begin() + static_cast<std::ptrdiff_t>(best);
    const auto at = std::find(keys.begin(), stop, key);
    if (at != stop) {
      best = static_cast<size_t>(at - keys.begin());
      bestText = std::move(text);
    }
    text.clear();
  };
  std::vector<std::string> fields;
  for (rows.Open(); !rows.Eof(); rows.Next()) {
    std::string k = rows.AsString(0);
    if (!started || k != key) {
      if (started) endKey();
      key = std::move(k);
      started = true;
    }
    // A stored row that is no array of fields reads as a row without fields.
    if (!parseFieldArray(rows.AsString(1), fields) || fields.empty()) continue;
    const std::string end = rows.AsString(2);
    for (const auto& f : fields) text += f + end;
    text += "Ε";
  }
  if (started) endKey();
  reply.text = platform::utf8ToGbk(bestText);
  return reply;
}

}  // namespace quoteserver

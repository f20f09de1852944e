#pragma once
// The table of every stored-procedure request text the analysis windows send
// (tests/server/procedureRequests.tsv; its head says what each column means), and the reading
// of reply text into rows of fields.
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace proctable {

inline const std::string kFieldMark = "Г";
inline const std::string kRowMark = "Ε";

struct RequestCase {
    int line = 0;
    std::string text;  // UTF-8, placeholders unfilled
    std::string fill;
    int columns = 0;
    std::string mark;  // "Г" or "`"
    int echo = -1;     // the field repeating the last placeholder's value, or -1
};

inline std::vector<std::string> split(const std::string& s, const std::string& by) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at; (at = s.find(by, from)) != std::string::npos; from = at + by.size())
        out.push_back(s.substr(from, at - from));
    out.push_back(s.substr(from));
    return out;
}

inline std::vector<RequestCase> loadRequestTable(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<RequestCase> out;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.empty() || line[0] == '#') continue;
        const auto c = split(line, "\t");
        if (c.size() != 5) throw std::runtime_error("line " + std::to_string(n) + ": expected 5 columns");
        out.push_back({n, c[0], c[1], std::stoi(c[2]), c[3], c[4] == "-" ? -1 : std::stoi(c[4])});
    }
    return out;
}

inline std::string quotedStr(const std::string& s) {
    std::string out = "'";
    for (char ch : s) {
        if (ch == '\'') out.push_back('\'');
        out.push_back(ch);
    }
    return out + "'";
}

// The rows of a UTF-8 reply whose fields end with mark; each row's fields without their marks.
// A row that does not end with mark + row mark is refused (error names it).
inline std::vector<std::vector<std::string>> replyRows(const std::string& reply, const std::string& mark,
                                                       std::string* error = nullptr) {
    std::vector<std::vector<std::string>> rows;
    if (reply.empty()) return rows;
    auto parts = split(reply, kRowMark);
    if (!parts.back().empty()) {
        if (error) *error = "text after the last row mark";
        return {};
    }
    parts.pop_back();
    for (const auto& p : parts) {
        if (p.size() < mark.size() || p.compare(p.size() - mark.size(), mark.size(), mark) != 0) {
            if (error) *error = "a row not ending with its field mark: " + p.substr(0, 80);
            return {};
        }
        auto fields = split(p.substr(0, p.size() - mark.size()), mark);
        rows.push_back(std::move(fields));
    }
    return rows;
}

// The request text with its placeholders filled (see the table's head); ask answers a UTF-8
// request text with its UTF-8 reply. lastValue receives the value of the last placeholder.
inline std::string prepare(const RequestCase& c, const std::function<std::string(const std::string&)>& ask,
                           std::string* lastValue = nullptr) {
    if (c.fill == "-") return c.text;
    const auto values = split(c.fill, "|");
    std::string out;
    size_t v = 0;
    for (size_t i = 0; i < c.text.size(); ++i) {
        if (c.text[i] == '%' && i + 1 < c.text.size() && (c.text[i + 1] == 'd' || c.text[i + 1] == 's')) {
            if (v >= values.size()) throw std::runtime_error("too few fill values for " + c.text);
            std::string value = values[v++];
            if (value.size() > 2 && value[0] == 'f' && value.find('@') != std::string::npos) {
                const size_t at = value.find('@');
                const int field = std::stoi(value.substr(1, at - 1));
                std::string source = value.substr(at + 1);
                for (size_t p; (p = source.find("%d")) != std::string::npos;) source.replace(p, 2, "16");
                std::string reply = ask(source);
                for (size_t p; (p = reply.find('`')) != std::string::npos;) reply.replace(p, 1, kFieldMark);
                const auto rows = replyRows(reply, kFieldMark);
                if (rows.empty() || static_cast<int>(rows[0].size()) <= field)
                    throw std::runtime_error("no field " + std::to_string(field) + " in the reply to " +
                                             source);
                value = rows[0][static_cast<size_t>(field)];
            }
            if (lastValue) *lastValue = value;
            out += c.text[i + 1] == 's' ? quotedStr(value) : value;
            ++i;
        } else {
            out.push_back(c.text[i]);
        }
    }
    return out;
}

}  // namespace proctable

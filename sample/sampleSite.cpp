/*
 * Builds a folder of HTML pages and one background picture out of the sample quote database. Page
 * data comes mostly from procedure requests: a request text is parsed and answered in-process, the
 * reply is split into rows of strings, and the rows go through a table builder, a page frame and a
 * file writer that replaces each file whole. Stocks, indexes and the trade date are read by direct
 * SQL instead, and that load has to come before the first page because the page methods and the
 * common footer use it. The basic figures are fetched once and shared by two pages. Failures
 * surface as std::runtime_error, and files written before the failure stay in the folder.
 */
#include "sampleSite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "gbkText.h"
#include "procedureCall.h"
#include "procedureReplies.h"
#include "quoteDatabase.h"
#include "samplePicture.h"

namespace sample {

namespace {

namespace fs = std::filesystem;
using TRow = std::vector<std::string>;

// The level the pages ask with; the sample answers every level alike.
constexpr const char* kLevel = "16";

// Both separators are two-byte UTF-8 sequences, so the text must already be converted from GBK
// before it is searched, and a reader has to step over size() bytes, not one. A cell whose own
// text held one of these letters would be cut there.
constexpr std::string_view kFieldEnd = "\xD0\x93";  // "Г"
constexpr std::string_view kRowEnd = "\xCE\x95";    // "Ε"

// The rows of the server's answer to a request text, split as the terminal's readers split them.
std::vector<TRow> answer(TDBConnection& db, const std::string& ARequest) {
    // A request that does not parse is an error and throws with the request text in the message,
    // while a parsed request without a reply just gives no rows. Callers therefore see an empty
    // table for the second case and a stopped run for the first.
    std::string error;
    const auto call = quoteserver::parseProcedureCall(ARequest, &error);
    if (!call) throw std::runtime_error("site: request " + ARequest + ": " + error);
    const auto reply = quoteserver::answerProcedure(db, *call);
    std::vector<TRow> rows;
    if (!reply) return rows;
    const std::string text = platform::gbkToUtf8(reply->text);
    size_t start = 0;
    // A row counts when its end mark is found; text after the last mark is dropped. The step adds
    // the mark's length so that the next row starts on its first real byte.
    for (size_t end; (end = text.find(kRowEnd, start)) != std::string::npos; start = end + kRowEnd.size()) {
        const std::string_view row(text.data() + start, end - start);
        TRow fields;
        size_t f = 0;
        // A cell ends at either the letter mark or a backtick, whichever comes first. For "aГb`c"
        // the first stop is at byte 1 and f moves to 3, the second is at byte 4 and f moves to 5,
        // then no separator is left and the loop ends with {a, b}: an unterminated tail is not a
        // cell. Two adjacent separators give an empty cell, which keeps the later indexes in
        // place.
        while (f < row.size()) {
            const size_t cyr = row.find(kFieldEnd, f), tick = row.find('`', f);
            const size_t stop = std::min(cyr, tick);
            if (stop == std::string_view::npos) break;
            fields.emplace_back(row.substr(f, stop - f));
            // The two positions can be equal only when both are npos, which has already left the
            // loop, so stop == cyr reliably means the two-byte mark and otherwise one byte is
            // skipped.
            f = stop + (stop == cyr ? kFieldEnd.size() : 1);
        }
        // Rows without a single terminated cell are left out, so callers may take the first cell
        // of a returned row.
        if (!fields.empty()) rows.push_back(std::move(fields));
    }
    return rows;
}

// The procedure name and its arguments are separated by one space, and AArgs is passed on as it
// is: text arguments must already have gone through quotedArg.
std::string request(const char* AProcedure, const std::string& AArgs) {
    return std::string("sp_JMW_") + AProcedure + " " + AArgs;
}

// Doubles each quote inside the text so that it cannot end the argument early: O'K becomes 'O''K'.
std::string quotedArg(const std::string& AText) {
    std::string out = "'";
    for (char c : AText) {
        if (c == '\'') out.push_back('\'');
        out.push_back(c);
    }
    return out + "'";
}

// Working byte by byte is fine for UTF-8, because the bytes of multi-byte characters are all 0x80
// or above and never equal one of the five ASCII characters replaced here. Both kinds of quote are
// covered, so the result can also stand inside an attribute value, as moneyFlow uses it.
std::string esc(std::string_view AText) {
    std::string out;
    for (char c : AText) switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.push_back(c);
        }
    return out;
}

// Reads the leading number and ignores what follows it, so "12.5%" gives 12.5. Empty or
// non-numeric text, infinities and NaN give 0.0, which means a caller cannot tell a missing figure
// from a real zero.
double number(const std::string& AText) {
    char* end = nullptr;
    const double v = std::strtod(AText.c_str(), &end);
    return end && end != AText.c_str() && std::isfinite(v) ? v : 0.0;
}

// A value that would round to zero is replaced by 0.0 first, which avoids a printed "-0.00": with
// two digits the limit is 0.005, so -0.004 prints as "0.00" while -0.006 prints as "-0.01".
std::string fixed(double AValue, int ADigits = 2) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", ADigits,
                  std::fabs(AValue) < 0.5 * std::pow(10.0, -ADigits) ? 0.0 : AValue);
    return b;
}

// Reading past the end of a row gives an empty string, so an answer with fewer cells than expected
// leaves blanks in the page instead of failing.
std::string field(const TRow& ARow, size_t AIndex) {
    return AIndex < ARow.size() ? ARow[AIndex] : std::string();
}

// Takes the date packed as one decimal number: dividing by 10000 leaves the year, dividing by 100
// and keeping two digits gives the month, and the remainder by 100 is the day.
std::string dateText(uint32_t AYyyymmdd) {
    char b[16];
    std::snprintf(b, sizeof b, "%04u-%02u-%02u", AYyyymmdd / 10000, AYyyymmdd / 100 % 100, AYyyymmdd % 100);
    return b;
}

// A table cell: text as it is, a number right-aligned, a change right-aligned in the colour of
// its sign (red up, green down, as quotes are shown here).
enum class TCell { Text, Number, Change };

struct TColumn {
    std::string Caption;
    TCell Kind = TCell::Text;
};

// AColumns decides the width: missing cells come out empty and surplus cells are ignored. Captions
// and cells are escaped here, so callers pass plain text, but AClass is put in the tag as it is
// and should stay a simple class name.
std::string table(const std::vector<TColumn>& AColumns, const std::vector<TRow>& ARows,
                  const char* AClass = nullptr) {
    std::string out = AClass ? std::string("<table class=\"") + AClass + "\">" : "<table>";
    out += "<tr>";
    for (const auto& c : AColumns) out += "<th>" + esc(c.Caption) + "</th>";
    out += "</tr>";
    for (const auto& row : ARows) {
        out += "<tr>";
        for (size_t i = 0; i < AColumns.size(); ++i) {
            const std::string v = field(row, i);
            switch (AColumns[i].Kind) {
                case TCell::Text:
                    out += "<td>" + esc(v) + "</td>";
                    break;
                case TCell::Number:
                    out += "<td class=\"n\">" + esc(v) + "</td>";
                    break;
                case TCell::Change: {
                    // The colour follows the number read back from the cell's text, so it agrees
                    // with what is displayed. A change already rounded to "0.00", or a cell that
                    // is no number, gets neither colour.
                    const double x = number(v);
                    out += std::string("<td class=\"n") +
                           (x > 0   ? " up"
                            : x < 0 ? " down"
                                    : "") +
                           "\">" + esc(v) + "</td>";
                    break;
                }
            }
        }
        out += "</tr>";
    }
    return out + "</table>";
}

// The class names n, up and down are the ones table() writes into its cells; renaming one here
// without the other loses the alignment or the colours.
constexpr const char* kStyle =
    "body{margin:0;padding:12px 18px;background:#0c1626;color:#d8e0ea;"
    "font:14px/1.6 'WenQuanYi Micro Hei','Noto Sans CJK SC','Microsoft YaHei',sans-serif}"
    "h1{margin:4px 0 10px;font-size:22px;color:#f0c040}"
    "h2{font-size:16px;color:#8fc8ff;margin:16px 0 6px}"
    "table{border-collapse:collapse;margin:4px 0 12px}"
    "th,td{border:1px solid #2c3e5a;padding:3px 8px;white-space:nowrap}"
    "th{background:#16253b;color:#b8c8dc;font-weight:normal}"
    "td.n{text-align:right}.up{color:#ff5050}.down{color:#30c060}"
    "a{color:#8fc8ff}nav a{margin-right:14px}.note{color:#8090a0;font-size:12px}"
    "footer{margin-top:20px;color:#607080;font-size:12px}";

// File is a name inside jmw2011/ and goes into the link unescaped, while Title and Text are
// escaped by helpPages and so cannot carry markup.
struct THelpTopic {
    const char* File;
    const char* Title;
    const char* Text;  // paragraphs separated by '\n'
};

// The topics are listed on the index page in this order. Adding an entry is enough to get both its
// page and its link.
constexpr THelpTopic kHelpTopics[] = {
    {"login.html", "登录与服务器",
     "终端启动后显示登录窗口，列出配置的行情服务器，选择服务器后按“登录”。\n"
     "帐号由本机第一块网卡的地址生成，形如 Mac_ 加网卡地址；密码可在登录窗口记住。\n"
     "“选择最优服务器”测量各服务器的响应时间；网络需要代理时，在“网络设置”中选择 HTTP、SOCKS4、"
     "SOCKS4A 或 SOCKS5 代理。连接断开后终端自动重新登录。"},
    {"charts.html", "行情图表",
     "“K线图”窗口显示个股与指数的分时走势和日、周、月等周期的K线，可选择除权方式与技术指标。\n"
     "在图表上按方向键移动光标，查看每根K线的开盘、最高、最低、收盘与成交量。"},
    {"diagnoser.html", "智能诊股",
     "诊股器每日为每只股票评分并排名，诊断窗口显示评分、排名与点评，诊断记录保存在本机。\n"
     "诊股器股池列出评分居前的股票及入池以来的涨幅。"},
    {"statistics.html", "统计与资讯",
     "“统计”菜单汇集大宗交易、大事早知、股东增减、高管买卖、H股增减、第三只眼等数据表格，"
     "以及焦点资讯、大小非解禁、盈亏全景、财务引擎、Ilvo数据、研报索骥、涨跌淘宝、期指数据等资讯页面。\n"
     "表格窗口可按日期或代码查询；双击资讯列表中的标题打开文章。"},
    {"moneyflow.html", "资金流向",
     "“Ilvo板块”面板列出近1、3、5、7日板块资金净流入；双击卡片打开板块资金表和资金流向图。\n"
     "“Ilvo综合”列表中的每一期资金监测报告可双击打开，报告包括当日大宗交易与板块资金流向。"},
    {"futures.html", "股指期货",
     "“股指期货”面板打开期货行情表，下方显示期指数据页面；“期指研报”与“期指学院”列出相关文章。"},
    {"linked.html", "外部挂接行情软件",
     "在“外部挂接行情软件”选项中选择本机的其他行情软件，终端可将其窗口置于主窗口的中央区域之上。\n"
     "此功能依赖 X11 窗口管理器；无显示环境时不会查找其他程序的窗口。"},
    {"keys.html", "键盘精灵与快捷键",
     "在主窗口直接输入股票代码或拼音首字母即可打开键盘精灵，回车后显示所选股票。\n"
     "方向键在图表中移动光标，上下键缩放K线。"},
    {"faq.html", "常见问题",
     "登录提示“用户不存在”：请联系管理员在行情服务器上登记本机帐号。\n"
     "资讯页面提示“访问被拒绝”：页面口令按日生成，请检查本机日期是否正确，并重新打开该页面。\n"
     "窗口布局混乱：关闭终端后删除 Config 目录下的 layoutConfig.xml，重新启动即可恢复默认布局。"},
};

// Holds the loaded market data and writes the pages from it. It is meant for one run: load()
// appends to the stock lists, so running the same object twice would list the stocks twice.
class TSiteWriter {
public:
    // The connection is kept by reference and must stay open until run() returns.
    TSiteWriter(TDBConnection& db, fs::path AFolder) : FDb(db), FFolder(std::move(AFolder)) {}

    void run() {
        // Must stay first: the footer of each page needs FToday, and the pages below read FStocks,
        // FIndexes and FCodeOfName. It also throws on an empty database before anything is created
        // on disk.
        load();
        fs::create_directories(FFolder);
        startPage();
        homePage();
        helpPages();
        makerPage();
        focusNews();
        lockUps();
        panorama();
        financeEngine();
        fundData();
        reportFinder();
        risesAndFalls();
        futures();
        moneyFlow();
        passwordPage();
        errorPages();
        // Draws a 64 x 64 pixel checkerboard of 8 x 8 blocks: blocks whose x + y is odd get (14,
        // 18, 26), the others (20, 24, 32). Eight is an even count, so the pattern continues
        // without a seam when the tile is repeated.
        writeFile("images/article_bg.jpg", BlockJpeg(8, 8, [](int x, int y) {
                      const uint8_t v = static_cast<uint8_t>((x + y) % 2 ? 14 : 20);
                      return TRgb{v, static_cast<uint8_t>(v + 4), static_cast<uint8_t>(v + 12)};
                  }));
    }

private:
    // Rise() is the change against the previous close in percent: a last price of 10.5 after a
    // close of 10 gives 5. A previous close of zero or less gives 0 rather than a division by
    // zero.
    struct TStock {
        int Market = 0;
        std::string Code, Name;
        double Last = 0, YClose = 0;
        double Rise() const { return YClose > 0 ? (Last / YClose - 1.0) * 100.0 : 0.0; }
    };

    void load() {
        {
            TDBQuery q(&FDb);
            // One date stands for the whole site; it is taken from the market with the lowest
            // number, even if another market has a different one.
            q.SQL = "SELECT trade_date FROM markets ORDER BY market LIMIT 1";
            q.Open();
            if (q.Eof()) throw std::runtime_error("site: the database holds no sample market");
            FToday = static_cast<uint32_t>(q.AsInteger(0));
        }
        TDBQuery q(&FDb);
        // The inner join leaves out stocks without a quote row. The order by market and seq is
        // kept in both lists, and it decides how stocks with equal figures are ranked by the
        // stable sorts later. The AsInteger, AsString and AsFloat calls below go by column
        // position, so the select list and they must change together.
        q.SQL =
            "SELECT s.market, s.code, s.name, q.close, q.yclose, s.is_index FROM stocks s JOIN quotes q "
            "ON q.market = s.market AND q.code = s.code ORDER BY s.market, s.seq";
        for (q.Open(); !q.Eof(); q.Next()) {
            TStock s{static_cast<int>(q.AsInteger(0)), q.AsString(1), q.AsString(2), q.AsFloat(3),
                     q.AsFloat(4)};
            (q.AsInteger(5) ? FIndexes : FStocks).push_back(s);
        }
        // An empty stock list is refused, but an empty index list is accepted and just gives an
        // index table without rows.
        if (FStocks.empty()) throw std::runtime_error("site: the database holds no stocks");
        // Names are expected to be unique: if two stocks shared one, the later in the list would
        // win.
        for (const auto& s : FStocks) FCodeOfName[s.Name] = s.Code;
    }

    std::vector<TRow> ask(const char* AProcedure, const std::string& AArgs) {
        return answer(FDb, request(AProcedure, AArgs));
    }

    // The heading is escaped, but the body and the script are inserted as they are, so callers
    // must have escaped any data in them. The script comes after the body and the footer because
    // it looks up elements by id as soon as it runs, and these must exist by then.
    std::string page(const std::string& AHeading, const std::string& ABody, const std::string& AScript = {}) {
        std::string out =
            "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
            "<meta name=\"viewport\" content=\"width=device-width\"><title>" +
            esc(AHeading) + "</title><style>" + kStyle + "</style></head>\n<body>\n<h1>" + esc(AHeading) +
            "</h1>\n" + ABody +
            "\n<footer>本页为样本资讯站点的页面，内容由样本行情生成，仅供演示，不构成投资建议。"
            "数据日期：" +
            dateText(FToday) + "</footer>\n";
        if (!AScript.empty()) out += "<script>\n" + AScript + "\n</script>\n";
        return out + "</body></html>\n";
    }

    // Replaces AName below the folder whole: the text goes to a new file beside it first.
    void writeFile(const std::string& AName, const std::string& AText) {
        // AName may contain folders, as in "script/article/jdzx.aspx"; they are created as needed.
        const fs::path target = FFolder / AName;
        fs::create_directories(target.parent_path());
        // The temporary file lies in the target's own folder because rename replaces a file in one
        // step only within one file system. A reader therefore sees the old page or the new one,
        // never half of one. mkstemp overwrites the six X characters in place, hence the non-const
        // string.
        std::string temp = (target.parent_path() / ".writing-XXXXXX").string();
        // mkstemp creates the file with access for its owner alone; the mode is widened to 0644
        // before the rename so that a reader under another account can open the page.
        const int fd = ::mkstemp(temp.data());
        if (fd < 0) throw std::runtime_error("site: cannot write in " + target.parent_path().string());
        size_t done = 0;
        // write may take fewer bytes than offered, so the loop continues from done. An interrupted
        // call is repeated; any other error or a zero result ends the loop with done short of the
        // size, which the check below treats as failure. Empty text skips the loop and counts as
        // complete, as the marker files need.
        while (done < AText.size()) {
            const ssize_t n = ::write(fd, AText.data() + done, AText.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        const bool ok = done == AText.size() && ::fchmod(fd, 0644) == 0 && ::close(fd) == 0;
        if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
            if (done != AText.size()) ::close(fd);
            ::unlink(temp.c_str());
            throw std::runtime_error("site: cannot write " + target.string());
        }
    }
    // AToken decides whether an empty file named after the page plus ".token" lies beside it. The
    // marker is removed when the flag is false, so rewriting an existing folder does not leave one
    // from an earlier run; removing a marker that is not there is no error.
    void writePage(const std::string& AName, const std::string& AHtml, bool AToken = false) {
        writeFile(AName, AHtml);
        const fs::path marker = FFolder / (AName + ".token");
        if (AToken)
            writeFile(AName + ".token", "");
        else
            fs::remove(marker);
    }

    // Shows the change both in points and in percent: 3030 after a close of 3000 gives 30.00 and
    // 1.00.
    std::string indexTable() {
        std::vector<TRow> rows;
        for (const auto& ix : FIndexes)
            rows.push_back({ix.Name, ix.Code, fixed(ix.Last), fixed(ix.Last - ix.YClose), fixed(ix.Rise())});
        return table({{"指数"},
                      {"代码"},
                      {"最新", TCell::Number},
                      {"涨跌", TCell::Change},
                      {"涨幅(%)", TCell::Change}},
                     rows, "indexes");
    }
    // Searches the stocks in list order and returns the first with this code, or an empty name
    // when there is none; indexes are not searched. The scan is linear, which suits the short
    // lists it is called for.
    std::string nameOf(const std::string& ACode) const {
        for (const auto& s : FStocks)
            if (s.Code == ACode) return s.Name;
        return {};
    }

    void startPage() {
        std::vector<TRow> pool;
        for (const auto& r : ask("Free", "1," + std::string(kLevel)))
            pool.push_back({field(r, 0), nameOf(field(r, 0)), field(r, 2), field(r, 3), field(r, 4)});
        std::vector<TRow> top;
        for (const auto& r : ask("选股器", "12," + std::string(kLevel))) {
            // The first ten rows are kept in the order of the answer, with no sorting here, so the
            // ranking is the procedure's own.
            if (top.size() == 10) break;
            top.push_back({field(r, 0), nameOf(field(r, 0)), field(r, 3), field(r, 4), field(r, 5),
                           field(r, 6), field(r, 7)});
        }
        std::string body =
            "<p>云端诊股器每个交易日收盘后为全部A股评分排名。预约后，每日开盘前将诊断结果推送到您的终端。</p>"
            "<nav><a href=\"/script/article/jdzx.aspx?css=jmw2010\">焦点资讯</a>"
            "<a href=\"/script/StockJDPH.aspx?css=jmw2010\">涨跌淘宝</a>"
            "<a href=\"/IF/?css=jmw2010\">期指数据</a><a href=\"/jmw2011/\">帮助主题</a></nav>"
            "<h2>今日大盘</h2>" +
            indexTable() + "<h2>诊股器股池</h2>" +
            table({{"代码"}, {"名称"}, {"入池日期"}, {"股池"}, {"入池以来涨幅(%)", TCell::Change}}, pool,
                  "pool") +
            "<h2>评分居前</h2>" +
            table({{"代码"},
                   {"名称"},
                   {"评分", TCell::Number},
                   {"评分变化", TCell::Change},
                   {"止盈位", TCell::Number},
                   {"止损位", TCell::Number},
                   {"点评"}},
                  top, "top");
        writePage("index.html", page("预约云端诊股器", body));
    }

    // The page itself is the same for everybody. The account name is filled in by the browser from
    // the "code" parameter of the address, through textContent, so markup in it is shown as text;
    // without the parameter the general greeting stays.
    void homePage() {
        std::vector<TRow> hot;
        for (const auto& r : ask("热点解密", "4," + std::string(kLevel)))
            hot.push_back({field(r, 1), field(r, 0), field(r, 2)});
        std::string heads;
        for (const auto& r : ask("今日头条", "15," + std::string(kLevel)))
            heads += "<li>" + esc(field(r, 3)) + "</li>";
        const std::string body = "<p id=\"user\">欢迎使用 Velmora 智能财经终端。</p><h2>今日大盘</h2>" +
                                 indexTable() + "<h2>热点板块</h2>" +
                                 table({{"板块"}, {"代码"}, {"领先涨幅(%)", TCell::Change}}, hot) +
                                 "<h2>今日头条</h2><ul>" + heads +
                                 "</ul><h2>服务</h2><nav><a href=\"/jmw2011/\">帮助主题</a>"
                                 "<a href=\"/notes/\">我要帮助</a></nav>";
        // The page greets the account it was opened for.
        const std::string script =
            "var code=new URLSearchParams(location.search).get('code');"
            "if(code){document.getElementById('user').textContent='用户 '+code+'，欢迎使用 Velmora "
            "智能财经终端。';}";
        writePage("script/lhpc.aspx", page("服务首页", body, script), true);
    }

    void helpPages() {
        std::string list = "<p>请选择帮助主题：</p><ul>";
        for (const auto& t : kHelpTopics) {
            // The links are bare file names because the list and the topics lie in the same
            // folder, which is also why "./" leads back.
            list += std::string("<li><a href=\"") + t.File + "\">" + esc(t.Title) + "</a></li>";
            std::string body;
            std::string_view text(t.Text);
            // The end of the text serves as the last line break. For "ab\ncd" of size 5, nl is 2
            // and start becomes 3, then nl is 5 and start becomes 6, which ends the loop. With <
            // in the place of <=, an empty text would give no paragraph at all; as it is, it gives
            // one empty paragraph.
            for (size_t start = 0; start <= text.size();) {
                const size_t nl = std::min(text.find('\n', start), text.size());
                body += "<p>" + esc(text.substr(start, nl - start)) + "</p>";
                start = nl + 1;
            }
            body += "<p><a href=\"./\">返回帮助主题</a></p>";
            writePage(std::string("jmw2011/") + t.File, page(t.Title, body));
        }
        list += "</ul>";
        writePage("jmw2011/index.html", page("帮助主题", list));
        writePage("notes/index.html",
                  page("我要帮助",
                       "<p>使用中遇到问题，请先查看<a href=\"/jmw2011/\">帮助主题</a>与"
                       "<a href=\"/jmw2011/faq.html\">常见问题</a>。</p>"
                       "<p>本样本站点不收集任何信息；您的问题请告知本机的系统管理员。</p>"));
    }

    void makerPage() {
        writePage("maker/index.html",
                  page("Velmora 智能财经终端",
                       "<p>Velmora® 智能财经终端-Quelmar：沪深两市行情、K线与分时图表、智能诊股、选股器、"
                       "统计数据、资金流向、股指期货与资讯，一个终端全部提供。</p>"
                       "<p>本页为样本站点中的厂商页面，终端所连的行情与资讯均来自本机。</p>"
                       "<nav><a href=\"/\">资讯首页</a><a href=\"/jmw2011/\">帮助主题</a></nav>"));
    }

    void focusNews() {
        std::vector<TRow> heads;
        for (const auto& r : ask("今日头条", "12," + std::string(kLevel)))
            heads.push_back({field(r, 5), field(r, 6), field(r, 7)});
        // The kind is the first argument of the request and selects which list of articles comes
        // back; the page uses kinds 7 and 8. Cell 0 of the answer is not shown.
        auto list = [&](int AKind) {
            std::vector<TRow> rows;
            for (const auto& r : ask("Harrowin资讯", std::to_string(AKind) + "," + kLevel))
                rows.push_back({field(r, 1), field(r, 2)});
            return table({{"时间"}, {"标题"}}, rows);
        };
        writePage("script/article/jdzx.aspx",
                  page("焦点资讯", "<h2>今日头条</h2>" + table({{"标题"}, {"点评"}, {"来源"}}, heads) +
                                       "<h2>财经新闻</h2>" + list(7) + "<h2>大盘分析</h2>" + list(8)));
    }

    void lockUps() {
        // The rows go to the table unchanged, so the captions below must keep the order of the
        // cells in the answer.
        const auto rows = ask("百宝箱", "3," + std::string(kLevel));
        writePage("dxf/dp.aspx",
                  page("大小非解禁", "<p>近期限售股解禁一览（与“股东增减”窗口的解禁表相同）。</p>" +
                                         table({{"承诺日"},
                                                {"代码"},
                                                {"名称"},
                                                {"解禁日"},
                                                {"解禁数量(万股)", TCell::Number},
                                                {"解禁比例(%)", TCell::Number},
                                                {"承诺事项"}},
                                               rows, "lockups")),
                  true);
    }

    // Each stock's basic figures: code, name, sector, total and floating shares, EPS, net assets
    // per share, PE.
    const std::vector<TRow>& basics() {
        // An empty cache means "not asked yet", so the requests, one per stock, are made on the
        // first call. Later calls return the same rows.
        if (FBasics.empty())
            for (const auto& s : FStocks) {
                // A stock without an answer is left out, so the company count in panorama can be
                // lower than the number of stocks.
                const auto rows = ask("基本数据", "2," + quotedArg(s.Code));
                if (!rows.empty()) FBasics.push_back(rows.front());
            }
        return FBasics;
    }

    void panorama() {
        const auto& all = basics();
        struct TSum {
            int count = 0, profit = 0, loss = 0;
            double eps = 0;
        };
        std::map<std::string, TSum> bySector;
        int profit = 0, loss = 0;
        for (const auto& r : all) {
            // Cell 5 is the EPS. A figure of zero, and also a missing or unreadable one, since
            // number() gives 0 for it, is counted as a profit here and in the totals.
            const double eps = number(field(r, 5));
            TSum& t = bySector[field(r, 2)];
            ++t.count;
            t.eps += eps;
            (eps >= 0 ? t.profit : t.loss) += 1;
            (eps >= 0 ? profit : loss) += 1;
        }
        std::vector<TRow> sectors;
        for (const auto& [name, t] : bySector)
            sectors.push_back({name, std::to_string(t.count), std::to_string(t.profit),
                               std::to_string(t.loss), fixed(t.count ? t.eps / t.count : 0.0, 3)});
        std::vector<TRow> byEps = all;
        // Sorts a copy, highest EPS first, because the cached rows must keep their stock order for
        // financeEngine. Equal figures keep that order too.
        std::stable_sort(byEps.begin(), byEps.end(), [](const TRow& a, const TRow& b) {
            return number(field(a, 5)) > number(field(b, 5));
        });
        auto pick = [&](bool ATop) {
            std::vector<TRow> out;
            for (size_t k = 0; k < 10 && k < byEps.size(); ++k) {
                // The lower list is read from the end backwards, so the lowest EPS comes first.
                // With fewer than twenty companies some appear in both lists.
                const TRow& r = ATop ? byEps[k] : byEps[byEps.size() - 1 - k];
                out.push_back({field(r, 0), field(r, 1), field(r, 2), field(r, 5), field(r, 7)});
            }
            return out;
        };
        const std::vector<TColumn> cols = {
            {"代码"}, {"名称"}, {"板块"}, {"每股收益", TCell::Change}, {"市盈率", TCell::Number}};
        writePage("script/forecast.aspx",
                  page("盈亏全景", "<p>两市共 " + std::to_string(all.size()) + " 家公司，盈利 " +
                                       std::to_string(profit) + " 家，亏损 " + std::to_string(loss) +
                                       " 家。</p><h2>分板块</h2>" +
                                       table({{"板块"},
                                              {"公司数", TCell::Number},
                                              {"盈利", TCell::Number},
                                              {"亏损", TCell::Number},
                                              {"平均每股收益", TCell::Change}},
                                             sectors) +
                                       "<h2>每股收益最高</h2>" + table(cols, pick(true)) +
                                       "<h2>每股收益最低</h2>" + table(cols, pick(false))),
                  true);
    }

    void financeEngine() {
        std::vector<TRow> rows;
        for (const auto& r : basics()) {
            const std::string code = quotedArg(field(r, 0));
            // Two more requests are made for each company, and cell 1 of the first row is used
            // from each. An empty answer leaves a blank cell, so the row keeps its ten columns.
            const auto holders = ask("基本数据", "3," + code);
            const auto dividend = ask("基本数据", "4," + code);
            rows.push_back({field(r, 0), field(r, 1), field(r, 2), field(r, 3), field(r, 4), field(r, 5),
                            field(r, 6), field(r, 7), holders.empty() ? "" : field(holders.front(), 1),
                            dividend.empty() ? "" : field(dividend.front(), 1)});
        }
        writePage("script/cwyq.aspx",
                  page("财务引擎", table({{"代码"},
                                          {"名称"},
                                          {"板块"},
                                          {"总股本(万股)", TCell::Number},
                                          {"流通股(万股)", TCell::Number},
                                          {"每股收益", TCell::Change},
                                          {"每股净资产", TCell::Number},
                                          {"市盈率", TCell::Number},
                                          {"股东户数", TCell::Number},
                                          {"分配方案"}},
                                         rows)),
                  true);
    }

    // A sector flow row {code, name, net, in, out} in yuan, as the fund-flow table shows it: in,
    // out and net in hundreds of millions.
    static TRow flowRow(const TRow& r) {
        // Moves the net amount from before the inflow and outflow to after them, and divides by
        // 1e8: 250000000 yuan becomes 2.50.
        return {field(r, 1), fixed(number(field(r, 3)) / 1e8), fixed(number(field(r, 4)) / 1e8),
                fixed(number(field(r, 2)) / 1e8)};
    }

    void fundData() {
        std::string body;
        for (const auto& r : ask("Ilvo资金", "6," + std::string(kLevel)))
            body += "<p>" + esc(field(r, 0)) + "，" + fixed(number(field(r, 1)) / 1e8) + "亿元</p>";
        static const int days[] = {1, 3, 5, 7};
        // The position p ties a request number to its period: 7, 8, 9 and 10 ask for 1, 3, 5 and 7
        // days. Changing the days array alone would put wrong captions over the same data.
        for (int p = 0; p < 4; ++p) {
            std::vector<TRow> rows;
            for (const auto& r : ask("Ilvo资金", std::to_string(7 + p) + "," + kLevel))
                rows.push_back(flowRow(r));
            const std::string d = std::to_string(days[p]);
            body += "<h2>" + d + "日板块资金</h2>" +
                    table({{"板块名称"},
                           {d + "日流入(亿)", TCell::Number},
                           {d + "日流出(亿)", TCell::Number},
                           {d + "日净流入(亿)", TCell::Change}},
                          rows, ("flow" + d).c_str());
        }
        writePage("topwin2/index.html", page("Ilvo数据", body), true);
    }

    void reportFinder() {
        std::vector<TRow> rows;
        for (const auto& r : ask("热点解密", "10," + std::string(kLevel))) {
            std::string stock = field(r, 1);
            // The part of the report title before this phrase is taken as the stock's name. A
            // title without the phrase is used whole, and then usually finds no stock below.
            const size_t cut = stock.find("研究报告");
            if (cut != std::string::npos) stock.resize(cut);
            std::string rating = "中性";
            // The rating is worked out here from the stock's diagnosis score, not taken from the
            // report. An unknown name keeps the neutral rating, and a stock without a diagnosis
            // counts as 50, which is neutral as well.
            if (auto it = FCodeOfName.find(stock); it != FCodeOfName.end()) {
                const auto diag = ask("诊股器", "11," + std::string(kLevel) + "," + quotedArg(it->second));
                const double score = diag.empty() ? 50.0 : number(field(diag.front(), 0));
                // The limits are tested from the top and each includes its own value: 70 gives the
                // highest rating, 62 the second, 40 is still neutral and 39.9 gives the lowest.
                rating = score >= 70 ? "买入" : score >= 55 ? "增持" : score >= 40 ? "中性" : "减持";
            }
            rows.push_back({field(r, 3), stock, field(r, 1), field(r, 2), rating});
        }
        writePage(
            "script/rating.aspx",
            page("研报索骥", table({{"研究机构"}, {"股票"}, {"报告"}, {"观点"}, {"评级"}}, rows, "reports")),
            true);
    }

    void risesAndFalls() {
        // Sorting pointers avoids copying the stocks and leaves FStocks in its order. They stay
        // valid because the list does not change after load().
        std::vector<const TStock*> order;
        for (const auto& s : FStocks) order.push_back(&s);
        std::stable_sort(order.begin(), order.end(),
                         [](const TStock* a, const TStock* b) { return a->Rise() > b->Rise(); });
        // Takes up to ten stocks from the front for the gainers, or from the back, worst first,
        // for the losers. The lists are cut by position and not by sign, so in a rising market the
        // second one can show gains.
        auto rows = [&](bool ATop) {
            std::vector<TRow> out;
            for (size_t k = 0; k < 10 && k < order.size(); ++k) {
                const TStock& s = *(ATop ? order[k] : order[order.size() - 1 - k]);
                out.push_back({s.Code, s.Name, fixed(s.Last), fixed(s.Rise())});
            }
            return out;
        };
        const std::vector<TColumn> cols = {
            {"代码"}, {"名称"}, {"最新", TCell::Number}, {"涨跌幅(%)", TCell::Change}};
        writePage("script/StockJDPH.aspx",
                  page("涨跌淘宝", "<h2>涨幅居前</h2>" + table(cols, rows(true), "gainers") +
                                       "<h2>跌幅居前</h2>" + table(cols, rows(false), "losers")));
    }

    void futures() {
        std::vector<TRow> quotes;
        for (const auto& r : ask("股指期货", "1," + std::string(kLevel) + ",''")) {
            // Cell 6 is the previous close, from which change and percentage are computed: 3630
            // after 3600 gives 30.00 and 0.83. A previous close of zero gives a percentage of
            // 0.00.
            const double last = number(field(r, 2)), yclose = number(field(r, 6));
            const double rise = last - yclose;
            quotes.push_back({field(r, 0), field(r, 1), fixed(last), fixed(rise), fixed(number(field(r, 3))),
                              fixed(number(field(r, 4))), fixed(number(field(r, 5))), fixed(yclose),
                              fixed(yclose != 0 ? rise * 100 / yclose : 0.0)});
        }
        auto list = [&](int AKind) {
            std::vector<TRow> rows;
            for (const auto& r : ask("股指期货", std::to_string(AKind) + "," + kLevel + ",''"))
                rows.push_back({field(r, 1), field(r, 2)});
            return table({{"时间"}, {"标题"}}, rows);
        };
        writePage("IF/index.html",
                  page("期指数据", "<h2>期指行情</h2>" +
                                       table({{"代码"},
                                              {"名称"},
                                              {"最新", TCell::Number},
                                              {"涨跌", TCell::Change},
                                              {"开盘", TCell::Number},
                                              {"最高", TCell::Number},
                                              {"最低", TCell::Number},
                                              {"前收", TCell::Number},
                                              {"涨幅", TCell::Change}},
                                             quotes, "quotes") +
                                       "<h2>期指研报</h2>" + list(2) + "<h2>期指学院</h2>" + list(3)));
    }

    // One page holds every report of the fund-monitoring list; the report the address names (its
    // "b") is the one shown, the list of reports when it names none of them.
    void moneyFlow() {
        std::vector<TRow> sectors;
        for (const auto& r : ask("Ilvo资金", "11," + std::string(kLevel))) {
            const double in = number(field(r, 2)), out = number(field(r, 3));
            // The net flow is computed from the two amounts here, unlike flowRow, which takes it
            // from the answer.
            sectors.push_back({field(r, 1), fixed(in / 1e8), fixed(out / 1e8), fixed((in - out) / 1e8)});
        }
        // Built once and repeated in each report's section, so all reports show the same latest
        // sector figures; only the block trades differ by report.
        const std::string sectorTable = table({{"板块名称"},
                                               {"流入(亿)", TCell::Number},
                                               {"流出(亿)", TCell::Number},
                                               {"净流入(亿)", TCell::Change}},
                                              sectors, "sectors");
        std::string body =
            "<div id=\"toc\" hidden><p>请在“Ilvo综合”列表中双击一期报告。本站的资金监测报告：</p><ul>";
        std::string sections;
        for (const auto& r : ask("Ilvo综合", "0," + std::string(kLevel))) {
            const std::string id = field(r, 0), when = field(r, 1);  // "yyyy-mm-dd hh:nn:ss"
            // The title and the date need the first 16 characters, up to the minutes: month at 5,
            // day at 8, hours and minutes at 11. A shorter time would make substr throw or give a
            // cut title, so such a report is skipped.
            if (when.size() < 16) continue;
            const std::string title =
                when.substr(5, 2) + "月" + when.substr(8, 2) + "日 " + when.substr(11, 5) + "资金监测";
            body += "<li>" + esc(title) + "</li>";
            // The block trades are asked for the report's calendar day, the first ten characters
            // of its time.
            const auto trades =
                ask("百宝箱", "16," + std::string(kLevel) + "," + quotedArg(when.substr(0, 10)));
            // The id is "r" followed by the report's own id, which is how the script finds the
            // section, and data-title carries the heading the script puts in place. The section
            // starts hidden.
            sections += "<section class=\"report\" id=\"r" + esc(id) + "\" data-title=\"" + esc(title) +
                        "\" hidden><h2>大宗交易（" + esc(when.substr(0, 10)) + "）</h2>" +
                        table({{"日期"},
                               {"代码"},
                               {"名称"},
                               {"成交价", TCell::Number},
                               {"成交量(万股)", TCell::Number},
                               {"金额(万元)", TCell::Number},
                               {"买方营业部"},
                               {"卖方营业部"},
                               {"收盘价", TCell::Number},
                               {"折溢价(%)", TCell::Change}},
                              trades, "trades") +
                        "<h2>最新一日板块资金</h2>" + sectorTable + "</section>";
        }
        body += "</ul></div>" + sections;
        // The list and the sections all start hidden, and the script reveals one of them. The
        // class check keeps a "b" that happens to complete another element's id from being taken
        // for a report; an absent, empty or unknown "b" shows the list.
        const std::string script =
            "var b=new URLSearchParams(location.search).get('b');"
            "var s=b&&document.getElementById('r'+b);"
            "if(s&&s.classList.contains('report')){s.hidden=false;"
            "document.querySelector('h1').textContent=s.dataset.title;document.title=s.dataset.title;}"
            "else{document.getElementById('toc').hidden=false;}";
        writePage("zjl/sczjl.aspx", page("资金监测", body, script), true);
    }

    void passwordPage() {
        writePage("script/Repassword.aspx",
                  page("修改密码", "<p>本机行情服务器的帐号由管理员登记，密码请向管理员申请修改。</p>"));
    }

    void errorPages() {
        writePage("errors/403.html", page("访问被拒绝",
                                          "<p>本页面需要当日的访问口令，所带口令无效或已过期。</p>"
                                          "<p>请检查本机日期是否正确，然后从终端重新打开本页面。</p>"
                                          "<p><a href=\"/\">返回资讯首页</a></p>"));
        writePage("errors/404.html", page("页面不存在",
                                          "<p>您访问的页面不存在或已被移除。</p>"
                                          "<p><a href=\"/\">返回资讯首页</a></p>"));
    }

    TDBConnection& FDb;
    fs::path FFolder;
    // Packed as a decimal yyyymmdd number, the form dateText expects.
    uint32_t FToday = 0;
    std::vector<TStock> FStocks, FIndexes;
    // Filled from the stocks alone, without the indexes; reportFinder uses it to get from a name
    // in a title to a code.
    std::map<std::string, std::string> FCodeOfName;
    std::vector<TRow> FBasics;  // asked once, for two pages
};

}  // namespace

// The caller keeps ownership of the connection, which must already be open. The writer lives just
// for this call.
void writeSampleSite(TDBConnection& db, const std::filesystem::path& AFolder) {
    TSiteWriter(db, AFolder).run();
}

void writeSampleSite(const std::filesystem::path& ADatabase, const std::filesystem::path& AFolder) {
    // Checked before opening so that a wrong path, or a folder in the place of the file, is
    // reported by name.
    if (!fs::is_regular_file(ADatabase)) throw std::runtime_error("no database " + ADatabase.string());
    TDBConnection db;
    quoteserver::openQuoteDatabase(db, ADatabase.string(), true);
    writeSampleSite(db, AFolder);
}

}  // namespace sample

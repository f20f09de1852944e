/*
 * Builds the web windows' pages as strings, from server replies and templates. Replies are cut
 * into rows by ReplyRows and into fields by ArticleField; the article page reads its fields
 * straight from the whole reply, while the welcome pages go row by row. The templates are filled
 * by plain text replacement, so the order of the replacements matters: values from the reply go in
 * first, then the placeholders still left get their defaults. Nothing is kept between calls.
 */
#include "NimbrelPages.h"

#include "JMWProtocol_V1.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <cmath>

namespace nimbrel {

namespace {

// This is the Cyrillic letter U+0413, not the Greek capital gamma U+0393 that looks the same. With
// the wrong one no field would be found.
const QChar kFieldEnd(0x0413);  // Г

// Covers the ASCII range only: a no-break space or the ideographic space U+3000 counts as text and
// survives trimming.
bool IsBlankOrControl(QChar c) {
    return c.unicode() <= 0x20 || c.unicode() == 0x7F;
}

// The second loop stops at b, so text made only of blanks gives an empty string and not a negative
// length.
QString TrimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlankOrControl(s[b])) ++b;
    while (e > b && IsBlankOrControl(s[e - 1])) --e;
    return s.mid(b, e - b);
}

// The rows of a reply, each up to and including its "ГΕ". A malformed row or an unterminated
// tail ends them with the rows before it, and the refusal goes to the framework log.
QStringList ReplyRows(const QString& AReply, std::string_view AWhere) {
    QStringList rows;
    TReplyRowReader reader(ReplyView(AReply));
    std::u16string_view row;
    while (reader.Next(row)) rows.append(ReplyString(row));
    // Asked after the loop, once the reader has stopped, so that the log can tell why it stopped.
    LogReplyRefusal(reader, AWhere);
    return rows;
}

void ReplaceAnyCase(QString& s, const QString& before, const QString& after) {
    s.replace(before, after, Qt::CaseInsensitive);
}

}  // namespace

const char* const C_WelcomeModules[9] = {"JMW_SWZS", "JMW_VARQ",   "JMW_ILVOMD", "JMW_CJPC", "JMW_ZBDE",
                                         "JMW_GGJJ", "JMW_Neskar", "JMW_QSJQ",   "JMW_WURRA"};

QString StripMarkers(const QString& AHtml) {
    static const QString marker = QStringLiteral("<FONT id=pelvoAllRights");
    static const QString close = QStringLiteral("</FONT>");
    QString s = AHtml;
    // Each pass searches again from the start, because removing every copy of a block can shift
    // text before and after the match. Each pass also removes at least the block it found, so the
    // loop ends. "a<FONT id=pelvoAllRights>x</FONT>b" becomes "ab".
    for (qsizetype at = s.indexOf(marker); at >= 0; at = s.indexOf(marker)) {
        const qsizetype end = s.indexOf(close, at);
        if (end < 0) {
            s.truncate(at);  // an unclosed marker takes the rest of the page with it
            break;
        }
        const QString block = s.mid(at, end + close.size() - at);
        s.remove(block);  // every copy of the block goes, exact case
    }
    return s;
}

QString GetNullHtmlBody(const QString& AText) {
    QString text = AText;
    // Matches this exact spelling only: a quoted value, a lower-case tag or "#FFFFFF" keeps its
    // colour. The replacement is done before the style block is added, so it touches the caller's
    // text alone.
    text.replace(QStringLiteral("FONT color=#ffffff"), QStringLiteral("FONT color=#000000"));
    text.replace(QStringLiteral("FONT color=#f7f7f7"), QStringLiteral("FONT color=#000000"));
    return QStringLiteral(
               "<style type='text/css'>"
               "body{color:#CECE00;background-color:#000000;margin:0px;padding:0px;font-size:14px;}"
               "h1{text-align:left;font-size:14px;}"
               "a:link{font-size:14px;color:#FFFFFF;text-decoration:none;}"
               "a:visited{font-size:14px;color:#FFFFFF;text-decoration:none;}"
               "a:active{font-size:14px;color:#FFFFFF;text-decoration:underline;}"
               "a:hover{font-size:14px;color:#FFFFFF;text-decoration:underline;}"
               "</style>") +
           QStringLiteral("<p align=left>") + text + QStringLiteral("</p>");
}

// Skips AIndex separators and then needs one more to close the field. In "aГ bГc" field 1 starts
// at 2, ends at 4 and gives "b"; field 2 has no closing separator and gives an empty string. A
// caller cannot tell a missing field from an empty one.
QString ArticleField(const QString& AText, int AIndex) {
    if (AIndex < 0) return QString();
    qsizetype start = 0;
    for (int i = 0; i < AIndex; ++i) {
        const qsizetype at = AText.indexOf(kFieldEnd, start);
        if (at < 0) return QString();
        start = at + 1;
    }
    const qsizetype end = AText.indexOf(kFieldEnd, start);
    if (end < 0) return QString();
    return TrimBlanks(AText.mid(start, end - start));
}

// Reads fields 0 to 6 counted from the start of the reply, so further rows are ignored. Title,
// facts and body are inserted as HTML without escaping.
QString ArticlePage(const QString& AReply, const QString& ABackgroundUrl) {
    const QString title = ArticleField(AReply, 0);
    struct TFact {
        int Field;
        const char* Label;
    };
    // Shown in this order: date, code, author, source, origin.
    static const TFact facts[] = {{2, "日期："}, {3, "代码："}, {1, "作者："}, {4, "来源："}, {5, "出处："}};
    QString factLine;
    for (const TFact& f : facts) {
        // An empty fact drops its label too. The separator is U+3000 because HTML does not
        // collapse it as it does ordinary spaces.
        const QString v = ArticleField(AReply, f.Field);
        if (!v.isEmpty()) factLine += QString::fromUtf8(f.Label) + v + QChar(0x3000);
    }
    QString body = ArticleField(AReply, 6);
    // Ignores case here, while the welcome pages replace only this exact spelling.
    ReplaceAnyCase(body, QStringLiteral("LINE-HEIGHT: 17pt"), QStringLiteral("LINE-HEIGHT: 23pt"));

    const QString inner =
        QStringLiteral(
            "<table align=\"center\" border=\"0\" width=780 style=\"word-break:break-all;\"><tr><td>"
            "<div align=\"center\"><font color=\"#676767\" size=\"2\">") +
        factLine + QStringLiteral("</font></div><BR></td></tr><tr><td>") + body +
        QStringLiteral("</td></tr></table></body>");

    // The title stands outside GetNullHtmlBody, so the font colour change reaches only the facts
    // and the body. The background address is escaped because it sits inside a quoted attribute.
    return QStringLiteral(
               "<STYLE>BODY {SCROLLBAR-FACE-COLOR: #303030;SCROLLBAR-HIGHLIGHT-COLOR: #202020;"
               "SCROLLBAR-SHADOW-COLOR:  #202020;SCROLLBAR-3DLIGHT-COLOR: #303030;SCROLLBAR-ARROW-COLOR: "
               "#FFFFFF;"
               "SCROLLBAR-TRACK-COLOR: #000000;SCROLLBAR-DARKSHADOW-COLOR: #48486c;SCROLLBAR-BASE-COLOR: "
               "#fcfcfc}"
               "</STYLE>") +
           QStringLiteral("<body style=\"line-height:23px;\" background=\"") +
           ABackgroundUrl.toHtmlEscaped() + QStringLiteral("\">") +
           QString::fromUtf8("<BR><div align=\"center\"><font face=\"黑体\" size=\"+3\" color=\"#CECE00\">") +
           title + QStringLiteral("</font></div>") + GetNullHtmlBody(inner);
}

QString FillFrameTemplate(const QString& ATemplate, const QString& AInnerUrl) {
    QString s = ATemplate;
    ReplaceAnyCase(s, QStringLiteral("????????"), AInnerUrl);
    return s;
}

QString FillWelcome(const QString& ATemplate, const QString& AReply, const QDate& AToday) {
    QString s = ATemplate;
    // Month and day are padded to two digits: 5 March 2024 becomes "2024年03月05日".
    ReplaceAnyCase(s, QStringLiteral("?YYYY-MM-dd?"),
                   QString::asprintf("%04d", AToday.year()) + QString::fromUtf8("年") +
                       QString::asprintf("%02d", AToday.month()) + QString::fromUtf8("月") +
                       QString::asprintf("%02d", AToday.day()) + QString::fromUtf8("日"));
    // A replacement uses up its placeholder, so when two rows carry the same name the first one
    // wins.
    for (const QString& row : ReplyRows(AReply, "welcome page")) {
        const QString name = ArticleField(row, 0);
        const QString text = ArticleField(row, 1);
        if (name == QString::fromUtf8("祝福语")) {
            ReplaceAnyCase(s, QStringLiteral("?text_1?"), text);
        } else if (name == QString::fromUtf8("历史上的今天")) {
            ReplaceAnyCase(s, QStringLiteral("?text_2?"), text);
        } else if (name.contains(QString::fromUtf8("名言"))) {
            ReplaceAnyCase(s, QStringLiteral("?title_3?"), name);
            ReplaceAnyCase(s, QStringLiteral("?text_3?"), text);
        }
    }
    // Has to follow the rows, or their placeholders would already be gone. A missing greeting or
    // history entry reads "无", while a missing saying leaves its title and text blank.
    ReplaceAnyCase(s, QStringLiteral("?text_1?"), QString::fromUtf8("无"));
    ReplaceAnyCase(s, QStringLiteral("?text_2?"), QString::fromUtf8("无"));
    ReplaceAnyCase(s, QStringLiteral("?text_3?"), QString());
    ReplaceAnyCase(s, QStringLiteral("?title_3?"), QString());
    s.replace(QStringLiteral("LINE-HEIGHT: 17pt"), QStringLiteral("LINE-HEIGHT: 23pt"));
    return s;
}

QString FillWelcome2(const QString& ATemplate, const QString& AReply) {
    QString s = ATemplate;
    for (const QString& row : ReplyRows(AReply, "second welcome page")) {
        const QString code = ArticleField(row, 0);
        // A row without a module code would match every module's placeholders.
        if (code.isEmpty()) continue;
        const QString name = ArticleField(row, 1);
        bool ok = false;
        double rise = ArticleField(row, 2).toDouble(&ok);
        if (!ok || !std::isfinite(rise)) rise = 0;
        ReplaceAnyCase(s, code + QStringLiteral("_SName"), name);
        // Must come before the "_Rise" replacement, which is a prefix of this placeholder. In the
        // other order a rise of 1.25 would turn "JMW_SWZS_RiseStyle" into "累积1.25%Style".
        ReplaceAnyCase(s, code + QStringLiteral("_RiseStyle"),
                       rise > 0 ? QStringLiteral("lz") : QStringLiteral("ld"));
        // Values that would round to zero are set to 0.0 so that -0.004 prints "0.00" and not
        // "-0.00". The style above uses the unrounded value, so 0.003 shows "0.00%" with "lz".
        ReplaceAnyCase(s, code + QStringLiteral("_Rise"),
                       QString::fromUtf8("累积") +
                           QString::number(std::fabs(rise) < 0.005 ? 0.0 : rise, 'f', 2) + QLatin1Char('%'));
    }
    // Blanks the name and rise of listed modules that had no row. Run any earlier, it would wipe
    // placeholders the rows still need.
    for (const char* module : C_WelcomeModules) {
        ReplaceAnyCase(s, QString::fromLatin1(module) + QStringLiteral("_Rise"), QString());
        ReplaceAnyCase(s, QString::fromLatin1(module) + QStringLiteral("_SName"), QString());
    }
    s.replace(QStringLiteral("LINE-HEIGHT: 17pt"), QStringLiteral("LINE-HEIGHT: 23pt"));
    return s;
}

QString WithCharsetDeclaration(const QString& AHtml) {
    // The file is written as UTF-8 whatever a template declared, so a declaration is made to say so.
    static const QRegularExpression declared(
        QStringLiteral("(<meta[^>]*charset\\s*=\\s*[\"']?)([A-Za-z0-9_.:-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    // The pattern stays inside one meta tag and covers both the short form and "text/html;
    // charset=...". Group 1 keeps everything up to the value, so charset="gb2312" becomes
    // charset="utf-8" with its quotes intact.
    if (declared.match(AHtml).hasMatch()) {
        QString s = AHtml;
        s.replace(declared, QStringLiteral("\\1utf-8"));
        return s;
    }
    return QStringLiteral("<meta charset=\"utf-8\">") + AHtml;
}

QString LoadFailedPage(const QString& AAddress, const QString& AReason) {
    const QUrl url(AAddress);
    const QString scheme = url.scheme().toLower();
    // An empty or relative address has no scheme and so gets no link; the address is still shown
    // as text.
    const bool linkable =
        url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                          scheme == QLatin1String("file"));
    QString retry;
    if (linkable)
        retry = QStringLiteral("<p><a id=\"retry\" href=\"%1\">重试</a></p>")
                    .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped());
    // All four values go into a single arg call, which does not search inserted text for
    // placeholders. With chained calls, an address containing "%3" or "%4" would have later values
    // written into it. An empty retry makes %4 vanish.
    return QStringLiteral(
               "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
               "<style>body{background:#181818;color:#d8d8d8;font-family:sans-serif;font-size:15px;"
               "margin:0;padding:60px 80px}h1{color:#e8c04a;font-size:22px;font-weight:normal}"
               ".address{color:#ffffff;word-break:break-all}.reason{color:#a0a0a0}"
               "a{color:#e8c04a;font-size:16px}</style></head>\n<body><h1>%1</h1>\n"
               "<p>这一页无法从下面的地址载入：</p>\n<p class=\"address\">%2</p>\n"
               "<p class=\"reason\">原因：%3</p>\n"
               "<p>请检查网络连接和信息站点的地址（Config/Marrowby.ini），然后重试。</p>\n%4"
               "</body></html>\n")
        .arg(QString::fromUtf8(C_LoadFailedTitle), AAddress.toHtmlEscaped(), AReason.toHtmlEscaped(), retry);
}

}  // namespace nimbrel

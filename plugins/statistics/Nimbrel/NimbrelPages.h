#pragma once
// The pages of the web-page windows, built as text: the article page from an article reply,
// the two welcome pages from their templates, the frame page around an inner page, and the
// helpers they share. Pure functions of their arguments (the day and the picture address come
// in), so each page can be pinned by a golden file.
//
// Server HTML goes into these pages as it is: the windows show them with scripts off and with
// no request leaving for any site but the information site (WebFormBase.h).
#include <QDate>
#include <QString>

namespace nimbrel {

// Removes every marker block, from "<FONT id=pelvoAllRights" to the next "</FONT>" (exact case),
// and every other occurrence of the same block text. A marker without a closing tag is cut off
// with the rest of the text.
QString StripMarkers(const QString& AHtml);

// The dark style block followed by the text in a left-aligned paragraph; white and near-white
// font colours in the text become black.
QString GetNullHtmlBody(const QString& AText);

// Field AIndex of an article reply: the text between the AIndex-th and the next "Г" (field 0
// is the text before the first one), trimmed of blanks and control characters; empty when no
// "Г" follows. Row ends "Ε" are not boundaries here.
QString ArticleField(const QString& AText, int AIndex);

// The article page of the first row of an article reply (title, author, date, code, source,
// origin, body), on the background picture at ABackgroundUrl.
QString ArticlePage(const QString& AReply, const QString& ABackgroundUrl);
inline QString ArticleTitle(const QString& AReply) {
    return ArticleField(AReply, 0);
}

// A frame template with every "????????" (any case) replaced by AInnerUrl.
QString FillFrameTemplate(const QString& ATemplate, const QString& AInnerUrl);

// The welcome pages read the reply's rows as every list reader does: each row ends with "ГΕ";
// a malformed row or text after the last row that is not blank ends them with the rows before
// it, and the refusal goes to the framework log.
//
// The first welcome page: the day, then the greeting, this day in history and a saying from
// the reply rows named "祝福语", "历史上的今天" and any name containing "名言".
QString FillWelcome(const QString& ATemplate, const QString& AReply, const QDate& AToday);

// The second welcome page: per module row (code, name, rise in per cent) the module's name,
// rise style ("lz" up, "ld" otherwise) and "累积" + rise; the nine modules' leftovers emptied.
QString FillWelcome2(const QString& ATemplate, const QString& AReply);

// The nine module codes of the second welcome page, in the order their leftovers are emptied.
extern const char* const C_WelcomeModules[9];

// The terminal's own page for a page that could not be loaded: it says so in Chinese, names the
// address and the reason, and offers "重试", a link to the address (only for http, https and
// file addresses; others get no link). Everything taken in is escaped.
QString LoadFailedPage(const QString& AAddress, const QString& AReason);
// The title of that page.
inline constexpr const char* C_LoadFailedTitle = "页面无法打开";

// The page as it is written to disk: a UTF-8 charset declaration first unless the page already
// declares one.
QString WithCharsetDeclaration(const QString& AHtml);

}  // namespace nimbrel

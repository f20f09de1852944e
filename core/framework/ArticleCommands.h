#pragma once
// Commands of the article plug-in TPluginArticles (libNimbrel.so) and their arguments, for the
// main program and the plug-ins that open pages through it. Arguments travel by
// address in AData (pointer-sized); ALen is not used for addresses.
#include <QString>
#include <cstddef>
#include <cstdint>

inline constexpr const char* C_ARTICLES_CLASS = "TPluginArticles";
// The caption of the main program's start page, the one page that may open new windows.
inline constexpr const char* C_START_PAGE_CAPTION = "预约云端诊股器";

enum : int {
    C_CMD_WEB_URL = 1,       // AData: const TWebPageArgs* {URL, caption}: the URL in WebForm
                             // (an empty URL: the information site's own page)
    C_CMD_ARTICLE = 8,       // AData: const TArticleKey*: the article page in WebForm
    C_CMD_ARTICLE_SKIN = 9,  // AData: const TArticleKey*: the article in the skinned frame page
    C_CMD_WELCOME = 10,      // AData: const TWebPageArgs* {template path, caption}
    C_CMD_WELCOME2 = 11,     // AData: const TWebPageArgs* {template path, caption}
};

// The article to show: the server's article table and the article's number.
struct TArticleKey {
    int32_t Tbl;
    int32_t ID;
};
static_assert(sizeof(TArticleKey) == 8 && offsetof(TArticleKey, ID) == 4);

struct TWebPageArgs {
    QString Text;  // URL or template path
    QString Caption;
};

#pragma once
// The news-column libraries, each as its descriptor: Pomret (important indices), Ombrel
// (important futures), Selmar (index futures), Haskel (key trends), Lurin (fund tips), Cravo
// (commentary), Sabrel (institutions' morning meeting) and the two columns of Tavin
// (announcements, and the announcement articles).
#include "NewsColumn.h"

extern const TNewsColumn C_NewsPomret;
extern const TNewsColumn C_NewsOmbrel;
extern const TNewsColumn C_NewsSelmar;
extern const TNewsColumn C_NewsHaskel;
extern const TNewsColumn C_NewsLurin;
extern const TNewsColumn C_NewsCravo;
extern const TNewsColumn C_NewsSabrel;
extern const TNewsColumn C_NewsTavin;
extern const TNewsColumn C_NewsZHJJ;

// Every column above, in that order.
const std::vector<const TNewsColumn*>& NewsColumns();

// libTavin.so: the announcement column and the column of announcement articles.
#include "NewsColumnMembers.h"

NEWS_COLUMN_PLUGIN(TPluginTavin, C_NewsTavin)
NEWS_COLUMN_PLUGIN(TPluginZHJJ, C_NewsZHJJ)

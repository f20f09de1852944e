// libPomret.so: the news column of its descriptor.
#include "NewsColumnMembers.h"

NEWS_COLUMN_PLUGIN(TPluginPomret, C_NewsPomret)

// libSelmar.so: the news column of its descriptor.
#include "NewsColumnMembers.h"

NEWS_COLUMN_PLUGIN(TPluginSelmar, C_NewsSelmar)

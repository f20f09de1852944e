// libLurin.so: the news column of its descriptor.
#include "NewsColumnMembers.h"

NEWS_COLUMN_PLUGIN(TPluginLurin, C_NewsLurin)

// libHaskel.so: the news column of its descriptor.
#include "NewsColumnMembers.h"

NEWS_COLUMN_PLUGIN(TPluginHaskel, C_NewsHaskel)

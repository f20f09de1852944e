#pragma once
// libHaskel.so's news column (key trends: the commentary headlines, their list and a trend item) as its
// descriptor.
#include "NewsColumn.h"

extern const TNewsColumn C_NewsHaskel;

#pragma once
// libSabrel.so's news column (the institutions' morning meeting: the commentary headlines, their
// list, and items that are pages) as its descriptor.
#include "NewsColumn.h"

extern const TNewsColumn C_NewsSabrel;

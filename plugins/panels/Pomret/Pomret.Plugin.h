#pragma once
// libPomret.so's news column (important indices: the index headlines, their list and an index item) as its
// descriptor.
#include "NewsColumn.h"

extern const TNewsColumn C_NewsPomret;

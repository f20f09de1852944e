#pragma once
// libCravo.so's news column (commentary: the commentary headlines, their list and a commentary item with its
// article) as its descriptor.
#include "NewsColumn.h"

extern const TNewsColumn C_NewsCravo;

#pragma once
// libOmbrel.so's news column (important futures: the futures headlines, their list and a futures item) as its
// descriptor.
#include "NewsColumn.h"

extern const TNewsColumn C_NewsOmbrel;

#pragma once
// libSelmar.so's news column (index futures: the headlines of indices and futures, their list and an item of
// either kind) as its descriptor.
#include "NewsColumn.h"

extern const TNewsColumn C_NewsSelmar;

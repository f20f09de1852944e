#pragma once
// libLurin.so's news column (fund tips: the commentary headlines, their list and a tip item) as its
// descriptor.
#include "NewsColumn.h"

extern const TNewsColumn C_NewsLurin;

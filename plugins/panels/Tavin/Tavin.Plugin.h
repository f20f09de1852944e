#pragma once
// libTavin.so's two news columns as their descriptors: the announcements (headlines with the
// stock's rise, their list and an announcement item) and the announcement articles (a pane whose
// cards open the article in the skinned page).
#include "NewsColumn.h"

extern const TNewsColumn C_NewsTavin;
extern const TNewsColumn C_NewsZHJJ;

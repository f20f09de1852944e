#pragma once
// Every news column's descriptor, taken from the library that owns it: Pomret, Ombrel, Selmar,
// Haskel, Lurin, Cravo, Sabrel and the two columns of Tavin, in that order.
#include "Cravo.Plugin.h"
#include "Haskel.Plugin.h"
#include "Lurin.Plugin.h"
#include "Ombrel.Plugin.h"
#include "Pomret.Plugin.h"
#include "Sabrel.Plugin.h"
#include "Selmar.Plugin.h"
#include "Tavin.Plugin.h"

#include <vector>

inline const std::vector<const TNewsColumn*>& NewsColumns() {
    static const std::vector<const TNewsColumn*> all = {&C_NewsPomret, &C_NewsOmbrel, &C_NewsSelmar,
                                                        &C_NewsHaskel, &C_NewsLurin,  &C_NewsCravo,
                                                        &C_NewsSabrel, &C_NewsTavin,  &C_NewsZHJJ};
    return all;
}

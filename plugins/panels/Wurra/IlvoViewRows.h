#pragma once
// The parts of the money-flow chart that need no window: cutting a chart reply into bars, and
// choosing which bars fit and how high they stand. Plain C++, so that the reply reader is also
// fuzzed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One bar as a chart reply gives it.
struct TIlvoRowFields {
    uint8_t Market = 0;
    std::u16string Code, Name;
    double Buy = 0, Sell = 0;
};

// The rows of a chart reply: from the start, each row runs up to and including the next "Ε",
// which must follow a "Г"; the first row that does not ends the list, as does text after the
// last "Ε" (which is refused unless it is blank). Fields: with AWithMarket market, code, name,
// bought, sold (the stocks of one sector); without, code, name, bought, sold (the sectors,
// market 0). A market outside a byte counts as 0. ARefusal, when given, gets one log line
// (UTF-8) when the walk was refused, else it is left empty.
std::vector<TIlvoRowFields> CutIlvoRows(std::u16string_view AText, bool AWithMarket,
                                        std::string* ARefusal = nullptr);

// Which rows get bars when only AColumns fit. Rows are expected from the largest inflow down
// to the largest outflow: inflow bars are rows 0 .. LastIn, outflow bars rows FirstOut .. N-1,
// each drawn on the side its position gives. -1: no bar on that side.
//
// With room for everything, every inflow and every outflow row gets its bar and rows of zero
// flow in between get none. Without room, each side gets half the columns (the outflow side
// the odd one), and a side with fewer rows than its half leaves the rest to the other. A list
// without inflows or without outflows gives all columns to the side it has; a list of zero
// flows draws nothing. A flow that is no number counts as none. There are never more bars
// than columns.
struct TIlvoBarSelection {
    int LastIn = -1;
    int FirstOut = -1;
    int InCount() const { return LastIn + 1; }
};
TIlvoBarSelection SelectIlvoBars(const std::vector<double>& ANet, int AColumns);

// Height in pixels of the bar of ANet when the largest absolute flow is AMaxAbs and the plot is
// APaintHeight high: the largest bar takes the plot height divided by 1.1, no bar is lower than
// 3. Zero flows, a zero largest flow and a plot of no height give the 3-pixel minimum instead
// of a division by zero.
int IlvoBarHeight(double ANet, double AMaxAbs, int APaintHeight);

// Number of bar columns (20 pixels and AColumnSpace each) that fit AWidth pixels less the
// margins, at most ARows.
int IlvoColumnCount(int AWidth, int ALeft, int ARight, int AColumnSpace, int ARows);

// A flow that is no number counts as none.
double IlvoFlow(double AValue);

/*
 * Picks the headline for a card by group and number, moves the card's cursor on, and finds the
 * runs of equal groups that the table merges. It keeps no state of its own: the caller holds one
 * cursor per card.
 */
#include "VekkoTicker.h"

namespace {

const TVekkoTickerRow* Locate(const std::vector<TVekkoTickerRow>& ARows, int AGroup, int ANo) {
    for (const TVekkoTickerRow& r : ARows)
        if (r.More == AGroup && r.No == ANo) return &r;
    return nullptr;
}

}  // namespace

TVekkoCard VekkoTickerStep(const std::vector<TVekkoTickerRow>& ARows, int AGroup, int& ACursor) {
    const TVekkoTickerRow* row = Locate(ARows, AGroup, ACursor);
    if (!row && ACursor != 1) {
        ACursor = 1;
        row = Locate(ARows, AGroup, ACursor);
    }
    TVekkoCard card;
    if (!row) {
        ACursor = 1;
        return card;
    }
    card.Found = true;
    card.Lines[0] = row->STitle1;
    card.Lines[1] = row->STitle2;
    card.Lines[2] = row->STitle3;
    // With Cnt 3, cursor 2 moves to 3, and cursor 3 goes back to 1 because 3 is less than 4.
    ACursor = row->Cnt < ACursor + 1 ? 1 : ACursor + 1;
    return card;
}

QString VekkoMoreText(int AMore) {
    switch (AMore) {
        case C_VEKKO_BEARISH:
            return QString::fromUtf8("看空");
        case C_VEKKO_BULLISH:
            return QString::fromUtf8("看多");
        case C_VEKKO_NEUTRAL:
            return QString::fromUtf8("看平");
        default:
            return {};
    }
}

std::vector<std::pair<int, int>> VekkoMergeRuns(const std::vector<int>& AMore) {
    std::vector<std::pair<int, int>> runs;
    size_t start = 0;
    // Goes one step past the end to close the last run: 1,1,0,2,2,2 gives (0,2) and (3,3).
    for (size_t i = 1; i <= AMore.size(); ++i) {
        if (i < AMore.size() && AMore[i] == AMore[start]) continue;
        if (i - start > 1) runs.emplace_back(int(start), int(i - start));
        start = i;
    }
    return runs;
}

#pragma once
// The rules of the headline ticker, apart from any window: which headline each card shows at a
// refresh and how its cursor moves on, the table's group texts and which neighbouring group
// cells merge.
#include <QString>
#include <utility>
#include <vector>

// Headline groups.
enum : int { C_VEKKO_BEARISH = 0, C_VEKKO_BULLISH = 1, C_VEKKO_NEUTRAL = 2 };

// One headline of the ticker reply.
struct TVekkoTickerRow {
    int ID = 0, ImportID = 0;
    int More = 0;  // the group
    int No = 0;    // the headline's number within its group, from 1
    int Cnt = 0;   // the number of headlines of the group
    QString STitle1, STitle2, STitle3;
};

struct TVekkoCard {
    bool Found = false;  // false: no headline of the group, the card is blank
    QString Lines[3];
};

// The cards in pane order: the group each shows (bullish, neutral, bearish).
inline constexpr int C_VekkoCardGroup[3] = {C_VEKKO_BULLISH, C_VEKKO_NEUTRAL, C_VEKKO_BEARISH};

// One ticker step of a card: the headline of group AGroup numbered ACursor, then the cursor
// moves on (back to 1 after the group's last headline, by that headline's Cnt). When the
// group has no headline of that number (the group shrank since the last refresh) the card
// starts again at headline 1; when it has none at all the card is blank and the cursor is 1.
TVekkoCard VekkoTickerStep(const std::vector<TVekkoTickerRow>& ARows, int AGroup, int& ACursor);

// The group cell of the table: "看空", "看多", "看平"; empty for an unknown group.
QString VekkoMoreText(int AMore);
// Runs of equal neighbouring groups longer than one row, as (first row, row count).
std::vector<std::pair<int, int>> VekkoMergeRuns(const std::vector<int>& AMore);

/*
 * Supplies the names shown for the linkable quote programs.
 */
#include "RelaMarrowbyList.h"

QStringList RelaMarrowbyNames() {
    // The login file stores positions, so a name that moves changes what saved links mean. Fewer
    // names than the count would leave null pointers.
    static const char* const kNames[C_RelaMarrowbyCount] = {
        "(无)",
        "大智慧2(旧版）",
        "大智慧",
        "钱龙2006",
        "钱龙2007",
        "同花顺",
        "大福星",
        "双子星",
        "通达信",
        "分析家",
        "飞狐交易师",
        "海王星",
        "国泰君安钱龙金典版",
        "中信证券网上交易至信版",
        "申银万国神网e通金典版",
        "申银万国神网e通旗舰版",
        "财达金典2005",
        "华泰证券网上交易分析系统",
        "大智慧2（新版）",
        "广发同花顺",
    };
    QStringList names;
    for (const char* n : kNames) names << QString::fromUtf8(n);
    return names;
}

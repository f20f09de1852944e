/*
 * Holds the fixed word lists from which the sample's company, branch, press and person names are
 * taken, and hands them out as read-only spans. Branch joins three of the lists into one name,
 * while Allowed checks a finished name against the list of real ones, as the generator does for
 * each stock name it draws. The generator picks heads and industry words by position, so adding,
 * removing or moving entries changes the stocks that a given seed yields.
 */
#include "sampleNames.h"

namespace sample::names {

namespace {

// Two-character heads made of rarely paired characters: no listed company is called so.
constexpr const char* kStockHeads[] = {
    "澄岚", "溪桐", "栖岩", "岱泓", "沐川", "翎峰", "筠山", "弈湖", "澜汀", "枫屿", "荟麓", "璟川",
    "琮原", "霁岭", "禾沣", "潆洲", "岚桥", "梧溪", "汀兰", "苇渡", "棠川", "槿原", "峪泉", "湄岗",
    "渟岳", "蕴峦", "曦禾", "朔岚", "漪岫", "砚池", "枳川", "榆汀", "芃屿", "琅岫", "泷原", "霭岑",
    "苒川", "翊峰", "珩湾", "骊屿", "笙原", "弥湾", "蔚汀", "棣岭", "茗泓", "沅栖", "洵岳", "岷禾",
    "菁屿", "淙原", "杳岚", "濯川", "湍岭", "渚桐", "琪峦", "瀚汀",
};

// The position is the sector's number: TIndustryWord refers to it, and the generator derives the
// sector's code from it, 880301 for the first entry and 880303 for the third. Inserting in the
// middle renumbers those behind it.
constexpr const char* kSectors[] = {
    "银行板块", "证券保险", "房地产",   "电子元件", "医药生物", "化工行业", "钢铁有色", "汽车制造",
    "电力能源", "机械设备", "通信软件", "食品饮料", "交通运输", "商业百货", "综合行业",
};

// The number is a position in kSectors and must stay below its length, or the stock would belong
// to no sector. The generator draws words by position, so sector 14 with five words has more
// chances than sector 0 with one.
constexpr TIndustryWord kIndustryWords[] = {
    {"银行", 0},  {"证券", 1},  {"保险", 1},  {"地产", 2},  {"置业", 2},  {"电子", 3},  {"光电", 3},
    {"科技", 3},  {"医药", 4},  {"制药", 4},  {"生物", 4},  {"化工", 5},  {"新材", 5},  {"钢铁", 6},
    {"有色", 6},  {"矿业", 6},  {"汽车", 7},  {"电力", 8},  {"能源", 8},  {"煤业", 8},  {"机械", 9},
    {"重工", 9},  {"电气", 9},  {"通信", 10}, {"软件", 10}, {"信息", 10}, {"食品", 11}, {"酒业", 11},
    {"物流", 12}, {"航空", 12}, {"港口", 12}, {"高速", 12}, {"商业", 13}, {"百货", 13}, {"股份", 14},
    {"集团", 14}, {"实业", 14}, {"控股", 14}, {"发展", 14},
};

// This list and the next two may change length freely as far as Branch is concerned, since it
// wraps its indexes by the actual sizes.
constexpr const char* kSecuritiesHouses[] = {"鸿澄证券", "岚曜证券", "泓屹证券", "璞岳证券",
                                             "瑞汀证券", "沁川证券", "越岫证券", "锦岚证券"};
constexpr const char* kBranchCities[] = {"上海", "深圳", "北京", "南京", "杭州",
                                         "成都", "武汉", "广州", "西安", "厦门"};
constexpr const char* kBranchStreets[] = {"翠屏路", "望岚街", "观汀大道", "青枫路",
                                          "临溪路", "岫云路", "听涛街",   "栖桐路"};

constexpr const char* kNewspapers[] = {"澄江财经报", "岚川证券周刊", "汀洲商报",   "霁光财经日报",
                                       "蕴峰投资报", "栖桐市场导报", "财经研究所", "本站编辑部"};
constexpr const char* kResearchHouses[] = {"鸿澄证券研究所", "岫川研究院",    "汀兰投资研究中心",
                                           "朔风研究所",     "琅岫研究院",    "曦澜研究所",
                                           "璞岳证券研究部", "沁川策略研究室"};
constexpr const char* kHolders[] = {"岚川养老金一号组合",
                                    "汀洲资产管理有限公司",
                                    "岫川结算代理有限公司",
                                    "霁岭人寿保险股份有限公司",
                                    "澄江成长混合型证券基金",
                                    "高管个人",
                                    "控股股东"};
constexpr const char* kExperts[] = {"王分析师", "李研究员", "张老师",   "陈顾问",
                                    "刘策略师", "赵分析师", "孙研究员", "周老师"};
constexpr const char* kExecutives[] = {"王先生", "李女士", "张先生", "陈女士",
                                       "刘先生", "赵女士", "孙先生", "周女士"};

constexpr TOverseasStock kOverseas[] = {
    {"VQLAN", "岚川网络"}, {"VQXTO", "溪桐在线"}, {"VQDHG", "岱泓购物"}, {"VQMCH", "沐川游戏"},
    {"VQYFG", "翎峰电商"}, {"VQJSH", "筠山出行"}, {"VQLHU", "澜汀视频"}, {"VQYUH", "枫屿汽车"},
};

// Real listed companies, brokerages, newspapers, fund houses and institutions.
constexpr const char* kExcluded[] = {
    // brokerages
    "中信证券",
    "国泰君安",
    "华泰证券",
    "招商证券",
    "东方财富",
    "海通证券",
    "广发证券",
    "申万宏源",
    "中国银河",
    "银河证券",
    "中金公司",
    "中信建投",
    "光大证券",
    "平安证券",
    "兴业证券",
    "国信证券",
    "安信证券",
    "长江证券",
    "方正证券",
    "东方证券",
    "国元证券",
    "西部证券",
    "东吴证券",
    "财通证券",
    "溧阳路",
    "益田路",
    // newspapers and news services
    "证券时报",
    "上海证券报",
    "中国证券报",
    "证券日报",
    "经济日报",
    "人民日报",
    "第一财经",
    "21世纪经济报道",
    "经济观察报",
    "财新",
    "新华社",
    "证券市场周刊",
    "中国基金报",
    // funds and institutions
    "全国社保基金",
    "中央汇金",
    "香港中央结算",
    "中国人寿",
    "华夏基金",
    "易方达",
    "嘉实基金",
    "南方基金",
    "博时基金",
    "华夏成长",
    "上海证券交易所",
    "深圳证券交易所",
    // listed companies
    "贵州茅台",
    "工商银行",
    "建设银行",
    "农业银行",
    "中国银行",
    "中国平安",
    "招商银行",
    "浦发银行",
    "平安银行",
    "华夏银行",
    "中信银行",
    "民生银行",
    "兴业银行",
    "宁波银行",
    "杭州银行",
    "成都银行",
    "宁德时代",
    "比亚迪",
    "万科",
    "五粮液",
    "中国石油",
    "中国石化",
    "长城汽车",
    "上汽集团",
    "东方电气",
    "东方航空",
    "南方航空",
    "中国国航",
    "恒瑞医药",
    "浙江医药",
    "云南白药",
    "紫光股份",
    "新华保险",
    "中国太保",
    "广汇能源",
    "中原高速",
    "宏达股份",
    "远大控股",
    "北辰实业",
    "申达股份",
    "大连重工",
    "重庆百货",
    "湖南发展",
    "神州信息",
    "中信重工",
    "格力电器",
    "美的集团",
    "海尔智家",
    "腾讯",
    "阿里巴巴",
    "百度",
    "京东",
    "网易",
    "拼多多",
    "携程",
    "哔哩哔哩",
    "蔚来",
    "小米",
};

}  // namespace

// The spans here and below point at constant arrays that last as long as the program, so callers
// may keep them.
std::span<const char* const> StockHeads() {
    return kStockHeads;
}
std::span<const TIndustryWord> IndustryWords() {
    return kIndustryWords;
}
std::span<const char* const> Sectors() {
    return kSectors;
}
std::span<const char* const> SecuritiesHouses() {
    return kSecuritiesHouses;
}
std::span<const char* const> BranchCities() {
    return kBranchCities;
}
std::span<const char* const> BranchStreets() {
    return kBranchStreets;
}
std::span<const char* const> Newspapers() {
    return kNewspapers;
}
std::span<const char* const> ResearchHouses() {
    return kResearchHouses;
}
std::span<const char* const> Holders() {
    return kHolders;
}
std::span<const char* const> Experts() {
    return kExperts;
}
std::span<const char* const> Executives() {
    return kExecutives;
}
std::span<const TOverseasStock> OverseasStocks() {
    return kOverseas;
}
std::span<const char* const> ExcludedNames() {
    return kExcluded;
}

// Each index wraps round its own list, so any number will do: with 8 houses, 10 cities and 8
// streets, Branch(9, 10, 3) takes house 1, city 0 and street 3 and gives 岚曜证券上海青枫路营业部.
std::string Branch(size_t AHouse, size_t ACity, size_t AStreet) {
    return std::string(kSecuritiesHouses[AHouse % std::size(kSecuritiesHouses)]) +
           kBranchCities[ACity % std::size(kBranchCities)] +
           kBranchStreets[AStreet % std::size(kBranchStreets)] + "营业部";
}

// Refuses a name that contains a listed one anywhere, not just an equal one, so a real name with a
// word added before or after it is refused too. The search compares bytes, which is exact for
// UTF-8 because a match cannot start inside a character. An empty name passes.
bool Allowed(std::string_view AName) {
    for (const char* x : kExcluded)
        if (AName.find(x) != std::string_view::npos) return false;
    return true;
}

}  // namespace sample::names

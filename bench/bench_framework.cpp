// The grid data source beside QStandardItemModel holding the same 5,000 x 20 cells, in the
// same run: filling the model, sorting it by a numeric column (ours through the grid's sorting
// proxy, the reference with its own sort) and repainting a 1,600 x 1,000 table view over it.
// Also the repaint of a card view of news cards beside a list view drawing the same cards.
//
// A repaint takes a few milliseconds, most of it Qt's text drawing, so a change in the machine's
// load between two benchmarks moves their ratio more than any difference between the models. The
// repaints therefore run beside the reference's in the same iterations (see below), as repeated
// passes shuffled among each other (random interleaving is on unless the command line says
// otherwise), and report the median pass.
#include <benchmark/benchmark.h>

#include "GridCardView.h"
#include "cxGridExt.h"
#include "gbkText.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 5000;
constexpr int kColumns = 20;
constexpr int kNumbers = kColumns - 2;
constexpr int kSortColumn = 4;     // a price column
constexpr int kShuffleColumn = 2;  // random numbers: sorting by it scrambles the row order
constexpr int kRepaintPasses = 9;
// Both views get the same cell size, so that they show the same cells whatever the style's defaults.
constexpr int kColumnWidth = 100;
constexpr int kRowHeight = 30;

struct TBenchRow {
    char Code[7];
    char Name[9];  // GBK
    double Numbers[kNumbers];
};

const std::vector<TBenchRow>& benchRows() {
    static const std::vector<TBenchRow> rows = [] {
        const char* names[] = {"浦发银行", "平安银行", "贵州茅台", "五粮液",
                               "中国平安", "招商银行", "万科Ａ",   "科大讯飞"};
        std::mt19937 rng(20240501);
        std::uniform_real_distribution<double> price(1.0, 200.0), change(-10.0, 10.0), any(0.0, 1e6);
        std::vector<TBenchRow> v(kRows);
        for (int i = 0; i < kRows; ++i) {
            TBenchRow& r = v[static_cast<size_t>(i)];
            std::snprintf(r.Code, sizeof r.Code, "%06d", (i % 2 ? 600000 : 0) + i);
            std::string gbk = platform::utf8ToGbk(names[i % 8]);
            std::memset(r.Name, 0, sizeof r.Name);
            std::memcpy(r.Name, gbk.data(), std::min(gbk.size(), sizeof r.Name - 1));
            for (int c = 0; c < kNumbers; ++c)
                r.Numbers[c] = c == kSortColumn - 2 ? price(rng) : c == 1 ? change(rng) : any(rng);
        }
        return v;
    }();
    return rows;
}

// Column captions of both models: a header of CJK captions costs its own text shaping.
QStringList benchCaptions() {
    QStringList captions{QStringLiteral("代码"), QStringLiteral("名称")};
    for (int c = 0; c < kNumbers; ++c) captions << QStringLiteral("数值%1").arg(c + 1);
    return captions;
}

class TBenchSource : public TCustomDynAryDataSource<TBenchRow> {
public:
    TBenchSource() {
        const QStringList captions = benchCaptions();
        for (int c = 0; c < kColumns; ++c) AddColumn(1 + c, captions[c]);
    }
    void Fill(const std::vector<TBenchRow>& rows) {
        SetCount(static_cast<int>(rows.size()));
        std::copy(rows.begin(), rows.end(), FRecordArray.begin());
        DataChanged();
    }
    QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override {
        const TBenchRow& r = FRecordArray[static_cast<size_t>(ARecordIndex)];
        if (AColumnTag == 1) return QByteArray(r.Code);
        if (AColumnTag == 2) return QByteArray(r.Name);
        if (AColumnTag >= 3 && AColumnTag < 3 + kNumbers) return r.Numbers[AColumnTag - 3];
        return {};
    }
};

void fillStandard(QStandardItemModel& model, const std::vector<TBenchRow>& rows) {
    model.setColumnCount(kColumns);
    model.setRowCount(static_cast<int>(rows.size()));
    model.setHorizontalHeaderLabels(benchCaptions());
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const TBenchRow& r = rows[static_cast<size_t>(i)];
        auto* code = new QStandardItem;
        code->setData(QString::fromLatin1(r.Code), Qt::DisplayRole);
        model.setItem(i, 0, code);
        auto* name = new QStandardItem;
        name->setData(QString::fromStdString(platform::gbkToUtf8(r.Name)), Qt::DisplayRole);
        model.setItem(i, 1, name);
        for (int c = 0; c < kNumbers; ++c) {
            auto* item = new QStandardItem;
            item->setData(r.Numbers[c], Qt::DisplayRole);
            model.setItem(i, 2 + c, item);
        }
    }
}

// Our source under a table view, as a grid window holds it.
struct TBenchGrid {
    TBenchSource source;
    QTableView view;
    TTableViewHelper helper{&view};
    TBenchGrid() {
        source.Fill(benchRows());
        helper.SetDataSource(&source);
    }
};

// ---- fill ------------------------------------------------------------------------------------

void BM_Fill_DataSource(benchmark::State& state) {
    const auto& rows = benchRows();
    for (auto _ : state) {
        auto source = std::make_unique<TBenchSource>();
        source->Fill(rows);
        benchmark::DoNotOptimize(source->rowCount());
        state.PauseTiming();
        source.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_Fill_DataSource)->Unit(benchmark::kMillisecond);

// A refill of a source that a sorted grid shows (what a reply does to an open window).
void BM_Fill_DataSourceIntoSortedGrid(benchmark::State& state) {
    const auto& rows = benchRows();
    TBenchGrid grid;
    grid.helper.SortProxy()->sort(kSortColumn);
    std::vector<TBenchRow> other(rows.rbegin(), rows.rend());
    bool flip = false;
    for (auto _ : state) {
        grid.source.Fill(flip ? rows : other);
        flip = !flip;
        benchmark::DoNotOptimize(grid.view.model()->rowCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_Fill_DataSourceIntoSortedGrid)->Unit(benchmark::kMillisecond);

void BM_Fill_QStandardItemModel(benchmark::State& state) {
    const auto& rows = benchRows();
    for (auto _ : state) {
        auto model = std::make_unique<QStandardItemModel>();
        fillStandard(*model, rows);
        benchmark::DoNotOptimize(model->rowCount());
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_Fill_QStandardItemModel)->Unit(benchmark::kMillisecond);

// ---- sort ------------------------------------------------------------------------------------
// Each pass starts from rows scrambled by another column, outside the timing. Both models sit
// under a table view, as a grid's model does.

void BM_Sort_DataSource(benchmark::State& state) {
    TBenchGrid grid;
    QSortFilterProxyModel* proxy = grid.helper.SortProxy();
    for (auto _ : state) {
        state.PauseTiming();
        proxy->sort(kShuffleColumn);
        state.ResumeTiming();
        proxy->sort(kSortColumn);
        benchmark::DoNotOptimize(proxy->index(0, 0).data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Sort_DataSource)->Unit(benchmark::kMillisecond);

void BM_Sort_QStandardItemModel(benchmark::State& state) {
    QStandardItemModel model;
    fillStandard(model, benchRows());
    QTableView view;
    view.setModel(&model);
    for (auto _ : state) {
        state.PauseTiming();
        model.sort(kShuffleColumn);
        state.ResumeTiming();
        model.sort(kSortColumn);
        benchmark::DoNotOptimize(model.index(0, 0).data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Sort_QStandardItemModel)->Unit(benchmark::kMillisecond);

// ---- repaint ---------------------------------------------------------------------------------
// Our repaints are timed in turns with the reference's, one of each per iteration (the order
// alternating), so that both see the same load: the benchmark's time is ours, "reference ms" the
// reference's median and "ratio" the median of ours over the reference's, pair by pair; "cpu ratio"
// is the same for the painting thread's own CPU time. (The CPU column covers both repaints of an
// iteration.) BM_Repaint_QStandardItemModel times the reference alone, as before.

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct TRenderTimes {
    double Wall;  // seconds
    double Cpu;   // seconds of this thread: no waiting for Qt's fill threads nor for the scheduler
};

// A widget rendered into an image of its own.
TRenderTimes renderInto(QWidget& AWidget, QImage& AImage) {
    const double cpu = threadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    AWidget.render(&AImage);
    benchmark::DoNotOptimize(AImage.constBits());
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            threadCpuSeconds() - cpu};
}

// A table view of a pinned size, painted into an image of its own.
class TPaintedView {
public:
    explicit TPaintedView(QTableView& view) : FView(view) {
        view.horizontalHeader()->setDefaultSectionSize(kColumnWidth);
        view.verticalHeader()->setDefaultSectionSize(kRowHeight);
        view.resize(1600, 1000);
        view.show();
        QApplication::processEvents();
        FImage = QImage(view.size(), QImage::Format_ARGB32_Premultiplied);
        // Glyph and layout caches are filled before the timing starts.
        for (int i = 0; i < 3; ++i) Render();
    }
    TRenderTimes Render() { return renderInto(FView, FImage); }
    int RowsShown() const { return FView.rowAt(FView.viewport()->height() - 1) - FView.rowAt(0) + 1; }

private:
    QTableView& FView;
    QImage FImage;
};

// The rise/fall colours of the styled grid; the styled reference shows the same ones through the
// default delegate's background and foreground roles, so both draw the same picture.
const QColor kRiseBack(0x30, 0, 0), kRiseText(0xFF, 0x54, 0x54);
const QColor kFallBack(0, 0x28, 0x28), kFallText(0, 0xFF, 0xFF);
bool benchRowRises(const TBenchRow& r) {
    return r.Numbers[1] >= 0;
}

void colourStandard(QStandardItemModel& model, const std::vector<TBenchRow>& rows) {
    const QBrush riseBack(kRiseBack), riseText(kRiseText), fallBack(kFallBack), fallText(kFallText);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const bool rises = benchRowRises(rows[static_cast<size_t>(i)]);
        for (int c = 0; c < kColumns; ++c) {
            QStandardItem* item = model.item(i, c);
            item->setData(rises ? riseBack : fallBack, Qt::BackgroundRole);
            item->setData(rises ? riseText : fallText, Qt::ForegroundRole);
        }
    }
}

// The reference grids, made once: filling and freeing 100,000 items takes longer than a pass.
struct TReferenceGrid {
    QStandardItemModel model;
    QTableView view;
    std::unique_ptr<TPaintedView> painted;
    explicit TReferenceGrid(bool AStyled) {
        fillStandard(model, benchRows());
        if (AStyled) colourStandard(model, benchRows());
        model.sort(kSortColumn);
        view.setModel(&model);
        painted = std::make_unique<TPaintedView>(view);
    }
};

// Left to the end of the process, like the application.
TReferenceGrid& referenceGrid() {
    static auto* grid = new TReferenceGrid(false);
    return *grid;
}
TReferenceGrid& styledReferenceGrid() {
    static auto* grid = new TReferenceGrid(true);
    return *grid;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// Ours and the reference in turns, the order alternating; both have Render().
template <class TPainted>
void paintInTurns(benchmark::State& state, TPainted& ours, TPainted& reference) {
    std::vector<double> referenceTimes, ratios, cpuRatios;
    bool oursFirst = false;
    for (auto _ : state) {
        TRenderTimes mine{}, theirs{};
        if (oursFirst) {
            mine = ours.Render();
            theirs = reference.Render();
        } else {
            theirs = reference.Render();
            mine = ours.Render();
        }
        oursFirst = !oursFirst;
        state.SetIterationTime(mine.Wall);
        referenceTimes.push_back(theirs.Wall);
        ratios.push_back(mine.Wall / theirs.Wall);
        if (theirs.Cpu > 0) cpuRatios.push_back(mine.Cpu / theirs.Cpu);
    }
    state.counters["reference ms"] = median(referenceTimes) * 1e3;
    state.counters["ratio"] = median(ratios);
    state.counters["cpu ratio"] = median(cpuRatios);
}

void paintBesideReference(benchmark::State& state, QTableView& view, TReferenceGrid& AReference) {
    TPaintedView ours(view);
    paintInTurns(state, ours, *AReference.painted);
    state.counters["rows shown"] = ours.RowsShown();
}

void BM_Repaint_DataSource(benchmark::State& state) {
    TBenchGrid grid;
    grid.helper.SortProxy()->sort(kSortColumn);
    paintBesideReference(state, grid.view, referenceGrid());
}
BENCHMARK(BM_Repaint_DataSource)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Repetitions(kRepaintPasses)
    ->ReportAggregatesOnly(true);

// With per-cell styles chosen by the window (a rise/fall colour per row).
void BM_Repaint_DataSourceStyled(benchmark::State& state) {
    TBenchGrid grid;
    grid.helper.SortProxy()->sort(kSortColumn);
    TGridStyle rise, fall;
    rise.Color = kRiseBack;
    rise.TextColor = kRiseText;
    fall.Color = kFallBack;
    fall.TextColor = kFallText;
    grid.helper.SetGetStyle([&](QObject*, int, int record, TGridStyle*& out) {
        out = benchRowRises(benchRows()[static_cast<size_t>(record)]) ? &rise : &fall;
        return true;
    });
    // Beside the reference showing the same colours: an uncoloured reference skips the cell
    // fills, which are most of what styling costs either way.
    paintBesideReference(state, grid.view, styledReferenceGrid());
}
BENCHMARK(BM_Repaint_DataSourceStyled)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Repetitions(kRepaintPasses)
    ->ReportAggregatesOnly(true);

void BM_Repaint_QStandardItemModel(benchmark::State& state) {
    TPaintedView& reference = *referenceGrid().painted;
    for (auto _ : state) reference.Render();
    state.counters["rows shown"] = reference.RowsShown();
}
BENCHMARK(BM_Repaint_QStandardItemModel)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepaintPasses)
    ->ReportAggregatesOnly(true);

// ---- card view -------------------------------------------------------------------------------
// A pane of 200 news cards (title; source and date on one line; a memo of key information over
// three lines under a caption that goes on over them; the leading and lagging sectors on one
// line), 480 x 1,000 pixels, beside a QListView over QStandardItemModel holding the same texts
// whose delegate draws the same card with plain QPainter calls at places it worked out once:
// what a card costs beyond drawing its texts. The two pictures are the same pixel for pixel ("same
// picture" says so; BENCH_CARD_PICTURES=<folder> saves both). Paired as the grid repaints above.

constexpr int kCards = 200;
constexpr int kCardMemoLines = 3;
constexpr int kCardCaptionWidth = 34;
const QColor kCardBack(0xF4, 0xF4, 0xF4), kCardText(0x20, 0x20, 0x20), kCardLine(0xC0, 0xC0, 0xC0);
const QColor kCardCaptionBack(0xE0, 0xE8, 0xF0), kCardCaptionText(0x00, 0x30, 0x80);

struct TBenchNews {
    QString Texts[6];  // title, source, date, key information, leading and lagging sectors
};

const std::vector<TBenchNews>& benchNews() {
    static const std::vector<TBenchNews> news = [] {
        const char* titles[] = {"沪指震荡走高 券商板块领涨", "央行开展逆回购操作", "两市成交额突破万亿",
                                "新能源汽车销量同比增长"};
        const char* infos[] = {
            "今日两市低开高走，沪指收涨百分之一，创业板指涨幅居前，北向资金全天净买入超过五十亿元，"
            "券商、保险、银行等金融板块表现活跃，市场情绪明显回暖。",
            "消息面上，多部门联合发布稳增长措施，分析人士认为政策效果将逐步显现，建议关注业绩确定性较高"
            "的消费与科技龙头。",
        };
        const char* plates[] = {"证券", "保险", "半导体", "白酒", "煤炭", "房地产"};
        std::vector<TBenchNews> v(kCards);
        for (int i = 0; i < kCards; ++i) {
            TBenchNews& n = v[static_cast<size_t>(i)];
            n.Texts[0] = QString::fromUtf8(titles[i % 4]) + QString::number(i);
            n.Texts[1] = QStringLiteral("信息中心");
            n.Texts[2] = QStringLiteral("12-%1 09:%2")
                             .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                             .arg(i % 60, 2, 10, QLatin1Char('0'));
            n.Texts[3] = QString::fromUtf8(infos[i % 2]);
            n.Texts[4] = QString::fromUtf8(plates[i % 6]);
            n.Texts[5] = QString::fromUtf8(plates[(i + 3) % 6]);
        }
        return v;
    }();
    return news;
}

const char* const kCardCaptions[6] = {"主题", "来源", "日期", "重点信息", "领涨", "领跌"};

class TBenchNewsSource : public TCustomDynAryDataSource<TBenchNews> {
public:
    TBenchNewsSource() {
        for (int c = 0; c < 6; ++c) AddColumn(1 + c, QString::fromUtf8(kCardCaptions[c]));
        SetCount(kCards);
        std::copy(benchNews().begin(), benchNews().end(), FRecordArray.begin());
        DataChanged();
    }
    QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override {
        if (AColumnTag < 1 || AColumnTag > 6) return {};
        return FRecordArray[static_cast<size_t>(ARecordIndex)].Texts[AColumnTag - 1];
    }
};

QFont benchCardFont() {
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(12);
    return f;
}

// The placement of one card's cells as the reference draws them: from the card's inner top left.
struct TReferenceCell {
    QRect Caption, Value;
    bool Memo;
    int Column;
};

class TReferenceCardDelegate : public QStyledItemDelegate {
public:
    TReferenceCardDelegate(int AWidth, QObject* AParent)
        : QStyledItemDelegate(AParent), FFont(benchCardFont()) {
        const int rh = QFontMetrics(FFont).height() + 4;
        const int inner = AWidth - 2;
        const int half = inner / 2;
        auto cell = [&](int left, int top, int width, int lines, int column) {
            const int caption = std::min(kCardCaptionWidth, width);
            FCells.push_back({QRect(left, top, caption, lines * rh),
                              QRect(left + caption, top, width - caption, lines * rh), lines > 1, column});
        };
        cell(0, 0, inner, 1, 0);
        cell(0, rh, half, 1, 1);
        cell(half, rh, inner - half, 1, 2);
        cell(0, 2 * rh, inner, kCardMemoLines, 3);
        cell(0, (2 + kCardMemoLines) * rh, half, 1, 4);
        cell(half, (2 + kCardMemoLines) * rh, inner - half, 1, 5);
        FSize = QSize(AWidth, 2 + (3 + kCardMemoLines) * rh);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {FSize.width(), FSize.height() + 1};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRect card(option.rect.topLeft(), FSize);
        painter->save();
        painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1), kCardLine);
        painter->fillRect(card, kCardLine);
        const QRect inner = card.adjusted(1, 1, -1, -1);
        painter->fillRect(inner, kCardBack);
        painter->setClipRect(inner);
        painter->setFont(FFont);
        const QFontMetrics fm(FFont);
        const QStringList texts = index.data(Qt::DisplayRole).toString().split(QLatin1Char('\n'));
        for (const TReferenceCell& c : FCells) {
            const QRect caption = c.Caption.translated(inner.topLeft());
            const QRect value = c.Value.translated(inner.topLeft());
            painter->fillRect(caption, kCardCaptionBack);
            painter->setPen(kCardCaptionText);
            const QString captionText = QString::fromUtf8(kCardCaptions[c.Column]);
            const QRect captionTextRect = caption.adjusted(3, 0, -3, 0);
            if (c.Memo)
                painter->drawText(captionTextRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                  captionText);
            else
                painter->drawText(captionTextRect, Qt::AlignLeft | Qt::AlignVCenter,
                                  fm.elidedText(captionText, Qt::ElideRight, captionTextRect.width()));
            painter->fillRect(value, kCardBack);
            painter->setPen(kCardText);
            const QRect textRect = value.adjusted(3, 0, -3, 0);
            const QString& text = texts.value(c.Column);
            if (c.Memo)
                painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
            else
                painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                                  fm.elidedText(text, Qt::ElideRight, textRect.width()));
        }
        painter->restore();
    }

private:
    QFont FFont;
    std::vector<TReferenceCell> FCells;
    QSize FSize;
};

constexpr int kCardViewWidth = 480;
constexpr int kCardViewHeight = 1000;

// A list of cards of a pinned size, painted into an image of its own.
class TPaintedCards {
public:
    explicit TPaintedCards(QListView& AView) : FView(AView) {
        AView.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        AView.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        AView.setFrameShape(QFrame::NoFrame);
        AView.resize(kCardViewWidth, kCardViewHeight);
        AView.show();
        QApplication::processEvents();
        FImage = QImage(AView.size(), QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < 3; ++i) Render();
    }
    TRenderTimes Render() { return renderInto(FView, FImage); }
    int CardsShown() const {
        return FView.indexAt(QPoint(1, FView.viewport()->height() - 1)).row() -
               FView.indexAt(QPoint(1, 1)).row() + 1;
    }
    const QImage& Image() const { return FImage; }

private:
    QListView& FView;
    QImage FImage;
};

// Ours: the news source in a card view set up as the news item windows are.
struct TBenchCards {
    TBenchNewsSource source;
    TGridStyle content, captions;
    TGridCardView view;
    std::unique_ptr<TPaintedCards> painted;
    TBenchCards() {
        content.Color = kCardBack;
        content.TextColor = kCardText;
        content.HasFont = true;
        content.Font = benchCardFont();
        captions = content;
        captions.Color = kCardCaptionBack;
        captions.TextColor = kCardCaptionText;
        view.setFont(benchCardFont());
        view.SetDataSource(&source);
        TCardViewOptions options;
        options.CardAutoWidth = true;
        options.CardBorderWidth = 1;
        options.CardIndent = 0;
        options.SeparatorWidth = 1;
        options.SeparatorColor = kCardLine;
        options.FocusRect = false;
        options.HideSelection = true;
        options.CaptionSeparator = QChar();
        options.CaptionWidth = kCardCaptionWidth;
        view.SetOptions(options);
        view.SetContentStyle(&content);
        view.SetCaptionRowStyle(&captions);
        view.SetCategoryRowStyle(&captions);
        view.SetRowCaptionStyle(&captions);
        std::vector<TCardRow> rows;
        for (int c = 0; c < 6; ++c) {
            TCardRow row{1 + c, QString::fromUtf8(kCardCaptions[c])};
            row.SameLine = c == 2 || c == 5;
            row.MemoLines = c == 3 ? kCardMemoLines : 0;
            rows.push_back(row);
        }
        view.SetRows(rows);
        painted = std::make_unique<TPaintedCards>(view);
    }
};

// The reference: one item per card holding its six texts.
struct TReferenceCards {
    QStandardItemModel model;
    QListView view;
    std::unique_ptr<TPaintedCards> painted;
    TReferenceCards() {
        for (const TBenchNews& n : benchNews()) {
            QStringList texts;
            for (const QString& t : n.Texts) texts << t;
            model.appendRow(new QStandardItem(texts.join(QLatin1Char('\n'))));
        }
        view.setModel(&model);
        view.setItemDelegate(new TReferenceCardDelegate(kCardViewWidth, &view));
        view.setFont(benchCardFont());
        painted = std::make_unique<TPaintedCards>(view);
    }
};

TReferenceCards& referenceCards() {
    static auto* cards = new TReferenceCards;
    return *cards;
}

void BM_Repaint_CardView(benchmark::State& state) {
    TBenchCards cards;
    paintInTurns(state, *cards.painted, *referenceCards().painted);
    state.counters["cards shown"] = cards.painted->CardsShown();
    // The reference is fair only while it draws what ours does, pixel for pixel.
    state.counters["same picture"] = cards.painted->Image() == referenceCards().painted->Image();
    if (const char* shots = std::getenv("BENCH_CARD_PICTURES")) {
        cards.painted->Image().save(QString::fromLocal8Bit(shots) + QStringLiteral("/cards.png"));
        referenceCards().painted->Image().save(QString::fromLocal8Bit(shots) +
                                               QStringLiteral("/cards-reference.png"));
    }
}
BENCHMARK(BM_Repaint_CardView)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Repetitions(kRepaintPasses)
    ->ReportAggregatesOnly(true);

void BM_Repaint_CardViewReference(benchmark::State& state) {
    TPaintedCards& reference = *referenceCards().painted;
    for (auto _ : state) reference.Render();
    state.counters["cards shown"] = reference.CardsShown();
}
BENCHMARK(BM_Repaint_CardViewReference)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepaintPasses)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Passes of different benchmarks take turns, so that a change of load hits all of them alike;
    // a later --benchmark_enable_random_interleaving=false on the command line still wins.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + std::min<std::ptrdiff_t>(1, argc), interleave);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    argc = count;
    argv = args.data();
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

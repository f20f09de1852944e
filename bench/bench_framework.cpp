// The grid data source beside QStandardItemModel holding the same 5,000 x 20 cells, in the
// same run: filling the model, sorting it by a numeric column (ours through the grid's sorting
// proxy, the reference with its own sort) and repainting a 1,600 x 1,000 table view over it.
//
// A repaint takes a few milliseconds, most of it Qt's text drawing, so a change in the machine's
// load between two benchmarks moves their ratio more than any difference between the models. The
// repaints therefore run beside the reference's in the same iterations (see below), as repeated
// passes shuffled among each other (random interleaving is on unless the command line says
// otherwise), and report the median pass.
#include <benchmark/benchmark.h>

#include "cxGridExt.h"
#include "gbkText.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStringList>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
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
    struct TTimes {
        double Wall;  // seconds
        double Cpu;   // seconds of this thread: no waiting for Qt's fill threads nor for the scheduler
    };
    TTimes Render() {
        const double cpu = threadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        FView.render(&FImage);
        benchmark::DoNotOptimize(FImage.constBits());
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                threadCpuSeconds() - cpu};
    }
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

void paintBesideReference(benchmark::State& state, QTableView& view, TReferenceGrid& AReference) {
    TPaintedView& reference = *AReference.painted;
    TPaintedView ours(view);
    std::vector<double> referenceTimes, ratios, cpuRatios;
    bool oursFirst = false;
    for (auto _ : state) {
        TPaintedView::TTimes mine{}, theirs{};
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

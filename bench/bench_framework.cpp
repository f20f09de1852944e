// The grid data source beside QStandardItemModel holding the same 5,000 x 20 cells, in the
// same run: filling the model, sorting it by a numeric column (ours through the grid's sorting
// proxy, the reference with its own sort) and repainting a 1,600 x 1,000 table view over it.
#include <benchmark/benchmark.h>

#include "cxGridExt.h"
#include "gbkText.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <cstdio>
#include <cstring>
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

class TBenchSource : public TCustomDynAryDataSource<TBenchRow> {
public:
    TBenchSource() {
        AddColumn(1, QStringLiteral("代码"));
        AddColumn(2, QStringLiteral("名称"));
        for (int c = 0; c < kNumbers; ++c) AddColumn(3 + c, QStringLiteral("数值%1").arg(c + 1));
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

void paintView(benchmark::State& state, QTableView& view) {
    view.resize(1600, 1000);
    view.show();
    QApplication::processEvents();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["rows shown"] = view.rowAt(view.viewport()->height() - 1) - view.rowAt(0) + 1;
}

void BM_Repaint_DataSource(benchmark::State& state) {
    TBenchGrid grid;
    grid.helper.SortProxy()->sort(kSortColumn);
    paintView(state, grid.view);
}
BENCHMARK(BM_Repaint_DataSource)->Unit(benchmark::kMillisecond);

// With per-cell styles chosen by the window (a rise/fall colour per row).
void BM_Repaint_DataSourceStyled(benchmark::State& state) {
    TBenchGrid grid;
    grid.helper.SortProxy()->sort(kSortColumn);
    TGridStyle rise, fall;
    rise.Color = QColor(0x30, 0, 0);
    rise.TextColor = QColor(0xFF, 0x54, 0x54);
    fall.Color = QColor(0, 0x28, 0x28);
    fall.TextColor = QColor(0, 0xFF, 0xFF);
    grid.helper.SetGetStyle([&](QObject*, int, int record, TGridStyle*& out) {
        out = benchRows()[static_cast<size_t>(record)].Numbers[1] >= 0 ? &rise : &fall;
        return true;
    });
    paintView(state, grid.view);
}
BENCHMARK(BM_Repaint_DataSourceStyled)->Unit(benchmark::kMillisecond);

void BM_Repaint_QStandardItemModel(benchmark::State& state) {
    QStandardItemModel model;
    fillStandard(model, benchRows());
    model.sort(kSortColumn);
    QTableView view;
    view.setModel(&model);
    paintView(state, view);
}
BENCHMARK(BM_Repaint_QStandardItemModel)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

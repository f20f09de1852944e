// Grid data sources, the table-view helper, per-cell styles and the grid settings files.
#include "GridCardView.h"
#include "IniFiles.h"
#include "PluginBase.h"
#include "TestSupport.h"
#include "cxGridExt.h"
#include "gbkText.h"
#include "programPath.h"
#include "testDir.h"

#include <gtest/gtest.h>
#include <QHeaderView>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

// Converts a UTF-8 literal to the GBK bytes that the sources keep, so an expected value can be
// compared byte for byte with what ValueRole or GetValueAsAnsiString returns.
QByteArray gbk(const char* utf8) {
    return QByteArray::fromStdString(platform::utf8ToGbk(utf8));
}

// Code has room for six characters and a terminator. Name is a QByteArray, so a record has to be
// copied and destroyed as an object; copying its raw bytes would break the array's reference
// count.
struct TQuoteRow {
    char Code[7];
    QByteArray Name;  // GBK
    double Price;
    double Change;
    int Volume;
};

// Tags start at 1 while columns start at 0, so tagVolume, 5, is column 4. tagFlag has no column in
// TQuoteSource; it stands for a card row that the source knows nothing of.
enum { tagCode = 1, tagName = 2, tagPrice = 3, tagChange = 4, tagVolume = 5, tagFlag = 6 };

// The constructor ties each caption to a tag and DoGetValue answers by tag alone, so the order of
// the columns and the layout of TQuoteRow can change independently. A new column needs both an
// AddColumn and a case.
class TQuoteSource : public TCustomListDataSource<TQuoteRow> {
public:
    TQuoteSource() {
        AddColumn(tagCode, QStringLiteral("代码"));
        AddColumn(tagName, QStringLiteral("名称"));
        AddColumn(tagPrice, QStringLiteral("现价"));
        AddColumn(tagChange, QStringLiteral("涨跌"));
        AddColumn(tagVolume, QStringLiteral("成交量"));
    }
    QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override {
        // at() throws std::out_of_range for an index past the records, and a negative index
        // becomes a huge size_t and throws as well.
        const TQuoteRow& r = *FRecordList.at(static_cast<size_t>(ARecordIndex));
        switch (AColumnTag) {
            case tagCode:
                return QByteArray(r.Code);
            case tagName:
                return r.Name;
            case tagPrice:
                return r.Price;
            case tagChange:
                return r.Change;
            case tagVolume:
                return r.Volume;
            default:
                // A tag without a case yields an invalid QVariant, which callers can tell from a
                // real 0 or an empty text.
                return {};
        }
    }
    void add(const char* code, const char* name, double price, double change, int volume) {
        TQuoteRow row{};
        // At most six bytes are copied into the zeroed row, so Code[6] stays the terminator:
        // "600000" fills Code[0] to Code[5] exactly, and QByteArray(r.Code) stops behind it.
        std::strncpy(row.Code, code, 6);
        row.Name = gbk(name);
        row.Price = price;
        row.Change = change;
        row.Volume = volume;
        // The views are not told here. The caller calls DataChanged() once after its last row, as
        // fillSample() does.
        Add(row);
    }
    void fillSample() {
        // Clearing first makes a second call give the same five records. They hold two gains, two
        // losses and one unchanged price, and they do not stand in price order, so sorting visibly
        // moves them.
        Clear();
        add("600000", "浦发银行", 10.52, 0.12, 120034);
        add("000001", "平安银行", 12.30, -0.25, 230001);
        add("600519", "贵州茅台", 1688.00, 0.0, 15003);
        add("000858", "五粮液", 150.25, 3.51, 50120);
        add("601318", "中国平安", 48.70, -1.02, 80077);
        DataChanged();
    }
};

class Grids : public ::testing::Test {
protected:
    // Qt needs an application object before the first widget is created, so testApp() comes before
    // any test body.
    void SetUp() override { testApp(); }
};

}  // namespace

TEST_F(Grids, SourceServesCellsByTagAndShowsGbkConverted) {
    TQuoteSource source;
    source.fillSample();
    EXPECT_EQ(source.rowCount(), 5);
    EXPECT_EQ(source.columnCount(), 5);
    EXPECT_EQ(source.headerData(1, Qt::Horizontal, TCustomDataSourceBase::TagRole).toInt(), tagName);
    EXPECT_EQ(source.headerData(1, Qt::Horizontal).toString(), QStringLiteral("名称"));
    // The lookup turns a tag into a zero-based column position, and a tag that no column carries
    // gives -1.
    EXPECT_EQ(source.ColumnOfTag(tagVolume), 4);
    EXPECT_EQ(source.ColumnOfTag(99), -1);

    QModelIndex name = source.index(1, 1);
    // The same cell has two forms: the display role gives Unicode text for painting, while
    // ValueRole hands out the stored GBK bytes unchanged.
    EXPECT_EQ(name.data().toString(), QStringLiteral("平安银行"));
    EXPECT_EQ(name.data(TCustomDataSourceBase::ValueRole).toByteArray(), gbk("平安银行"));
    EXPECT_EQ(source.index(2, 2).data().toDouble(), 1688.0);
    EXPECT_EQ(source.index(2, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(source.index(4, 0).data(TCustomDataSourceBase::RecordIndexRole).toInt(), 4);

    // A record that went away before the grid was told is answered with nothing.
    source.Clear();
    EXPECT_FALSE(source.data(source.index(4, 0)).isValid());

    // The base class works without an override: adding a column creates no rows, and asking for a
    // value gives an invalid QVariant.
    TCustomDataSourceBase base;
    base.AddColumn(1, "x");
    EXPECT_FALSE(base.DoGetValue(0, 1).isValid());
    EXPECT_EQ(base.rowCount(), 0);
}

TEST_F(Grids, DataChangedKeepsTheFocusedRowUnlessTheCountChanged) {
    TQuoteSource source;
    source.fillSample();
    QTableView view;
    TTableViewHelper helper(&view);
    helper.SetDataSource(&source);
    EXPECT_EQ(helper.DataSource(), &source);
    // The index has to come from view.model(), not from the source, because the helper can place a
    // sort proxy between them and a view ignores indexes of another model.
    view.setCurrentIndex(view.model()->index(3, 0));
    EXPECT_EQ(helper.GetRowIndex(), 3);

    source.DataChanged();
    EXPECT_EQ(helper.GetRowIndex(), 3);

    // Going from five records to six is a change of count. The focus is dropped and GetRowIndex()
    // becomes -1, whereas the DataChanged() above, with five before and after, left row 3 focused.
    source.add("600036", "招商银行", 35.1, 0.3, 1000);
    source.DataChanged();
    EXPECT_EQ(view.model()->rowCount(), 6);
    EXPECT_EQ(helper.GetRowIndex(), -1);
    EXPECT_FALSE(helper.GetValue(0).isValid()) << "no focused row: no value";
}

TEST_F(Grids, SortedRowsMapToTheirRecordsAndValuesConvert) {
    TQuoteSource source;
    source.fillSample();
    QTableView view;
    TTableViewHelper helper(&view);
    helper.SetDataSource(&source);

    // Emitting the header's signal stands in for a mouse click. The first click on a column sorts
    // ascending and the second turns the order round.
    emit view.horizontalHeader()->sectionClicked(2);  // price ascending
    view.setCurrentIndex(view.model()->index(0, 0));  // cheapest: 600000
    EXPECT_EQ(helper.GetRowIndex(), 0);
    EXPECT_EQ(helper.GetRecordIndex(), 0);
    emit view.horizontalHeader()->sectionClicked(2);  // descending: 600519 first
    view.setCurrentIndex(view.model()->index(0, 0));
    EXPECT_EQ(helper.GetRowIndex(), 0);
    // Row and record part company here: the dearest stock stands in view row 0 but is record 2 of
    // the source. Code that goes back to the source must use GetRecordIndex().
    EXPECT_EQ(helper.GetRecordIndex(), 2);
    EXPECT_EQ(helper.GetValueAsAnsiString(0), QByteArray("600519"));
    EXPECT_EQ(helper.GetValueAsString(1), QStringLiteral("贵州茅台"));
    EXPECT_EQ(helper.GetValueAsAnsiString(1), gbk("贵州茅台"));
    EXPECT_EQ(helper.GetValueAsFloat(2), 1688.0);
    EXPECT_EQ(helper.GetValueAsInteger(4), 15003);
    // Items count from 0 in column order, so item 3 is the change, 0.0 for this record, and item 4
    // the volume, 15003. Zero converts to false and the nonzero volume to true.
    EXPECT_FALSE(helper.GetValueAsBoolean(3)) << "change 0";
    EXPECT_TRUE(helper.GetValueAsBoolean(4));
    EXPECT_FALSE(helper.GetValue(5).isValid()) << "no such item";
}

TEST_F(Grids, IntegerConversionRoundsHalfToEven) {
    struct TDoubles : TCustomDynAryDataSource<double> {
        TDoubles() { AddColumn(1, "v"); }
        QVariant DoGetValue(int r, int) const override { return FRecordArray.at(static_cast<size_t>(r)); }
        // The element must exist before it is assigned, and the grid is told last. The count goes
        // from 0 to 1 on the first call and stays 1 afterwards.
        void set(double v) {
            SetCount(1);
            FRecordArray[0] = v;
            DataChanged();
        }
    } source;
    QTableView view;
    TTableViewHelper helper(&view);
    helper.SetDataSource(&source);
    // A tie goes to the even neighbour, so 2.5 gives 2 but 3.5 gives 4, and -2.5 gives -2. Values
    // off the tie round to the nearest, and 1e12, which does not fit an int, gives 0.
    struct Case {
        double value;
        int expected;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.4999, 2}, {2.6, 3}, {-0.5, 0}, {1e12, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        source.set(c.value);
        // The conversions read the focused row, so one is set in every round; the first set()
        // changes the record count and would otherwise leave none.
        view.setCurrentIndex(view.model()->index(0, 0));
        EXPECT_EQ(helper.GetValueAsInteger(0), c.expected);
        // The date-time conversion passes the double through without rounding, even for 1e12,
        // which the integer conversion turns into 0.
        EXPECT_EQ(helper.GetValueAsDateTime(0), c.value);
    }
}

namespace {

// Every construction adds one to alive and every destruction takes one off, so a record that is
// leaked or freed twice leaves the count wrong.
struct TCounted {
    static inline int alive = 0;
    int value = 0;
    std::string text;
    TCounted() { ++alive; }
    // A defaulted copy constructor would not count the new object. Assignment can stay defaulted
    // because it creates none, and since no move constructor is declared, moves are counted as
    // copies too.
    TCounted(const TCounted& o) : value(o.value), text(o.text) { ++alive; }
    TCounted& operator=(const TCounted&) = default;
    ~TCounted() { --alive; }
};

}  // namespace

TEST_F(Grids, ListSourceOwnsItsRecords) {
    {
        TCustomListDataSource<TCounted> source;
        TCounted row;
        row.value = 5;
        row.text = "managed text";
        source.Add(row);
        row.value = 6;
        source.Add(row);
        // The two records in the source and the local row make three.
        EXPECT_EQ(TCounted::alive, 3);
        EXPECT_EQ(source.GetRecordCount(), 2);
        EXPECT_EQ(source.GetRecords(1).value, 6);
        EXPECT_EQ(source.GetRecords(0).text, "managed text");
        EXPECT_THROW(source.GetRecords(2), std::out_of_range);
        source.Clear();
        // Clear() destroys both records at once and leaves only the local row.
        EXPECT_EQ(TCounted::alive, 1);
        // One record is left in the source on purpose: row and source both end with this block, so
        // the count reaches 0 only if the source's destructor frees it.
        source.Add(row);
    }
    EXPECT_EQ(TCounted::alive, 0) << "the destructor frees every record";

    struct TPlain {
        int a;
        double b;
        char c[4];
    };
    TCustomListDataSource<TPlain> plain;
    TPlain* p = nullptr;
    // The call sets p and delivers a zeroed record. It is not added to the list, so it has to be
    // given back with DoFreeMem().
    plain.DoAllocMem(p);
    EXPECT_EQ(p->a, 0);
    EXPECT_EQ(p->b, 0.0);
    EXPECT_EQ(p->c[3], 0);
    plain.DoFreeMem(p);

    TCustomDynAryDataSource<int> dyn;
    // Growing the array is visible in rowCount() without DataChanged(). New elements start at 0,
    // and index 3 is already out of range for a count of 3.
    dyn.SetCount(3);
    EXPECT_EQ(dyn.GetCount(), 3);
    EXPECT_EQ(dyn.rowCount(), 3);
    EXPECT_EQ(dyn.GetRecords(2), 0);
    EXPECT_THROW(dyn.GetRecords(3), std::out_of_range);
    // A negative count is treated as 0 rather than being turned into a huge size.
    dyn.SetCount(-1);
    EXPECT_EQ(dyn.GetCount(), 0);
}

TEST_F(Grids, DefaultDrawTakesColoursAndFontFromTheChosenStyle) {
    TGridStyle style;
    style.Color = QColor(0x20, 0x00, 0x00);
    style.TextColor = QColor(0xFF, 0x54, 0x54);
    style.HasFont = true;
    style.Font = QFont(QStringLiteral("WenQuanYi Micro Hei"), 15, QFont::Bold);
    // These start values cannot be mistaken for the arguments expected below, so the checks prove
    // that the event was really called with them.
    int askedTag = -1, askedRecord = -1;
    QObject* askedSender = nullptr;
    TGetStyleEvent choose = [&](QObject* sender, int tag, int record, TGridStyle*& out) {
        askedSender = sender;
        askedTag = tag;
        askedRecord = record;
        // The style handed back through out decides the drawing: record 3 gets one, and for any
        // other record null leaves the option as it was.
        out = record == 3 ? &style : nullptr;
        return false;  // the answer is not consulted
    };
    QObject sender;
    QStyleOptionViewItem option;
    option.palette.setColor(QPalette::Text, Qt::black);
    TTableViewHelper::DefaultDraw(&sender, option, tagChange, 3, choose);
    EXPECT_EQ(askedSender, &sender);
    EXPECT_EQ(askedTag, tagChange);
    EXPECT_EQ(askedRecord, 3);
    EXPECT_EQ(option.backgroundBrush.color(), style.Color);
    EXPECT_EQ(option.palette.color(QPalette::Text), style.TextColor);
    EXPECT_EQ(option.font.pointSize(), 15);
    EXPECT_TRUE(option.font.bold());

    // A new option is needed because the first one already carries the style. For record 2 the
    // event gives null, so the brush stays at Qt's default, NoBrush, and the text keeps the black
    // set here.
    QStyleOptionViewItem untouched;
    untouched.palette.setColor(QPalette::Text, Qt::black);
    TTableViewHelper::DefaultDraw(&sender, untouched, tagChange, 2, choose);
    EXPECT_EQ(untouched.backgroundBrush.style(), Qt::NoBrush);
    EXPECT_EQ(untouched.palette.color(QPalette::Text), QColor(Qt::black));
}

TEST(ModuleNames, HandlesNameTheirFiles) {
    // Any address inside a loaded library finds its handle, and the handle gives the bare file
    // name without a folder. A null address gives handle 0, and handle 0 gives an empty name.
    EXPECT_EQ(ModuleFileName(ModuleHandleOf(reinterpret_cast<const void*>(&RegisterPlugin))), "libTessel.so");
    EXPECT_EQ(ModuleFileName(0), "");
    EXPECT_EQ(ModuleHandleOf(nullptr), 0u);
}

// ---------------------------------------------------------------------------------------------
// Grid settings files. Each test has a program folder of its own: test programs running alongside
// save their grids into build/tests/PluginConfig/ and would race these tests for its version file.

namespace {

// A form with one table whose settings file name depends on the form's and the table's object
// names. Two hosts built with the same name therefore read and write the same file.
class TfmGridHost : public TPluginForm {
public:
    explicit TfmGridHost(const QString& name) {
        setObjectName(name);
        auto* layout = new QVBoxLayout(this);
        view = new QTableView(this);
        view->setObjectName(QStringLiteral("tvQuotes"));
        layout->addWidget(view);
        source.fillSample();
        // The helper is a temporary that is gone after this statement, while the data source stays
        // attached to the view. Tests can make a new helper for the same view whenever they need
        // one.
        TTableViewHelper(view).SetDataSource(&source);
    }
    TQuoteSource source;
    QTableView* view;
};

// Collects files and folders as paths relative to dir. The set makes two listings comparable
// whatever order the file system returns them in.
std::set<std::string> listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.insert(fs::relative(e.path(), dir).string());
    return names;
}

class GridSettings : public Grids {
protected:
    void SetUp() override {
        // The override hides the base version, so it must be called by hand or the test would run
        // without testApp().
        Grids::SetUp();
        platform::SetProgramDirForTests(FProgram.path());
    }
    // Runs before FProgram is destroyed, so the program folder no longer points at the temporary
    // folder when that goes away.
    void TearDown() override { platform::SetProgramDirForTests({}); }
    fs::path config() const { return FProgram.path() / "PluginConfig"; }

    testsupport::TempDir FProgram{"gridprog"};
};

}  // namespace

TEST_F(GridSettings, FolderAndDefaultFileNames) {
    // Dividing by an empty path appends the trailing separator that the returned folder carries.
    // Handle 0 means PluginConfig itself, and a module handle adds a subfolder named after its
    // library.
    EXPECT_EQ(TTableViewHelper::GetPluginConfigPath(0).toStdString(), (config() / "").string());
    TModuleHandle tessel = ModuleHandleOf(reinterpret_cast<const void*>(&RegisterPlugin));
    EXPECT_EQ(TTableViewHelper::GetPluginConfigPath(tessel).toStdString(),
              (config() / "libTessel.so" / "").string());

    TfmGridHost host(QStringLiteral("fmGridHost"));
    // The expected names are written out because stored layouts are found by them: a change in how
    // they are formed would leave every saved file unread.
    EXPECT_EQ(TTableViewHelper(host.view).DefaultConfigFileName(), "e5b6eab43e693fd539b7dad60a8ac07c.ini");
    TfmGridHost chinese(QStringLiteral("fm行情"));
    chinese.view->setObjectName(QStringLiteral("tv列表"));
    EXPECT_EQ(TTableViewHelper(chinese.view).DefaultConfigFileName(), "33eb30c5a80b1772a893be144ef52a93.ini");

    // An existing folder is used whatever the spelling of its name.
    fs::create_directories(platform::programDir() / "pluginconfig");
    EXPECT_EQ(TTableViewHelper::GetPluginConfigPath(0).toStdString(),
              (platform::programDir() / "pluginconfig" / "").string());
}

TEST_F(GridSettings, SavedLayoutComesBackUnderTheSameVersion) {
    TfmGridHost saved(QStringLiteral("fmGridHost"));
    QHeaderView* header = saved.view->horizontalHeader();
    TTableViewHelper helper(saved.view);
    header->resizeSection(1, 140);
    // moveSection() takes visual places, not column numbers, hence the visualIndex() call. Column
    // 4 goes to the front and the columns before it move one place right.
    header->moveSection(header->visualIndex(4), 0);  // volume first
    header->setSectionHidden(3, true);
    helper.SetColumnSorting(0, false);
    emit header->sectionClicked(2);
    emit header->sectionClicked(2);  // price descending
    helper.SaveConfig(0, QStringLiteral("2.5"));

    const fs::path file = config() / "e5b6eab43e693fd539b7dad60a8ac07c.ini";
    ASSERT_TRUE(fs::is_regular_file(file));
    // The version is kept apart from the layout, under the layout file's name as key. The raw
    // bytes are compared, so CRLF line ends are part of the format.
    EXPECT_EQ(readWholeFile(config() / "PluginsVersion.ini"),
              "[Plugins]\r\ne5b6eab43e693fd539b7dad60a8ac07c.ini=2.5\r\n");

    TfmGridHost restored(QStringLiteral("fmGridHost"));
    TTableViewHelper again(restored.view);
    again.LoadConfig(0, QStringLiteral("2.5"));
    QHeaderView* h = restored.view->horizontalHeader();
    EXPECT_EQ(h->sectionSize(1), 140);
    EXPECT_EQ(h->visualIndex(4), 0);
    // Column 0 now stands second because the volume column was moved in front of it.
    EXPECT_EQ(h->logicalIndex(1), 0);
    EXPECT_TRUE(h->isSectionHidden(3));
    EXPECT_FALSE(again.GetColumnSorting(0));
    EXPECT_TRUE(again.GetColumnSorting(1));
    EXPECT_EQ(again.SortProxy()->sortColumn(), 2);
    EXPECT_EQ(again.SortProxy()->sortOrder(), Qt::DescendingOrder);
}

TEST_F(GridSettings, OtherVersionsIgnoreTheStoredLayout) {
    TfmGridHost saved(QStringLiteral("fmGridHost"));
    saved.view->horizontalHeader()->resizeSection(0, 155);
    TTableViewHelper(saved.view).SaveConfig(0, QStringLiteral("V1.0"));

    // The stored version must match exactly: another letter case, a longer text, a mere prefix and
    // an empty string all leave the layout alone.
    struct Case {
        const char* version;
        bool restored;
    } cases[] = {{"V1.0", true}, {"v1.0", false}, {"V1.0x", false}, {"V1.", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TfmGridHost host(QStringLiteral("fmGridHost"));
        int designWidth = host.view->horizontalHeader()->sectionSize(0);
        // If the design width happened to be 155, a restored layout could not be told from an
        // ignored one.
        ASSERT_NE(designWidth, 155);
        TTableViewHelper(host.view).LoadConfig(0, QString::fromUtf8(c.version));
        EXPECT_EQ(host.view->horizontalHeader()->sectionSize(0), c.restored ? 155 : designWidth);
    }

    // Without a version entry the stored layout counts as the same version.
    TMemIniFile versions(config() / "PluginsVersion.ini");
    versions.DeleteKey("Plugins", "e5b6eab43e693fd539b7dad60a8ac07c.ini");
    // The deletion has to reach the disk before LoadConfig() runs, since that call is given only a
    // module and a version and reads the stored file.
    versions.UpdateFile();
    TfmGridHost host(QStringLiteral("fmGridHost"));
    TTableViewHelper(host.view).LoadConfig(0, QStringLiteral("3.0"));
    EXPECT_EQ(host.view->horizontalHeader()->sectionSize(0), 155);
}

TEST_F(GridSettings, ViewsShareFilesByNameAndEntriesOfOthersSurvive) {
    TfmGridHost a(QStringLiteral("fmGridHost"));
    TfmGridHost b(QStringLiteral("fmGridHost"));
    a.view->horizontalHeader()->resizeSection(2, 99);
    TTableViewHelper(a.view).SaveConfig(0, "1.0");
    TTableViewHelper(b.view).LoadConfig(0, "1.0");
    EXPECT_EQ(b.view->horizontalHeader()->sectionSize(2), 99) << "same owner and view name: one file";

    TModuleHandle tessel = ModuleHandleOf(reinterpret_cast<const void*>(&RegisterPlugin));
    // With a module handle and an explicit name the layout goes into the module's subfolder, yet
    // its version is still entered in the shared file in PluginConfig, under the bare file name in
    // GBK.
    TTableViewHelper(a.view).SaveConfig(tessel, "1.1", QStringLiteral("行情.ini"));
    EXPECT_TRUE(fs::is_regular_file(config() / "libTessel.so" / "行情.ini"));
    TMemIniFile versions(config() / "PluginsVersion.ini");
    // Still 1.0 after the second save, so writing one entry keeps those of other grids.
    EXPECT_EQ(versions.ReadString("Plugins", "e5b6eab43e693fd539b7dad60a8ac07c.ini", ""), "1.0");
    EXPECT_EQ(versions.ReadString("Plugins", platform::utf8ToGbk("行情.ini"), ""), "1.1");
}

TEST_F(GridSettings, CardRowsComeBackUnderTheSameVersion) {
    TQuoteSource source;
    source.fillSample();
    auto tags = [](const TGridCardView& view) {
        std::vector<std::pair<int, bool>> out;
        for (const TCardRow& r : view.Rows()) out.emplace_back(r.Tag, r.Visible);
        return out;
    };
    TGridCardView saved;
    TTableViewHelper(&saved).SetDataSource(&source);
    std::vector<TCardRow> rows = saved.Rows();  // every column: tags 1 to 5
    // Rotating by three turns tags 1 2 3 4 5 into 4 5 1 2 3, so rows[1], hidden next, is tag 5.
    std::rotate(rows.begin(), rows.begin() + 3, rows.end());
    rows[1].Visible = false;
    saved.SetRows(rows);
    TTableViewHelper(&saved).SaveConfig(0, "1.0", "cards.ini");
    const std::vector<std::pair<int, bool>> stored = {{4, true}, {5, false}, {1, true}, {2, true}, {3, true}};
    ASSERT_EQ(tags(saved), stored);

    // A later design with one more row: the stored rows take their places, the new one stays.
    TGridCardView restored;
    TTableViewHelper helper(&restored);
    helper.SetDataSource(&source);
    std::vector<TCardRow> design = restored.Rows();
    // This row is in neither the source nor the stored file. Loading must keep it visible at the
    // end, behind the five rows whose stored order is applied.
    design.push_back(TCardRow{tagFlag, QStringLiteral("标记")});
    restored.SetRows(design);
    helper.LoadConfig(0, "1.0", "cards.ini");
    std::vector<std::pair<int, bool>> expected = stored;
    expected.emplace_back(tagFlag, true);
    EXPECT_EQ(tags(restored), expected);

    TGridCardView other;
    TTableViewHelper(&other).SetDataSource(&source);
    TTableViewHelper(&other).LoadConfig(0, "1.1", "cards.ini");
    EXPECT_EQ(tags(other),
              (std::vector<std::pair<int, bool>>{{1, true}, {2, true}, {3, true}, {4, true}, {5, true}}));
}

TEST_F(GridSettings, HostileNamesNeverWriteOutsidePluginConfig) {
    const fs::path program = platform::programDir();
    TfmGridHost host(QStringLiteral("fmGridHost"));
    TTableViewHelper helper(host.view);
    // A valid save first creates the folder and its version file, so they are already in the
    // listing taken before the attempts.
    helper.SaveConfig(0, "1.0", "ok.ini");
    // The names hold either path parts, with both kinds of slash, or characters with a meaning in
    // the version file, where the name becomes a key: an equals sign, a bracket, a semicolon, a
    // leading blank, a line break.
    const char* names[] = {"../escape.ini",
                           "..",
                           ".",
                           "a/b.ini",
                           "..\\escape.ini",
                           "/tmp/abs.ini",
                           "key=value.ini",
                           "[section.ini",
                           ";comment.ini",
                           " padded.ini",
                           "line\nbreak.ini"};
    // What these names could reach: the program folder, the folder above it and /tmp.
    const auto reachable = [&] {
        // Outside the program folder only the last part of each name is looked up, so
        // "../escape.ini" is sought as "escape.ini". Entries such as ".." exist before and after
        // alike and cancel out.
        std::set<std::string> found = listing(program);
        for (const fs::path& dir : {program.parent_path(), fs::path("/tmp")})
            for (const char* name : names)
                if (fs::exists(dir / fs::path(name).filename()))
                    found.insert((dir / fs::path(name).filename()).string());
        return found;
    };
    const auto before = reachable();
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_THROW(helper.SaveConfig(0, "1.0", QString::fromUtf8(name)), std::invalid_argument);
        EXPECT_THROW(helper.LoadConfig(0, "1.0", QString::fromUtf8(name)), std::invalid_argument);
    }
    EXPECT_EQ(reachable(), before);
    // Joining a folder with an absolute path drops the folder altogether, so this name would have
    // landed here directly.
    EXPECT_FALSE(fs::exists("/tmp/abs.ini"));
}

TEST_F(GridSettings, DamagedSettingsFileIsHarmless) {
    fs::create_directories(config());
    // The temporary stream closes at the end of the statement, so the whole text is on disk before
    // it is loaded.
    std::ofstream(config() / "e5b6eab43e693fd539b7dad60a8ac07c.ini", std::ios::binary)
        << "[Column.1]\r\nWidth=-5\r\nPosition=9999\r\nVisible=maybe\r\n[Column.3\r\n\xFF\xFE=\r\n[Grid]"
           "\r\nSortTag=77\r\n";
    TfmGridHost host(QStringLiteral("fmGridHost"));
    int width = host.view->horizontalHeader()->sectionSize(0);
    TTableViewHelper helper(host.view);
    // No version file was written, and a missing entry counts as the same version, so the damaged
    // values really are read.
    helper.LoadConfig(0, "1.0");
    // A negative width is ignored, and so are an unreadable visibility and a sort tag that no
    // column has. Only the position takes effect, cut to the last of the five places.
    EXPECT_EQ(host.view->horizontalHeader()->sectionSize(0), width);
    EXPECT_EQ(host.view->horizontalHeader()->visualIndex(0), 4) << "a position past the end goes last";
    EXPECT_FALSE(host.view->horizontalHeader()->isSectionHidden(0));
    EXPECT_EQ(helper.SortProxy()->sortColumn(), -1);
}

// ---------------------------------------------------------------------------------------------
// A stock list window in a tabbed MDI area, drawn offscreen; the picture is kept for a look.

namespace {

class TfmStockList : public TPluginStockFormBase {
public:
    explicit TfmStockList(QWidget* AOwner = nullptr) : TPluginStockFormBase(AOwner) {
        setWindowTitle(QStringLiteral("自选股"));
        auto* layout = new QVBoxLayout(this);
        view = new QTableView(this);
        layout->addWidget(view);
        source.fillSample();
        DataSource = &source;
        TTableViewHelper helper(view);
        helper.SetDataSource(&source);
        TPluginBase::InitStyles(view, false);
        TPluginBase::InitStyles(this);
        // The helper ends with the constructor but the callback stays with the view. It captures
        // this, and the view is a child of the same form.
        helper.SetGetStyle(
            [this](QObject* s, int c, int r, TGridStyle*& out) { return GetStyle(s, c, r, out); });
        view->horizontalHeader()->setStretchLastSection(true);
    }
    bool GetStyle(QObject*, int ColIndex, int RecordIndex, TGridStyle*& AStyle) override {
        TQuoteRow row = source.GetRecords(RecordIndex);
        // ColIndex is compared with a tag, so it carries the column's tag and not its position.
        // Names get one fixed style; all other cells of the record are coloured by the sign of its
        // change.
        AStyle = ColIndex == tagName ? Styles[stName][sttNormal] : GetStyle_RiseFall(row.Change, sttNormal);
        return AStyle != nullptr;
    }
    TQuoteSource source;
    QTableView* view;
};

TGridStyle* style(const QString& name, QColor back, QColor text) {
    // The repository keeps the style, so callers hold the pointer without deleting it.
    TGridStyle* s = StyleRepository().Add(name);
    s->Color = back;
    s->TextColor = text;
    return s;
}

}  // namespace

TEST_F(Grids, ScreenshotOfMdiAreaWithStockGrid) {
    // The styles are registered before any window is built, because the stock list's constructor
    // already calls InitStyles().
    style(QStringLiteral("Table默认"), Qt::black, QColor(0xC0, 0xC0, 0xC0));
    style(QStringLiteral("Table标题1"), QColor(0x30, 0x30, 0x30), QColor(0xFF, 0xFF, 0x80));
    TGridStyle* rise = style(QStringLiteral("Table涨"), QColor(0x30, 0x00, 0x00), QColor(0xFF, 0x54, 0x54));
    TGridStyle* fall = style(QStringLiteral("Table跌"), QColor(0x00, 0x28, 0x28), QColor(0x00, 0xFF, 0xFF));
    style(QStringLiteral("Table数字"), Qt::black, QColor(0x80, 0x80, 0x80));
    style(QStringLiteral("Table名称"), Qt::black, QColor(0xFF, 0xFF, 0x00));

    QWidget main;
    auto* area = new QMdiArea(&main);
    area->setViewMode(QMdiArea::TabbedView);
    area->setTabsClosable(true);
    auto* layout = new QVBoxLayout(&main);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    main.resize(720, 320);
    main.show();
    SetAppMainForm(&main);
    SetAppMDIArea(area);
    TWindowList list1, list2;

    TPluginForm* home = nullptr;
    CreateMDIChild<TPluginForm>(home, &list1, &list2, QStringLiteral("首页"));
    TfmStockList* stocks = nullptr;
    stocks = CreateMDIChild<TfmStockList>(stocks, &list1, &list2);
    // In an MDI area the form's parent is the sub-window wrapped round it, and that is what the
    // area activates.
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(stocks->parentWidget()));
    // A selected or current cell would be drawn in the highlight instead of its style, so both are
    // cleared before the picture is taken.
    stocks->view->selectionModel()->clear();
    QCoreApplication::processEvents();

    QImage shot = main.grab().toImage();
    const fs::path png = platform::programDir() / "framework-mdi-grid.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(png.string())));

    // Cells are painted in the colour of the style chosen for them.
    QImage grid = stocks->view->viewport()->grab().toImage();
    auto cellColour = [&](int row, int column) {
        QRect r = stocks->view->visualRect(stocks->view->model()->index(row, column));
        // Two pixels in from the lower right corner lies inside the cell but away from the grid
        // line and the text, so the background shows.
        return grid.pixelColor(r.right() - 2, r.bottom() - 2);
    };
    EXPECT_EQ(cellColour(0, 2), rise->Color) << "600000 rose";
    EXPECT_EQ(cellColour(1, 2), fall->Color) << "000001 fell";
    EXPECT_EQ(cellColour(2, 2), QColor(Qt::black)) << "600519 unchanged";
    // The area is a child of main and dies with it at the end of the test, so the application-wide
    // pointer is cleared while it is still valid.
    SetAppMDIArea(nullptr);
}

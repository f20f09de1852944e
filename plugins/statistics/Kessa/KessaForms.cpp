/*
 * Builds the grid and web windows of the statistics menu from table rows picked by the window
 * number. A query runs from the panel through Query and Ask to the function installed with
 * SetKessaAsk; the reply comes back through SourceOfKind, which finds the grid to fill. The
 * key-wizard methods let a stock code be entered from outside the window. Panel controls stay null
 * in windows that lack them, so the methods test them before use.
 */
#include "KessaForms.h"

#include "Kessa.Plugin.h"

#include "FeaturePlugin.h"
#include "Global.h"
#include "GridTable.h"
#include "WebFormBase.h"
#include "gbkText.h"

#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

TfmKessaGrid* KessaGridForms[C_KESSA_GRIDS] = {};
TfmKessaWeb* KessaWebForms[C_KESSA_WEBS] = {};

namespace {

TKessaAsk g_ask;

void Ask(int AKind, void* AData, int ALen) {
    // Query passes unused grid slots on as -1, and they end here. Without an installed function
    // the request is dropped.
    if (g_ask && AKind >= 0) g_ask(AKind, AData, ALen);
}

}  // namespace

void SetKessaAsk(TKessaAsk AAsk) {
    g_ask = std::move(AAsk);
}

TfmKessaGrid::TfmKessaGrid(int AWindow, QWidget* AOwner) : TColumnGridForm(AOwner), FWindow(AWindow) {
    const TKessaGridKind& k = Kind();
    setObjectName(QString::fromLatin1(k.FormName));
    setWindowTitle(QString::fromUtf8(k.Caption));
    resize(k.Width, k.Height);
    SetConfigOwner(ModuleHandleOf(&KessaGridForms), TPluginKessa::Version());

    AddGrid(QStringLiteral("grdTv1"), k.Columns[0]);
    // Grids are added in the order of Kinds, because SourceOfKind takes the position in Kinds as
    // the grid number.
    if (k.Kinds[1] >= 0) AddGrid(QStringLiteral("grdTv2"), k.Columns[1]);
    for (int g = 0; g < GridCount(); ++g) {
        if (k.CentredHeaders) Grid(g)->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    }
    if (k.Kinds[0] == kkFundReports)
        connect(Grid(0), &QTableView::doubleClicked, this, [this](const QModelIndex& AIndex) {
            // The source is read by record number, so the clicked index is translated through the
            // model's role. An invalid index becomes -1, which OpenReport turns away.
            OpenReport(AIndex.isValid() ? AIndex.data(TCustomDataSourceBase::RecordIndexRole).toInt() : -1);
        });

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    if (k.Panel != kpNone) {
        BuildPanel();
        lay->addWidget(cxgrpbx1);
    }
    if (GridCount() == 2) {
        // The lower grid keeps its height under the splitter; the upper one takes the rest.
        auto* split = new QSplitter(Qt::Vertical, this);
        split->addWidget(Grid(0));
        split->addWidget(Grid(1));
        split->setStretchFactor(0, 1);
        split->setStretchFactor(1, 0);
        // For 股东增减, 546 high, this gives 304 above and 242 below.
        split->setSizes({k.Height - 242, 242});
        lay->addWidget(split);
    } else {
        lay->addWidget(Grid(0));
    }
    TPluginBase::InitStyles(this);
}

TfmKessaGrid::~TfmKessaGrid() = default;

// Creates the code box and the button for either panel type; the two radio buttons and the date
// box exist only when a day can be asked too. They stay null otherwise, and Query, eventFilter and
// HandleKeyWizzard rely on that.
void TfmKessaGrid::BuildPanel() {
    const TKessaGridKind& k = Kind();
    cxgrpbx1 = new QGroupBox(QString::fromUtf8("查询"), this);
    cxgrpbx1->setObjectName(QStringLiteral("cxgrpbx1"));
    auto* row = new QHBoxLayout(cxgrpbx1);
    edt1 = new QLineEdit(cxgrpbx1);
    edt1->setObjectName(QStringLiteral("edt1"));
    // A stock code has six digits.
    edt1->setMaxLength(6);
    edt1->installEventFilter(this);
    btn1 = new QPushButton(QString::fromUtf8("查询"), cxgrpbx1);
    btn1->setObjectName(QStringLiteral("btn1"));
    if (k.Panel == kpCodeOnly) {
        row->addWidget(new QLabel(QString::fromUtf8("按代码查询"), cxgrpbx1));
        row->addWidget(edt1);
    } else {
        rb1 = new QRadioButton(QString::fromUtf8("按日期查询"), cxgrpbx1);
        rb1->setObjectName(QStringLiteral("rb1"));
        rb1->setChecked(true);
        rb2 = new QRadioButton(QString::fromUtf8("按代码查询"), cxgrpbx1);
        rb2->setObjectName(QStringLiteral("rb2"));
        edtDate1 = new QDateEdit(QDate::currentDate(), cxgrpbx1);
        edtDate1->setObjectName(QStringLiteral("edtDate1"));
        edtDate1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edtDate1->setCalendarPopup(true);
        edtDate1->installEventFilter(this);
        row->addWidget(rb1);
        row->addWidget(edtDate1);
        row->addWidget(rb2);
        row->addWidget(edt1);
        if (k.DateFocusOnPick) connect(rb1, &QRadioButton::clicked, this, [this] { edtDate1->setFocus(); });
        connect(rb2, &QRadioButton::clicked, this, [this] { edt1->setFocus(); });
    }
    row->addWidget(btn1);
    row->addStretch(1);
    connect(btn1, &QPushButton::clicked, this, &TfmKessaGrid::Query);
    cxgrpbx1->hide();  // nothing shows the panel yet: the windows open on their default lists
}

bool TfmKessaGrid::eventFilter(QObject* AWatched, QEvent* AEvent) {
    // Entering a box selects its radio button, so Query asks for what the user edited last. A
    // code-only panel has no buttons to switch, hence the test of rb1.
    if (AEvent->type() == QEvent::FocusIn && rb1) {
        if (AWatched == edt1) rb2->setChecked(true);
        if (AWatched == edtDate1) rb1->setChecked(true);
    }
    return TColumnGridForm::eventFilter(AWatched, AEvent);
}

TColumnDataSource* TfmKessaGrid::SourceOfKind(int AKind) const {
    // Stops at GridCount, so the unused -1 slot of a one-grid window is not compared.
    for (int g = 0; g < GridCount(); ++g)
        if (Kind().Kinds[g] == AKind) return Source(g);
    return nullptr;
}

void TfmKessaGrid::Query() {
    const TKessaGridKind& k = Kind();
    if (!btn1) return;
    // A code goes to every kind of the window: in 股东增减 both grids are asked, elsewhere the second
    // slot is -1 and Ask drops it. An empty box sends an empty text, which brings the default
    // list.
    if (k.Panel == kpCodeOnly || (rb2 && rb2->isChecked())) {
        // The pointers passed below refer to this local string, so the receiver must be done with
        // them when Query returns.
        const std::string code = platform::utf8ToGbk(edt1->text().toStdString());
        for (int kind : k.Kinds) Ask(kind, const_cast<char*>(code.c_str()), 0);
        return;
    }
    // Windows that offer a day have one grid, so asking the first kind is enough. The final 1
    // marks the argument as a date-time value.
    double day = DateTimeValue(edtDate1->date().startOfDay());
    Ask(k.Kinds[0], &day, 1);
}

void TfmKessaGrid::OpenReport(int ARecordIndex) {
    TColumnDataSource* source = SourceOfKind(kkFundReports);
    // Also ends the call in windows without the fund-report grid, where there is no source.
    if (!source || ARecordIndex < 0 || ARecordIndex >= source->GetRecordCount()) return;
    // The caption is formatted with the column's own format, so the web window bears the same
    // title as the row. Field 0 is the report number that goes into the address.
    const QString caption = GridCellText(source->Columns()[1], source->Value(ARecordIndex, 1));
    const QString url = KessaReportUrl(Global().G_UserLv.load(), source->Value(ARecordIndex, 0).toInt(),
                                       QDate::currentDate());
    ShowWebURL(WebForm, url, caption);
}

// The answer depends on the window's mode. With kwCodeChecked the selected radio button gives 1
// even while the focus is elsewhere; kwCodeFocused needs the focus in the code box. kwNever gives
// 2 for either box and never 1.
int TfmKessaGrid::HandleKeyWizzard() {
    const bool codeFocus = edt1 && edt1->hasFocus();
    const bool dateFocus = edtDate1 && edtDate1->hasFocus();
    switch (Kind().Wizard) {
        case kwCodeChecked:
            return rb2 && rb2->isChecked() ? 1 : dateFocus ? 2 : 0;
        case kwCodeFocused:
            return codeFocus ? 1 : dateFocus ? 2 : 0;
        case kwNever:
            return codeFocus || dateFocus ? 2 : 0;
        case kwCodeEditOnly:
            return codeFocus ? 1 : 0;
        case kwNone:
            return 0;
    }
    return 0;
}

// Enters the code and presses the button, so Query decides what is asked: in a panel with radio
// buttons the code counts only while rb2 is selected. The box cuts longer text to six characters.
void TfmKessaGrid::SetCode(const std::string& ACode, uint8_t) {
    if (!edt1) return;
    edt1->setText(QString::fromStdString(platform::gbkToUtf8(ACode)));
    btn1->click();
}

QPoint TfmKessaGrid::GetPos() {
    if (!edt1) return QPoint();
    // The screen point five pixels below the lower left corner of the code box.
    return edt1->mapToGlobal(QPoint(0, edt1->height() + 5));
}

TfmKessaWeb::TfmKessaWeb(int AWindow, QWidget* AOwner) : TPluginForm(AOwner), FWindow(AWindow) {
    setObjectName(QString::fromLatin1(C_KessaWebs[AWindow].FormName));
    setWindowTitle(QString::fromUtf8(C_KessaWebs[AWindow].Caption));
    resize(472, 243);
    wb1 = new QWebEngineView(this);
    wb1->setObjectName(QStringLiteral("wb1"));
    ShowOwnPageOnLoadFailure(wb1);
    FillForm(this, wb1);
}

TfmKessaWeb::~TfmKessaWeb() {
    // The browser goes first, while the window around it is still whole; as a deleted child it
    // also leaves the window's child list, so Qt does not free it again.
    delete wb1;
    wb1 = nullptr;
}

void TfmKessaWeb::Browse(const QUrl& AUrl) {
    // Set before the address, so that it already holds for the page about to load.
    wb1->page()->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    wb1->setUrl(AUrl);
}

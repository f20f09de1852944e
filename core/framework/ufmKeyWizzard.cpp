/*
 * Routes keys typed anywhere in the program to a small stock list and passes the chosen stock on.
 * The application-wide hook sees a key press first, asks the focused window through TakeTarget how
 * it wants the choice, and keeps the answer in the global state; then it opens the wizard and
 * feeds it text. Each text change refilters the list. Releasing Enter on the grid sends the row
 * through ChooseFocused to StrToKey, which uses the stored answer to pick the receiver.
 */
#include "ufmKeyWizzard.h"

#include "FrameworkLog.h"
#include "Global.h"
#include "PluginBase.h"
#include "PluginBaseIntf.h"
#include "SearchBar.h"
#include "cxGridExt.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

TfmKeyWizzard* fmKeyWizzard = nullptr;

namespace {

TShowStockHandler s_stockHandler;
// The window that opened the wizard with answer 1; cleared by Qt when that window goes, so a
// window closed while the wizard is open is never called.
QPointer<QWidget> s_target;

// The interface pointer is a plain pointer that nothing resets when its window dies, so it may be
// used only while s_target is still set; otherwise it is dropped here and the caller gets null.
IPluginKeyWizzard* target() {
    if (!s_target) {
        Global().G_intfKeyWizzard = nullptr;
        return nullptr;
    }
    return Global().G_intfKeyWizzard;
}

bool isWizardKey(const QString& AText) {
    if (AText.size() != 1) return false;
    const QChar c = AText[0];
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isArrow(int AKey) {
    return AKey == Qt::Key_Left || AKey == Qt::Key_Up || AKey == Qt::Key_Right || AKey == Qt::Key_Down;
}

// Keys typed into a text field, or while a modal dialog is open, belong there: the wizard and
// the chart never take them.
bool keysStayPut() {
    if (QApplication::activeModalWidget()) return true;
    QWidget* f = QApplication::focusWidget();
    if (!f || !f->isEnabled()) return false;
    // Read-only fields give the keys up. QPlainTextEdit and QTextEdit are unrelated classes in Qt,
    // so each needs its own test.
    if (auto* e = qobject_cast<QLineEdit*>(f)) return !e->isReadOnly();
    if (auto* e = qobject_cast<QPlainTextEdit*>(f)) return !e->isReadOnly();
    if (auto* e = qobject_cast<QTextEdit*>(f)) return !e->isReadOnly();
    if (auto* e = qobject_cast<QAbstractSpinBox*>(f)) return !e->isReadOnly();
    if (auto* e = qobject_cast<QComboBox*>(f)) return e->isEditable();
    return false;
}

bool wizardVisible() {
    return fmKeyWizzard && fmKeyWizzard->isVisible();
}

// The search bar, else the main program's chart window.
bool showElsewhere(const std::string& ACode, uint8_t AMarket) {
    if (ShowStockInSearchBar(ACode, AMarket)) return true;
    if (s_stockHandler) {
        s_stockHandler(ACode, AMarket);
        return true;
    }
    FrameworkLog("key wizard: no search bar and no chart window for " + ACode);
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TKeyWizzardFilter::TKeyWizzardFilter(QObject* AParent) : QSortFilterProxyModel(AParent) {}

// FList is set before the source model because the model reset can call filterAcceptsRow at once,
// which reads from FList. Null detaches the list.
void TKeyWizzardFilter::SetCodeList(TStockCodeList* AList) {
    FList = AList;
    setSourceModel(AList);
}

// The text is kept in upper case, like the values it is compared with, so a change from "sh60" to
// "SH60" causes no refiltering.
void TKeyWizzardFilter::SetFilterText(const QString& AText) {
    const QByteArray t = AText.toLatin1().toUpper();
    if (t == FText) return;
    FText = t;
    invalidateFilter();
}

bool TKeyWizzardFilter::filterAcceptsRow(int ASourceRow, const QModelIndex&) const {
    if (!FList) return false;
    if (FText.isEmpty()) return true;
    const QByteArray code =
        FList->DoGetValue(ASourceRow, TStockCodeList::tagMarketCode).toByteArray().toUpper();
    if (code.contains(FText)) return true;
    const QByteArray simp =
        FList->DoGetValue(ASourceRow, TStockCodeList::tagSimpCode).toByteArray().toUpper();
    return simp.contains(FText);
}

// ---------------------------------------------------------------------------------------------

TfmKeyWizzard::TfmKeyWizzard(QWidget* AParent)
    : QWidget(AParent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      edt1(new QLineEdit(this)),
      grd(new QTableView(this)),
      FFilter(new TKeyWizzardFilter(this)) {
    setWindowTitle(QString::fromUtf8("键盘精灵"));
    QFont f(QString::fromUtf8("宋体"));
    f.setPixelSize(12);
    setFont(f);
    setFixedSize(147, 186);

    // The hook writes the edit; the user never types into it.
    edt1->setEnabled(false);
    edt1->setFixedHeight(21);
    QPalette p = edt1->palette();
    p.setColor(QPalette::Disabled, QPalette::Base, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    edt1->setPalette(p);

    TGlobalState& g = Global();
    // The list is shared through the global state. Only one made here is remembered in FOwnList,
    // so the destructor never frees a list that belongs to others.
    if (!g.G_StockCodeList) {
        FOwnList = new TStockCodeList;
        g.G_StockCodeList = FOwnList;
    }
    TStockCodeList* list = g.G_StockCodeList;
    const int tags[3] = {TStockCodeList::tagMarketCode, TStockCodeList::tagName, TStockCodeList::tagSimpCode};
    const char* captions[3] = {"代码", "名称", "拼音"};
    for (int i = 0; i < 3; ++i)
        if (list->ColumnOfTag(tags[i]) < 0) list->AddColumn(tags[i], QString::fromUtf8(captions[i]));
    FFilter->SetCodeList(list);

    grd->setModel(FFilter);
    grd->horizontalHeader()->hide();
    grd->verticalHeader()->hide();
    grd->setShowGrid(false);
    grd->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grd->setSelectionBehavior(QAbstractItemView::SelectRows);
    grd->setSelectionMode(QAbstractItemView::SingleSelection);
    grd->verticalHeader()->setDefaultSectionSize(16);
    grd->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grd->setTextElideMode(Qt::ElideNone);  // a cut code is worse than a cut name
    // 62 pixels hold "SH600000" in the Windows Song font; the fonts standing in for it here
    // draw Latin wider, so the code column grows to hold a whole code.
    const int codeWidth = grd->fontMetrics().horizontalAdvance(QStringLiteral("SH600000")) + 8;
    // The filter drops rows but keeps the columns, so column numbers of the list also hold for the
    // grid.
    grd->setColumnWidth(list->ColumnOfTag(TStockCodeList::tagMarketCode), std::max(62, codeWidth));
    grd->setColumnWidth(list->ColumnOfTag(TStockCodeList::tagName), 60);
    grd->setColumnHidden(list->ColumnOfTag(TStockCodeList::tagSimpCode), true);
    grd->installEventFilter(this);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(edt1);
    lay->addWidget(grd, 1);

    connect(edt1, &QLineEdit::textChanged, this, &TfmKeyWizzard::EditChanged);
    if (!fmKeyWizzard) fmKeyWizzard = this;
}

// The filter is a child and outlives this body, so it must let go of the list before the list is
// deleted. The global pointer is cleared only if it still points to the list made here.
TfmKeyWizzard::~TfmKeyWizzard() {
    if (fmKeyWizzard == this) fmKeyWizzard = nullptr;
    FFilter->SetCodeList(nullptr);
    if (FOwnList) {
        if (Global().G_StockCodeList == FOwnList) Global().G_StockCodeList = nullptr;
        delete FOwnList;
    }
}

void TfmKeyWizzard::InitData() {
    if (TStockCodeList* list = Global().G_StockCodeList) list->DataChanged();
}

// When opening, the text is set before show, so the list appears already filtered. The focus goes
// to the grid so that arrows and Enter work on the rows; typed characters still come in through
// the hook.
void TfmKeyWizzard::SetKeyStr(const QString& AStr) {
    if (isVisible()) {
        edt1->setText(edt1->text() + AStr);
        return;
    }
    edt1->setText(AStr);
    edt1->setCursorPosition(edt1->text().size());
    edt1->deselect();
    show();
    raise();
    activateWindow();
    grd->setFocus();
}

void TfmKeyWizzard::Backspace() {
    const QString t = edt1->text();
    if (t.size() < 2)
        hide();
    else
        edt1->setText(t.left(t.size() - 1));
}

void TfmKeyWizzard::EditChanged(const QString& AText) {
    FFilter->SetFilterText(AText);
    if (FFilter->rowCount() > 0) grd->setCurrentIndex(FFilter->index(0, 0));
}

// The list holds the Shanghai codes first, so the source row decides the market: with 3 Shanghai
// codes, rows 0 to 2 give 1 and row 3 gives 2. The grid's row must be mapped back first, as
// filtering renumbers it.
int TfmKeyWizzard::FocusedMarket() const {
    const QModelIndex i = grd->currentIndex();
    TStockCodeList* list = Global().G_StockCodeList;
    if (!i.isValid() || !list) return 0;
    return FFilter->mapToSource(i).row() < list->GetCount_SH() ? 1 : 2;
}

// Cuts the two-character market prefix: "SH600000" gives "600000". A value of two characters or
// fewer gives an empty code, which ChooseFocused refuses.
std::string TfmKeyWizzard::FocusedCode() const {
    const QModelIndex i = grd->currentIndex();
    TStockCodeList* list = Global().G_StockCodeList;
    if (!i.isValid() || !list) return {};
    const QByteArray mc =
        list->DoGetValue(FFilter->mapToSource(i).row(), TStockCodeList::tagMarketCode).toByteArray();
    return mc.size() > 2 ? mc.mid(2).toStdString() : std::string();
}

// Code and market are copied first, since hiding clears the text and refilters the rows. StrToKey
// must run before hide because it refuses when the wizard is not visible. Its result is dropped,
// so true means only that a row was handed over.
bool TfmKeyWizzard::ChooseFocused() {
    const std::string code = FocusedCode();
    const int market = FocusedMarket();
    if (code.empty() || market == 0) return false;
    StrToKey(code, market);
    hide();
    return true;
}

// Places the outer frame 8 pixels inside the lower right corner: a main window 1000 wide at left 0
// and a wizard frame 155 wide give 837. This runs on every show and overrides an earlier position.
void TfmKeyWizzard::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    if (FMainWindow) {
        const QRect m = FMainWindow->frameGeometry();
        move(m.left() + m.width() - frameGeometry().width() - 8,
             m.top() + m.height() - frameGeometry().height() - 8);
    }
}

// Clearing the edit also resets the filter through EditChanged, so the next opening starts from
// the full list.
void TfmKeyWizzard::hideEvent(QHideEvent* AEvent) {
    QWidget::hideEvent(AEvent);
    edt1->clear();
}

bool TfmKeyWizzard::event(QEvent* AEvent) {
    if (AEvent->type() == QEvent::WindowDeactivate && isVisible()) hide();
    return QWidget::event(AEvent);
}

// The hook lets key releases of Enter through, so the choice is made here on release. Without a
// focused row the wizard stays open, but the key is still swallowed.
bool TfmKeyWizzard::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched == grd && AEvent->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(AEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ChooseFocused();
            return true;
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

// ---------------------------------------------------------------------------------------------

void SetKeyWizzardStockHandler(TShowStockHandler AHandler) {
    s_stockHandler = std::move(AHandler);
}

bool StrToKey(const std::string& ACode, int AMarket) {
    if (!wizardVisible()) return false;
    const auto market = static_cast<uint8_t>(AMarket);
    // TakeTarget stored this answer before the wizard opened: 0 sends the stock to the search bar
    // or chart, 1 to the window that asked, and with other values nobody gets it.
    switch (Global().G_iKeyWizHandleID) {
        case 0:
            return showElsewhere(ACode, market);
        case 1:
            if (IPluginKeyWizzard* t = target()) {
                t->SetCode(ACode, market);
                return true;
            }
            // The window that asked is gone: the stock is still shown.
            return showElsewhere(ACode, market);
        default:
            return false;
    }
}

// ---------------------------------------------------------------------------------------------

TKeyWizzardHook::TKeyWizzardHook(QObject* AParent) : QObject(AParent) {
    if (qApp) qApp->installEventFilter(this);
}

TKeyWizzardHook::~TKeyWizzardHook() {
    if (qApp) qApp->removeEventFilter(this);
}

// Walks from the focused widget outwards, so the innermost widget offering the interface wins over
// its containers.
QWidget* TKeyWizzardHook::KeyWizzardTarget() {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (dynamic_cast<IPluginKeyWizzard*>(w)) return w;
    QWidget* a = QApplication::activeWindow();
    return a && dynamic_cast<IPluginKeyWizzard*>(a) ? a : nullptr;
}

QWidget* TKeyWizzardHook::ChartWindow() {
    if (FChartWindow) return FChartWindow();
    if (!Plugins) return nullptr;
    TPluginLib* lib = Plugins->FindPlugin(QStringLiteral("TPluginBrindle"));
    TPluginBase* plugin = lib ? lib->Plugin() : nullptr;
    if (!plugin) return nullptr;
    const int handle = plugin->CallCmd(0, nullptr, 0);
    // The id goes through unsigned because a negative int would be sign-extended where WId is 64
    // bits wide and would then match no window.
    return handle ? QWidget::find(static_cast<WId>(static_cast<unsigned>(handle))) : nullptr;
}

// The old target is wiped first, so without a new one the state equals answer 0. The values are
// set only after HandleKeyWizzard has returned; if it throws, they are reset and the exception
// does not travel into Qt's event handling.
void TKeyWizzardHook::TakeTarget() {
    TGlobalState& g = Global();
    g.G_intfKeyWizzard = nullptr;
    s_target = nullptr;
    g.G_iKeyWizHandleID = 0;
    QWidget* w = KeyWizzardTarget();
    if (!w) return;
    try {
        auto* intf = dynamic_cast<IPluginKeyWizzard*>(w);
        const int answer = intf->HandleKeyWizzard();
        g.G_intfKeyWizzard = intf;
        s_target = w;
        g.G_iKeyWizHandleID = answer;
    } catch (...) {
        g.G_intfKeyWizzard = nullptr;
        s_target = nullptr;
        g.G_iKeyWizHandleID = 0;
    }
}

bool TKeyWizzardHook::eventFilter(QObject* AWatched, QEvent* AEvent) {
    const QEvent::Type type = AEvent->type();
    // The sendEvent below passes through this filter again; FRouting lets that copy by and
    // prevents endless rerouting. Qt offers a key to the native window object before the widget,
    // so only widgets are considered, or one press could count twice.
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || FRouting || !AWatched->isWidgetType())
        return QObject::eventFilter(AWatched, AEvent);
    TGlobalState& g = Global();
    if (g.G_SocketState.load() != TSocketState::ssLogon) return false;
    auto* ke = static_cast<QKeyEvent*>(AEvent);

    if (isArrow(ke->key())) {
        if (wizardVisible() || keysStayPut()) return false;
        QWidget* chart = ChartWindow();
        if (!chart || chart == AWatched) return false;
        // The same key, once, to the chart window.
        QKeyEvent copy(type, ke->key(), ke->modifiers(), ke->text(), ke->isAutoRepeat(), ke->count());
        FRouting = true;
        QApplication::sendEvent(chart, &copy);
        FRouting = false;
        return true;
    }
    if (type != QEvent::KeyPress) return false;

    const bool visible = wizardVisible();
    if (!visible && keysStayPut()) return false;
    // The target is looked up only while the wizard is closed; once open, the wizard has the focus
    // itself, and asking again would lose the window that opened it.
    if (!visible) TakeTarget();
    switch (ke->key()) {
        case Qt::Key_Backspace:
            if (!visible) return false;
            fmKeyWizzard->Backspace();
            return true;
        case Qt::Key_Escape:
            if (!visible) return false;
            fmKeyWizzard->hide();
            return true;
        default:
            break;
    }
    if (!fmKeyWizzard || !isWizardKey(ke->text()) ||
        (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const int answer = g.G_iKeyWizHandleID;
    if (answer != 0 && answer != 1) return false;
    // Opens with empty text first, because showEvent moves the wizard to the main window's corner
    // and the move to the asking window's place must come later. The typed character is then
    // appended to the empty text.
    if (!visible) fmKeyWizzard->SetKeyStr(QString());
    if (answer == 1)
        if (IPluginKeyWizzard* t = target()) fmKeyWizzard->move(t->GetPos());
    fmKeyWizzard->SetKeyStr(ke->text());
    return true;
}

/*
 * Implements the behaviour shared by plug-in windows: access to properties and methods by name,
 * docking, one-time loading and storing of layouts, scroll-bar sizing and activation reports. Qt
 * events drive most of it: the polish event loads the layouts, an accepted close stores them, and
 * a show or resize queues one scroll-bar pass that comes back through event(). Activation reaches
 * the main form by two routes, the sub window's state signal for an MDI child and changeEvent for
 * a top-level window. Overridable hooks and named calls run inside dropExceptions, so a failure
 * there ends in the log.
 */
#include "PluginFormBase.h"

#include "AppHost.h"
#include "CustomMessages.h"
#include "FrameworkLog.h"
#include "WindowList.h"
#include "cxGridExt.h"

#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <array>
#include <exception>

namespace {

void logFormError(const QString& what) {
    FrameworkLog(what.toStdString());
}

// The caller learns of a failure only through the variables f captured by reference: they keep the
// values they had before the throw, so set them to the failure answer first.
template <class F>
void dropExceptions(const char* where, F&& f) noexcept {
    try {
        f();
    } catch (const std::exception& e) {
        FrameworkLog(std::string(where) + ": " + e.what());
    } catch (...) {
        FrameworkLog(std::string(where) + ": unknown exception");
    }
}

// Scroll-bar thickness for one bar, leaving everything else to the application style.
class TScrollBarExtentStyle : public QProxyStyle {
public:
    explicit TScrollBarExtentStyle(int extent) : FExtent(extent) {}
    int Extent() const { return FExtent; }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        return metric == PM_ScrollBarExtent ? FExtent : QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    int FExtent;
};

// The early return matters because this runs after every resize, and setting a style makes the bar
// polish itself again.
void setBarExtent(QScrollBar* bar, int extent) {
    auto* current = dynamic_cast<TScrollBarExtentStyle*>(bar->style());
    if (current && current->Extent() == extent) return;
    auto* style = new TScrollBarExtentStyle(extent);
    // setStyle does not take ownership, so the bar becomes the style's parent and frees it.
    style->setParent(bar);
    bar->setStyle(style);
    // Runs after the new style is in place, so the bar no longer refers to the old one when it is
    // deleted.
    if (current && current->parent() == bar) current->deleteLater();
}

}  // namespace

TPluginForm::TPluginForm(QWidget* AOwner) : QWidget(AOwner) {
    resize(488, 280);
    setContentsMargins(10, 10, 10, 10);
    setWindowTitle(QStringLiteral("PluginForm"));
    QFont f = font();
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(12);
    setFont(f);
    setAttribute(Qt::WA_DeleteOnClose);  // closing frees the window
}

TPluginForm::~TPluginForm() {
    // Only the first registration goes: a window registered twice keeps its second entry.
    if (FSL1) FSL1->Delete(FSL1->IndexOfObject(this));
    if (FSL2) FSL2->Delete(FSL2->IndexOfObject(this));
    // The address is written to here, so the variable registered through SetOwnVar must outlive
    // the window.
    if (POwnVar.Var) POwnVar.Clear(POwnVar.Var);
}

void TPluginForm::SetWindowLists(TWindowList* AList1, TWindowList* AList2) {
    FSL1 = AList1;
    FSL2 = AList2;
}

bool TPluginForm::SetProperty(const QString& APropName, const QVariant& Value) {
    const QMetaObject& mo = TPluginForm::staticMetaObject;
    int i = mo.indexOfProperty(APropName.toLatin1().constData());
    if (i < 0) {
        logFormError(QStringLiteral("SetProperty: no property %1").arg(APropName));
        return false;
    }
    QMetaProperty p = mo.property(i);
    bool ok = false;
    // A read-only property, a value that cannot be converted and an exception all leave ok false
    // and share the message below.
    dropExceptions("SetProperty", [&] { ok = p.isWritable() && p.write(this, Value); });
    if (!ok) logFormError(QStringLiteral("SetProperty: cannot set %1").arg(APropName));
    return ok;
}

QVariant TPluginForm::GetProperty(const QString& APropName) {
    const QMetaObject& mo = TPluginForm::staticMetaObject;
    int i = mo.indexOfProperty(APropName.toLatin1().constData());
    if (i < 0) {
        logFormError(QStringLiteral("GetProperty: no property %1").arg(APropName));
        return {};
    }
    QVariant v;
    dropExceptions("GetProperty", [&] { v = mo.property(i).read(this); });
    return v;
}

// Walks the methods in meta-object order and calls the first public slot or invokable whose name,
// argument count and convertible types match. For example, "setVisible" with the integer 1 fits
// the bool parameter and is called with true. A void method answers with an invalid QVariant, as a
// failure does; only the log tells them apart.
QVariant TPluginForm::CallMethod(const QString& AName, const QVariantList& Args) {
    const QMetaObject& mo = TPluginForm::staticMetaObject;
    const QByteArray name = AName.toLatin1();
    constexpr int kMaxArgs = 10;
    if (Args.size() <= kMaxArgs) {
        for (int m = 0; m < mo.methodCount(); ++m) {
            QMetaMethod method = mo.method(m);
            if (method.name() != name || method.parameterCount() != Args.size() ||
                method.access() != QMetaMethod::Public ||
                (method.methodType() != QMetaMethod::Method && method.methodType() != QMetaMethod::Slot))
                continue;
            // convert changes the value in place, so each candidate starts from a fresh copy.
            QVariantList args = Args;
            bool fits = true;
            for (int a = 0; a < args.size() && fits; ++a) {
                QMetaType want(method.parameterType(a));
                fits = args[a].metaType() == want || args[a].convert(want);
            }
            if (!fits) continue;
            // The QGenericArgument entries hold bare pointers into typeNames and args, so both
            // must live until invoke returns.
            const QList<QByteArray> typeNames = method.parameterTypes();
            std::array<QGenericArgument, kMaxArgs> g{};
            for (int a = 0; a < args.size(); ++a)
                g[a] = QGenericArgument(typeNames[a].constData(), args[a].constData());
            QVariant result;
            QGenericReturnArgument ret;
            if (method.returnMetaType().id() != QMetaType::Void) {
                // Preallocates a value of the return type, and invoke writes straight into its
                // storage.
                result = QVariant(method.returnMetaType());
                ret = QGenericReturnArgument(method.typeName(), result.data());
            }
            bool ok = false;
            dropExceptions("CallMethod", [&] {
                // A direct call finishes before invoke returns, which the result storage and the
                // exception guard depend on. Entries of g left empty end the argument list.
                ok = method.invoke(this, Qt::DirectConnection, ret, g[0], g[1], g[2], g[3], g[4], g[5], g[6],
                                   g[7], g[8], g[9]);
            });
            if (!ok) logFormError(QStringLiteral("CallMethod: %1 failed").arg(AName));
            return ok ? result : QVariant();
        }
    }
    logFormError(QStringLiteral("CallMethod: no method %1 taking %2 arguments").arg(AName).arg(Args.size()));
    return {};
}

bool TPluginForm::GetStyle(QObject*, int, int, TGridStyle*& AStyle) {
    AStyle = nullptr;
    return false;
}

void TPluginForm::DoChangeScrollBarSize() {}
void TPluginForm::SaveConfig() {}
void TPluginForm::LoadConfig() {}

void TPluginForm::AfterConstruction() {
    if (FConfigLoaded) return;
    // Set before the call, so a LoadConfig that throws is not tried again.
    FConfigLoaded = true;
    dropExceptions("LoadConfig", [this] { LoadConfig(); });
}

// Must run while the descendant still exists, since SaveConfig is virtual. The flag lets closing,
// FreeForm and a descendant's destructor all call it, with only the first one storing.
void TPluginForm::BeforeDestruction() {
    if (FConfigSaved) return;
    FConfigSaved = true;
    dropExceptions("SaveConfig", [this] { SaveConfig(); });
}

void TPluginForm::ChangeScrollBarSize(QAbstractScrollArea* AView, int ASize) {
    if (!AView) return;
    if (AView->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        setBarExtent(AView->verticalScrollBar(), ASize);
    if (AView->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        setBarExtent(AView->horizontalScrollBar(), ASize);
    // Sent, not posted, so the view places its bars with the new thickness before this returns.
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(AView, &relayout);
}

void TPluginForm::SortColumn(QTableView* AView, int AColumn) {
    TTableViewHelper helper(AView);
    QSortFilterProxyModel* proxy = helper.SortProxy();
    if (!proxy) return;
    if (proxy->sortColumn() == AColumn && proxy->sortOrder() == Qt::DescendingOrder) {
        // Column -1 restores the source order. If column 2 was descending, sortColumn() is now -1
        // and its sorting is off, so the next call for it takes the other branch and switches
        // sorting on.
        proxy->sort(-1);
        AView->horizontalHeader()->setSortIndicatorShown(false);
        helper.SetColumnSorting(AColumn, false);
    } else if (!helper.GetColumnSorting(AColumn)) {
        helper.SetColumnSorting(AColumn, true);
    }
}

bool TPluginForm::LoadDefaultStyleSheet(QTableView*) {
    return true;
}
bool TPluginForm::LoadDefaultStyleSheet(TGridCardView*) {
    return true;
}
void TPluginForm::LoadDefaultStyleSheet(TGridBandedTableView*) {}

void TPluginForm::ManualDock(QWidget* ASite) {
    if (!ASite) return;
    if (auto* tabs = qobject_cast<QTabWidget*>(ASite)) {
        if (tabs->indexOf(this) < 0) tabs->addTab(this, windowTitle());
        show();
        return;
    }
    if (auto* dock = qobject_cast<QDockWidget*>(ASite)) {
        dock->setWidget(this);
        show();
        return;
    }
    // Qt::Widget drops any window flags so the form embeds in the site; setParent also hides it,
    // hence the show() below.
    setParent(ASite, Qt::Widget);
    QLayout* layout = ASite->layout();
    if (!layout) {
        layout = new QVBoxLayout(ASite);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(this);
    show();
}

void TPluginForm::Show() {
    show();
}

void TPluginForm::PostScrollBarSize() {
    if (FScrollBarSizePending) return;  // one pass after the current burst of layout changes
    FScrollBarSizePending = true;
    // A show and three resizes before delivery post a single message.
    PostMessage(this, WM_CHANGE_SCROLLBAR_SIZE);
}

void TPluginForm::WatchSubWindow() {
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Both a parent change and a show lead here; this check prevents a second connection to the
    // same sub window.
    if (!sub || sub == FWatchedSubWindow) return;
    FWatchedSubWindow = sub;
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
            [this, sub](Qt::WindowStates oldState, Qt::WindowStates newState) {
                // Ignores a sub window the form has since left, and reacts only to the change from
                // inactive to active.
                if (sub == parentWidget() && !(oldState & Qt::WindowActive) && (newState & Qt::WindowActive))
                    FormActivate();
            });
}

void TPluginForm::FormActivate() {
    PostMessage(AppMainForm(), WM_CHILD_ACTIVATED);
}

bool TPluginForm::event(QEvent* e) {
    if (e->type() == MessageEventType(WM_CHANGE_SCROLLBAR_SIZE)) {
        // Cleared before the handler, so a resize it causes can queue another pass.
        FScrollBarSizePending = false;
        dropExceptions("DoChangeScrollBarSize", [this] { DoChangeScrollBarSize(); });
        return true;
    }
    if (e->type() == QEvent::ParentChange) WatchSubWindow();
    if (e->type() == QEvent::Polish) AfterConstruction();
    return QWidget::event(e);
}

void TPluginForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Catches a sub window that was already the parent at construction, when event() was not yet
    // reachable.
    WatchSubWindow();
    PostScrollBarSize();
}

void TPluginForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    PostScrollBarSize();
}

void TPluginForm::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    // Without WA_DeleteOnClose closing only hides the window. Storing then would use up the single
    // save and lose later layout changes.
    if (e->isAccepted() && testAttribute(Qt::WA_DeleteOnClose)) BeforeDestruction();
}

void TPluginForm::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // ActivationChange also arrives on deactivation, hence the isActiveWindow test.
    if (e->type() == QEvent::ActivationChange && isWindow() && isActiveWindow()) FormActivate();
}

// Accepts null and widgets of other classes, which are just deleted. Deletion is immediate, so do
// not call it from one of the window's own event handlers.
void FreeForm(QWidget* AForm) {
    if (auto* form = qobject_cast<TPluginForm*>(AForm)) form->BeforeDestruction();
    delete AForm;
}

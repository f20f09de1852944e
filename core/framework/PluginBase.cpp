/*
 * Runs the plug-in side of the host process, from loading a library to the windows and styles its
 * plug-in uses. Loading a library makes its static registrars enter their classes in a registry
 * guarded by one mutex; TPluginLib then looks the class up by name and creates its single
 * instance, and TPluginList keeps the entries in request-tag order. Commands, data, menu actions
 * and the send hook pass through wrappers that log exceptions and return a result instead.
 * Teardown has a fixed order: the plug-in with its windows first, then its registry entries, then
 * the library itself.
 */
#include "PluginBase.h"

#include "FrameworkLog.h"
#include "GridBandedTableView.h"
#include "GridCardView.h"
#include "cxGridExt.h"
#include "gbkText.h"
#include "programPath.h"

#include <dlfcn.h>
#include <link.h>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

EPluginError::~EPluginError() = default;
TPluginMetaClass::~TPluginMetaClass() = default;

TPluginList* Plugins = nullptr;
QList<TPluginCommandAction*>* DynActionList = nullptr;
std::atomic<bool> G_AppIsTerm{false};
TSendDataEvent TPluginBase::FSendData;

namespace {

// ---------------------------------------------------------------------------------------------
// Class registry. Entries remember the module their class lives in, so unloading a library
// removes its classes explicitly: a library that stays mapped after dlclose (unique symbols,
// -z nodelete) never runs its finalisers, and its classes must not stay findable. When such a
// library is loaded again its initialisers do not run again, so its classes come back from the
// dormant list.

struct TRegEntry {
    TPluginClass Class;
    // A copy of the class name, so that looking through the live or dormant entries compares
    // strings without calling into the plug-in's library.
    std::string Name;
    TModuleHandle Module;
};

// Kept for each module handle and never erased, so LoadedHere still tells, after the last holder
// has gone, whether the next hold may bring dormant classes back.
struct TModuleHold {
    int Holders = 0;
    bool LoadedHere = false;  // first mapped by TPluginLib (not linked in or loaded by others)
};

// Live holds the classes that can be found, with no name twice; Dormant holds those of modules
// whose last holder has gone. Lock guards all three containers.
struct TRegistry {
    std::mutex Lock;
    std::vector<TRegEntry> Live;
    std::vector<TRegEntry> Dormant;
    std::map<TModuleHandle, TModuleHold> Modules;
};

// Created on first use, because a registrar in another library may run before the static objects
// of this unit are set up.
TRegistry& registry() {
    // Never destroyed: finalisers of libraries that outlive this one may still unregister.
    static TRegistry* r = new TRegistry;
    return *r;
}

// Called after dlopen, so on a first mapping the registrars have already filled Live. Example: two
// entries load the same library, and Holders goes 1, then 2; two releases bring it to 0 and park
// the classes. If the library stays mapped, a later load arrives with wasMapped true, Holders 0
// and LoadedHere true, and the parked classes return.
void holdModule(TModuleHandle module, bool wasMapped) {
    TRegistry& r = registry();
    std::lock_guard guard(r.Lock);
    TModuleHold& hold = r.Modules[module];
    if (hold.Holders == 0) {
        if (!wasMapped) {
            hold.LoadedHere = true;
            // The initialisers have just run and registered anew, so parked entries under this
            // handle belong to an earlier mapping and their class pointers must not come back.
            std::erase_if(r.Dormant, [&](const TRegEntry& e) { return e.Module == module; });
        } else if (hold.LoadedHere) {
            for (auto it = r.Dormant.begin(); it != r.Dormant.end();) {
                // Another library may have registered the same name in the meantime. Its class
                // keeps the name and this entry stays dormant, so a name still stands only once in
                // Live.
                bool taken = std::any_of(r.Live.begin(), r.Live.end(),
                                         [&](const TRegEntry& e) { return e.Name == it->Name; });
                if (it->Module == module && !taken) {
                    r.Live.push_back(*it);
                    it = r.Dormant.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    ++hold.Holders;
}

void releaseModule(TModuleHandle module) {
    TRegistry& r = registry();
    std::lock_guard guard(r.Lock);
    TModuleHold& hold = r.Modules[module];
    // Only the last holder parks the classes, and only for modules first mapped through
    // TPluginLib. Classes of a module that was linked in or loaded by others stay in Live,
    // whatever the count.
    if (hold.Holders > 0 && --hold.Holders == 0 && hold.LoadedHere) {
        for (auto it = r.Live.begin(); it != r.Live.end();) {
            if (it->Module == module) {
                // The copy into Dormant comes before the erase, which invalidates the element the
                // iterator points to.
                r.Dormant.push_back(*it);
                it = r.Live.erase(it);
            } else {
                ++it;
            }
        }
    }
}

// The dynamic section's address lies inside the library's own mapping, so ModuleHandleOf can turn
// it into a handle comparable with the one RegisterPlugin takes from the class object's address.
// Gives 0 when the loader has no link map for the library.
TModuleHandle moduleOfLibrary(void* library) {
    link_map* map = nullptr;
    if (::dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map) return 0;
    return ModuleHandleOf(map->l_ld);
}

// Library names come from the layout file: only a plain file name in the program folder is
// loaded, never a path that leads elsewhere.
std::filesystem::path libraryPath(const QString& name) {
    std::string n = name.toStdString();
    // The explicit length 3 makes the NUL character part of the searched set; without it the
    // string would end after the backslash, and a name with an embedded NUL would be cut short
    // when passed on as a C string.
    if (n.empty() || n == "." || n == ".." || n.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        throw EPluginError("refused plug-in library name: " + n);
    // "Foo" becomes "libFoo.so", while "Foo.so" is taken as it stands. The suffix test is
    // case-sensitive and needs at least one character before ".so".
    std::string file = n.size() > 3 && n.compare(n.size() - 3, 3, ".so") == 0 ? n : "lib" + n + ".so";
    return platform::resolvePath(platform::programDir(), file);
}

}  // namespace

// The name test and the insertion happen under one lock, so two registrations of the same name
// cannot both succeed. The refusal is logged only after the lock is released.
void RegisterPlugin(TPluginClass AClass) {
    if (!AClass) return;
    TRegistry& r = registry();
    std::string name = AClass->ClassName();
    bool refused = false;
    {
        std::lock_guard guard(r.Lock);
        refused =
            std::any_of(r.Live.begin(), r.Live.end(), [&](const TRegEntry& e) { return e.Name == name; });
        if (!refused) r.Live.push_back({AClass, name, ModuleHandleOf(AClass)});
    }
    if (refused) FrameworkLog("a plug-in class named " + name + " is already registered");
}

// Matches by class address and not by name: the registrar of a refused duplicate also ends up
// here, and must not remove the class that holds the name. Dormant is searched too, because
// TPluginLib parks the entries before dlclose runs the finalisers.
void UnRegisterPlugin(TPluginClass AClass) {
    TRegistry& r = registry();
    std::lock_guard guard(r.Lock);
    std::erase_if(r.Live, [&](const TRegEntry& e) { return e.Class == AClass; });
    std::erase_if(r.Dormant, [&](const TRegEntry& e) { return e.Class == AClass; });
}

// Searches Live only, so a class whose library has been released cannot be found even while its
// code is still mapped.
TPluginClass GetPluginClass(const QString& AName) {
    TRegistry& r = registry();
    std::string name = AName.toStdString();
    std::lock_guard guard(r.Lock);
    for (const TRegEntry& e : r.Live)
        if (e.Name == name) return e.Class;
    return nullptr;
}

// An exception leaving a static initialiser would end the process, so a failed registration is
// only logged; the later lookup by name then finds no class.
TPluginRegistrar::TPluginRegistrar(TPluginClass AClass) noexcept : FClass(AClass) {
    try {
        RegisterPlugin(AClass);
    } catch (...) {
        FrameworkLog("cannot register plug-in class " + std::string(AClass ? AClass->ClassName() : "?") +
                     ": " + DescribeException(std::current_exception()));
    }
}

TPluginRegistrar::~TPluginRegistrar() {
    UnRegisterPlugin(FClass);
}

// ---------------------------------------------------------------------------------------------
// TPluginBase

TPluginBase::TPluginBase() = default;

TPluginBase::~TPluginBase() {
    // A window may stand in two roles; each is freed once.
    std::vector<TPluginForm*> freed;
    for (TPluginForm** field : {&FDetailForm, &FGridForm, &FTableForm, &FListForm}) {
        TPluginForm* form = *field;
        // The list is searched by address alone. When a window stands in two fields, the second
        // still holds the address of a window already freed, which may be compared but not used.
        if (form && std::find(freed.begin(), freed.end(), form) == freed.end()) {
            freed.push_back(form);
            FreeForm(form);
        }
        *field = nullptr;
    }
}

// StyleChanged runs only when PluginProc returns normally. An exception skips it and travels up to
// WriteData, which answers C_PLUGIN_CALL_FAILED.
int TPluginBase::SetData(int ID, const char* Data, int DataLen) {
    int result = PluginProc(false, ID, const_cast<char*>(Data), DataLen);
    StyleChanged();
    return result;
}

int TPluginBase::PluginProc(bool, int, void*, int) {
    return 0;
}

// Static, so there is no virtual dispatch: TPluginMetaClassOf<T> calls T::Myself, and this version
// is reached only when T does not declare its own.
PPluginBase TPluginBase::Myself() {
    throw EPluginError("未override 方法 class function TPluginBase.Myself: PPluginBase; ");
}

bool TPluginBase::GetSupport(TPluginsSupportType) {
    return false;
}

IPluginGrid* TPluginBase::GetGridForm() {
    return Supports<IPluginGrid>(FGridForm);
}
IPluginTable* TPluginBase::GetTableForm() {
    return Supports<IPluginTable>(FTableForm);
}
IPluginMDIChild* TPluginBase::GetListForm() {
    return Supports<IPluginMDIChild>(FListForm);
}
IPluginDetail* TPluginBase::GetDetailForm() {
    return Supports<IPluginDetail>(FDetailForm);
}

// C_PLUGIN_CALL_FAILED stands for an exception; any other failure code is whatever PluginProc
// chose to return. The class name in the log falls back to "plug-in" for a class that was never
// registered.
int TPluginBase::CallCmd(int CmdID, void* Data, int DataLen) {
    try {
        return PluginProc(true, CmdID, Data, DataLen);
    } catch (...) {
        TPluginClass cls = ClassType();
        FrameworkLog(std::string(cls ? cls->ClassName() : "plug-in") + " command " + std::to_string(CmdID) +
                     ": " + DescribeException(std::current_exception()));
        return C_PLUGIN_CALL_FAILED;
    }
}

int TPluginBase::WriteData(int ID, const char* Data, int DataLen) {
    try {
        return SetData(ID, Data, DataLen);
    } catch (...) {
        TPluginClass cls = ClassType();
        FrameworkLog(std::string(cls ? cls->ClassName() : "plug-in") + " data " + std::to_string(ID) + ": " +
                     DescribeException(std::current_exception()));
        return C_PLUGIN_CALL_FAILED;
    }
}

void TPluginBase::StyleChanged() {}

// Raises so that a class which announces timed execution without overriding this is noticed at its
// first run.
void TPluginBase::DoTimer(QObject*) {
    throw EPluginError("开启了自动执行功能却未重载DoTimer方法");
}

TPluginClass TPluginBase::ClassType() const {
    return nullptr;
}

// Compares instances, not class names, and stops at the first match. With the instance held by the
// entries at indexes 2 and 4 the result is 3. Entries without a plug-in still count, which keeps
// the positions of those after them.
int TPluginBase::GetIndex() const {
    TPluginClass cls = ClassType();
    if (!Plugins || !cls) return 0;
    TPluginBase* single = *cls->Myself();
    if (!single) return 0;
    for (int i = 0; i < Plugins->Count(); ++i)
        if (Plugins->Items(i)->Plugin() == single) return i + 1;
    return 0;
}

// True means the hook returned without raising; it says nothing about a reply.
bool TPluginBase::DoSendData(QObject* Sender, int ProtocalID, const void* Data, int Len, const void* ExtData,
                             int ExtDataLen) {
    if (!FSendData) return false;
    try {
        FSendData(Sender, ProtocalID, Data, Len, ExtData, ExtDataLen);
        return true;
    } catch (...) {
        FrameworkLog("send hook: " + DescribeException(std::current_exception()));
        return false;
    }
}

TGridStyle* TPluginBase::GetStyleByName(const QString& AName) {
    return StyleRepository().Find(AName);
}

void TPluginBase::DockDetail(TPluginForm* AForm) {
    if (!AForm || !FDetailDockSite) return;
    AForm->ManualDock(FDetailDockSite);
    // Relies on ManualDock having added the window as the last page, which is then brought to the
    // front.
    FDetailDockSite->setCurrentIndex(FDetailDockSite->count() - 1);
}

namespace {

// Works on a copy of the view's palette and sets only the colours the style defines, so an invalid
// colour leaves the present one in place. The font is changed only when the style carries one.
void applyContentStyle(QTableView* grid, const TGridStyle* style) {
    QPalette palette = grid->palette();
    if (style->Color.isValid()) palette.setColor(QPalette::Base, style->Color);
    if (style->TextColor.isValid()) palette.setColor(QPalette::Text, style->TextColor);
    grid->setPalette(palette);
    if (style->HasFont) grid->setFont(style->Font);
}

void applyHeaderStyle(QHeaderView* header, const TGridStyle* style) {
    QString sheet;
    if (style->Color.isValid()) sheet += QStringLiteral("background-color: %1;").arg(style->Color.name());
    if (style->TextColor.isValid()) sheet += QStringLiteral("color: %1;").arg(style->TextColor.name());
    // Set even when the style has no valid colour; the rule is then empty, and it still replaces
    // the header's earlier style sheet.
    header->setStyleSheet(QStringLiteral("QHeaderView::section { %1 }").arg(sheet));
    if (style->HasFont) header->setFont(style->Font);
}

}  // namespace

namespace {

// What table and banded views share: their options, the content and the caption styles.
// Returns the caption style (null when the scheme has none).
TGridStyle* applyTableStyles(QTableView* grid, bool useGridOptions) {
    if (!useGridOptions) {
        grid->setShowGrid(false);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    }
    if (TGridStyle* content = TPluginBase::GetStyleByName(QStringLiteral("Table默认")))
        applyContentStyle(grid, content);
    TGridStyle* header = TPluginBase::GetStyleByName(QStringLiteral("Table标题1"));
    if (header) applyHeaderStyle(grid->horizontalHeader(), header);
    return header;
}

}  // namespace

void TPluginBase::InitStyles(QTableView* AGrid, bool UseGridOptions) {
    if (!AGrid) return;
    applyTableStyles(AGrid, UseGridOptions);
    // The grid-line colour is a style-sheet property in Qt, not a palette role, hence the sheet
    // here beside the palette used for the content. It replaces any sheet the view had before.
    if (TGridStyle* lines = GetStyleByName(QStringLiteral("Table分隔线")); lines && lines->Color.isValid())
        AGrid->setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; }").arg(lines->Color.name()));
}

void TPluginBase::InitStyles(TGridBandedTableView* AGrid, bool UseGridOptions) {
    if (!AGrid) return;
    // The bands get the style just applied to the column header, so both caption levels match;
    // null is passed on when the scheme has no such style.
    AGrid->BandedHeader()->SetBandStyle(applyTableStyles(AGrid, UseGridOptions));
}

void TPluginBase::InitStyles(TGridCardView* AGrid, int StyleID, bool) {
    if (!AGrid || StyleID < 0 || StyleID > 2) return;
    TGridStyle* content = GetStyleByName(QStringLiteral("Table默认"));
    // For StyleID 2 the titles reuse the content style, so captions and values look alike. A
    // missing style gives null, which makes the card view use its own palette and font.
    TGridStyle* titles = StyleID == 2 ? content : GetStyleByName(QStringLiteral("Table标题2"));
    AGrid->SetContentStyle(content);
    AGrid->SetCaptionRowStyle(titles);
    AGrid->SetCategoryRowStyle(titles);
    AGrid->SetRowCaptionStyle(titles);
    if (StyleID == 1) {
        // Detail cards: as wide as the view, thin borders and silver separators, the selection
        // and focus frame hidden, hints for cut-off cells, captions without a separator.
        TCardViewOptions options = AGrid->Options();
        // Changes a copy of the current options, so those not named here, such as CardWidth and
        // SeparatorWidth, keep what the caller set.
        options.CellHints = true;
        options.HideSelection = true;
        options.CardAutoWidth = true;
        options.CardBorderWidth = 1;
        options.CardIndent = 0;
        options.FocusRect = false;
        options.SeparatorColor = QColor(0xC0, 0xC0, 0xC0);
        options.CaptionSeparator = QChar();
        AGrid->SetOptions(options);
    }
}

void TPluginBase::InitStyles(TPluginStockFormBase* AForm) {
    if (!AForm) return;
    for (auto& row : AForm->Styles)
        for (auto& cell : row) cell = nullptr;
    // Builds the name from the two text tables: stRise with sttGood looks up "Table涨利多". That is
    // 10 tags by 4 kinds, 40 lookups. The sttNum column of these tags stays null, as do stCust3 to
    // stCust6.
    for (int tag = stOrg; tag <= stTitle2; ++tag)
        for (int kind = sttNormal; kind <= sttWarn; ++kind)
            AForm->Styles[tag][kind] =
                GetStyleByName(QStringLiteral("Table") + QString::fromUtf8(C_StyleTag[tag]) +
                               QString::fromUtf8(C_StyleTagType[kind]));
    AForm->Styles[stCust1][sttNormal] = GetStyleByName(QStringLiteral("Cust1"));
    AForm->Styles[stCust1][sttNum] = GetStyleByName(QStringLiteral("Cust1_Num"));
    AForm->Styles[stCust2][sttNormal] = GetStyleByName(QStringLiteral("Cust2"));
    AForm->Styles[stCust2][sttNum] = GetStyleByName(QStringLiteral("Cust2_Num"));
}

// ---------------------------------------------------------------------------------------------
// TPluginLib and TPluginList

std::unique_ptr<TPluginLib> TPluginLib::Create(const QString& ALib, const QString& PluginName) noexcept {
    // The order matters: probe, load, hold the module, then look up the class. The lookup needs
    // the registrars to have run or the dormant classes to be back, and both are settled only once
    // holdModule returns.
    try {
        std::unique_ptr<TPluginLib> lib(new TPluginLib);
        // Despite the field's name this is the library name, the one CheckPluginLoaded compares;
        // the class name is reached through PluginClass.
        lib->FPluginName = ALib;
        std::filesystem::path path = libraryPath(ALib);
        // RTLD_NOLOAD only asks whether the library is already mapped. A hit adds a reference,
        // which is given back at once; afterwards the pointer serves only as a yes or no for
        // holdModule.
        void* mapped = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        if (mapped) ::dlclose(mapped);
        lib->FLibrary = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib->FLibrary) {
            const char* error = ::dlerror();
            throw EPluginError(error ? error : "cannot load " + path.string());
        }
        TModuleHandle module = moduleOfLibrary(lib->FLibrary);
        holdModule(module, mapped != nullptr);
        lib->Handle = module;
        // From here on, a failure unwinds through ~TPluginLib: plug-in, classes, library.
        lib->PluginClass = GetPluginClass(PluginName);
        if (lib->PluginClass) {
            PPluginBase instance = lib->PluginClass->Myself();
            // A class named by two entries has one instance. The second entry finds the variable
            // filled, leaves FOwnsPlugin false and so does not delete the instance later.
            if (!*instance) {
                *instance = lib->PluginClass->Create();
                lib->FOwnsPlugin = true;
            }
        }
        return lib;
    } catch (...) {
        FrameworkLog("this error " + DescribeException(std::current_exception()));
        return nullptr;
    }
}

std::unique_ptr<TPluginLib> TPluginLib::Unloaded(const QString& ALib) {
    std::unique_ptr<TPluginLib> lib(new TPluginLib);
    lib->FPluginName = ALib;
    return lib;
}

TPluginLib::~TPluginLib() {
    // The plug-in's destructor and its class object are code and data of the library, so both must
    // be finished with before dlclose.
    if (PluginClass && FOwnsPlugin) {
        try {
            PPluginBase instance = PluginClass->Myself();
            delete *instance;
            *instance = nullptr;
        } catch (...) {
            FrameworkLog("freeing plug-in " + std::string(PluginClass->ClassName()) + ": " +
                         DescribeException(std::current_exception()));
        }
    }
    if (FLibrary) {
        // Handle is set only after holdModule succeeded, so a load that failed earlier does not
        // release a hold it never took.
        if (Handle) releaseModule(Handle);
        ::dlclose(FLibrary);
    }
}

// Reads the instance variable on each call instead of keeping a pointer, so entries sharing an
// instance see null as soon as the owning entry has freed it.
TPluginBase* TPluginLib::Plugin() const {
    if (!PluginClass) return nullptr;
    try {
        return *PluginClass->Myself();
    } catch (...) {
        return nullptr;
    }
}

TPluginList::~TPluginList() {
    Clear();
}

// The position returned is 0-based, whereas GetIndex counts from 1.
int TPluginList::Add(std::unique_ptr<TPluginLib> ALib) {
    if (!ALib) return -1;
    FItems.push_back(std::move(ALib));
    return Count() - 1;
}

TPluginLib* TPluginList::Items(int Index) const {
    return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
}

TPluginLib* TPluginList::FindPlugin(const QString& AName) const {
    const std::string name = AName.toStdString();
    for (const auto& item : FItems)
        if (item->PluginClass && name == item->PluginClass->ClassName()) return item.get();
    return nullptr;
}

void TPluginList::Clear() {
    // Each plug-in goes before its library, and entries go in list order.
    for (auto& item : FItems) item.reset();
    FItems.clear();
}

TPluginLib* CheckPluginLoaded(const QString& ALib) {
    if (!Plugins) return nullptr;
    const std::string name = ALib.toStdString();
    for (int i = 0; i < Plugins->Count(); ++i)
        if (platform::equalsIgnoreAsciiCase(Plugins->Items(i)->GetPluginName().toStdString(), name))
            return Plugins->Items(i);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Windows

namespace pluginbase_detail {

// Runs after the constructor has finished. A name set there is kept; otherwise the class name
// without its leading T is used, so "TfmHome" gives "fmHome".
void FormCreated(QWidget* AForm, const char* AClassName) {
    if (AForm->objectName().isEmpty()) {
        QString name = QString::fromLatin1(AClassName);
        AForm->setObjectName(name.startsWith('T') ? name.mid(1) : name);
    }
    if (auto* form = qobject_cast<TPluginForm*>(AForm)) form->AfterConstruction();
}

void MDIChildCreated(QWidget* AForm, const char* AClassName, TWindowList* AList1, TWindowList* AList2,
                     const QString& ACaption) {
    if (QMdiArea* area = AppMDIArea()) {
        QMdiSubWindow* sub = area->addSubWindow(AForm);
        // The frame goes with its window. It may itself be the one deleting the window, so it
        // is only reached as a QObject here.
        QPointer<QObject> frame(sub);
        QObject::connect(AForm, &QObject::destroyed, sub, [frame] {
            if (frame) frame->deleteLater();
        });
        sub->showMaximized();
    } else {
        AForm->showMaximized();
    }

    if (auto* form = qobject_cast<TPluginForm*>(AForm)) {
        form->SetWindowLists(AList1, AList2);
    } else {
        // Other windows have no destructor of ours; their entries go when they are destroyed.
        QPointer<TWindowList> list1(AList1), list2(AList2);
        // By the time destroyed is emitted only the QObject part of the window is left, so the
        // address serves purely as a key into the lists. The lists are held by QPointer since they
        // may go before the window.
        QObject* object = AForm;
        QObject::connect(AForm, &QObject::destroyed, [list1, list2, object] {
            if (list1) list1->Delete(list1->IndexOfObject(object));
            if (list2) list2->Delete(list2->IndexOfObject(object));
        });
    }
    if (!ACaption.isEmpty()) AForm->setWindowTitle(ACaption);

    // Read after the caption has been applied, so both lists show the final title; with an empty
    // ACaption that is the title the window gave itself.
    const QString text = AForm->windowTitle();
    int position = -1;  // append
    if (std::strcmp(AClassName, "TfmHome") == 0 || std::strcmp(AClassName, "TfmVoskList") == 0)
        position = 0;
    else if (std::strcmp(AClassName, "TfmDruneList3") == 0)
        position = 1;  // after the home page; appended when a list is shorter
    for (TWindowList* list : {AList1, AList2}) {
        if (!list) continue;
        if (position < 0)
            list->AddObject(text, AForm);
        else
            list->InsertObject(position, text, AForm);
    }
}

}  // namespace pluginbase_detail

// ---------------------------------------------------------------------------------------------
// TPluginCommandAction

TPluginCommandAction::TPluginCommandAction(QObject* AOwner, PPluginCommand Data)
    : QAction(AOwner), FData(Data) {
    // The text is copied once, here, while Execute reads ID and Call through the pointer at each
    // trigger, so the command record must outlive the action.
    if (FData) setText(FData->Capton);
    connect(this, &QAction::triggered, this, [this] { Execute(); });
}

TPluginCommandAction::~TPluginCommandAction() = default;

bool TPluginCommandAction::Execute() {
    if (FData && FData->Call) {
        try {
            FData->Call(FData->ID, nullptr, 0);
        } catch (...) {
            FrameworkLog("menu command " + std::to_string(FData->ID) + ": " +
                         DescribeException(std::current_exception()));
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// TPluginStockFormBase

const char* const C_StyleTag[C_StyleTagCount] = {
    "机构",  "默认",  "数字",    "代码",    "名称",    "日期",    "涨",      "跌",
    "标题1", "标题2", "自定义1", "自定义2", "自定义3", "自定义4", "自定义5", "自定义6"};
// Indexed by TStyleTagType, so the order must follow the enum, just as C_StyleTag follows
// TStyleTag. InitStyles builds its style names from both.
const char* const C_StyleTagType[C_StyleTagTypeCount] = {"", "利多", "利空", "警示", "数值"};

TPluginStockFormBase::TPluginStockFormBase(QWidget* AOwner) : TPluginForm(AOwner) {}

TPluginStockFormBase::~TPluginStockFormBase() = default;

TGridStyle* TPluginStockFormBase::GetStyle_RiseFall(double AValue, TStyleTagType AType) const {
    return GetStyle_RiseFall(AValue, 0.0, AType);
}

TGridStyle* TPluginStockFormBase::GetStyle_RiseFall(double AValue, double ABase, TStyleTagType AType) const {
    // The enum's underlying type can hold values beyond its names, and such a value would index
    // past the end of a row.
    if (AType >= C_StyleTagTypeCount) return nullptr;
    // With base 10.0, a value of 10.5 takes the stRise row, 9.5 the stFall row and exactly 10.0
    // the stDefNum row. The cell may be null when InitStyles found no style of that name.
    if (AValue > ABase) return Styles[stRise][AType];
    if (AValue < ABase) return Styles[stFall][AType];
    if (AValue == ABase) return Styles[stDefNum][AType];
    return nullptr;  // NaN
}

namespace {
// Atomic, so that the clock can be exchanged while another thread reads it.
std::atomic<TPluginClock> g_pluginClock{nullptr};
}

void SetPluginClock(TPluginClock AClock) {
    g_pluginClock.store(AClock);
}

TPluginClock PluginClock() {
    return g_pluginClock.load();
}

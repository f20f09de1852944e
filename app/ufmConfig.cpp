/*
 * Edits the colour and font schemes of styles.xml, the theme and the linked quotation program in
 * one modal dialog. LoadScheme clones the chosen scheme and makes a TColorItem for each entry,
 * which keeps the edits in memory beside two XML items, the clone's and the file document's.
 * SchemeSave puts the edits into the document, SaveSchemeAs puts them into the clone and appends a
 * copy of it, and both then write the file through SaveFile. Ok stores the theme, the current
 * scheme and the link. ShowConfigDialog runs the dialog and afterwards notifies the plug-ins.
 */
#include "ufmConfig.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "AppHost.h"
#include "ConfigPaths.h"
#include "Global.h"
#include "MarrowbyWindows.h"
#include "PluginBase.h"
#include "RelaMarrowbyLink.h"
#include "RelaMarrowbyList.h"
#include "skinLoader.h"
#include "udmMain.h"
#include "ufmFontColor.h"

// Points at the dialog on ShowConfigDialog's stack while that dialog runs; the destructor clears
// it, so it does not outlive the object.
TfmConfig* fmConfig = nullptr;

namespace {

// When set, these answer in place of the confirmation box, the search for a running program and
// the font dialog. They belong to the file, not to one dialog, and stay in force until set again.
TfmConfig::TConfirmProc g_confirm;
TfmConfig::TFindProc g_find;
TfmConfig::TFontProc g_font;

// The child tags of a scheme that become the tree's root nodes, in this order. LoadScheme skips a
// tag that the scheme lacks.
const char* const kGroups[] = {"Base", "Grid", "Table", "KLine"};
// SetSelectedColor stores this value when the colour box is blank or shows the undefined text.
constexpr int32_t kNoColor = 0x1FFFFFFF;

QString fromUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
// A group of a scheme as it stands: a missing one is not created in the file by looking.
TXMLItemCollection group(const IXMLSchemeType& AScheme, const char* ATag) {
    return {AScheme.Document(), AScheme.Node().child(ATag)};
}
QString undefinedText() {
    return QString::fromUtf8("(未定义)");
}

}  // namespace

// The values are read once, from the clone's item. Later edits change just these fields; neither
// XML item sees them until WriteTo runs.
TColorItem::TColorItem(IXMLItemType AItem, IXMLItemType AOwner) : OwnerIntf(AOwner), Intf(AItem) {
    Color = AItem.Get_Color();
    FontName = fromUtf8(AItem.Get_FontName());
    FontSize = AItem.Get_FontSize();
    // Four separate flags of the XML item are packed into one bit set; WriteTo takes them apart
    // again with the same masks.
    FontStyle = (AItem.Get_FontBold() ? fsBold : 0) | (AItem.Get_FontItalic() ? fsItalic : 0) |
                (AItem.Get_FontUnderline() ? fsUnderline : 0) | (AItem.Get_FontStrikeOut() ? fsStrikeOut : 0);
    FontColor = AItem.Get_FontColor();
}

void TColorItem::WriteTo(IXMLItemType& AItem) const {
    // An unbound item has nothing to write to and is passed over. Otherwise all eight values are
    // handed on, whether the user changed them or not.
    if (!AItem.Bound()) return;
    AItem.Set_FontName(FontName.toStdString());
    AItem.Set_FontColor(FontColor);
    AItem.Set_FontSize(FontSize);
    AItem.Set_FontBold(FontStyle & fsBold);
    AItem.Set_FontItalic(FontStyle & fsItalic);
    AItem.Set_FontUnderline(FontStyle & fsUnderline);
    AItem.Set_FontStrikeOut(FontStyle & fsStrikeOut);
    AItem.Set_Color(Color);
}

void TfmConfig::SetConfirmProc(TConfirmProc AProc) {
    g_confirm = std::move(AProc);
}
void TfmConfig::SetFindProc(TFindProc AProc) {
    g_find = std::move(AProc);
}
void TfmConfig::SetFontProc(TFontProc AProc) {
    g_font = std::move(AProc);
}

TfmConfig::TfmConfig(QWidget* AOwner) : QDialog(AOwner) {
    setObjectName(QStringLiteral("fmConfig"));
    setWindowTitle(QString::fromUtf8("选项"));
    setFixedSize(575, 416);

    pgc1 = new QTabWidget(this);
    // Page "外部挂接行情软件".
    auto* linkPage = new QWidget;
    lst1 = new QListWidget(linkPage);
    lst1->setObjectName(QStringLiteral("lst1"));
    btn1 = new QPushButton(QString::fromUtf8("自动选择"), linkPage);
    btn1->setObjectName(QStringLiteral("btn1"));
    connect(btn1, &QPushButton::clicked, this, &TfmConfig::AutoSelect);
    auto* linkLay = new QVBoxLayout(linkPage);
    linkLay->addWidget(lst1);
    auto* linkButtons = new QHBoxLayout;
    linkButtons->addStretch();
    linkButtons->addWidget(btn1);
    linkLay->addLayout(linkButtons);
    pgc1->addTab(linkPage, QString::fromUtf8("外部挂接行情软件"));

    // Page "外观".
    auto* lookPage = new QWidget;
    cmbScheme = new QComboBox(lookPage);
    cmbScheme->setObjectName(QStringLiteral("cmbScheme"));
    actSchemeSave = new QAction(QString::fromUtf8("保存"), this);
    actSchemeDelete = new QAction(QString::fromUtf8("删除"), this);
    actSchemeSaveAs = new QAction(QString::fromUtf8("另存为"), this);
    auto* schemeRow = new QHBoxLayout;
    schemeRow->addWidget(new QLabel(QString::fromUtf8("方案"), lookPage));
    schemeRow->addWidget(cmbScheme, 1);
    for (QAction* a : {actSchemeSave, actSchemeDelete, actSchemeSaveAs}) {
        auto* b = new QPushButton(a->text(), lookPage);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        // A QPushButton does not follow a QAction by itself, so the enabled state is copied on
        // each change. Both start enabled, so they agree before the first call of UpdateActions.
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        schemeRow->addWidget(b);
    }
    connect(actSchemeSave, &QAction::triggered, this, &TfmConfig::SchemeSave);
    connect(actSchemeDelete, &QAction::triggered, this, &TfmConfig::SchemeDelete);
    connect(actSchemeSaveAs, &QAction::triggered, this, &TfmConfig::SchemeSaveAs);

    auto* themes = new QGroupBox(QString::fromUtf8("主题"), lookPage);
    auto* themeLay = new QVBoxLayout(themes);
    rdogrp1 = new QButtonGroup(this);
    const char* themeNames[] = {"操作系统风格", "标准风格", "平面风格", "OFFICE 2003 风格",
                                "Quelmar 2010风格"};
    // The button ids 0 to 4 are the theme numbers kept in the style file: choosing the third
    // button makes Ok store 2. Reordering the names would change what a stored number means.
    for (int i = 0; i < 5; ++i) {
        auto* r = new QRadioButton(QString::fromUtf8(themeNames[i]), themes);
        rdogrp1->addButton(r, i);
        themeLay->addWidget(r);
    }
    themeLay->addStretch();

    auto* details = new QGroupBox(QString::fromUtf8("细节"), lookPage);
    tv1 = new QTreeWidget(details);
    tv1->setObjectName(QStringLiteral("tv1"));
    tv1->setHeaderHidden(true);
    tv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(tv1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* n) { SelectItem(n); });
    cmbColor = new QComboBox(details);
    cmbColor->setObjectName(QStringLiteral("cmbColor"));
    FillColorBox(cmbColor, true);
    // FShowing is true while ShowItem fills the box. Without this test, merely displaying an item
    // would write the displayed text back into it as an edit.
    connect(cmbColor, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (!FShowing) SetSelectedColor(t);
    });
    actFont = new QAction(QString::fromUtf8("字体"), this);
    btnFont = new QPushButton(actFont->text(), details);
    btnFont->setObjectName(QStringLiteral("btnFont"));
    connect(btnFont, &QPushButton::clicked, actFont, &QAction::trigger);
    connect(actFont, &QAction::triggered, this, [this] {
        TColorItem* item = SelectedItem();
        if (!item) return;
        QFont font;
        QColor colour;
        // An item without a font name opens the dialog with the default font and an invalid
        // colour. If the colour is still invalid afterwards, SetSelectedFont leaves the item's
        // font colour as it was.
        if (!item->FontName.isEmpty()) {
            font = QFont(item->FontName, item->FontSize);
            font.setBold(item->FontStyle & TColorItem::fsBold);
            font.setItalic(item->FontStyle & TColorItem::fsItalic);
            font.setUnderline(item->FontStyle & TColorItem::fsUnderline);
            font.setStrikeOut(item->FontStyle & TColorItem::fsStrikeOut);
            colour = ColorFromTColor(item->FontColor);
        }
        // The lambda is called on the spot and changes font and colour just when the dialog is
        // accepted; a cancel returns false and the item stays untouched.
        const bool ok = g_font ? g_font(font, colour) : [&] {
            TfmFontColor d(font, colour, this);
            if (d.exec() != QDialog::Accepted) return false;
            font = d.SelectedFont();
            colour = d.SelectedColor();
            return true;
        }();
        if (ok) SetSelectedFont(font, colour);
    });
    auto* detailLay = new QHBoxLayout(details);
    detailLay->addWidget(tv1, 1);
    auto* editLay = new QVBoxLayout;
    editLay->addWidget(new QLabel(QString::fromUtf8("颜色"), details));
    editLay->addWidget(cmbColor);
    editLay->addWidget(new QLabel(QString::fromUtf8("字体"), details));
    editLay->addWidget(btnFont);
    editLay->addStretch();
    detailLay->addLayout(editLay, 1);

    auto* lookLay = new QVBoxLayout(lookPage);
    lookLay->addLayout(schemeRow);
    auto* lower = new QHBoxLayout;
    lower->addWidget(themes);
    lower->addWidget(details, 1);
    lookLay->addLayout(lower, 1);
    pgc1->addTab(lookPage, QString::fromUtf8("外观"));

    actOk = new QAction(QString::fromUtf8("确定"), this);
    actCancel = new QAction(QString::fromUtf8("取消"), this);
    btnOk = new QPushButton(actOk->text(), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(actCancel->text(), this);
    connect(btnOk, &QPushButton::clicked, actOk, &QAction::trigger);
    connect(btnCancel, &QPushButton::clicked, actCancel, &QAction::trigger);
    connect(actOk, &QAction::triggered, this, &TfmConfig::Ok);
    connect(actCancel, &QAction::triggered, this, &QDialog::reject);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(pgc1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);

    // Opening: the style file (its errors go to the caller), the schemes, the theme, the list.
    xmlStyle = LoadStyle(configpaths::ProgramFolder() / "Config" / "styles.xml");
    for (int i = 0; i < xmlStyle.Count(); ++i)
        cmbScheme->addItem(fromUtf8(xmlStyle.Get_Scheme(i).Get_Name()));
    connect(cmbScheme, &QComboBox::currentIndexChanged, this, [this](int i) {
        LoadScheme(i);
        UpdateActions();
    });
    const int current = xmlStyle.Get_Current();
    cmbScheme->setCurrentIndex(current >= 0 && current < cmbScheme->count() ? current
                                                                            : (cmbScheme->count() ? 0 : -1));
    // A stored theme outside 0 to 4 has no button, so none is checked, and Ok then keeps the
    // stored number.
    if (QAbstractButton* b = rdogrp1->button(xmlStyle.Get_Theme())) b->setChecked(true);
    lst1->addItems(RelaMarrowbyNames());
    // The link in force is what the page shows, so that "确定" keeps it unless the user picks another.
    const int linked = Global().G_MarrowbyID;
    lst1->setCurrentRow(linked >= 0 && linked < lst1->count() ? linked : 0);
    UpdateActions();
}

TfmConfig::~TfmConfig() {
    if (fmConfig == this) fmConfig = nullptr;
}

// A row of cmbScheme is used directly as a scheme index of xmlStyle, so both must list the schemes
// in the same order, and whoever adds or removes a scheme must do it in both. Gives -1 when
// nothing is selected or the row has no scheme.
int TfmConfig::SelectedScheme() const {
    const int i = cmbScheme->currentIndex();
    return i >= 0 && i < xmlStyle.Count() ? i : -1;
}

// Rebuilds the clone, the tree and the items for one scheme; edits not yet saved are lost. An
// index out of range leaves all three empty.
void TfmConfig::LoadScheme(int AIndex) {
    // The items go before the tree. Signals sent while the tree is cleared then find an empty
    // list, and the range check in SelectedItem answers null.
    ColorItems.clear();
    tv1->clear();
    CurrentTemplateScheme = {};
    if (AIndex < 0 || AIndex >= xmlStyle.Count()) return;
    const IXMLSchemeType owner = xmlStyle.Get_Scheme(AIndex);
    CurrentTemplateScheme = owner.Clone();
    tv1->setUpdatesEnabled(false);
    for (const char* tag : kGroups) {
        const TXMLItemCollection copy = group(CurrentTemplateScheme, tag);
        const TXMLItemCollection file = group(owner, tag);
        if (!copy.Bound()) continue;
        auto* root = new QTreeWidgetItem(tv1, {fromUtf8(copy.Get_Name())});
        // Group nodes carry -1 and entries carry their index in ColorItems, counted on across the
        // groups: with three entries in the first group and two in the second, the second group's
        // entries get 3 and 4.
        root->setData(0, Qt::UserRole, -1);
        for (int k = 0; k < copy.Count(); ++k) {
            // The clone's item and the file's item are paired by position, which works because the
            // clone starts as a copy with the same order.
            ColorItems.push_back(std::make_unique<TColorItem>(copy.Get_Item(k), file.Get_Item(k)));
            auto* node = new QTreeWidgetItem(root, {fromUtf8(copy.Get_Item(k).Get_Name())});
            node->setData(0, Qt::UserRole, static_cast<int>(ColorItems.size() - 1));
        }
    }
    tv1->setUpdatesEnabled(true);
    SelectItem(nullptr);
}

// Null for no selection and for a group node, whose -1 fails the range check. The pointer is valid
// until LoadScheme clears ColorItems, so it must not be kept across a scheme change.
TColorItem* TfmConfig::SelectedItem() const {
    QTreeWidgetItem* n = tv1->currentItem();
    if (!n) return nullptr;
    const int i = n->data(0, Qt::UserRole).toInt();
    return i >= 0 && i < static_cast<int>(ColorItems.size()) ? ColorItems[i].get() : nullptr;
}

QString TfmConfig::FontCaption(const TColorItem& AItem) {
    if (AItem.FontName.isEmpty()) return undefinedText();
    return AItem.FontName + QStringLiteral(",") + QString::number(AItem.FontSize);
}

// Copies an item into the editors, or disables and empties them for null. FShowing must be set
// around the whole of it, since changing cmbColor sends the signal that otherwise stores an edit.
void TfmConfig::ShowItem(const TColorItem* AItem) {
    FShowing = true;
    cmbColor->setEnabled(AItem);
    btnFont->setEnabled(AItem);
    actFont->setEnabled(AItem);
    if (AItem) {
        ShowColorInBox(cmbColor, ColorFromTColor(AItem->Color));
        btnFont->setText(FontCaption(*AItem));
        btnFont->setFont(AItem->FontName.isEmpty() ? QFont(QString::fromUtf8("宋体"), 9)
                                                   : QFont(AItem->FontName, AItem->FontSize));
    } else {
        cmbColor->setCurrentIndex(-1);
        btnFont->setText(actFont->text());
        btnFont->setFont(font());
    }
    FShowing = false;
}

// ANode just decides whether a group is opened; the editors are filled from the tree's current
// item. That is why LoadScheme can pass null to refresh them.
void TfmConfig::SelectItem(QTreeWidgetItem* ANode) {
    if (ANode && ANode->data(0, Qt::UserRole).toInt() < 0 && !ANode->isExpanded()) ANode->setExpanded(true);
    ShowItem(SelectedItem());
}

void TfmConfig::SetSelectedColor(const QString& AText) {
    TColorItem* item = SelectedItem();
    if (!item) return;
    if (AText == undefinedText() || AText.trimmed().isEmpty()) {
        item->Color = kNoColor;
        return;
    }
    // While #ff0000 is being typed, #ff0 is already a valid colour and gives yellow, #ff00 is not
    // valid and leaves the yellow, and the full text gives red.
    const QColor c(AText.trimmed());
    if (c.isValid()) item->Color = TColorFromColor(c);  // a name half typed changes nothing yet
}

void TfmConfig::SetSelectedFont(const QFont& AFont, const QColor& AColour) {
    TColorItem* item = SelectedItem();
    if (!item) return;
    if (AColour.isValid()) item->FontColor = TColorFromColor(AColour);
    item->FontName = AFont.family();
    // pointSize() is -1 for a font whose size was set in pixels; the item's former size is then
    // kept.
    item->FontSize = AFont.pointSize() > 0 ? AFont.pointSize() : item->FontSize;
    item->FontStyle = (AFont.bold() ? TColorItem::fsBold : 0) | (AFont.italic() ? TColorItem::fsItalic : 0) |
                      (AFont.underline() ? TColorItem::fsUnderline : 0) |
                      (AFont.strikeOut() ? TColorItem::fsStrikeOut : 0);
    actFont->setText(FontCaption(*item));
    ShowItem(item);
}

// Built-in schemes can be neither overwritten nor deleted, only saved under another name. It has
// to run after each change of the selected scheme, since the slots rely on the enabled state it
// sets.
void TfmConfig::UpdateActions() {
    const int i = SelectedScheme();
    const bool own = i >= 0 && !xmlStyle.Get_Scheme(i).Get_SysDef();
    actSchemeSave->setEnabled(own);
    actSchemeDelete->setEnabled(own);
    actSchemeSaveAs->setEnabled(true);
}

// Reports a failure to the user itself, so callers just act on the result and show no second
// message.
bool TfmConfig::SaveFile() {
    try {
        xmlStyle.Save();
        return true;
    } catch (const std::exception& e) {
        AppMessageBox(QString::fromUtf8("方案文件无法保存: ") + QString::fromUtf8(e.what()),
                      QString::fromUtf8("系统提示"), TMsgIcon::Error);
        return false;
    }
}

void TfmConfig::SchemeSave() {
    // The slot can also be called directly, without the button, so the rule for built-in schemes
    // is checked here too.
    if (!actSchemeSave->isEnabled()) return;
    for (auto& item : ColorItems) item->UpdateOwnerIntf();
    if (SaveFile())
        AppMessageBox(QString::fromUtf8("保存成功!"), QString::fromUtf8("系统提示"), TMsgIcon::Information);
}

void TfmConfig::SchemeDelete() {
    const int i = SelectedScheme();
    if (i < 0 || !actSchemeDelete->isEnabled()) return;
    const QString name = fromUtf8(xmlStyle.Get_Scheme(i).Get_Name());
    const QString question = QString::fromUtf8("确定要删除配置 [%1] 吗?").arg(name);
    const bool yes = g_confirm
                         ? g_confirm(question, QString::fromUtf8("系统提示"))
                         : QMessageBox::question(this, QString::fromUtf8("系统提示"), question,
                                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    if (!yes) return;
    // "current" keeps naming the scheme it named; when that one goes, the first built-in one.
    const int current = xmlStyle.Get_Current();
    // The document loses the scheme before the box does: removing the row below changes the
    // selection, and LoadScheme must then find the shortened list.
    xmlStyle.Delete(i);
    // Later schemes move down by one. With current 3 and scheme 1 deleted, current becomes 2; with
    // current 0 it stays. If the current scheme goes and no built-in one is left, 0 is stored.
    if (current == i) {
        int builtIn = 0;
        for (int k = 0; k < xmlStyle.Count(); ++k)
            if (xmlStyle.Get_Scheme(k).Get_SysDef()) {
                builtIn = k;
                break;
            }
        xmlStyle.Set_Current(builtIn);
    } else if (current > i) {
        xmlStyle.Set_Current(current - 1);
    }
    cmbScheme->removeItem(i);  // selects a neighbour, which loads it
    cmbScheme->setCurrentIndex(i > 0 ? i - 1 : -1);
    SaveFile();
    UpdateActions();
}

void TfmConfig::SchemeSaveAs() {
    ShowSchemeSaveAs(this);
}

bool TfmConfig::SaveSchemeAs(const QString& AName) {
    if (!CurrentTemplateScheme.Bound()) return false;
    const std::string name = AName.toStdString();
    for (int i = 0; i < xmlStyle.Count(); ++i) {
        const IXMLSchemeType s = xmlStyle.Get_Scheme(i);
        // The comparison is exact, including upper and lower case. A match ends the save before
        // the clone or the document is changed.
        if (s.Get_Name() != name) continue;
        AppMessageBox(s.Get_SysDef() ? QString::fromUtf8("不能与系统内置方案名相同")
                                     : QString::fromUtf8("方案配置 [%1] 已存在").arg(AName),
                      QString::fromUtf8("系统提示"), TMsgIcon::Error);
        return false;
    }
    // The edits go into the copy before it joins the file: the file holds a copy of it.
    for (auto& item : ColorItems) item->UpdateNewIntf();
    CurrentTemplateScheme.Set_Name(name);
    CurrentTemplateScheme.Set_SysDef(false);
    xmlStyle.AppendCopy(CurrentTemplateScheme);
    if (!SaveFile()) {
        // AppendCopy put the scheme last, so the last index is the one to take back. The document
        // then again holds the schemes it had before the attempt.
        xmlStyle.Delete(xmlStyle.Count() - 1);
        return false;
    }
    if (cmbScheme->findText(AName) < 0) cmbScheme->addItem(AName);
    // Further edits go to the new scheme, whose "保存" is open.
    cmbScheme->setCurrentIndex(cmbScheme->count() - 1);
    return true;
}

// The first program in list order that is found running wins, even if others run too. Just the row
// changes here; nothing is stored until Ok.
void TfmConfig::AutoSelect() {
    for (int i = 0; i < lst1->count(); ++i) {
        const bool found = g_find ? g_find(i) : GetMarrowbyHandle(i) != 0;
        if (!found) continue;
        lst1->setCurrentRow(i);
        AppMessageBox(QString::fromUtf8("已自动选择[") + lst1->item(i)->text() +
                          QString::fromUtf8("]做为默认的行情软件") + QStringLiteral("\n\r") +
                          QString::fromUtf8("单击确定保存设置"),
                      QString::fromUtf8("系统提示"), TMsgIcon::Information);
        return;
    }
    AppMessageBox(QString::fromUtf8("没有在当前运行的程序中检测到支持的行情软件"),
                  QString::fromUtf8("系统提示"), TMsgIcon::Error);
}

void TfmConfig::StoreLinkedProgram(int AIndex) {
    TGlobalState& g = Global();
    // A negative index, as from an empty list, stores nothing. Choosing the program already linked
    // returns as well, which keeps its executable.
    if (AIndex < 0 || AIndex == g.G_MarrowbyID) return;
    // The executable belongs to the program it was taken from: another program starts without one
    // until the link wizard names its own.
    g.G_MarrowbyID = AIndex;
    g.G_MarrowbyExec.clear();
    StoreRelaMarrowby(g.G_MarrowbyID, g.G_MarrowbyExec);
}

// The items' colour and font edits are not written here; they reach the document through
// SchemeSave or SaveSchemeAs.
void TfmConfig::Ok() {
    xmlStyle.Set_Theme(rdogrp1->checkedId() >= 0 ? rdogrp1->checkedId() : xmlStyle.Get_Theme());
    // The scheme chosen in the box is the one the program shows from now on.
    if (SelectedScheme() >= 0) xmlStyle.Set_Current(SelectedScheme());
    // A failed save leaves the dialog open and comes before the link is stored and the skin
    // reloaded, so neither changes in that case.
    if (!SaveFile()) return;
    StoreLinkedProgram(lst1->currentRow());
    if (dmMain) dmMain->LoadSkin();
    accept();
}

TfmConfigSchemeSaveAs::TfmConfigSchemeSaveAs(TfmConfig* AConfig) : QDialog(AConfig), FConfig(AConfig) {
    setObjectName(QStringLiteral("fmConfigSchemeSaveAs"));
    setWindowTitle(QString::fromUtf8("方案另存为"));
    edtSchemeName = new QLineEdit(this);
    edtSchemeName->setObjectName(QStringLiteral("edtSchemeName"));
    btnOk = new QPushButton(QString::fromUtf8("确定"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QString::fromUtf8("取消"), this);
    auto* lay = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8("方案名称"), this));
    row->addWidget(edtSchemeName, 1);
    lay->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        // When the name is taken or the file cannot be written, SaveSchemeAs has already told the
        // user, and the box stays open for another try.
        if (FConfig->SaveSchemeAs(edtSchemeName->text())) accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(300, 100);
}

bool ShowSchemeSaveAs(TfmConfig* AConfig) {
    TfmConfigSchemeSaveAs dlg(AConfig);
    return dlg.exec() == QDialog::Accepted;
}

// The dialog is destroyed at the end of the try block, before the plug-ins are called. Besides
// exec(), the block covers the constructor, where loading the style file can throw. Returns true
// just for an accepted dialog.
bool ShowConfigDialog(QWidget* AOwner) {
    bool ok = false;
    try {
        TfmConfig dlg(AOwner);
        fmConfig = &dlg;
        ok = !AppStopRequested() && dlg.exec() == QDialog::Accepted;
    } catch (const std::exception& e) {
        fmConfig = nullptr;
        AppMessageBox(QString::fromUtf8("方案文件无法读取: ") + QString::fromUtf8(e.what()),
                      QString::fromUtf8("系统提示"), TMsgIcon::Error);
    }
    // The plug-ins are notified after a cancel too, because saving or deleting a scheme writes the
    // file while the dialog is still open. Empty slots and libraries without a plug-in are
    // skipped.
    if (Plugins)
        for (int i = 0; i < Plugins->Count(); ++i)
            if (TPluginLib* lib = Plugins->Items(i))
                if (TPluginBase* p = lib->Plugin()) p->StyleChanged();
    return ok;
}

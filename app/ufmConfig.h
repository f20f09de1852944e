#pragma once
// The options dialog ("选项"): the linked quote program, and the look: the theme and the colour
// and font of every item of the style schemes in config/styles.xml, with schemes saved, deleted
// and saved under a new name. Every plug-in re-applies its styles after the dialog.
#include <QColor>
#include <QDialog>
#include <QFont>

#include <functional>
#include <memory>
#include <vector>

#include "styles.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// One style item being edited: its values, the item in the file's scheme (OwnerIntf) and the same
// item in the working copy (Intf).
class TColorItem {
public:
    enum : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    TColorItem(IXMLItemType AItem, IXMLItemType AOwner);
    void UpdateNewIntf() { WriteTo(Intf); }
    void UpdateOwnerIntf() { WriteTo(OwnerIntf); }

    IXMLItemType OwnerIntf;
    IXMLItemType Intf;
    int FontStyle = 0;
    int FontSize = 0;
    QString FontName;  // empty: no font defined
    int32_t FontColor = 0;
    int32_t Color = 0;

private:
    void WriteTo(IXMLItemType& AItem) const;
};

class TfmConfig : public QDialog {
    Q_OBJECT
public:
    explicit TfmConfig(QWidget* AOwner = nullptr);
    ~TfmConfig() override;

    // Yes/No questions; tests answer them.
    using TConfirmProc = std::function<bool(const QString& Text, const QString& Caption)>;
    static void SetConfirmProc(TConfirmProc AProc);
    // The finder of a running linked program ("自动选择"); GetMarrowbyHandle unless set.
    using TFindProc = std::function<bool(int AIndex)>;
    static void SetFindProc(TFindProc AProc);
    // The font choice of "字体": AFont and AColour come preset (the item's, when it has a font)
    // and take the choice; false when it was cancelled. The font-and-colour dialog unless set.
    using TFontProc = std::function<bool(QFont& AFont, QColor& AColour)>;
    static void SetFontProc(TFontProc AProc);

    void LoadScheme(int AIndex);
    void SelectItem(QTreeWidgetItem* ANode);
    TColorItem* SelectedItem() const;
    void SetSelectedColor(const QString& AText);
    // The item's font name, size and style, and its font colour when AColour is a colour.
    void SetSelectedFont(const QFont& AFont, const QColor& AColour = QColor());
    void SchemeSave();
    void SchemeDelete();
    void SchemeSaveAs();
    // The save-as dialog's "确定" with this name: true when it was saved (the dialog closes).
    bool SaveSchemeAs(const QString& AName);
    void AutoSelect();
    void UpdateActions();
    // The text of the font button for an item.
    static QString FontCaption(const TColorItem& AItem);

    IXMLStyleType xmlStyle;
    IXMLSchemeType CurrentTemplateScheme;
    std::vector<std::unique_ptr<TColorItem>> ColorItems;

    QTabWidget* pgc1 = nullptr;
    QListWidget* lst1 = nullptr;
    QPushButton* btn1 = nullptr;
    QComboBox* cmbScheme = nullptr;
    QAction* actSchemeSave = nullptr;
    QAction* actSchemeDelete = nullptr;
    QAction* actSchemeSaveAs = nullptr;
    QAction* actFont = nullptr;
    QAction* actOk = nullptr;
    QAction* actCancel = nullptr;
    QButtonGroup* rdogrp1 = nullptr;
    QTreeWidget* tv1 = nullptr;
    QComboBox* cmbColor = nullptr;
    QPushButton* btnFont = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void Ok();
    int SelectedScheme() const;
    bool SaveFile();
    void ShowItem(const TColorItem* AItem);
    void StoreLinkedProgram(int AIndex);

    bool FShowing = false;  // the colour box is being filled: its change is no edit
};

extern TfmConfig* fmConfig;

// The scheme name dialog of "另存为"; its "确定" asks fmConfig to save.
class TfmConfigSchemeSaveAs : public QDialog {
    Q_OBJECT
public:
    explicit TfmConfigSchemeSaveAs(TfmConfig* AConfig);
    QLineEdit* edtSchemeName = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    TfmConfig* FConfig;
};

// Shows the options dialog modally, then lets every plug-in re-apply its styles whatever the
// outcome; true when it closed with OK.
bool ShowConfigDialog(QWidget* AOwner = nullptr);
bool ShowSchemeSaveAs(TfmConfig* AConfig);

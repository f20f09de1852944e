#pragma once
// TfmDruneList: the picker window. A picked pool with criteria filters, a decision pool, the
// leaders and isolation lists of both, and the user's own pool kept in 选股器.ini of the user's
// folder; from the user's pool a stock goes to the diagnoser, the chart or the search bar.
#include <QElapsedTimer>
#include <filesystem>

#include "DrunePools.h"
#include "DruneSource.h"
#include "PluginBase.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TfmDruneList : public TPluginStockFormBase, public IPluginMDIChild {
    Q_OBJECT
public:
    using TSource = TDruneSource<TDruneListRec>;
    // Column tags (field numbers) of the lists.
    enum : int {
        tagPos = 1,
        tagDate = 2,
        tagCode = 3,
        tagName = 4,
        tagSortText = 5,
        tagLastPrice = 11,
        tagLJRise = 12,
        tagYLW = 13,
        tagZCW = 14,
        tagSort6 = 15,
        tagZLCB = 16,
        tagAdd = 99,
        tagDiag = 100,
        tagChart = 101,
        tagRemove = 102,
    };

    // The pool "最新智能选票" hands over to the three-pool window: the newest (the one the
    // diagnoser asks about).
    static constexpr int kSmartPickPool = 4;

    explicit TfmDruneList(QWidget* AOwner = nullptr);
    ~TfmDruneList() override;

    // The reply of the picked-pool request (layout A) into DS1.
    void FillPicked(const QString& AReply, IDruneStore* AStore);
    // The recheck of the picked pool against the quote file.
    void Recheck(IDruneStore* AStore);
    // A pool handed over from the panel: captions and the four picked lists.
    void HandOver(const QString& ACaption, const TDrunePickerLists& ALists);
    TDrunePickerChecks Checks() const;

    // My pool.
    void AddToMyLib(TSource* AList, int ARecordIndex);
    void UpdateData();
    // The focused row of my pool removed through its "删除" button.
    void RemoveFocused();
    // Cell actions of my pool: a click, a double-click on record ARecordIndex in column ATag.
    void MyPoolClick(int ARecordIndex, int ATag);
    void MyPoolDoubleClick(int ARecordIndex, int ATag);
    // "最新智能选票": steps through the code list without holding the main thread.
    void StartSmartPick();
    bool SmartPickRunning() const;

    void ApplyCriteria();  // btn1
    void ResetCriteria();  // btn2
    void ApplyStyles();
    bool GetStyle(QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) override;
    void LoadConfig() override;
    void SaveConfig() override;

    // The pool file of the logged-in user; empty when the user id names no folder.
    static std::filesystem::path MyPoolFile();

    TSource *DS1 = nullptr, *DS_Select = nullptr, *DS_LH = nullptr, *DS_Remove = nullptr, *DS2 = nullptr,
            *DS_LHB2 = nullptr, *DS_Remove2 = nullptr;
    TDruneTableView *grd1TableView1 = nullptr, *grdTvIsSelected = nullptr, *grdTv_LHB = nullptr,
                    *grdTv_Remove = nullptr, *cxGridTableView1 = nullptr, *grdTv_LHB2 = nullptr,
                    *grdTv_Remove2 = nullptr;
    QLabel *grd1Level1 = nullptr, *cxGridLevel4 = nullptr, *lbl1 = nullptr;
    QCheckBox *chk1 = nullptr, *chk2 = nullptr, *chk3 = nullptr, *chk4 = nullptr, *chk5 = nullptr,
              *chk6 = nullptr;
    QPushButton *btn1 = nullptr, *btn2 = nullptr, *btn3 = nullptr;
    QProgressBar* prgbr1 = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void LoadMyPool();
    void SmartPickStep();
    std::vector<TDruneTableView*> Views() const;

    QTimer* FSmartPick = nullptr;
    QElapsedTimer FSmartPickClock;
    int FSmartPickPos = 0;
};

extern TfmDruneList* fmDruneList;

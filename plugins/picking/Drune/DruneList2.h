#pragma once
// TfmDruneList2: the three-pool window. The hot, steady and super pools one above the other,
// each with its main, leaders and isolation lists, a logo, a progress bar and criteria boxes
// that filter the pool's three lists (a row shows when it has any ticked criterion).
#include <array>

#include "DrunePools.h"
#include "DruneSource.h"
#include "PluginBase.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QTimer;
class QToolButton;

class TfmDruneList2 : public TPluginStockFormBase, public IPluginMDIChild {
    Q_OBJECT
public:
    using TSource = TDruneSource<TDruneList2Rec>;
    static constexpr int kHeadHeight = 70;
    // The panel pool each logo hands over (hot, steady, super): the number each logo carries.
    static constexpr std::array<int, 3> kLogoPools{1, 3, 2};

    explicit TfmDruneList2(QWidget* AOwner = nullptr);
    ~TfmDruneList2() override;

    // A pool handed over from the panel: captions, the nine lists, then the progress bars run.
    void HandOver(const QString& ACaption, const TDruneThreePools& ALists);
    // Rebuilds the filters of pool APool (0 hot, 1 steady, 2 super) from its ticked boxes.
    void ApplyFilter(int APool);
    int SortMask(int APool) const;
    bool ProgressRunning() const;

    void ApplyStyles();
    bool GetStyle(QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) override;
    void LoadConfig() override;
    void SaveConfig() override;

    // [pool][0 main, 1 leaders, 2 isolation]
    std::array<std::array<TSource*, 3>, 3> DS{};
    std::array<std::array<TDruneTableView*, 3>, 3> Views{};
    std::array<QWidget*, 3> Panels{};  // pnl1, pnl2, pnl3
    std::array<QLabel*, 3> Levels{};   // the main views' level captions
    std::array<QProgressBar*, 3> Bars{};
    std::array<QToolButton*, 3> Logos{};
    // The boxes of each pool with the flag (0 .. 5 for Sort1 .. Sort6) each filters on.
    std::array<std::vector<std::pair<QCheckBox*, int>>, 3> Boxes;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void ProgressStep();
    QTimer* FProgress = nullptr;
    int FProgressSteps = 0;
};

extern TfmDruneList2* fmDruneList2;

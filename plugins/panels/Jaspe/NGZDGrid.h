#pragma once
// The video list pane of TPluginNGZD: one line per instructional video; a double-click plays
// it in the stock diagnoser's video window.
#include "FeaturePlugin.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

class QGroupBox;
class QTableView;

struct TNGZDVideo {
    QString Title;
    QString Address;  // the video's web address (hidden)
};

// The list's request text (the same for every user) and the commands of the plug-in.
QString NGZDRequest();
enum : int {
    C_NGZD_CMD_VIDEOS = 1,
    C_NGZD_CMD_DIAG = 112,
    C_NGZD_CMD_BASIC2 = 501,
    C_NGZD_CMD_BASIC4 = 502,
    C_NGZD_CMD_BASIC3 = 504
};
// The request text of a command that asks about one stock; nothing for another command or
// a code that is not six digits.
std::optional<QString> NGZDStockRequest(int ACmd, const QString& ACode);

// The videos of a reply, in reply order: each row ends with "ГΕ"; a row's missing field is
// empty. A reply without a row end gives none; a malformed row or text after the last row that
// is not blank ends the list with the videos before it, and the refusal goes to the framework
// log.
std::vector<TNGZDVideo> NGZDParseList(const QString& AText);
// The address handed to the video player: only an http or https address with a host, as
// zero-terminated 8-bit text; nothing for any other address.
std::optional<QByteArray> NGZDPlayableAddress(const QString& AAddress);

class TfmNGZDGrid : public TPluginStockFormBase, public IPluginGrid {
    Q_OBJECT
public:
    enum : int { tagTitle = 1, tagAddress = 2 };
    // The lines as the view holds them.
    class TVideoSource : public TCustomDataSourceBase {
    public:
        using TCustomDataSourceBase::TCustomDataSourceBase;
        int GetRecordCount() const override { return int(Videos.size()); }
        QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override;
        std::vector<TNGZDVideo> Videos;
    };

    explicit TfmNGZDGrid(QWidget* AOwner = nullptr);
    ~TfmNGZDGrid() override;

    // Replaces the lines by the videos of a reply.
    void Fill(const QString& AText);
    // What a double-click on a line does: its video in the diagnoser's player (nothing when the
    // diagnoser is not loaded or the address is no web address).
    void PlayVideo(int ARecordIndex);

    QGroupBox* cxgrpbx1 = nullptr;
    QTableView* cxGrid1TableView1 = nullptr;
    TVideoSource* List = nullptr;
};

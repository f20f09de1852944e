/*
 * Carries out the diagnosis commands: PluginProc passes an outgoing command to Send, which opens
 * windows and issues requests, and an answer to Reply, which parses it for the pool grid, the
 * diagnosis window or the status text. Commands can start others, as the run command does with the
 * score command. A score may be shown from local data first and then again from the server;
 * FCachedScore marks the first, so that only the second enters the history file.
 */
#include "Vosk.Plugin.h"

#include "FrameworkLog.h"
#include "Global.h"
#include "VoskGrid.h"
#include "VoskList.h"
#include "WebPlayer.h"
#include "gbkText.h"
#include "programPath.h"
#include "stkFiles.h"

#include <QDateTime>
#include <cstring>

namespace {

TPluginBase* g_vosk = nullptr;
// Empty until SetHistoryBase is called; HistoryBase then answers with the program folder.
std::filesystem::path g_historyBase;

// A zero-terminated 8-bit text of at most AMax bytes (the rest is cut).
QString argText(const char* AData, size_t AMax) {
    if (!AData) return QString();
    // The buffer must hold a zero byte or at least AMax + 1 readable bytes, as the search goes one
    // past the longest text. With an AMax of 10, a six-digit code gives n = 6, and a text with no
    // zero found is cut to 10.
    const char* end = static_cast<const char*>(std::memchr(AData, 0, AMax + 1));
    const size_t n = end ? size_t(end - AData) : AMax;
    return QString::fromStdString(platform::gbkToUtf8(std::string_view(AData, n)));
}

QString codeArg(const void* AData) {
    return argText(static_cast<const char*>(AData), 10);
}

}  // namespace

TPluginVosk::TPluginVosk() = default;

TPluginVosk::~TPluginVosk() {
    delete fmVoskList;
    // The video window's code goes with this library: it must not outlive the plug-in.
    delete fmWebPlayer;
}

PPluginBase TPluginVosk::Myself() {
    return &g_vosk;
}

void TPluginVosk::SetHistoryBase(const std::filesystem::path& ADir) {
    g_historyBase = ADir;
}

std::filesystem::path TPluginVosk::HistoryBase() {
    return g_historyBase.empty() ? platform::programDir() : g_historyBase;
}

TfmVoskGrid* TPluginVosk::GridForm() const {
    return dynamic_cast<TfmVoskGrid*>(FGridForm);
}

IPluginGrid* TPluginVosk::GetGridForm() {
    if (!FGridForm) CreatePluginForm<TfmVoskGrid>(FGridForm);
    IPluginGrid* grid = TFeaturePluginBase::GetGridForm();
    // Besides handing out the grid, this call sees to the diagnosis window and asks for the status
    // text, so both follow from the host's request for the grid.
    CreateMDIChild<TfmVoskList>(fmVoskList, Global().G_List1, Global().G_List2);
    CallCmd(C_CMD_DIAG_STATUS, nullptr, 0);
    return grid;
}

void TPluginVosk::DoTimer(QObject*) {
    RunTimedCommand(C_CMD_DIAG_POOL, C_VOSK_POOL_MINUTES);
}

void TPluginVosk::StyleChanged() {
    // Either form may still be missing when the style changes, hence the two tests.
    if (TfmVoskGrid* grid = GridForm()) {
        InitStyles(grid);
        InitStyles(grid->cxGrid1TableView1, false);
    }
    if (fmVoskList) InitStyles(fmVoskList);
}

int TPluginVosk::PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) {
    if (AIsSend)
        Send(AIsSend, ACmd, static_cast<const char*>(AData), ALen);
    else
        Reply(ACmd, ReplyText(AData, ALen));
    return 0;
}

void TPluginVosk::OpenDiagnosis() {
    CreateMDIChild<TfmVoskList>(fmVoskList, Global().G_List1, Global().G_List2);
}

// The length is not used: a code or address in AData is read as zero-terminated text, within the
// limit given to argText.
void TPluginVosk::Send(bool, int ACmd, const char* AData, int) {
    switch (ACmd) {
        case C_CMD_DIAG_SHOW:
            // Must come first, as fmVoskList is used below without a null check; the run command
            // relies on the same order.
            OpenDiagnosis();
            fmVoskList->SetBoxText(codeArg(AData));
            fmVoskList->Diagnose();
            fmVoskList->Show();
            break;
        case C_CMD_DIAG_POOL:
            SendRequest(ACmd, VoskPoolRequest());
            break;
        case C_CMD_DIAG_SCORE: {
            const std::optional<QString> text = VoskScoreRequest(codeArg(AData));
            // Without a request text for this code, nothing is loaded or sent.
            if (!text) break;
            QByteArray cached;
            if (LoadLocalData(*text, cached)) {
                // Stored data goes through the normal reply path, and the server is asked
                // afterwards all the same. The flag is up only around WriteData, so Reply can show
                // this score without writing it to the history; that relies on the reply being
                // handled before WriteData returns.
                FCachedScore = true;
                WriteData(ACmd, cached.constData(), int(cached.size()));
                FCachedScore = false;
            }
            SendRequest(ACmd, *text, false);
            break;
        }
        case C_CMD_DIAG_RUN: {
            OpenDiagnosis();
            fmVoskList->SetCodeOnly(codeArg(AData));
            // Kept in a named variable because CallCmd is given a pointer into its buffer. The
            // market travels in the length argument.
            const QByteArray code = VoskCommandCode(fmVoskList->Code);
            if (!fmVoskList->Code.isEmpty())
                CallCmd(C_CMD_DIAG_SCORE, const_cast<char*>(code.constData()), fmVoskList->Market);
            fmVoskList->Show();
            break;
        }
        case C_CMD_DIAG_PICKED:
            if (const std::optional<QString> text = VoskPickedRequest(codeArg(AData)))
                SendRequest(ACmd, *text);
            break;
        case C_CMD_DIAG_STATUS:
            SendRequest(ACmd, VoskStatusRequest());
            break;
        case C_CMD_VIDEO_PLAY:
            PlayVideo(argText(AData, 4096));
            break;
        default:
            break;
    }
}

void TPluginVosk::PlayVideo(const QString& AAddress) {
    const QUrl url = TfmWebPlayer::PlayableUrl(AAddress);
    // An empty url means the address was refused; only its first 200 characters go to the log.
    if (url.isEmpty()) {
        FrameworkLog("video: not an http(s) address, not played: " + AAddress.left(200).toStdString());
        return;
    }
    // Created on first use and then reused for later videos. It has no parent, which is why the
    // plug-in's destructor has to delete it.
    if (!fmWebPlayer) fmWebPlayer = new TfmWebPlayer(nullptr);
    fmWebPlayer->Play(url, kVideoShowDelayMs);
}

void TPluginVosk::Reply(int ACmd, const QString& AText) {
    switch (ACmd) {
        case C_CMD_DIAG_POOL: {
            TfmVoskGrid* grid = GridForm();
            if (!grid) break;
            const std::vector<TVoskPoolRow> rows = VoskParsePool(AText);
            std::vector<QString> names;
            names.reserve(rows.size());
            // The names run parallel to the rows: names[i] belongs to rows[i], so a stock without
            // a name must still get its entry.
            for (const TVoskPoolRow& r : rows) names.push_back(StoreStockName(r.Market, r.Code));
            grid->SetRows(rows, names);
            break;
        }
        case C_CMD_DIAG_SCORE: {
            if (!fmVoskList) break;
            const std::optional<TVoskScore> score = VoskParseScore(AText);
            if (!score) break;
            fmVoskList->ShowScore(*score);
            // The score is already on show; from here on it is only about the history, which takes
            // neither a score from local data nor one without a stock code.
            if (FCachedScore || fmVoskList->Code.isEmpty()) break;
            const std::optional<std::filesystem::path> file =
                TVoskHistory::FileOf(HistoryBase(), Global().G_UserID);
            if (!file) break;
            const QDateTime now = QDateTime::currentDateTime();
            TVoskHistoryEntry e;
            // Date and time are packed into decimal digits: 7 March 2024, 14:05:09 becomes
            // 20240307 and 140509. Both come from a single reading of the clock, so they cannot
            // fall on different sides of midnight.
            e.Date = now.date().year() * 10000 + now.date().month() * 100 + now.date().day();
            e.Time = now.time().hour() * 10000 + now.time().minute() * 100 + now.time().second();
            e.Score = score->Score;
            // The stock is the one the window holds when the reply arrives. Market 1 gives the
            // prefix SH, any other value SZ.
            e.Code = QLatin1String(fmVoskList->Market == 1 ? "SH" : "SZ") + fmVoskList->Code;
            if (!TVoskHistory::Append(*file, e))
                FrameworkLog("diagnosis history not written: " + file->string());
            break;
        }
        case C_CMD_DIAG_PICKED:
            if (!fmVoskList) break;
            if (const std::optional<QString> remark = VoskFirstField(AText)) fmVoskList->ShowRemark(*remark);
            break;
        case C_CMD_DIAG_STATUS:
            // This reply needs no window; a text without a first field leaves the old status in
            // place.
            if (const std::optional<QString> text = VoskFirstField(AText)) Global().sstbrMain = *text;
            break;
        default:
            break;
    }
}

REGISTER_PLUGIN(TPluginVosk)

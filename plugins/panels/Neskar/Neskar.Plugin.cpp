/*
 * Drives a pane, a table and a detail window from four commands. RequestText builds the text for a
 * command, PanelRequest adds the user level and sector code to it, and PanelReply puts the answer
 * into the matching window. Replies 2 and 3 can open their window, while 0 and 4 need one that
 * exists, so a sector's card has to arrive before its articles. FSendLen carries the code's length
 * from PluginProc to PanelRequest.
 */
#include "Neskar.Plugin.h"

#include "Global.h"
#include "RequestText.h"

namespace {

TPluginBase* g_neskar = nullptr;

}  // namespace

void NeskarOpenCommand(int ACmd, const QByteArray& ACode) {
    // Without a running plug-in the command is dropped.
    if (!g_neskar) return;
    QByteArray code = ACode;  // zero-terminated by QByteArray
    // A null array is passed on as a null pointer, an empty one as a pointer to a zero byte. The
    // local copy gives CallCmd writable bytes apart from the caller's.
    g_neskar->CallCmd(ACmd, ACode.isNull() ? nullptr : code.data(), int(code.size()));
}

TPluginNeskar::TPluginNeskar() = default;

TPluginNeskar::~TPluginNeskar() = default;

PPluginBase TPluginNeskar::Myself() {
    return &g_neskar;
}

void TPluginNeskar::CreateGridForm() {
    AdoptForm(FGridForm, NewNeskarPane());
}

QString TPluginNeskar::RequestText(int ACmd, int AUserLv, const QString& ASectorCode, bool ACache) {
    switch (ACmd) {
        case 0:
            // The cache text uses level 16 for everyone; with level 3 the request ends in "4,3"
            // and the cache text in "4,16".
            return QStringLiteral("sp_JMW_热点解密 4,%1").arg(ACache ? 16 : AUserLv);
        case 2:
            return QStringLiteral("sp_JMW_热点解密 6,%1").arg(ACache ? 16 : AUserLv);
        case 3:
        case 4: {
            // The same text names the cached reply.
            const QString code = ASectorCode.trimmed();
            if (code.isEmpty()) return QString();
            // Command 3 sends 5 and command 4 sends 9, so level 3 gives "5,3," or "9,3," and then
            // the quoted code. The code goes in last, so a "%2" inside it is not taken for a
            // placeholder.
            return QStringLiteral("sp_JMW_热点解密 %1,%2,%3")
                .arg(ACmd == 3 ? 5 : 9)
                .arg(AUserLv)
                .arg(QuotedRequestArg(code));
        }
        default:
            return QString();
    }
}

int TPluginNeskar::PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) {
    // Stored before the base call, because PanelRequest is given no length of its own.
    FSendLen = ALen;
    return TPanelPluginBase::PluginProc(AIsSend, ACmd, AData, ALen);
}

bool TPluginNeskar::PanelRequest(int ACmd, const void* AData, TPanelRequest& ARequest) {
    // The sector code: 8-bit text up to its zero byte, never past the length given with it.
    const QString code = (ACmd == 3 || ACmd == 4) && AData
                             ? ReplyTextToString(static_cast<const char*>(AData), FSendLen)
                             : QString();
    const int level = Global().G_UserLv.load();
    ARequest.SQL = RequestText(ACmd, level, code);
    ARequest.CacheSQL = RequestText(ACmd, level, code, true);
    // An empty text means an unknown command or a blank sector code, and nothing is requested.
    return !ARequest.SQL.isEmpty();
}

void TPluginNeskar::PanelReply(int ACmd, const QString& AText) {
    switch (ACmd) {
        case 0:
            if (auto* pane = ColumnGridFormOf(FGridForm)) pane->Source(0)->Fill(AText);
            break;
        case 2:
        case 3: {
            TColumnGridForm* form = ACmd == 2
                                        ? DockColumnWindow(FTableForm, C_NESKAR_TABLE, NewNeskarTable)
                                        : DockColumnWindow(FDetailForm, C_NESKAR_DETAIL, NewNeskarDetail);
            if (!form) break;
            form->Source(0)->Fill(AText);
            form->Show();
            break;
        }
        case 4:
            // Only into a detail window that is there: articles alone make none.
            if (TColumnGridForm* detail = Detail()) detail->Source(C_NESKAR_ARTICLES)->Fill(AText);
            break;
        default:
            break;
    }
}

TColumnGridForm* TPluginNeskar::Detail() const {
    auto* form = ColumnGridFormOf(FDetailForm);
    // The name is compared as well, so a form of another kind in FDetailForm does not receive
    // articles.
    return form && form->objectName() == QLatin1String(C_NESKAR_DETAIL) ? form : nullptr;
}

void TPluginNeskar::StyleChanged() {
    StyleWindow(FTableForm);
    StyleWindow(FDetailForm);
}

REGISTER_PLUGIN(TPluginNeskar)

/*
 * Connects the statistics menu with its windows and the server. A command runs RunEntry, which
 * opens the entry's window and then sends the entry's request kinds through CallCmd. PluginProc
 * handles both directions: on sending it turns the raw argument into request text, on a reply it
 * looks for the open grid of that kind. Windows reach the same path through the function given to
 * SetKessaAsk.
 */
#include "Kessa.Plugin.h"

#include "ArticleCommands.h"
#include "FrameworkLog.h"
#include "Global.h"
#include "gbkText.h"

#include <QTableView>
#include <cstring>
#include <utility>

namespace {

// Myself hands out the address of this pointer; it can be null, so it is tested before each
// CallCmd.
TPluginBase* g_kessa = nullptr;

template <int N>
void OpenGrid() {
    CreateMDIChild<TfmKessaGridOf<N>>(KessaGridForms[N], Global().G_List1, Global().G_List2);
}
// The window number is known at run time, but each window has its own class, picked by a template
// argument. The fold compares AWindow with every N: 2 runs OpenGrid<2> alone, and a number outside
// the sequence opens nothing.
template <int... N>
void OpenGridOf(int AWindow, std::integer_sequence<int, N...>) {
    ((AWindow == N ? OpenGrid<N>() : void()), ...);
}

template <int N>
void OpenWeb() {
    CreateMDIChild<TfmKessaWebOf<N>>(KessaWebForms[N], Global().G_List1, Global().G_List2,
                                     QString::fromUtf8(C_KessaWebs[N].Caption));
}
template <int... N>
void OpenWebOf(int AWindow, std::integer_sequence<int, N...>) {
    ((AWindow == N ? OpenWeb<N>() : void()), ...);
}

// The longest code text read from a caller: a code is six digits, the rest is refused anyway.
constexpr size_t kMaxCodeBytes = 64;

}  // namespace

TPluginKessa::TPluginKessa() {
    for (int i = 0; i < C_KESSA_ENTRIES; ++i) {
        FCmd[i].Capton = QString::fromUtf8(C_KessaEntries[i].Capton);
        FCmd[i].ID = 0;
        FCmd[i].Call = [i](int, void*, int) { RunEntry(i); };
    }
    SetKessaAsk([](int AKind, void* AData, int ALen) {
        if (g_kessa) g_kessa->CallCmd(AKind, AData, ALen);
    });
}

TPluginKessa::~TPluginKessa() {
    // Cleared before the windows go, so that nothing can ask through a plug-in that is being
    // destroyed.
    SetKessaAsk(nullptr);
    // The windows' code leaves with this library.
    for (TfmKessaGrid*& form : KessaGridForms) delete form;
    for (TfmKessaWeb*& form : KessaWebForms) delete form;
}

PPluginBase TPluginKessa::Myself() {
    return &g_kessa;
}

PPluginCommand TPluginKessa::GetCommand(int Index) {
    return Index >= 0 && Index < C_KESSA_ENTRIES ? &FCmd[Index] : nullptr;
}

TKessaArg TPluginKessa::ArgOf(void* AData, int ALen) {
    TKessaArg arg;
    if (!AData) return arg;
    // Here ALen is a tag, not a byte count: 1 means that AData points at a whole date-time value,
    // which is copied in full.
    if (ALen == 1) {
        arg.What = TKessaArg::ByDate;
        std::memcpy(&arg.Day, AData, sizeof arg.Day);
        return arg;
    }
    if (ALen != 0) return arg;
    const char* text = static_cast<const char*>(AData);
    const size_t n = strnlen(text, kMaxCodeBytes + 1);
    // An empty text counts as no argument, which leads to the default list.
    if (n == 0) return arg;
    arg.What = TKessaArg::ByCode;
    // Too long to be a code: kept long, so that it is refused rather than cut to a code.
    arg.Code = QString::fromStdString(platform::gbkToUtf8(std::string_view(text, n)));
    return arg;
}

void TPluginKessa::RunEntry(int AEntry) {
    if (AEntry < 0 || AEntry >= C_KESSA_ENTRIES) return;
    const TKessaEntry& e = C_KessaEntries[AEntry];
    switch (e.What) {
        case TKessaEntry::Web: {
            OpenWebOf(e.Window, std::make_integer_sequence<int, C_KESSA_WEBS>());
            TfmKessaWeb* form = KessaWebForms[e.Window];
            // Each choice browses again, with the token of the day it is chosen on.
            const QString url = KessaPageUrl(C_KessaWebs[e.Window], QDate::currentDate());
            if (form && !url.isEmpty()) form->Browse(QUrl(url));
            if (form) form->show();
            return;
        }
        // The window is opened before the request goes out, because a reply is matched against the
        // open windows and dropped when none takes it.
        case TKessaEntry::Grid:
            OpenGridOf(e.Window, std::make_integer_sequence<int, C_KESSA_GRIDS>());
            if (!KessaGridForms[e.Window]) return;
            KessaGridForms[e.Window]->show();
            break;
        case TKessaEntry::Article:
            break;
    }
    // Unused slots hold -1. 股东增减 sends two requests, one for each of its grids.
    for (int kind : e.Kinds)
        if (kind >= 0 && g_kessa) g_kessa->CallCmd(kind, nullptr, 0);
}

int TPluginKessa::PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) {
    if (ACmd < 0 || ACmd >= C_KESSA_KINDS) return 0;
    if (AIsSend) {
        const std::optional<QString> text = KessaRequest(ACmd, Global().G_UserLv.load(), ArgOf(AData, ALen));
        // No text means that the argument was refused; sending the default list instead would show
        // rows nobody asked for.
        if (!text) {
            FrameworkLog("TPluginKessa: request " + std::to_string(ACmd) +
                         " not sent: not a stock code or a date");
            return 0;
        }
        SendRequest(ACmd, *text);
        return 0;
    }
    // This reply has no grid here: its bytes go on undecoded, and the article plug-in shows them.
    if (ACmd == kkPolicy) {
        WritePluginData(QString::fromLatin1(C_ARTICLES_CLASS), C_CMD_ARTICLE, static_cast<const char*>(AData),
                        ALen);
        return 0;
    }
    // A kind belongs to one grid in the tables, so the search ends at the first match.
    for (TfmKessaGrid* form : KessaGridForms)
        if (form)
            if (TColumnDataSource* source = form->SourceOfKind(ACmd)) {
                source->Fill(ReplyText(AData, ALen));
                return 0;
            }
    return 0;  // its window is closed
}

void TPluginKessa::StyleChanged() {
    for (TfmKessaGrid* form : KessaGridForms) {
        if (!form) continue;
        InitStyles(form);
        for (int g = 0; g < form->GridCount(); ++g) InitStyles(form->Grid(g), false);
    }
}

REGISTER_PLUGIN(TPluginKessa)

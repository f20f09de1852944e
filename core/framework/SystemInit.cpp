// The store's headers use the word Qt defines as a keyword macro: they come first.
#include "stkFiles.h"
#include "stkRealtimeFiles.h"
#include "stkStockStores.h"
#include "stkVoskHisFile.h"

#include "SystemInit.h"

#include <exception>

#include "FrameworkLog.h"
#include "Global.h"
#include "JMW_Protocol_V2_Requests.h"
#include "programPath.h"

namespace SystemInit {

namespace {

void log(const QString& text) {
    FrameworkLog(text.toStdString());
}

QString describe(const std::exception_ptr& e) {
    return QString::fromStdString(DescribeException(e));
}

// The old history object goes first and the pointer is nulled before the id is checked or the new
// file opened, so a refused id or a throwing constructor leaves nullptr and no dangling pointer.
void reopenHistory(const std::filesystem::path& AProgramDir) {
    TGlobalState& g = Global();
    delete g.G_Vosk_His;
    g.G_Vosk_His = nullptr;
    if (!IsUserFolderName(g.G_UserID)) {
        log(QStringLiteral("user id \"%1\" names no folder of its own: history file not opened")
                .arg(g.G_UserID));
        return;
    }
    try {
        const std::string relative = "UserData/" + g.G_UserID.toStdString() + "/vosk.dat";
        g.G_Vosk_His = new TVoskHisFile(platform::resolvePath(AProgramDir, relative).string());
    } catch (...) {
        // A failure here is only logged: the history file has no part in InitData's result, so a
        // login can complete without it.
        log(QStringLiteral("history file not opened: ") + describe(std::current_exception()));
    }
}

// Date and Time of a market's code table; 0 and 0 without a header.
void codeTableStamp(TClientFileManater* m, uint32_t& ADate, uint32_t& ATime) {
    ADate = 0;
    ATime = 0;
    TBufferFile_CodeNameEx* f = m ? m->CodeName() : nullptr;
    if (!f) return;
    // Date and time are read under one read lock, so both come from the same state of the header.
    // Each path that locks reaches the unlock below.
    f->LockRead();
    if (const TstkDataHeaderFull* h = f->Head()) {
        ADate = h->Date;
        ATime = h->Time;
    }
    f->UnlockRead();
}

// A length of 0 counts as a failed request and is logged without calling SendData.
bool send(const uint8_t* buf, uint32_t len, const char* what) {
    if (len != 0 && SendData(buf, len)) return true;
    log(QStringLiteral("after-login request not sent: %1").arg(QString::fromLatin1(what)));
    return false;
}

}  // namespace

bool IsUserFolderName(const QString& AUserID) {
    if (AUserID.isEmpty() || AUserID == QLatin1String(".") || AUserID == QLatin1String("..")) return false;
    // The limit counts UTF-8 bytes, not characters: 85 Chinese characters of three bytes each give
    // 255 and pass, 86 give 258 and are refused.
    if (AUserID.toUtf8().size() > 255) return false;
    for (QChar c : AUserID) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == '/' || u == '\\' || u == ':') return false;
    }
    return true;
}

bool InitData(const std::filesystem::path& AProgramDir) {
    TGlobalState& g = Global();
    reopenHistory(AProgramDir);

    // The three requests share this buffer, so each is built and handed to SendData before the
    // next one overwrites it.
    uint8_t buf[kRequestBufferSize];
    const TjmwPackFromClient::Buffer span(buf, sizeof buf);
    const TjmwPackageOptions options(3);
    bool sent = true;
    uint32_t date = 0, time = 0;
    try {
        codeTableStamp(g.G_FileManager_SH, date, time);
        // The &= does not short-circuit: after one failed send the later requests are still tried,
        // and a single failure is enough to leave sent false.
        sent &=
            send(buf, TjmwPackFromClient::CodeName2(span, MARKET_SH, date, time, options), "code table SH");
        codeTableStamp(g.G_FileManager_SZ, date, time);
        sent &=
            send(buf, TjmwPackFromClient::CodeName2(span, MARKET_SZ, date, time, options), "code table SZ");
        // Without an ex-rights store or header the request goes out with date 0 and count 0.
        uint32_t cqDate = 0, cqCount = 0;
        if (g.G_CQ) {
            if (const TstkDataHeaderFull* h = g.G_CQ->GetHead()) {
                cqDate = h->Date;
                cqCount = h->Count;
            }
        }
        sent &= send(buf, TjmwPackFromClient::CQ(span, cqDate, cqCount, options), "ex-rights");
    } catch (...) {
        log(QStringLiteral("after-login requests: ") + describe(std::current_exception()));
        sent = false;
    }
    if (!sent) {
        g.G_SocketState = TSocketState::ssUnknow;
        return false;
    }
    g.G_SocketState = TSocketState::ssLogon;
    return true;
}

bool InitData() {
    return InitData(platform::programDir());
}

}  // namespace SystemInit

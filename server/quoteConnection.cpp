/*
 * Cuts the incoming bytes into packets and keeps one terminal's login state. The header check
 * returns a packet's full length, or 0 with an error text; a finished packet goes to the server
 * and its buffer back to the pool. The session is read and written under one mutex, and
 * beginSession starts it afresh, so the login and the registrations have to come after that call.
 */
#include "quoteConnection.h"

#include <algorithm>

#include <cstring>
#include <string>

#include "JMW_Protocol_Const.h"
#include "quoteServer.h"

namespace quoteserver {

uint32_t QuoteConnection::DoProcessPackageHeaderEvent(TIOCPBufferToPackage* Sender, const uint8_t* ABuffer,
                                                      void*) {
    uint16_t tag;
    uint32_t length;
    // The fields are copied out because the buffer need not be aligned for them; the length at
    // offset 2 counts the header too.
    std::memcpy(&tag, ABuffer, 2);
    std::memcpy(&length, ABuffer + 2, 4);
    if (tag != C_TAG_PACKAGE) {
        Sender->SetLastError("packet tag is not F0F0");
        return 0;
    }
    if (length < C_PACKAGE_HEAD_SIZE) {
        Sender->SetLastError("packet length " + std::to_string(length) + " is shorter than a header");
        return 0;
    }
    // Until the login only the login itself and keep-alives come, all of them small: an anonymous
    // peer must not make the server set aside a long packet's memory.
    if (FServer && length > FServer->options().maxLoginPacket && !loggedIn()) {
        Sender->SetLastError("packet of " + std::to_string(length) +
                             " bytes before the login, more than the " +
                             std::to_string(FServer->options().maxLoginPacket) + " allowed");
        return 0;
    }
    if (length > Sender->GetMaxPackageLength()) {
        Sender->SetLastError("packet of " + std::to_string(length) + " bytes, more than the " +
                             std::to_string(Sender->GetMaxPackageLength()) + " allowed");
        return 0;
    }
    return length;
}

void QuoteConnection::DoFinishPackEvent(TIOCPBufferToPackage*, PIOCPPerIOData AIOData, void*) {
    // The buffer goes back to the pool whatever happens to the packet.
    struct GiveBack {
        TIOCPPerIODataPool* pool;
        PIOCPPerIOData io;
        // Runs on leaving DoFinishPackEvent by return or by exception, so a throwing handlePacket
        // does not lose the buffer.
        ~GiveBack() { pool->RecycleBuffer_Safe(io); }
    } giveBack{GetOwner()->GetBufferPool(), AIOData};
    if (FServer) FServer->handlePacket(*this, AIOData->GetData(), AIOData->GetDataLen());
}

void QuoteConnection::Reset() {
    TIOCPConnection::Reset();
    std::lock_guard<std::mutex> g(FSessionLock);
    FSession = Session{};
}

QuoteConnection::Session QuoteConnection::session() {
    std::lock_guard<std::mutex> g(FSessionLock);
    return FSession;
}

bool QuoteConnection::loggedIn() {
    std::lock_guard<std::mutex> g(FSessionLock);
    return FSession.loggedIn;
}

uint64_t QuoteConnection::sessionId() {
    std::lock_guard<std::mutex> g(FSessionLock);
    return FSession.id;
}

void QuoteConnection::beginSession(QuoteServer* server, uint64_t id) {
    std::lock_guard<std::mutex> g(FSessionLock);
    FServer = server;
    // A fresh Session first, so that no account or registered stock of the socket before survives
    // under the new id.
    FSession = Session{};
    FSession.id = id;
}

void QuoteConnection::setLoggedIn(std::string user, int level) {
    std::lock_guard<std::mutex> g(FSessionLock);
    FSession.loggedIn = true;
    FSession.user = std::move(user);
    FSession.level = level;
}

void QuoteConnection::setRegistered(std::vector<std::pair<uint8_t, std::string>> list) {
    std::lock_guard<std::mutex> g(FSessionLock);
    FSession.registered = std::move(list);
}

void QuoteConnection::addRegistered(const std::vector<std::pair<uint8_t, std::string>>& list) {
    std::lock_guard<std::mutex> g(FSessionLock);
    auto& r = FSession.registered;
    // The search covers entries just added, so a stock named twice in one list is also stored
    // once.
    for (const auto& e : list)
        if (std::find(r.begin(), r.end(), e) == r.end()) r.push_back(e);
}

}  // namespace quoteserver

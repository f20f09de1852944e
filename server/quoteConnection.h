#pragma once
// One terminal's connection to the quote server: the frame header tells the splitter each
// packet's length, every whole packet goes to the server, and the session (account, level,
// registered quotes) lives here until the connection goes back to its pool.
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "IOCPConnection.h"

namespace quoteserver {

class QuoteServer;

class QuoteConnection : public TIOCPConnection {
public:
    explicit QuoteConnection(TIOCPPoolBasic* AOwner) : TIOCPConnection(AOwner) {}

    // Packets between 15 bytes and the server's limit, with the frame's tag.
    uint32_t DoProcessPackageHeaderEvent(TIOCPBufferToPackage* Sender, const uint8_t* ABuffer,
                                         void* AData) override;
    void DoFinishPackEvent(TIOCPBufferToPackage* Sender, PIOCPPerIOData AIOData, void* AData) override;
    void Reset() override;

    struct Session {
        uint64_t id = 0;  // new for every socket the connection serves
        bool loggedIn = false;
        std::string user;  // UTF-8
        int level = 0;
        std::vector<std::pair<uint8_t, std::string>> registered;  // market, code
    };
    // A copy taken under the session lock.
    Session session();
    uint64_t sessionId();
    bool loggedIn();
    void beginSession(QuoteServer* server, uint64_t id);
    void setLoggedIn(std::string user, int level);
    void setRegistered(std::vector<std::pair<uint8_t, std::string>> list);
    // Adds to the list, each stock once (a registration too long for one packet).
    void addRegistered(const std::vector<std::pair<uint8_t, std::string>>& list);
    QuoteServer* server() const { return FServer; }

private:
    std::mutex FSessionLock;
    Session FSession;
    QuoteServer* FServer = nullptr;
};

}  // namespace quoteserver

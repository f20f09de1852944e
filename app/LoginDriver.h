#pragma once
// What the login dialog needs of the data module: start a login to one server. The outcome
// arrives in Global().G_SocketState (1 connecting, 3 logged in, 0 failed or timed out), written
// on the main thread while the dialog's modal loop runs.
#include <QString>
#include <cstdint>

class ILoginDriver {
public:
    virtual ~ILoginDriver();
    virtual void Login(const QString& Host, uint16_t Port) = 0;
};

// The driver every login uses; set by the program before the first login.
void SetLoginDriver(ILoginDriver* ADriver);
ILoginDriver* LoginDriver();

// The data module's login (TdmMain::Login on dmMain).
class TdmMainLoginDriver : public ILoginDriver {
public:
    void Login(const QString& Host, uint16_t Port) override;
};

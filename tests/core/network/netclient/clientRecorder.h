#pragma once
// Records what a socket client raises, in order, for the tests to compare.
#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

#include "socketClient.h"

struct ClientRecorder {
    // "connect", "receive" (consecutive chunks folded), "disconnect", "error <code>",
    // "proxy error <text>", "proxy event <text>", "heartbeat".
    std::vector<std::string> events;
    QByteArray received;
    int connects = 0, disconnects = 0, socketErrors = 0, proxyErrors = 0, heartbeats = 0;
    int lastError = 0;
    QString proxyErrorText;
    std::vector<TProxy::TProxyState> proxyErrorStates;
    std::vector<std::string> proxyEvents;

    void attach(TSocketClient& c) {
        c.SetOnConnect([this](TSocketClient*) {
            ++connects;
            events.push_back("connect");
        });
        c.SetOnReceive([this](TSocketClient*, const char* b, int n) {
            received.append(b, n);
            if (events.empty() || events.back() != "receive") events.push_back("receive");
        });
        c.SetOnDisconnect([this](TSocketClient*) {
            ++disconnects;
            events.push_back("disconnect");
        });
        c.SetOnSocketError([this](TSocketClient*, int code) {
            ++socketErrors;
            lastError = code;
            events.push_back("error " + std::to_string(code));
        });
        c.SetOnProxyError([this](TSocketClient*, TProxy::TProxyState s, const QString& text) {
            ++proxyErrors;
            proxyErrorText = text;
            proxyErrorStates.push_back(s);
            events.push_back("proxy error " + text.toStdString());
        });
        c.SetOnProxyEvent([this](TSocketClient*, TProxy::TProxyState, const QString& text) {
            proxyEvents.push_back(text.toStdString());
            events.push_back("proxy event " + text.toStdString());
        });
        c.SetOnHeartBeat([this](TSocketClient*) { ++heartbeats; });
    }

    bool settled() const { return connects + socketErrors + proxyErrors > 0; }

    std::string trace() const {
        std::string t;
        for (const std::string& e : events) t += "[" + e + "] ";
        return t;
    }
};

// A client whose target name can be left to the proxy, for the proxies' own name resolution.
class TestClient : public TSocketClient {
public:
    bool resolveLocally = true;

protected:
    bool ResolveTargetLocally() const override { return resolveLocally; }
};

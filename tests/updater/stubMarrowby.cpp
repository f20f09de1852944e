// A stand-in for the main program in the update round trip: it answers the update-ready message
// on its main-window socket with its process id (agree) or 2 (refuse), noting each question in a
// file, or, with "notify", hands a running update program an update request and ends.
//   stubMarrowby serve <handle> agree|refuse <asked-file>
//   stubMarrowby notify <handle> <guid> <app-path>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <unistd.h>

#include <cstdio>

#include "LocalMessage.h"
#include "uHttpDownIntf.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 5 && a[1] == "serve") {
        const uint32_t handle = a[2].toUInt();
        const bool agree = a[3] == "agree";
        const QString asked = a[4];
        updateipc::TMessageServer server;
        server.SetHandler([&](const updateipc::TWindowMessage& m) -> int32_t {
            if (m.Msg != WM_UPDATE_READY) return 0;
            auto note = [&asked, agree] {
                QFile f(asked);
                if (f.open(QIODevice::Append)) f.write(agree ? "agree\n" : "refuse\n");
            };
            // An agreement is noted first: the update program ends this program on reading it. A
            // refusal is noted once it has been written to the asking socket: a test that sees the
            // note may end this program, and the update program still reads the answer.
            if (agree)
                note();
            else
                QTimer::singleShot(0, &app, note);
            return agree ? int32_t(::getpid()) : 2;
        });
        if (!server.Listen(updateipc::MainWindowServerName(handle))) {
            std::fprintf(stderr, "stub: %s\n", qPrintable(server.ErrorText()));
            return 1;
        }
        return app.exec();
    }
    if (a.size() == 5 && a[1] == "notify") {
        auto id = StringToGUID(a[3].toStdString());
        if (!id) return 2;
        TUpdateNotifyRec r =
            MakeUpdateNotifyRec(*id, a[4].toStdString(), int32_t(WM_UPDATE_READY), "libQuillon.so",
                                "config\\Version.xml", "UserData\\LoginInfo.xml");
        updateipc::TSendResult res =
            updateipc::SendWindowMessage(updateipc::UpdaterServerName(), WM_COPYDATA, a[2].toUInt(), 0,
                                         QByteArray(reinterpret_cast<const char*>(&r), sizeof r), 5000);
        return res.sent ? 0 : 3;
    }
    std::fprintf(stderr, "usage: stubMarrowby serve|notify ...\n");
    return 2;
}

#pragma once
// A real desktop for the tests of windows: Xvfb on a display of its own with the openbox window
// manager, and what the window manager and the X server say about the windows on it. Under a
// window manager Qt honours size hints and windows are placed and framed, which the offscreen
// platform never shows.
//
// The races met before are handled here: Xvfb runs with -noreset (otherwise it resets whenever
// its last client leaves and refuses whoever connects meanwhile); a client maps its first window
// only once openbox has announced itself (_NET_SUPPORTING_WM_CHECK on the root window); both are
// ended with SIGTERM, never killed (a killed Xvfb leaves its lock and socket for the next one).
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

namespace testsupport {

class TX11Desktop {
public:
    TX11Desktop() = default;
    ~TX11Desktop();
    TX11Desktop(const TX11Desktop&) = delete;
    TX11Desktop& operator=(const TX11Desktop&) = delete;

    // Starts Xvfb with one AWidth x AHeight screen and openbox on it, and waits until openbox
    // manages windows. False, with the reason in Error(), when either does not come up (each
    // wait is bounded by AWaitMs, generous: the machine may be loaded).
    bool Start(int AWidth, int AHeight, int AWaitMs = 60000);
    // Ends openbox, then Xvfb (SIGTERM, then a bounded wait).
    void Stop();

    QString Error() const { return FError; }
    // ":N", and the environment of this process with DISPLAY set to it.
    QByteArray Display() const { return FDisplay; }
    QProcessEnvironment Environment() const;
    QRect Screen() const { return QRect(0, 0, FWidth, FHeight); }
    // Whether openbox has announced itself on the root window.
    bool WindowManagerUp() const;

    // A top-level window as the X server and the window manager see it.
    struct TWindow {
        uint32_t Id = 0;
        int64_t Pid = 0;  // _NET_WM_PID
        QString Title;    // _NET_WM_NAME, else WM_NAME
        QRect Geometry;   // the client area, in root coordinates
        QRect Frame;      // with the window manager's frame (_NET_FRAME_EXTENTS)
        QSize MinSize;    // WM_NORMAL_HINTS' minimum; empty when the window sets none
        bool Viewable = false;
    };
    // The windows the window manager lists (_NET_CLIENT_LIST), in its order.
    std::vector<TWindow> Windows() const;
    // Those of process APid that are viewable.
    std::vector<TWindow> WindowsOf(int64_t APid) const;
    // What the screen shows (the root window's content).
    QImage Grab() const;
    // Asks the window manager to make AWindow the active window (as a pager would).
    void Activate(uint32_t AWindow) const;
    // Types AText as key presses and releases into window AWindow (sent events; the characters
    // must be on the server's keyboard map). False when a character has no key.
    bool Type(uint32_t AWindow, const QString& AText) const;

private:
    QProcess FServer, FWm;
    QByteArray FDisplay;
    QString FError;
    int FWidth = 0, FHeight = 0;
};

}  // namespace testsupport

#pragma once
// The windows of other vendors' quote programs, on X11 through xcb and the EWMH hints of the
// window manager: the top-level windows it lists (_NET_CLIENT_LIST) with their titles
// (_NET_WM_NAME, else WM_NAME), classes (WM_CLASS) and processes (_NET_WM_PID); holding one above
// the others at a rectangle (_NET_WM_STATE_ABOVE and a move/resize) and letting it go again.
// Without an X server (offscreen, Wayland without XWayland) there are no windows and every
// request does nothing.
//
// Such programs are Windows programs run under Wine, whose windows carry the executable's name
// in WM_CLASS, not the Windows window class: the entries found by window class alone cannot
// match them, and no X window has a child of class "MDIClient".
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TTopWindow {
    uint32_t Id = 0;
    std::string Title;       // UTF-8
    std::string Instance;    // WM_CLASS, first part
    std::string ClassName;   // WM_CLASS, second part
    int64_t Pid = 0;         // 0 when the window does not say
    bool Minimized = false;  // _NET_WM_STATE_HIDDEN
    bool Above = false;      // _NET_WM_STATE_ABOVE
};

class IWindowSystem {
public:
    virtual ~IWindowSystem() = default;
    // The top-level windows in the window manager's order (oldest first).
    virtual std::vector<TTopWindow> TopWindows() = 0;
    // Holds the window above the others at ARect (screen coordinates), restored when it was
    // minimised and activated.
    virtual void Pin(uint32_t AWindow, const QRect& ARect) = 0;
    // Lets the window drop back among the others at ARect, without activating it.
    virtual void Release(uint32_t AWindow, const QRect& ARect) = 0;
    // The window's outer rectangle as the server knows it; an empty one when unknown.
    virtual QRect Geometry(uint32_t AWindow) = 0;
};

// The X server of $DISPLAY, connected on first use; a window system without windows when there
// is none.
IWindowSystem& WindowSystem();
// Tests put their own in; null restores the X server's.
void SetWindowSystem(IWindowSystem* ASystem);
// A fresh connection to the X server of ADisplay (null: $DISPLAY); windows: none when it fails.
std::unique_ptr<IWindowSystem> NewXcbWindowSystem(const char* ADisplay = nullptr);

// The first top-level window of the linked program AIndex (0: never one), or 0.
uint32_t GetMarrowbyHandle(int AIndex);
// True when the window belongs to the program AIndex by its title or window class.
bool MarrowbyWindowOf(int AIndex, const TTopWindow& AWindow);
// The full path of the program that owns the window (/proc/<pid>/exe), at most 260 characters;
// empty when unknown.
QString MarrowbyExecutable(uint32_t AWindow);

/*
 * Looks up, moves and raises top-level windows of other programs by talking to the X server and
 * its window manager. WindowSystem() hands out one shared connection, or an object put in its
 * place, and the free functions below go through it. Each lookup reads the window list afresh, so
 * only the atoms are kept between calls. Reads wait for the server's reply, while changes go out
 * as requests the window manager may carry out later.
 */
#include "MarrowbyWindows.h"

#include <xcb/xcb.h>
#include <algorithm>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "RelaMarrowbyMatch.h"

namespace {

// Stands in when no display can be reached, so callers get empty results and need no null check.
class TNoWindows : public IWindowSystem {
public:
    std::vector<TTopWindow> TopWindows() override { return {}; }
    void Pin(uint32_t, const QRect&) override {}
    void Release(uint32_t, const QRect&) override {}
    QRect Geometry(uint32_t) override { return {}; }
};

class TXcbWindowSystem : public IWindowSystem {
public:
    // Takes over the connection, which the destructor closes. Only the first screen's root is
    // used.
    explicit TXcbWindowSystem(xcb_connection_t* c) : FConn(c) {
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char* names[] = {"_NET_CLIENT_LIST",     "_NET_WM_NAME",       "UTF8_STRING",
                               "_NET_WM_PID",          "_NET_WM_STATE",      "_NET_WM_STATE_ABOVE",
                               "_NET_WM_STATE_HIDDEN", "_NET_ACTIVE_WINDOW", "_NET_MOVERESIZE_WINDOW"};
        xcb_intern_atom_cookie_t cookies[std::size(names)];
        // All requests go out before the first reply is awaited, so the nine atoms cost about one
        // round trip. names and atoms are matched by position and must keep the same order.
        for (size_t i = 0; i < std::size(names); ++i)
            cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
        xcb_atom_t* atoms[] = {&FClientList, &FWmName, &FUtf8,   &FPid,       &FState,
                               &FAbove,      &FHidden, &FActive, &FMoveResize};
        for (size_t i = 0; i < std::size(names); ++i) {
            // A failed request leaves XCB_ATOM_NONE, which Property and Message answer by doing
            // nothing.
            xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookies[i], nullptr);
            *atoms[i] = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
            std::free(r);
        }
    }
    ~TXcbWindowSystem() override { xcb_disconnect(FConn); }

    std::vector<TTopWindow> TopWindows() override {
        std::vector<TTopWindow> list;
        // Ids arrive as packed 4-byte values: 12 bytes give 3 windows. A window that closes during
        // the loop stays in the list with empty fields, because its failed reads return empty
        // strings.
        const std::string ids = Property(FRoot, FClientList, XCB_ATOM_WINDOW, 32);
        const size_t n = ids.size() / 4;
        for (size_t i = 0; i < n; ++i) {
            TTopWindow w;
            std::memcpy(&w.Id, ids.data() + i * 4, 4);
            w.Title = Property(w.Id, FWmName, FUtf8, 8);
            if (w.Title.empty()) w.Title = Property(w.Id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8);
            const std::string cls = Property(w.Id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8);
            // WM_CLASS is "instance\0class\0".
            const auto zero = std::find(cls.begin(), cls.end(), '\0');
            // Without a zero byte the whole text becomes Instance and ClassName stays empty; the
            // check below keeps zero + 1 inside the string.
            w.Instance.assign(cls.begin(), zero);
            if (zero != cls.end()) w.ClassName.assign(zero + 1, std::find(zero + 1, cls.end(), '\0'));
            const std::string pid = Property(w.Id, FPid, XCB_ATOM_CARDINAL, 32);
            if (pid.size() >= 4) {
                uint32_t v = 0;
                std::memcpy(&v, pid.data(), 4);
                w.Pid = v;
            }
            const std::string state = Property(w.Id, FState, XCB_ATOM_ATOM, 32);
            for (size_t k = 0; k + 4 <= state.size(); k += 4) {
                xcb_atom_t a = 0;
                std::memcpy(&a, state.data() + k, 4);
                w.Minimized = w.Minimized || a == FHidden;
                w.Above = w.Above || a == FAbove;
            }
            list.push_back(std::move(w));
        }
        return list;
    }

    // Activation is sent first, then the above state, then the rectangle; an empty rectangle
    // leaves the position alone.
    void Pin(uint32_t AWindow, const QRect& ARect) override {
        // A minimised window comes back through activation (the window manager maps it again).
        Message(AWindow, FActive, {2, XCB_CURRENT_TIME, 0, 0, 0});
        Message(AWindow, FState, {1, FAbove, 0, 2, 0});  // _NET_WM_STATE_ADD
        Place(AWindow, ARect);
    }

    void Release(uint32_t AWindow, const QRect& ARect) override {
        Message(AWindow, FState, {0, FAbove, 0, 2, 0});  // _NET_WM_STATE_REMOVE
        Place(AWindow, ARect);
    }

    // The position from get_geometry is relative to the parent, often the window manager's frame,
    // so the origin is translated to root coordinates; the relative one is only the fallback.
    QRect Geometry(uint32_t AWindow) override {
        xcb_get_geometry_reply_t* g =
            xcb_get_geometry_reply(FConn, xcb_get_geometry(FConn, AWindow), nullptr);
        if (!g) return {};
        xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
            FConn, xcb_translate_coordinates(FConn, AWindow, FRoot, 0, 0), nullptr);
        QRect r(t ? t->dst_x : g->x, t ? t->dst_y : g->y, g->width, g->height);
        std::free(t);
        std::free(g);
        return r;
    }

private:
    // Returns the raw bytes, or an empty string when the property is absent or has another type or
    // format. The length limit counts 4-byte units, so 1 << 16 reads at most 262144 bytes and cuts
    // off the rest.
    std::string Property(xcb_window_t AWindow, xcb_atom_t AName, xcb_atom_t AType, int AFormat) {
        if (AName == XCB_ATOM_NONE) return {};
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            FConn, xcb_get_property(FConn, 0, AWindow, AName, AType, 0, 1 << 16), nullptr);
        std::string value;
        if (r && r->format == AFormat && r->type == AType) {
            const int len = xcb_get_property_value_length(r);
            value.assign(static_cast<const char*>(xcb_get_property_value(r)), static_cast<size_t>(len));
        }
        std::free(r);
        return value;
    }

    // AData may hold at most five values, the size of data32; those not given stay zero. The event
    // goes to the root with the substructure masks because that is where a window manager listens.
    void Message(xcb_window_t AWindow, xcb_atom_t AType, std::initializer_list<uint32_t> AData) {
        if (AType == XCB_ATOM_NONE) return;
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = AWindow;
        e.type = AType;
        int i = 0;
        for (uint32_t v : AData) e.data.data32[i++] = v;
        xcb_send_event(FConn, 0, FRoot,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&e));
        xcb_flush(FConn);
    }

    void Place(xcb_window_t AWindow, const QRect& ARect) {
        if (ARect.isEmpty()) return;
        // Through the window manager (source 2: a pager or tool acting for the user), which
        // also moves a frame it has put around the window.
        const uint32_t flags = (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11) | (2u << 12) | 1u;
        // Bits 8 to 11 say that x, y, width and height are given, bits 12 and 13 hold the source,
        // and the low byte 1 is north-west gravity: 0x2F01 together. A negative x such as -10
        // keeps its bit pattern through the cast.
        Message(AWindow, FMoveResize,
                {flags, static_cast<uint32_t>(ARect.x()), static_cast<uint32_t>(ARect.y()),
                 static_cast<uint32_t>(ARect.width()), static_cast<uint32_t>(ARect.height())});
        // The reply is unused: waiting for it ensures the server has processed the messages before
        // this returns, though not that the window manager has acted on them.
        xcb_get_input_focus_reply_t* sync =
            xcb_get_input_focus_reply(FConn, xcb_get_input_focus(FConn), nullptr);
        std::free(sync);
    }

    xcb_connection_t* FConn;
    xcb_window_t FRoot = 0;
    xcb_atom_t FClientList = 0, FWmName = 0, FUtf8 = 0, FPid = 0, FState = 0, FAbove = 0, FHidden = 0,
               FActive = 0, FMoveResize = 0;
};

// Not owned; whoever sets it keeps it alive until it is replaced.
IWindowSystem* g_override = nullptr;

}  // namespace

// An empty display name counts as no display and does not fall back to the environment.
// xcb_connect reports failure through a connection in error state, which still has to be
// disconnected.
std::unique_ptr<IWindowSystem> NewXcbWindowSystem(const char* ADisplay) {
    const char* display = ADisplay ? ADisplay : std::getenv("DISPLAY");
    if (!display || !*display) return std::make_unique<TNoWindows>();
    xcb_connection_t* c = xcb_connect(display, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return std::make_unique<TNoWindows>();
    }
    return std::make_unique<TXcbWindowSystem>(c);
}

IWindowSystem& WindowSystem() {
    if (g_override) return *g_override;
    // Created once, on the first call without an override; if that connection fails, the
    // windowless system stays for the rest of the run.
    static std::unique_ptr<IWindowSystem> system = NewXcbWindowSystem();
    return *system;
}

void SetWindowSystem(IWindowSystem* ASystem) {
    g_override = ASystem;
}

// The instance name is tried in place of the class only when the window has one and
// MarrowbyWindowClass yields something for AIndex.
bool MarrowbyWindowOf(int AIndex, const TTopWindow& AWindow) {
    // X has no MDI child windows: the rule that asks for one never holds here.
    return MarrowbyWindowMatches(AIndex, AWindow.Title, AWindow.ClassName, false) ||
           (!AWindow.Instance.empty() && MarrowbyWindowClass(AIndex) &&
            MarrowbyWindowMatches(AIndex, AWindow.Title, AWindow.Instance, false));
}

uint32_t GetMarrowbyHandle(int AIndex) {
    if (AIndex <= 0) return 0;
    for (const TTopWindow& w : WindowSystem().TopWindows())
        if (MarrowbyWindowOf(AIndex, w)) return w.Id;
    return 0;
}

QString MarrowbyExecutable(uint32_t AWindow) {
    if (!AWindow) return {};
    for (const TTopWindow& w : WindowSystem().TopWindows()) {
        if (w.Id != AWindow || w.Pid <= 0) continue;
        // With the error code, a process that has ended or may not be inspected gives an empty
        // result instead of an exception.
        std::error_code ec;
        const std::filesystem::path exe =
            std::filesystem::read_symlink("/proc/" + std::to_string(w.Pid) + "/exe", ec);
        if (ec) return {};
        const QString path = QString::fromStdString(exe.string());
        return path.left(260);
    }
    return {};
}

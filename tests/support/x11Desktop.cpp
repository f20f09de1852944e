/*
 * Runs a private X server and window manager as child processes and questions them over xcb. Start
 * brings them up step by step, each step waiting for the one before: the display number, an
 * accepted connection, then the window manager's announcement. After that each question opens its
 * own short connection to FDisplay and gives up quietly when that fails, so no connection is held
 * between calls. Stop ends the two processes in the reverse order.
 */
#include "x11Desktop.h"

#include <QStandardPaths>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "waitUntil.h"

namespace testsupport {

namespace {

// One connection to the display for the length of a question.
struct TConnection {
    // xcb_connect returns an object even when it fails, so the destructor disconnects in either
    // case, and Ok() has to be asked before Root(), which reads the setup that only a working
    // connection has.
    explicit TConnection(const QByteArray& ADisplay) : C(xcb_connect(ADisplay.constData(), nullptr)) {}
    ~TConnection() { xcb_disconnect(C); }
    bool Ok() const { return !xcb_connection_has_error(C); }
    xcb_window_t Root() const { return xcb_setup_roots_iterator(xcb_get_setup(C)).data->root; }
    xcb_atom_t Atom(const char* AName) const {
        // xcb allocates replies with malloc and leaves them to the caller, hence std::free as the
        // deleter here and for the replies below.
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
            xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, uint16_t(std::strlen(AName)), AName), nullptr),
            &std::free);
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    // The property's bytes (at most AMaxLongs 32-bit units); empty when it is not set.
    QByteArray Property(xcb_window_t AWindow, xcb_atom_t AName, xcb_atom_t AType,
                        uint32_t AMaxLongs = 4096) const {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
            xcb_get_property_reply(C, xcb_get_property(C, 0, AWindow, AName, AType, 0, AMaxLongs), nullptr),
            &std::free);
        if (!r) return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())),
                          xcb_get_property_value_length(r.get()));
    }
    // Reads a property made of 32-bit units. The bytes are copied rather than cast, which avoids
    // any question of alignment, and a rest of fewer than four bytes is dropped: 10 bytes give 2
    // values. A property that is unset or of another type gives an empty vector.
    std::vector<uint32_t> Longs(xcb_window_t AWindow, xcb_atom_t AName, xcb_atom_t AType) const {
        const QByteArray b = Property(AWindow, AName, AType);
        std::vector<uint32_t> out(size_t(b.size()) / 4);
        if (!out.empty()) std::memcpy(out.data(), b.constData(), out.size() * 4);
        return out;
    }
    xcb_connection_t* C;
};

}  // namespace

// Also ends what a failed Start left running, since Start returns false without stopping the
// processes it had begun.
TX11Desktop::~TX11Desktop() {
    Stop();
}

bool TX11Desktop::Start(int AWidth, int AHeight, int AWaitMs) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    // Both programs are looked up before either is started, so a missing openbox leaves no server
    // behind.
    if (xvfb.isEmpty() || openbox.isEmpty()) {
        FError = QStringLiteral("Xvfb or openbox missing: run scripts/setup");
        return false;
    }
    FWidth = AWidth;
    FHeight = AHeight;
    // With -displayfd the server picks a free display number itself and writes it to descriptor 1,
    // the pipe FServer reads. Tests running in parallel therefore need not agree on numbers.
    FServer.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(AWidth).arg(AHeight),
                         QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    const std::chrono::milliseconds wait(AWaitMs);
    // Xvfb writes its display number once it listens.
    eventually(
        [&] {
            // Waiting on the process lets QProcess take in output and notice an exit without an
            // event loop.
            FServer.waitForReadyRead(50);
            return FServer.canReadLine() || FServer.state() == QProcess::NotRunning;
        },
        wait);
    // A timeout and an early exit both end up here as an empty line. A line "7\n" becomes display
    // ":7".
    const QByteArray number = FServer.readLine().trimmed();
    if (number.isEmpty()) {
        FError =
            QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(FServer.readAllStandardError());
        return false;
    }
    FDisplay = ":" + number;
    // The condition also holds when the server has exited, to cut the wait short, so the state is
    // checked again to tell that from success.
    if (!eventually([&] { return TConnection(FDisplay).Ok() || FServer.state() == QProcess::NotRunning; },
                    wait) ||
        FServer.state() != QProcess::Running) {
        FError = QStringLiteral("Xvfb takes no connections on ") + QString::fromLatin1(FDisplay);
        return false;
    }
    // Has to come after FDisplay is set, because Environment() puts it into DISPLAY for openbox.
    FWm.setProcessEnvironment(Environment());
    FWm.start(openbox, {QStringLiteral("--sm-disable")});
    if (!FWm.waitForStarted(AWaitMs)) {
        FError = QStringLiteral("openbox did not start");
        return false;
    }
    // A loaded machine may take its time: a window mapped before openbox is up is never managed.
    if (!eventually([&] { return WindowManagerUp() || FWm.state() == QProcess::NotRunning; }, wait) ||
        FWm.state() != QProcess::Running) {
        FError = QStringLiteral("openbox did not come up on ") + QString::fromLatin1(FDisplay) + ": " +
                 QString::fromLocal8Bit(FWm.readAllStandardError());
        return false;
    }
    return true;
}

void TX11Desktop::Stop() {
    // The window manager goes first, while the display it is connected to still exists. kill() is
    // the last resort, for a process that outlasts the ten seconds after terminate().
    for (QProcess* p : {&FWm, &FServer}) {
        if (p->state() == QProcess::NotRunning) continue;
        p->terminate();
        if (!p->waitForFinished(10000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
}

QProcessEnvironment TX11Desktop::Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(FDisplay));
    return env;
}

bool TX11Desktop::WindowManagerUp() const {
    TConnection c(FDisplay);
    if (!c.Ok()) return false;
    // The property holds one window id once a window manager has set it; unset, it gives no
    // values.
    return c.Longs(c.Root(), c.Atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).size() == 1;
}

std::vector<TX11Desktop::TWindow> TX11Desktop::Windows() const {
    std::vector<TWindow> out;
    TConnection c(FDisplay);
    if (!c.Ok()) return out;
    const xcb_window_t root = c.Root();
    const xcb_atom_t pidAtom = c.Atom("_NET_WM_PID"), nameAtom = c.Atom("_NET_WM_NAME"),
                     utf8 = c.Atom("UTF8_STRING"), extents = c.Atom("_NET_FRAME_EXTENTS");
    // A window may close between this list and the questions about it. Its replies are then null
    // or empty, and it stays in the result with the defaults of TWindow.
    for (const uint32_t id : c.Longs(root, c.Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
        TWindow w;
        w.Id = id;
        const auto pid = c.Longs(id, pidAtom, XCB_ATOM_CARDINAL);
        w.Pid = pid.empty() ? 0 : int64_t(pid[0]);
        QByteArray title = c.Property(id, nameAtom, utf8);
        if (title.isEmpty()) title = c.Property(id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        w.Title = QString::fromUtf8(title);
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
            xcb_get_geometry_reply(c.C, xcb_get_geometry(c.C, id), nullptr), &std::free);
        // The window's own position is relative to its parent, which is the frame once the window
        // manager has put it in one. Translating the point 0,0 to the root window gives the
        // position on the screen.
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> at(
            xcb_translate_coordinates_reply(c.C, xcb_translate_coordinates(c.C, id, root, 0, 0), nullptr),
            &std::free);
        if (g && at) w.Geometry = QRect(at->dst_x, at->dst_y, g->width, g->height);
        const auto e = c.Longs(id, extents, XCB_ATOM_CARDINAL);  // left, right, top, bottom
        // The property's order differs from that of adjusted(), which takes left, top, right,
        // bottom. A client area at 100,120 of 400x300 with extents 1, 1, 20, 5 has a frame at
        // 99,100 of 402x325.
        w.Frame =
            e.size() == 4 ? w.Geometry.adjusted(-int(e[0]), -int(e[2]), int(e[1]), int(e[3])) : w.Geometry;
        // WM_SIZE_HINTS: flags, 4 obsolete fields, then the minimum (flag PMinSize, 1 << 4).
        const auto hints = c.Longs(id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
        if (hints.size() >= 7 && (hints[0] & (1u << 4))) w.MinSize = QSize(int(hints[5]), int(hints[6]));
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> a(
            xcb_get_window_attributes_reply(c.C, xcb_get_window_attributes(c.C, id), nullptr), &std::free);
        // Viewable means that the window and all its ancestors are mapped; one that is mapped
        // inside an unmapped frame does not count.
        w.Viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        out.push_back(w);
    }
    return out;
}

std::vector<TX11Desktop::TWindow> TX11Desktop::WindowsOf(int64_t APid) const {
    std::vector<TWindow> out;
    for (const TWindow& w : Windows())
        if (w.Pid == APid && w.Viewable) out.push_back(w);
    return out;
}

QImage TX11Desktop::Grab() const {
    TConnection c(FDisplay);
    if (!c.Ok()) return {};
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> r(
        xcb_get_image_reply(c.C,
                            xcb_get_image(c.C, XCB_IMAGE_FORMAT_Z_PIXMAP, c.Root(), 0, 0, uint16_t(FWidth),
                                          uint16_t(FHeight), ~0u),
                            nullptr),
        &std::free);
    // A 24-bit screen comes as 32 bits a pixel, blue first: what QImage calls RGB32.
    if (!r || xcb_get_image_data_length(r.get()) < FWidth * FHeight * 4) return {};
    // The QImage constructor only wraps the reply's memory, which r frees on return; copy() gives
    // the result pixels of its own.
    return QImage(xcb_get_image_data(r.get()), FWidth, FHeight, FWidth * 4, QImage::Format_RGB32).copy();
}

void TX11Desktop::Activate(uint32_t AWindow) const {
    TConnection c(FDisplay);
    if (!c.Ok()) return;
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = AWindow;
    e.type = c.Atom("_NET_ACTIVE_WINDOW");
    e.data.data32[0] = 2;  // from a pager: the window manager obeys
    e.data.data32[1] = XCB_CURRENT_TIME;
    // The message names AWindow but goes to the root window with the substructure masks, which is
    // where a window manager listens for such requests.
    xcb_send_event(c.C, 0, c.Root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    // Requests wait in xcb's buffer, and c disconnects on return, so they have to be pushed out
    // first.
    xcb_flush(c.C);
}

bool TX11Desktop::Type(uint32_t AWindow, const QString& AText) const {
    TConnection c(FDisplay);
    if (!c.Ok()) return false;
    const xcb_setup_t* setup = xcb_get_setup(c.C);
    // Keycodes 8 to 255, for example, give a count of 248.
    const uint8_t first = setup->min_keycode, count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> map(
        xcb_get_keyboard_mapping_reply(c.C, xcb_get_keyboard_mapping(c.C, first, count), nullptr),
        &std::free);
    if (!map) return false;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int per = map->keysyms_per_keycode;
    for (const QChar ch : AText) {
        // Latin-1 characters are their own key symbols; the unshifted symbol of a key is its first.
        xcb_keycode_t code = 0;
        // The table holds `per` symbols for each keycode, so key first + k starts at k * per. Only
        // that first symbol is compared and no Shift is sent: where a key carries a and A, "a" is
        // found and "A" makes Type return false. Zero can stand for "not found" because X keycodes
        // start at 8.
        for (int k = 0; k < count && !code; ++k)
            if (syms[k * per] == xcb_keysym_t(ch.unicode())) code = xcb_keycode_t(first + k);
        if (!code) return false;
        for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
            // Press and release events have the same layout, so one struct serves for both.
            xcb_key_press_event_t e{};
            e.response_type = type;
            e.detail = code;
            e.time = XCB_CURRENT_TIME;
            e.root = c.Root();
            e.event = AWindow;
            e.child = XCB_NONE;
            e.same_screen = 1;
            xcb_send_event(c.C, 0, AWindow,
                           type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                           reinterpret_cast<const char*>(&e));
        }
    }
    xcb_flush(c.C);
    return true;
}

}  // namespace testsupport

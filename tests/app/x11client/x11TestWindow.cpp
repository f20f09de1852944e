// A stand-in for another vendor's quote program on an X server: one top-level window with the
// title (_NET_WM_NAME and WM_NAME), WM_CLASS and _NET_WM_PID given on the command line, shown
// until the process is ended. "--iconic" asks the window manager to minimise it once mapped.
//   x11TestWindow TITLE INSTANCE CLASS [--iconic]
#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// The 0 lets the server create an atom it doesn't know yet. Each call waits for a reply, which the
// caller of xcb must free; a failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s TITLE INSTANCE CLASS [--iconic]\n", argv[0]);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so the error has to be asked for.
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    // The values must stand in the order of their mask bits, background pixel before event mask.
    // Without the structure mask no MapNotify would reach the loop below.
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 10, 10, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const std::string title = argv[1];
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 8,
                        title.size(), title.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, title.size(),
                        title.data());
    // WM_CLASS is two NUL-terminated strings in one property, so both NULs count in the size: "a"
    // and "b" make 4 bytes.
    std::string cls = std::string(argv[2]) + '\0' + argv[3] + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, cls.size(),
                        cls.data());
    const uint32_t pid = static_cast<uint32_t>(::getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    // Mapped only after the properties are set, so a window manager finds them when the window
    // appears.
    xcb_map_window(c, w);
    xcb_flush(c);
    const bool iconic = argc > 4 && std::strcmp(argv[4], "--iconic") == 0;
    bool asked = false;
    // Ends when the connection breaks, as xcb then returns null.
    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        // The mask strips the bit that marks sent events. The asked flag limits the request to the
        // first mapping, so a window restored later stays open.
        if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY && iconic && !asked) {
            asked = true;
            xcb_client_message_event_t m{};
            m.response_type = XCB_CLIENT_MESSAGE;
            m.format = 32;
            m.window = w;
            m.type = atom(c, "WM_CHANGE_STATE");
            m.data.data32[0] = 3;  // IconicState
            // Window managers listen for this message on the root window, hence the root as
            // destination and the substructure masks.
            xcb_send_event(c, 0, screen->root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                           reinterpret_cast<const char*>(&m));
            xcb_flush(c);
        }
        std::free(e);
    }
    return 0;
}

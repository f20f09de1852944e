#pragma once
// Window messages above the application range. Inside the process they travel as Qt events
// whose type is the message number, so receivers can keep switching on the numbers.
#include <QEvent>
#include <cstdint>

class QObject;

constexpr uint32_t WM_APP = 0x8000;
constexpr uint32_t WM_CHILD_ACTIVATED = 0x8001;        // plug-in window -> main window: select its tab
constexpr uint32_t WM_RELOGIN = 0x8002;                // data module -> main window: log in again
constexpr uint32_t WM_CHANGE_SCROLLBAR_SIZE = 0x8003;  // plug-in window -> itself, after show or resize
constexpr uint32_t WM_PIN_QUOTE_APP = 0x8004;
constexpr uint32_t WM_UNPIN_QUOTE_APP = 0x8005;
constexpr uint32_t WM_SOCKET_NOTIFY = 0x8100;
constexpr uint32_t WM_UPDATE_READY = 0x8150;      // 33104, handed to the update program
constexpr uint32_t WM_TAB_CLOSE_BUTTON = 0x8200;  // chart window -> main window, wParam 1 show / 0 hide

static_assert(WM_UPDATE_READY == 33104);

// The event type of a message: the number itself (QEvent::User is 1000, so every number
// above WM_APP lies in the user range; the numbers are reserved with Qt at load time).
constexpr QEvent::Type MessageEventType(uint32_t msg) {
    return static_cast<QEvent::Type>(msg);
}

class TMessageEvent : public QEvent {
public:
    TMessageEvent(uint32_t msg, intptr_t wParam = 0, intptr_t lParam = 0);
    ~TMessageEvent() override;

    uint32_t Msg() const { return static_cast<uint32_t>(type()); }
    intptr_t WParam;
    intptr_t LParam;
    intptr_t Result = 0;  // set by the receiver of a sent message
};

// Queues the message for `target` (PostMessage). False when there is no target.
bool PostMessage(QObject* target, uint32_t msg, intptr_t wParam = 0, intptr_t lParam = 0);

// Delivers the message at once and returns the receiver's Result (SendMessage); 0 when
// there is no target or nobody answered.
intptr_t SendMessage(QObject* target, uint32_t msg, intptr_t wParam = 0, intptr_t lParam = 0);

/*
 * Carries numbered window messages as Qt events. A posted message goes through the event queue,
 * while a sent one is delivered before the call returns, so only that one can bring back a Result.
 */
#include "CustomMessages.h"

#include <QCoreApplication>

namespace {

// Reserve the message numbers so that no other part of the process is handed one of them by
// QEvent::registerEventType.
[[maybe_unused]] const bool g_reserved = [] {
    for (uint32_t msg : {WM_CHILD_ACTIVATED, WM_RELOGIN, WM_CHANGE_SCROLLBAR_SIZE, WM_PIN_QUOTE_APP,
                         WM_UNPIN_QUOTE_APP, WM_SOCKET_NOTIFY, WM_UPDATE_READY, WM_TAB_CLOSE_BUTTON})
        QEvent::registerEventType(static_cast<int>(msg));
    return true;
}();

}  // namespace

TMessageEvent::TMessageEvent(uint32_t msg, intptr_t wParam, intptr_t lParam)
    : QEvent(MessageEventType(msg)), WParam(wParam), LParam(lParam) {}

TMessageEvent::~TMessageEvent() = default;

bool PostMessage(QObject* target, uint32_t msg, intptr_t wParam, intptr_t lParam) {
    if (!target) return false;
    // The queue owns the event from here and deletes it after delivery, so it must be on the heap.
    QCoreApplication::postEvent(target, new TMessageEvent(msg, wParam, lParam));
    return true;
}

intptr_t SendMessage(QObject* target, uint32_t msg, intptr_t wParam, intptr_t lParam) {
    if (!target) return 0;
    TMessageEvent ev(msg, wParam, lParam);
    QCoreApplication::sendEvent(target, &ev);
    return ev.Result;
}

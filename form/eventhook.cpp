// SPDX-License-Identifier: MIT
#include "eventhook.h"

// Runs a handler on one object's events before that object receives them.
EventHook::EventHook(QObject *watched, Handler handler)
    : QObject(watched)
    , m_handler(std::move(handler))
{
    watched->installEventFilter(this);
}

bool EventHook::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true ends delivery here, so the watched object's own event() is not called.
    if (watched == parent() && m_handler(event))
        return true;
    return QObject::eventFilter(watched, event);
}

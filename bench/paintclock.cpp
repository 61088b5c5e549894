// SPDX-License-Identifier: MIT
#include "paintclock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>

PaintClock::PaintClock(QWidget *window)
{
    m_clock.start();
    for (QWidget *widget : window->findChildren<QWidget *>())
        widget->installEventFilter(this);
    window->installEventFilter(this);
}

double PaintClock::time(const std::function<void()> &action)
{
    const qint64 start = m_clock.nsecsElapsed();
    m_lastPaint = start;
    action();
    // What the action leaves to a later pass, such as a deferred layout and the paint it
    // brings, is part of it: passes go on until one paints nothing.
    int passes = 0;
    do {
        m_paintsInPass = 0;
        QCoreApplication::processEvents();
    } while (m_paintsInPass > 0 || ++passes < 2);
    const qint64 end = m_clock.nsecsElapsed();
    m_longestStall = std::max(m_longestStall, end - m_lastPaint);
    return double(end - start) / 1e6;
}

bool PaintClock::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        const qint64 now = m_clock.nsecsElapsed();
        m_longestStall = std::max(m_longestStall, now - m_lastPaint);
        m_lastPaint = now;
        ++m_paintsInPass;
    }
    return QObject::eventFilter(watched, event);
}

// SPDX-License-Identifier: MIT
#ifndef PAINTCLOCK_H
#define PAINTCLOCK_H

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QEvent;
class QWidget;

// Times how long the GUI thread goes without painting, and what each action costs until
// the window has painted it.
class PaintClock : public QObject
{
public:
    explicit PaintClock(QWidget *window);

    // Runs an action and lets the window lay out and paint what it changed; returns ms.
    double time(const std::function<void()> &action);

    double longestStallMs() const { return double(m_longestStall) / 1e6; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QElapsedTimer m_clock;
    qint64 m_lastPaint = 0;
    qint64 m_longestStall = 0;
    int m_paintsInPass = 0;
};

#endif // PAINTCLOCK_H

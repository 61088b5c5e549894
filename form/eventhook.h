// SPDX-License-Identifier: MIT
#ifndef EVENTHOOK_H
#define EVENTHOOK_H

#include <QObject>

#include <functional>

class QEvent;

// Hands the events of one object to a function, which returns true for those it has
// handled: a way to add to a widget's behaviour without deriving a class of it.
class EventHook : public QObject
{
public:
    using Handler = std::function<bool(QEvent *)>;

    // Lives as long as `watched`, its parent.
    EventHook(QObject *watched, Handler handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Handler m_handler;
};

#endif // EVENTHOOK_H

// SPDX-License-Identifier: MIT
#include "statusmessageelider.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QSizeGrip>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

// The bar's own margins around its message.
constexpr int MessageLeft = 6;
constexpr int MessageRightMargin = 12;

// AlignLeading puts the text at the side where reading starts, so the same flags serve both layout
// directions.
constexpr int MessageFlags = Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine;

} // namespace

StatusMessageElider::StatusMessageElider(QStatusBar *bar)
    : QObject(bar)
    , m_bar(bar)
{
    // The filter sees the bar's paint events before the bar does. The bar is also the parent, so
    // this object goes with it.
    bar->installEventFilter(this);
}

QRect StatusMessageElider::messageRoom() const
{
    const bool rightToLeft = m_bar->layoutDirection() == Qt::RightToLeft;
    int left = MessageLeft;
    int right = m_bar->width() - MessageRightMargin;
    const QList<QWidget *> children
        = m_bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // Each visible child narrows the room. In a left-to-right bar 400 wide, right starts at 388, a
    // grip at 384 makes it 384, and a widget at 300 makes it 298, two pixels being left for the
    // widget's frame.
    for (const QWidget *child : children) {
        if (!child->isVisible())
            continue;
        // The size grip, and the permanent widgets that stay beside a message.
        if (rightToLeft)
            left = std::max(left, child->geometry().right() + 1 + 2);
        else
            right = std::min(right, child->x() - (qobject_cast<const QSizeGrip *>(child) ? 0 : 2));
    }
    return QRect(left, 0, right - left, m_bar->height());
}

QString StatusMessageElider::shownMessage() const
{
    // The bar draws the message on one line, a line break as a blank.
    const QString line = m_bar->currentMessage().replace(u'\n', u' ');
    // A line that fits comes back unchanged, which is how eventFilter() tells whether anything was
    // cut.
    return m_bar->fontMetrics().elidedText(line, Qt::ElideRight, messageRoom().width());
}

bool StatusMessageElider::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_bar || event->type() != QEvent::Paint || m_bar->currentMessage().isEmpty())
        return false;
    const QString shown = shownMessage();
    // Line breaks are replaced here as in shownMessage(), so a difference means a cut; otherwise
    // the bar paints itself.
    if (shown == QString(m_bar->currentMessage()).replace(u'\n', u' '))
        return false;
    paintCutMessage(messageRoom(), shown);
    // Stops the event here, or the bar would paint the whole message over the cut one.
    return true;
}

void StatusMessageElider::paintCutMessage(const QRect &room, const QString &cut) const
{
    // As the bar paints itself, with the cut message in place of the whole one.
    QPainter painter(m_bar);
    QStyleOption option;
    option.initFrom(m_bar);
    QStyle *style = m_bar->style();
    style->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, m_bar);
    const QList<QWidget *> children
        = m_bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (!child->isVisible() || qobject_cast<QSizeGrip *>(child))
            continue;
        QStyleOption frame(0);
        // The frame lies just outside the widget, two pixels at the sides and one above and below;
        // the grip has none.
        frame.rect = child->geometry().adjusted(-2, -1, 2, 1);
        frame.palette = m_bar->palette();
        frame.state = QStyle::State_None;
        style->drawPrimitive(QStyle::PE_FrameStatusBarItem, &frame, &painter, child);
    }
    painter.setPen(m_bar->palette().windowText().color());
    painter.drawText(room, MessageFlags, cut);
}

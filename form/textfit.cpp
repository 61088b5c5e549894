// SPDX-License-Identifier: MIT
#include "textfit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>

namespace {

// Below this the texts would be unreadable: a text still cut there gets a tooltip.
constexpr qreal SmallestPointSize = 6.0;
constexpr qreal PointSizeStep = 0.5;

QString wholeText(const QWidget *widget)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text())) {
            QTextDocument document;
            document.setHtml(label->text());
            return document.toPlainText();
        }
        return label->text();
    }
    return {};
}

// Whether a widget shows its whole text at its size.
bool textFits(const QWidget *widget)
{
    const QFontMetrics metrics(widget->font());
    if (const auto *button = qobject_cast<const QPushButton *>(widget)) {
        // Where the style draws the text: the button less its frame and margins.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect room
            = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QSize text = metrics.size(Qt::TextShowMnemonic, button->text());
        return text.width() <= room.width() && text.height() <= room.height();
    }
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        const QRect room = label->contentsRect();
        if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text())) {
            QTextDocument document;
            document.setDefaultFont(label->font());
            document.setDocumentMargin(0);
            document.setHtml(label->text());
            return document.idealWidth() <= room.width()
                && document.size().height() <= room.height();
        }
        const QSize text = metrics.size(Qt::TextShowMnemonic, label->text());
        return text.width() <= room.width() && text.height() <= room.height();
    }
    // A bar's height is fixed, so it fits when it asks for no more than that.
    if (qobject_cast<const QMenuBar *>(widget) || qobject_cast<const QStatusBar *>(widget))
        return widget->sizeHint().height() <= widget->height();
    return true;
}

} // namespace

TextFitter::TextFitter(QWidget *group, QList<QWidget *> widgets)
    : QObject(group)
    , m_group(group)
    , m_widgets(std::move(widgets))
{
    group->installEventFilter(this);
    if (QWidget *window = group->window(); window != group)
        window->installEventFilter(this);
    fit();
}

void TextFitter::fit()
{
    if (m_fitting)
        return;
    m_fitting = true;
    const QFont platform = QApplication::font(m_group);
    QFont font = platform;
    const qreal largest = platform.pointSizeF() > 0 ? platform.pointSizeF() : 9.0;
    for (qreal size = largest; size >= SmallestPointSize; size -= PointSizeStep) {
        font.setPointSizeF(size);
        m_group->setFont(font);
        // A bar measures a new font only when asked to redo its layout.
        QEvent layoutRequest(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(m_group, &layoutRequest);
        if (std::all_of(m_widgets.cbegin(), m_widgets.cend(), &textFits))
            break;
    }
    for (QWidget *widget : m_widgets) {
        // A bar's tooltip is its message's own.
        if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLabel *>(widget))
            widget->setToolTip(textFits(widget) ? QString() : wholeText(widget));
    }
    m_fitting = false;
}

bool TextFitter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ApplicationFontChange:
    case QEvent::ScreenChangeInternal:
    case QEvent::StyleChange:
        fit();
        break;
    case QEvent::FontChange:
        if (watched == m_group)
            fit();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

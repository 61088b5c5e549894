// SPDX-License-Identifier: MIT
#include "userinput.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPoint>
#include <QPointF>
#include <QTimer>
#include <QWidget>

// Feeds mouse and key events straight to a widget through sendEvent(), which returns only once
// they are handled, so the caller can look at the result at once. answerFileDialog() works from a
// timer instead, because a modal dialog run with exec() holds its caller until it closes; it has
// to be called before such a dialog opens.
void click(QWidget *widget, const QPoint &at)
{
    const QPointF local(at);
    const QPointF global = widget->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &press);
    // No button is held any more once the left one is released, hence the empty set of buttons.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, {}, {});
    QApplication::sendEvent(widget, &release);
}

void press(QWidget *widget, Qt::Key key, const QString &text)
{
    QKeyEvent down(QEvent::KeyPress, key, {}, text);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, {}, text);
    QApplication::sendEvent(widget, &up);
}

void answerFileDialog(const QString &path)
{
    QTimer::singleShot(1, [path] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        auto *name
            = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
        // The dialog or its name field is not there yet: another try follows a millisecond later.
        if (!name) {
            answerFileDialog(path);
            return;
        }
        name->setText(path);
        press(name, Qt::Key_Return);
    });
}

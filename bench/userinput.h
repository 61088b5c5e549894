// SPDX-License-Identifier: MIT
#ifndef USERINPUT_H
#define USERINPUT_H

#include <QString>
#include <Qt>

class QPoint;
class QWidget;

// What a click or a key press delivers, as the window gets it from the system.
void click(QWidget *widget, const QPoint &at);
void press(QWidget *widget, Qt::Key key, const QString &text = QString());

// Answers the next file dialog with `path`, as a user types it and presses Return.
void answerFileDialog(const QString &path);

#endif // USERINPUT_H

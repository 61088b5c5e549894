// SPDX-License-Identifier: MIT
#ifndef WINDOWSUPPORT_H
#define WINDOWSUPPORT_H

#include <QList>
#include <QString>
#include <QStringList>

class Form1;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class ResultModel;

// What the window tests share.

// The window's parts, found as a user-facing test finds them: by object name.
QPushButton *button(const Form1 &window, const char *name);
QLabel *label(const Form1 &window, const char *name);
// A menu of the menu bar, by its title ("&File").
QMenu *menu(const Form1 &window, const QString &title);
QAction *action(const Form1 &window, const char *name);
// The rows that the result list shows.
ResultModel *resultModel(const Form1 &window);

// The status bar's message.
QString statusMessage(const Form1 &window);
// Types a term into the search field and runs the search.
void searchFor(Form1 &window, const QString &term);
// Every row of the list as its two texts, top to bottom.
QList<QStringList> shownRows(const Form1 &window);
// Clicks the middle of a column's header, as the user sorts by it.
void clickHeader(Form1 &window, int section);

#endif // WINDOWSUPPORT_H

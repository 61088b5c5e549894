// SPDX-License-Identifier: MIT
#include "windowsupport.h"

#include "form1.h"
#include "resultmodel.h"
#include "resultview.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

namespace {

// Finds parts of the window, runs searches and reads the list for the window tests. Lookups by
// object name share one template, which also demands the right type and returns null after a
// warning when nothing fits.
template<typename Part> Part *partOf(const Form1 &window, const char *name)
{
    auto *const part = window.findChild<Part *>(QLatin1String(name));
    // A missing part fails the test that asked for it rather than crashing the run.
    if (!part)
        qWarning("The window has no %s named %s", Part::staticMetaObject.className(), name);
    return part;
}

} // namespace

QPushButton *button(const Form1 &window, const char *name)
{
    return partOf<QPushButton>(window, name);
}

QLabel *label(const Form1 &window, const char *name)
{
    return partOf<QLabel>(window, name);
}

// The title is compared with its "&". An entry that has no menu gives null without a warning.
QMenu *menu(const Form1 &window, const QString &title)
{
    for (QAction *entry : window.menuBar()->actions()) {
        if (entry->text() == title)
            return entry->menu();
    }
    qWarning("The menu bar has no menu %s", qPrintable(title));
    return nullptr;
}

QAction *action(const Form1 &window, const char *name)
{
    return partOf<QAction>(window, name);
}

// Null if the list has no model or one of another type; shownRows uses the result unchecked.
ResultModel *resultModel(const Form1 &window)
{
    return qobject_cast<ResultModel *>(window.listView1->model());
}

QString statusMessage(const Form1 &window)
{
    return window.statusBar()->currentMessage();
}

void searchFor(Form1 &window, const QString &term)
{
    window.lineEdit1->setText(term);
    window.editFind();
}

QList<QStringList> shownRows(const Form1 &window)
{
    QList<QStringList> rows;
    const ResultModel *model = resultModel(window);
    for (int row = 0; row < model->rowCount(); ++row)
        rows.append({model->text(row, 0), model->text(row, 1)});
    return rows;
}

// The position takes scrolling into account: a section at 100 that is 80 wide is clicked at x =
// 140.
void clickHeader(Form1 &window, int section)
{
    QHeaderView *header = window.listView1->header();
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
        header->height() / 2);
    // The viewport, not the header itself, receives the mouse events.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

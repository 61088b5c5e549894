// SPDX-License-Identifier: MIT
// Loading an index and searching it.
#include "form1.h"

#include "filedialog.h"
#include "matcher.h"
#include "processwide.h"
#include "resultmodel.h"
#include "resultview.h"
#include "workerpool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProgressBar>
#include <QStatusBar>

namespace {

// A load that takes longer than this shows its progress, painted before the window has
// gone a third of a second without. At start-up it shows the window too, early enough
// that with what the program does before the load the window is on screen within 300 ms.
constexpr qint64 ShowProgressAfterMs = 200;

QString failedToLoad(const QString &name)
{
    return QStringLiteral("Failed to load data file ") + name;
}

QString loaded(const QString &name)
{
    return QStringLiteral("Loaded ") + name;
}

} // namespace

IndexLoadResult Form1::loadIndex(const QString &path, LoadWindow window)
{
    // The slot runs the whole load and returns only when it is done: no event is handled
    // meanwhile, so the bar is painted straight away rather than left to the event loop.
    QElapsedTimer started;
    started.start();
    QProgressBar *bar = nullptr;
    IndexReadOptions options;
    options.progress = [&](double fraction) {
        if (window == LoadWindow::ShowWhenSlow && started.elapsed() >= ShowProgressAfterMs)
            showDuringLoad();
        if (!isVisible() || started.elapsed() < ShowProgressAfterMs)
            return;
        if (!bar) {
            bar = new QProgressBar(statusBar());
            bar->setRange(0, 1000);
            bar->setTextVisible(false);
            bar->setMaximumWidth(statusBar()->width() / 2);
            statusBar()->addPermanentWidget(bar);
            bar->show();
        }
        bar->setValue(int(fraction * 1000));
        statusBar()->repaint();
    };
    IndexLoadResult result = loadIndexFile(path, *m_collation, *m_pool, options);
    delete bar;
    return result;
}

void Form1::showDuringLoad()
{
    if (!isVisible())
        show();
    // The window needs the system's word that it is on screen before it can paint, and
    // paints again wherever it is uncovered. Input waits in the queue until the load is
    // over, so no key or click is acted on inside it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Form1::loadDefaultData()
{
    listView1->setSelectionMode(QAbstractItemView::SingleSelection);
    listView1->setAllColumnsShowFocus(true);

    dataFileName = QStringLiteral("vozevoviz_1.txt");
    const IndexLoadResult result = loadIndex(dataFileName, LoadWindow::ShowWhenSlow);
    if (result.ok()) {
        dataLines = result.lines;
        statusBar()->showMessage(loaded(dataFileName));
    } else {
        statusBar()->showMessage(failedToLoad(dataFileName));
    }
}

void Form1::fileOpen()
{
    const QString path = chooseExistingFile(
        this, QStringLiteral("Select an Oxbrook data file"), {QStringLiteral("Text (*.txt)")});
    // A cancelled dialog leaves the loaded index and the message as they are.
    if (path.isEmpty())
        return;
    openIndex(path);
}

void Form1::openIndex(const QString &path)
{
    // The loaded lines are replaced only by a file that could be read.
    const IndexLoadResult result = loadIndex(path);
    if (!result.ok()) {
        statusBar()->showMessage(failedToLoad(path));
        return;
    }
    dataLines = result.lines;
    statusBar()->showMessage(loaded(path));
}

void Form1::editFind()
{
    const QString term = lineEdit1->text();
    LineSet found;
    if (dataLines)
        found = findMatchingLines(*dataLines, term, *m_pool);
    const qsizetype count = found.count();
    m_resultModel->setResults(dataLines, std::move(found), term);
    if (count > 0)
        statusBar()->showMessage(QStringLiteral("Found %1 results").arg(count));
    else
        statusBar()->showMessage(QStringLiteral("No matches found"));
}

// SPDX-License-Identifier: MIT
// Loading an index and searching it.
#include "form1.h"

#include "backgroundload.h"
#include "collation.h"
#include "filedialog.h"
#include "indexloader.h"
#include "matcher.h"
#include "processage.h"
#include "processwide.h"
#include "resultmodel.h"
#include "resultview.h"
#include "startupload.h"
#include "workerpool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

// A load into the window on screen that takes longer than this shows its progress, painted
// before the window has gone a third of a second without.
constexpr qint64 ShowProgressAfterMs = 200;
// How often the rules below are looked at, and the bar painted once it is up.
constexpr int ProgressIntervalMs = 15;
// A start-up load still going on when the process is this old shows the window with its
// progress, which leaves the window's first paint time to be on screen within 300 ms of the
// program's start, however long the system took to reach the load.
constexpr qint64 ShowWindowAtProcessAgeMs = 200;
// A load bound to run past that moment shows the window sooner, once it has run this long,
// and so does one that starts too late for it; but only while less than half done, so that a
// small index, loaded in a moment even on a busy machine, is shown loaded.
constexpr qint64 ShowWindowAfterLoadMs = 30;
constexpr double LoadNearItsEnd = 0.5;
// A load that starts too late for that moment shows the window before its first step when
// its index is this big, which no machine loads in twice that time (50 MB of 1M lines take
// about 100 ms on six cores): the window need not wait for the load's first 30 ms.
constexpr qint64 BigIndexBytes = qint64(32) << 20;

// Whether a start-up load of an index of `bytes` that began when the process was
// `ageAtStartMs` old (-1: unknown) and has run `elapsedMs`, `fraction` done, shows the window
// now.
bool startUpLoadShowsWindow(qint64 bytes, qint64 ageAtStartMs, qint64 elapsedMs, double fraction)
{
    if (elapsedMs >= ShowProgressAfterMs)
        return true;
    if (ageAtStartMs < 0)
        return false;
    const bool late = ageAtStartMs + ShowWindowAfterLoadMs > ShowWindowAtProcessAgeMs;
    if (late && bytes >= BigIndexBytes)
        return true;
    if (!late && ageAtStartMs + elapsedMs >= ShowWindowAtProcessAgeMs)
        return true;
    if (elapsedMs < ShowWindowAfterLoadMs || fraction >= LoadNearItsEnd)
        return false;
    // Where it ends if the rest goes as fast: the load may wait on a step that tells nothing
    // of its progress for a while, and the window is best shown before it.
    const double endsAtAgeMs = double(ageAtStartMs) + double(elapsedMs) / std::max(fraction, 1e-3);
    return endsAtAgeMs >= double(ShowWindowAtProcessAgeMs);
}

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
    BackgroundLoad load(path, *m_collation, *m_pool);
    return waitForLoad(load, path, window);
}

IndexLoadResult Form1::waitForLoad(BackgroundLoad &load, const QString &path, LoadWindow window)
{
    // The slot returns only when the load is done, and no input is handled meanwhile; the
    // load runs beside this thread, which shows and paints its progress without holding
    // it up.
    const bool showsWindow = window == LoadWindow::ShowWhenSlow;
    const qint64 age = showsWindow ? processAgeMs() : -1;
    const qint64 ageAtStartMs = age < 0 ? -1 : std::max<qint64>(0, age - load.elapsedMs());
    const qint64 bytes = showsWindow ? QFileInfo(path).size() : 0;
    QProgressBar *bar = nullptr;
    const auto waiting = [&](double fraction) {
        const qint64 elapsedMs = load.elapsedMs();
        if (!bar) {
            const bool due = showsWindow
                ? startUpLoadShowsWindow(bytes, ageAtStartMs, elapsedMs, fraction)
                : elapsedMs >= ShowProgressAfterMs && isVisible();
            if (!due)
                return;
            // The bar is in place before the window is shown, so that its first frame has it.
            bar = addProgressBar();
        }
        bar->setValue(int(fraction * 1000));
        if (showsWindow) {
            showDuringLoad();
            // On screen now: the load may have every processor.
            m_pool->spareOneProcessor(false);
        }
        statusBar()->repaint();
    };
    IndexLoadResult result = load.wait(waiting, ProgressIntervalMs);
    m_pool->spareOneProcessor(false);
    delete bar;
    return result;
}

QProgressBar *Form1::addProgressBar()
{
    auto *const bar = new QProgressBar(statusBar());
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    // The status bar spans the window, whose width is set before it is first laid out.
    bar->setMaximumWidth(width() / 2);
    statusBar()->addPermanentWidget(bar);
    bar->show();
    return bar;
}

void Form1::showDuringLoad()
{
    // The window needs the system's word that it is on screen before it can paint, and
    // paints again wherever it is uncovered. Input waits in the queue until the load is
    // over, so no key or click is acted on inside it.
    if (!isVisible()) {
        show();
        waitUntilExposed();
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Form1::waitUntilExposed()
{
    // The system's word comes a moment after the show: waiting for it paints the first frame
    // now rather than at the load's next progress, and a system that never sends it holds the
    // load up no longer than this.
    constexpr qint64 LongestWaitMs = 100;
    QElapsedTimer waited;
    waited.start();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < LongestWaitMs) {
        QThread::msleep(1);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void Form1::loadDefaultData()
{
    listView1->setSelectionMode(QAbstractItemView::SingleSelection);
    listView1->setAllColumnsShowFocus(true);

    dataFileName = StartUpLoad::fileName();
    IndexLoadResult result;
    if (StartUpLoad *const begun = std::exchange(m_startUpLoad, nullptr)) {
        result = waitForLoad(begun->load(), dataFileName, LoadWindow::ShowWhenSlow);
        m_collation = begun->takeCollation();
    } else {
        result = loadIndex(dataFileName, LoadWindow::ShowWhenSlow);
    }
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

// SPDX-License-Identifier: MIT
#include "windowshown.h"

#include "form1.h"
#include "startupload.h"
#include "startupmemory.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QWidget>

#include <cstdio>

namespace {

// Prints "shown" the moment a widget of the window first paints.
class FirstPaintSignal : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *const widget = qobject_cast<QWidget *>(watched);
        // The filter sits on the application and sees the events of every object in this thread,
        // so the top-level widget tells the window's paints from others.
        if (!painted && event->type() == QEvent::Paint && widget
            && qobject_cast<Form1 *>(widget->window())) {
            painted = true;
            // Flushed at once: output to a pipe is buffered, and the parent would otherwise get
            // the line only when the child ends.
            std::printf("shown\n");
            std::fflush(stdout);
        }
        return false;
    }
};

} // namespace

int windowShownIn(int argc, char *argv[])
{
    QApplication app(argc, argv);
    enterStartUpFolder(argc, argv);
    FirstPaintSignal signal;
    // Installed before the window exists, so that its first paint cannot be missed.
    app.installEventFilter(&signal);
    // As the program starts.
    const StartUpLoad startUpLoad;
    Form1 window;
    window.show();
    // The wait ends after 10 s even if nothing paints, so that the parent's wait ends too.
    QElapsedTimer waited;
    waited.start();
    while (!signal.painted && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return 0;
}

double windowShownMs(const QString &folder, const QString &locale)
{
    QStringList arguments {QStringLiteral("--window-shown-in"), folder};
    if (!locale.isEmpty())
        arguments << locale;
    QProcess child;
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // Waits for a whole line, since output may arrive in pieces, or until no more can come.
    while (!child.canReadLine() && child.waitForReadyRead(-1)) { }
    // Taken before the child shuts down, which is no part of the figure.
    const double shown = double(timer.nsecsElapsed()) / 1e6;
    child.waitForFinished(-1);
    return shown;
}

// SPDX-License-Identifier: MIT
#include "form1.h"
#include "memorypolicy.h"
#include "startupload.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    returnLargeBlocksToTheSystem();
    QApplication app(argc, argv);
    // The index is read while the window is built. Begun before the toolkit's set-up too,
    // its threads put the window on screen about 50 ms later under Wine (1M lines, 5
    // cores), while the window's thread loaded the toolkit's plugins.
    const StartUpLoad startUpLoad;
    Form1 window(nullptr, Qt::Window);
    window.show();
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QCoreApplication::quit);
    return app.exec();
}

// SPDX-License-Identifier: MIT
#include "form1.h"
#include "memorypolicy.h"
#include "startupload.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    returnLargeBlocksToTheSystem();
    // The index is read while the toolkit and the window are set up.
    const StartUpLoad startUpLoad;
    QApplication app(argc, argv);
    Form1 window(nullptr, Qt::Window);
    window.show();
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QCoreApplication::quit);
    return app.exec();
}

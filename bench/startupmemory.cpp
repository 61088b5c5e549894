// SPDX-License-Identifier: MIT
#include "startupmemory.h"

#include "figures.h"
#include "form1.h"
#include "startupload.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QStringList>

#include <cstdio>

// Measures start-up memory in a child process, because a peak resident size does not fall again
// and would include what the calling process had used before. startUpMemory() runs this same
// executable with an option and a folder, startUpIn() answers there with two numbers on one line,
// and enterStartUpFolder() applies the folder and locale before the load and the window are made.
void enterStartUpFolder(int argc, char *argv[])
{
    if (argc > 3)
        QLocale::setDefault(QLocale(QString::fromLocal8Bit(argv[3])));
    QDir::setCurrent(QString::fromLocal8Bit(argv[2]));
}

int startUpIn(int argc, char *argv[])
{
    QApplication app(argc, argv);
    enterStartUpFolder(argc, argv);
    // As the program starts.
    const StartUpLoad startUpLoad;
    Form1 window;
    window.show();
    QCoreApplication::processEvents();
    std::printf("%.3f %.3f\n", statusMb("VmHWM:"), statusMb("VmRSS:"));
    return 0;
}

std::pair<double, double> startUpMemory(const QString &folder, const QString &locale)
{
    QProcess child;
    QStringList arguments {QStringLiteral("--start-up-in"), folder};
    if (!locale.isEmpty())
        arguments << locale;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    const QList<QByteArray> sizes = child.readAllStandardOutput().trimmed().split(' ');
    // "210.500 180.250" gives {210.5, 180.25}; with no output both are 0, as value() gives an
    // empty array for a missing part.
    return {sizes.value(0).toDouble(), sizes.value(1).toDouble()};
}

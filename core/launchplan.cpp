// SPDX-License-Identifier: MIT
#include "launchplan.h"

#include <QDir>
#include <QFileInfo>

ArgumentPassing platformArgumentPassing()
{
#ifdef Q_OS_WIN
    return ArgumentPassing::CommandLine;
#else
    return ArgumentPassing::Separate;
#endif
}

LaunchPlan makeLaunchPlan(const QString &location, const QString &imageFile)
{
    return makeLaunchPlan(location, imageFile, platformArgumentPassing());
}

LaunchPlan makeLaunchPlan(
    const QString &location, const QString &imageFile, ArgumentPassing passing)
{
    LaunchPlan plan;
    if (location.isEmpty())
        return plan;
    plan.outcome = LaunchPlan::Outcome::CannotStart;
    const bool commandLine = passing == ArgumentPassing::CommandLine;
    plan.workingDirectory = QFileInfo(location).absolutePath();
    if (commandLine)
        plan.workingDirectory = QDir::toNativeSeparators(plan.workingDirectory);
    if (location.contains(QChar(0)) || imageFile.contains(QChar(0)))
        return plan;
    // A quotation mark would end the quoted program early and let the rest name another
    // file; no Windows file name holds one.
    if (commandLine && location.contains(u'"'))
        return plan;

    // A bare name means the file in the current folder, never one found on the PATH.
    // QDir::absoluteFilePath leaves "." and ".." in place, so the name is not reinterpreted.
    plan.program = QDir::current().absoluteFilePath(location);
    plan.outcome = LaunchPlan::Outcome::Start;
    if (commandLine) {
        plan.commandLine = QLatin1Char('"') + QDir::toNativeSeparators(plan.program)
            + QStringLiteral("\" ") + imageFile;
    } else {
        plan.arguments = QStringList {imageFile};
    }
    return plan;
}

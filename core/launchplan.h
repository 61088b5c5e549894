// SPDX-License-Identifier: MIT
#ifndef LAUNCHPLAN_H
#define LAUNCHPLAN_H

#include <QString>
#include <QStringList>

// How a process start hands over what follows the program.
enum class ArgumentPassing {
    Separate, // each argument reaches the program as it is (POSIX exec)
    CommandLine, // one command line that the program splits itself (Windows)
};

// The passing of the platform this is built for.
ArgumentPassing platformArgumentPassing();

// Everything needed to start the viewer once on one image file: whoever starts it only
// hands these on.
struct LaunchPlan
{
    enum class Outcome {
        NoLocation, // nothing to start: no process is made
        CannotStart, // the location cannot be handed to a process start unchanged
        Start,
    };
    Outcome outcome = Outcome::NoLocation;

    // The file to run, made absolute so that no search path can stand in for it.
    QString program;
    // With separate passing: the image file text as the one argument.
    QStringList arguments;
    // With a command line: all of it, the program in quotation marks, one blank, and the
    // image file text verbatim.
    QString commandLine;
    // The absolute folder of the program, written as the system writes paths; not checked
    // for existence.
    QString workingDirectory;

    bool makesProcess() const { return outcome != Outcome::NoLocation; }
    bool canStart() const { return outcome == Outcome::Start; }
};

// `location` names the program, blanks and all; `imageFile` is passed through untouched.
// A start can never carry a NUL, so a text holding one gives a plan that cannot start
// rather than one that silently runs or passes something shorter.
LaunchPlan makeLaunchPlan(const QString &location, const QString &imageFile);
LaunchPlan makeLaunchPlan(
    const QString &location, const QString &imageFile, ArgumentPassing passing);

#endif // LAUNCHPLAN_H

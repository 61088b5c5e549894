// SPDX-License-Identifier: MIT
#ifndef LAUNCHPLAN_H
#define LAUNCHPLAN_H

#include <QString>
#include <QStringList>

#include <functional>

// How a process start hands over what follows the program.
enum class ArgumentPassing {
    Separate, // each argument reaches the program as it is (POSIX exec)
    CommandLine, // one command line that the program splits itself (Windows)
};

// The passing of the platform this is built for.
ArgumentPassing platformArgumentPassing();

// How much one process start can carry; a start past these fails in the system (E2BIG).
struct StartLimits
{
    // Separate passing: the most bytes of one argument, its closing NUL included.
    qsizetype argumentBytes = 0;
    // Separate passing: the most bytes of everything a start copies for the new program,
    // each string with its NUL and its pointer: the file name, the arguments and the
    // environment.
    qsizetype totalBytes = 0;
    // What the environment takes of totalBytes.
    qsizetype environmentBytes = 0;
    // Command-line passing: the most characters of the command line, its closing NUL
    // included.
    qsizetype commandLineCharacters = 0;
};

// The limits of this system and of this process's environment, as they stand now.
StartLimits platformStartLimits();

// Everything needed to start the viewer once on one image file: whoever starts it only
// hands these on.
struct LaunchPlan
{
    enum class Outcome {
        NoLocation, // nothing to start: no process is made
        CannotStart, // the location or the text cannot be handed to a process start unchanged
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
// A start can never carry a NUL, nor more than `limits`, so such a text gives a plan that
// cannot start rather than one that silently runs or passes something shorter.
LaunchPlan makeLaunchPlan(const QString &location, const QString &imageFile);
LaunchPlan makeLaunchPlan(const QString &location, const QString &imageFile,
    ArgumentPassing passing, const StartLimits &limits = platformStartLimits());

// As above, for a text that an index holds in `imageFileUnits` units (UTF-8 bytes or UTF-16
// units): one far longer than any start could carry, however it decodes, is refused without
// `readImageFile` being called, so a text of gigabytes is never converted.
LaunchPlan makeLaunchPlan(const QString &location, qsizetype imageFileUnits,
    const std::function<QString()> &readImageFile,
    ArgumentPassing passing = platformArgumentPassing(),
    const StartLimits &limits = platformStartLimits());

#endif // LAUNCHPLAN_H

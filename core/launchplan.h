#ifndef LAUNCHPLAN_H
#define LAUNCHPLAN_H

#include <QString>
#include <QStringList>

// How a process start hands over what follows the program.
enum class ArgumentPassing {
    Separate, // each argument reaches the program as it is (POSIX exec)
    CommandLineTail, // one command line that the program splits itself (Windows)
};

// The passing of the platform this is built for.
ArgumentPassing platformArgumentPassing();

// Everything needed to start the viewer once on one image file, and nothing platform
// specific beyond the choice of how the image file travels.
struct LaunchPlan
{
    // The file to run, made absolute so that no search path can stand in for it. Empty
    // when the location cannot be handed to a process start unchanged.
    QString program;
    // With separate passing: the image file text as the one argument.
    QStringList arguments;
    // With a command-line tail: the image file text, verbatim, after the program.
    QString nativeArguments;
    // The absolute folder of the program; not checked for existence.
    QString workingDirectory;

    bool canStart() const { return !program.isEmpty(); }
};

// `location` names the program, blanks and all; `imageFile` is passed through untouched.
// A start can never carry a NUL, so a text holding one gives a plan that cannot start
// rather than one that silently runs or passes something shorter.
LaunchPlan makeLaunchPlan(const QString &location, const QString &imageFile);
LaunchPlan makeLaunchPlan(
    const QString &location, const QString &imageFile, ArgumentPassing passing);

#endif // LAUNCHPLAN_H

// SPDX-License-Identifier: MIT
#include "launchplan.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>

#ifndef Q_OS_WIN
#include <unistd.h>

extern char **environ;
#endif

namespace {

// A whole command line of Windows, its closing NUL included.
constexpr qsizetype WindowsCommandLineCharacters = 32767;

// The bytes of `text` in UTF-8, as a process start encodes it; a lone surrogate becomes a
// replacement character of three bytes.
qsizetype utf8Bytes(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            bytes += 1;
        } else if (unit < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size()
            && text[i + 1].isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

#ifndef Q_OS_WIN
qsizetype environmentBytes()
{
    qsizetype bytes = 0;
    for (char **entry = environ; entry && *entry; ++entry)
        bytes += qsizetype(std::strlen(*entry)) + 1 + qsizetype(sizeof(char *));
    return bytes;
}
#endif

// What a separate-argument start copies, as exec counts it: the file name, then argv[0]
// (the program again) and the text, each string with its NUL, each argument with its
// pointer, and the environment.
bool fitsSeparateStart(const QString &program, const QString &imageFile, const StartLimits &limits)
{
    const qsizetype programBytes = utf8Bytes(program) + 1;
    const qsizetype textBytes = utf8Bytes(imageFile) + 1;
    if (programBytes > limits.argumentBytes || textBytes > limits.argumentBytes)
        return false;
    const qsizetype pointer = sizeof(char *);
    const qsizetype total
        = programBytes + (programBytes + pointer) + (textBytes + pointer) + limits.environmentBytes;
    return total <= limits.totalBytes;
}

// The plan of `location` short of a start: no process for no location, else a process that
// is not started, in the folder of the program.
LaunchPlan planWithoutStart(const QString &location, ArgumentPassing passing)
{
    LaunchPlan plan;
    if (location.isEmpty())
        return plan;
    plan.outcome = LaunchPlan::Outcome::CannotStart;
    plan.workingDirectory = QFileInfo(location).absolutePath();
    if (passing == ArgumentPassing::CommandLine)
        plan.workingDirectory = QDir::toNativeSeparators(plan.workingDirectory);
    return plan;
}

} // namespace

ArgumentPassing platformArgumentPassing()
{
#ifdef Q_OS_WIN
    return ArgumentPassing::CommandLine;
#else
    return ArgumentPassing::Separate;
#endif
}

StartLimits platformStartLimits()
{
    StartLimits limits;
    limits.commandLineCharacters = WindowsCommandLineCharacters;
#ifdef Q_OS_WIN
    limits.argumentBytes = std::numeric_limits<qsizetype>::max();
    limits.totalBytes = std::numeric_limits<qsizetype>::max();
#else
    // A quarter of the stack limit, at least 128 KiB.
    const long argMax = sysconf(_SC_ARG_MAX);
    limits.totalBytes = argMax > 0 ? qsizetype(argMax) : qsizetype(128 << 10);
    limits.environmentBytes = environmentBytes();
#ifdef Q_OS_LINUX
    // Linux caps the total at three quarters of its 8 MiB stack default however large the
    // stack may grow, and any one string at 32 pages (MAX_ARG_STRLEN).
    limits.totalBytes = std::min(limits.totalBytes, qsizetype(6 << 20));
    limits.argumentBytes = 32 * qsizetype(sysconf(_SC_PAGESIZE));
#else
    limits.argumentBytes = limits.totalBytes;
#endif
#endif
    return limits;
}

LaunchPlan makeLaunchPlan(const QString &location, const QString &imageFile)
{
    return makeLaunchPlan(location, imageFile, platformArgumentPassing());
}

LaunchPlan makeLaunchPlan(const QString &location, const QString &imageFile,
    ArgumentPassing passing, const StartLimits &limits)
{
    LaunchPlan plan = planWithoutStart(location, passing);
    if (!plan.makesProcess())
        return plan;
    const bool commandLine = passing == ArgumentPassing::CommandLine;
    if (location.contains(QChar(0)) || imageFile.contains(QChar(0)))
        return plan;
    // A quotation mark would end the quoted program early and let the rest name another
    // file; no Windows file name holds one.
    if (commandLine && location.contains(u'"'))
        return plan;

    // A bare name means the file in the current folder, never one found on the PATH.
    // QDir::absoluteFilePath leaves "." and ".." in place, so the name is not reinterpreted.
    const QString program = QDir::current().absoluteFilePath(location);
    if (commandLine) {
        const QString quoted = QLatin1Char('"') + QDir::toNativeSeparators(program) + u'"';
        if (quoted.size() + 1 + imageFile.size() + 1 > limits.commandLineCharacters)
            return plan;
        plan.commandLine = quoted + u' ' + imageFile;
    } else {
        if (!fitsSeparateStart(program, imageFile, limits))
            return plan;
        plan.arguments = QStringList {imageFile};
    }
    plan.program = program;
    plan.outcome = LaunchPlan::Outcome::Start;
    return plan;
}

LaunchPlan makeLaunchPlan(const QString &location, qsizetype imageFileUnits,
    const std::function<QString()> &readImageFile, ArgumentPassing passing,
    const StartLimits &limits)
{
    // The fewest units the text can decode to: one byte of UTF-8 for each unit, one UTF-16
    // unit for each three bytes.
    const bool tooLong = passing == ArgumentPassing::CommandLine
        ? imageFileUnits / 3 >= limits.commandLineCharacters
        : imageFileUnits >= limits.argumentBytes;
    if (tooLong)
        return planWithoutStart(location, passing);
    return makeLaunchPlan(location, readImageFile(), passing, limits);
}

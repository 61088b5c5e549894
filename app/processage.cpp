// SPDX-License-Identifier: MIT
#include "processage.h"

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_LINUX)
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <time.h>
#include <unistd.h>
#endif

#if defined(Q_OS_WIN)

namespace {

quint64 hundredsOfNs(const FILETIME &time)
{
    return (quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

} // namespace

qint64 processAgeMs()
{
    FILETIME created, exited, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return -1;
    GetSystemTimeAsFileTime(&now);
    // A wall clock set back since the start makes the difference meaningless.
    if (hundredsOfNs(now) < hundredsOfNs(created))
        return -1;
    return qint64((hundredsOfNs(now) - hundredsOfNs(created)) / 10'000);
}

#elif defined(Q_OS_LINUX)

namespace {

// The boot clock, which counts the time the machine was suspended as the start time does.
qint64 msSinceBoot()
{
    timespec now {};
    if (clock_gettime(CLOCK_BOOTTIME, &now) == 0)
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    QElapsedTimer clock;
    clock.start();
    return clock.msecsSinceReference();
}

} // namespace

qint64 processAgeMs()
{
    QFile file(QStringLiteral("/proc/self/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // "pid (command) state ...": the command may hold blanks and parentheses, so the fields
    // are counted from its last ")"; the start, in clock ticks since boot, is field 22.
    const QByteArray stat = file.read(4096);
    const qsizetype commandEnd = stat.lastIndexOf(')');
    if (commandEnd < 0)
        return -1;
    const QList<QByteArray> fields = stat.mid(commandEnd + 2).split(' ');
    constexpr qsizetype startField = 22 - 3;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    bool read = false;
    const qint64 startTicks = fields.value(startField).toLongLong(&read);
    if (!read || ticksPerSecond <= 0)
        return -1;
    const qint64 age = msSinceBoot() - startTicks * 1000 / ticksPerSecond;
    return age >= 0 ? age : -1;
}

#else

qint64 processAgeMs()
{
    return -1;
}

#endif

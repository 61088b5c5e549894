// SPDX-License-Identifier: MIT
#include "freshmemory.h"

#include "unitarray.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <cstddef>
#include <cstdio>

namespace {

// Measures in a child process how fast untouched memory can be written: the parent starts its own
// executable again with a switch, and the child prints one number for the parent to parse.
constexpr std::size_t BlockBytes = std::size_t(256) << 20;
constexpr std::size_t PageBytes = 4096;

} // namespace

int touchFreshMemory()
{
    QElapsedTimer timer;
    timer.start();
    // Made as a load makes its tables, huge pages preferred.
    UnitArray<char> block(BlockBytes);
    // One written byte is enough to make the kernel supply the whole page.
    for (std::size_t at = 0; at < BlockBytes; at += PageBytes)
        block[at] = 1;
    // Bytes per nanosecond equal GB/s: 268435456 bytes in 100000000 ns print 2.684.
    std::printf("%.3f\n", double(BlockBytes) / double(timer.nsecsElapsed()));
    return 0;
}

double freshMemoryGbps()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--fresh-memory")});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return -1;
    return child.readAllStandardOutput().trimmed().toDouble();
}

// SPDX-License-Identifier: MIT
#ifndef FIGURES_H
#define FIGURES_H

#include <QString>
#include <QStringList>

#include <vector>

// The median of a figure's rounds; -1 for none.
double median(std::vector<double> values);

// A "Vm...:" size of this process from /proc/self/status, in MiB; -1 where unknown.
double statusMb(const char *field);

// The machine's processor time so far, all processors together, and how much of it the
// host of a virtual machine gave to others (Linux's "steal"); {-1, -1} where unknown. A
// figure taken while the host takes much is slower than the program.
struct ProcessorTime
{
    double total = -1;
    double stolen = -1;
};

ProcessorTime processorTime();

// Starts the peak resident size afresh, so that the next VmHWM is the peak of what follows.
void resetPeakRss();

// Runs `program` to its end and returns how long it took, in ms.
double runTimed(const QString &program, const QStringList &arguments);

// The LFs in a file, as the lines of an index given to measure; -1 where it cannot be read.
qint64 countLineEnds(const QString &path);

#endif // FIGURES_H

// SPDX-License-Identifier: MIT
#include "figures.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>

#include <algorithm>

// Gathers the raw numbers for a benchmark: a middle value out of several rounds, memory and
// processor time from Linux's /proc, a child program's running time and a file's line count. The
// functions share no state of their own, but resetPeakRss() has to run before the work whose peak
// statusMb() is to read. Readers that can't open their file return -1 values instead of stopping
// the run.
double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double statusMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // `field` includes the colon: "VmHWM:   2048 kB" leaves "2048 kB" after the trim, and 2048
        // / 1024 gives 2.
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

ProcessorTime processorTime()
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // "cpu  user nice system idle iowait irq softirq steal guest guest_nice"
    const QList<QByteArray> fields = stat.readLine().simplified().split(' ');
    if (fields.size() < 9 || fields.first() != "cpu")
        return {};
    ProcessorTime time {0, fields[8].toDouble()};
    // The sum stops at steal, because the kernel already counts guest time within user and nice.
    for (qsizetype i = 1; i <= 8; ++i)
        time.total += fields[i].toDouble();
    return time;
}

void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double runTimed(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    process.waitForFinished(-1);
    return double(timer.nsecsElapsed()) / 1e6;
}

qint64 countLineEnds(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 ends = 0;
    QByteArray block(1 << 22, Qt::Uninitialized);
    // Both the end of the file (0) and a read error (-1) stop the loop; a last line without an LF
    // isn't counted.
    for (qint64 got; (got = file.read(block.data(), block.size())) > 0;)
        ends += std::count(block.constData(), block.constData() + got, '\n');
    return ends;
}

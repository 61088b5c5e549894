// SPDX-License-Identifier: MIT
#include "rankingsteps.h"

#include "collation.h"
#include "figures.h"
#include "indexreader.h"
#include "linestore.h"
#include "memorypolicy.h"
#include "ranking/ranklines.h"
#include "workerpool.h"

#include <QElapsedTimer>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#endif

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Repeats the read and ranking of one index and prints the median of each figure. Every round adds
// one value per name to a shared map: the read time directly, the step times through addSteps()
// from what rankLines() fills in, and on Linux each step's faults and processor time through the
// callback that countEachStep() sets. That callback is set between the read and the ranking, so
// that the read is not counted into the first step. A digest of the last round's orders is printed
// beside the medians.
void addSteps(std::map<std::string, std::vector<double>> &figures, const RankStepTimes &steps)
{
    figures["rank_collect_ms"].push_back(steps.collectMs);
    // The sum of the steps alone: any time rankLines() spends outside them is not in it.
    double total = steps.collectMs;
    for (int column = 0; column < 2; ++column) {
        const std::string suffix = "_col" + std::to_string(column) + "_ms";
        figures["rank_sort" + suffix].push_back(steps.sortMs[column]);
        figures["rank_line_ranks" + suffix].push_back(steps.ranksMs[column]);
        figures["rank_column_order" + suffix].push_back(steps.orderMs[column]);
        figures["rank_letter_runs" + suffix].push_back(steps.letterRunsMs[column]);
        total += steps.sortMs[column] + steps.ranksMs[column] + steps.orderMs[column]
            + steps.letterRunsMs[column];
    }
    figures["rank_total_ms"].push_back(total);
}

#if defined(Q_OS_LINUX)
// The page faults and processor time of the whole process, all threads together, so that
// each step's share of them can be told: fresh memory costs a fault for every page.
struct ProcessCounters
{
    double faults = 0;
    double cpuMs = 0;
};

// Both counters stay 0 if getrusage() fails.
ProcessCounters processCounters()
{
    ProcessCounters counters;
    rusage usage {};
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        counters.faults = double(usage.ru_minflt + usage.ru_majflt);
        // Seconds and microseconds to ms: 2 s and 500000 us give 2000 + 500 = 2500.
        const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
        counters.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    }
    return counters;
}
#endif

// Counts each step's faults and processor time into `figures`, as its end is heard of.
void countEachStep(std::map<std::string, std::vector<double>> &figures, RankStepTimes &steps)
{
#if defined(Q_OS_LINUX)
    // Shared with the callback, which outlives this function. The callback reads the counters
    // afresh at its end, so that storing the figures is not charged to the next step. It holds
    // `figures` by reference, so the map must live as long as the callback is used.
    auto last = std::make_shared<ProcessCounters>(processCounters());
    steps.stepEnded = [&figures, last](const std::string &step) {
        const ProcessCounters now = processCounters();
        figures["rank_" + step + "_faults"].push_back(now.faults - last->faults);
        figures["rank_" + step + "_cpu_ms"].push_back(now.cpuMs - last->cpuMs);
        *last = processCounters();
    };
#else
    (void)figures;
    (void)steps;
#endif
}

// A digest of both orders, so that runs of two builds can be told to agree.
quint64 ordersDigest(const LineStore &store)
{
    // Each entry is mixed in before a multiplication, so the digest depends on the sequence and
    // not just on which lines occur; unsigned overflow simply wraps.
    quint64 digest = 14695981039346656037ull;
    for (int column = 0; column < LineStore::ColumnCount; ++column) {
        const quint32 *const order = store.order(LineStore::Column(column));
        for (qsizetype i = 0; i < store.size(); ++i)
            digest = (digest ^ order[i]) * 1099511628211ull;
    }
    return digest;
}

} // namespace

void printRankingSteps(const QString &indexPath, const Collation &collation, int rounds)
{
    WorkerPool pool;
    std::map<std::string, std::vector<double>> figures;
    qsizetype lines = 0;
    quint64 digest = 0;
    for (int round = 0; round < rounds; ++round) {
        IndexReadOptions options;
        options.pool = &pool;
        QElapsedTimer timer;
        timer.start();
        IndexReadResult read = readIndexFile(indexPath, options);
        if (!read.ok())
            qFatal("the index did not load");
        figures["read_ms"].push_back(double(timer.nsecsElapsed()) / 1e6);
        RankStepTimes steps;
        countEachStep(figures, steps);
        rankLines(*read.lines, collation, pool, {}, &steps);
        addSteps(figures, steps);
        lines = read.lines->size();
        digest = ordersDigest(*read.lines);
        // The store goes first, so that its memory is already freed when returnFreedMemory() runs.
        read.lines.reset();
        returnFreedMemory();
    }
    std::printf("accepted_lines: %lld\nthreads: %d\norders_digest: %016llx\n", qlonglong(lines),
        pool.threadCount(), qulonglong(digest));
    // The map iterates by name, so the figures come out sorted, whatever order the steps ran in.
    for (const auto &[name, values] : figures)
        std::printf("%s: %.2f\n", name.c_str(), median(values));
    std::printf("peak_rss_mb: %.2f\n", statusMb("VmHWM:"));
}

// SPDX-License-Identifier: MIT
// The pool: that every job runs each of its pieces once, that a failing piece ends its job,
// and how many threads it makes.
#include "workerpool.h"

#include <QTest>

#if defined(Q_OS_LINUX)
#include <sched.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <thread>

class TestWorkerPool : public QObject
{
    Q_OBJECT

private slots:
    void everyJobRunsEachOfItsPiecesOnce_data();
    void everyJobRunsEachOfItsPiecesOnce();
    void aFailedPieceStopsTheJob_data();
    void aFailedPieceStopsTheJob();
    void aSparingPoolLeavesAProcessor_data();
    void aSparingPoolLeavesAProcessor();
    void threadsFollowTheProcessorsAllowed();
};

void TestWorkerPool::everyJobRunsEachOfItsPiecesOnce_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("pauseUs");

    // Jobs in a row find the threads still looking for work.
    QTest::newRow("back to back") << 8 << 3000 << 0;
    // Pauses longer than the threads look for work put them to sleep, and some wake only
    // after the job they were woken for has ended, or as the next one begins.
    QTest::newRow("threads asleep between jobs") << 8 << 300 << 400;
    QTest::newRow("more threads than processors") << 64 << 300 << 0;
}

void TestWorkerPool::everyJobRunsEachOfItsPiecesOnce()
{
    QFETCH(int, threads);
    QFETCH(int, jobs);
    QFETCH(int, pauseUs);

    WorkerPool pool(threads);
    for (int job = 0; job < jobs; ++job) {
        // Each job's piece and counts live only while it runs: a thread still holding an
        // ended job's piece would touch freed memory, and miss a piece of the new one.
        const size_t pieces = size_t(1 + job % 37);
        const auto runs = std::make_unique<std::atomic<int>[]>(pieces);
        pool.run(pieces, [&runs](std::size_t piece) { ++runs[piece]; });
        for (size_t piece = 0; piece < pieces; ++piece)
            QCOMPARE(runs[piece].load(), 1);
        if (pauseUs)
            std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));
    }
}

void TestWorkerPool::aFailedPieceStopsTheJob_data()
{
    QTest::addColumn<int>("threads");

    QTest::newRow("one thread") << 1;
    QTest::newRow("small pool") << 2;
    QTest::newRow("large pool") << 8;
}

void TestWorkerPool::aFailedPieceStopsTheJob()
{
    QFETCH(int, threads);

    WorkerPool pool(threads);
    constexpr size_t Pieces = 2000;
    std::atomic<size_t> begun {0};
    bool thrown = false;
    try {
        pool.run(Pieces, [&](std::size_t) {
            // The first piece to begin fails, whichever thread runs it.
            if (begun++ == 0)
                throw std::bad_alloc();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    } catch (const std::bad_alloc &) {
        thrown = true;
    }
    QVERIFY(thrown);
    // Those running when it failed end; those not yet begun never begin.
    QVERIFY2(begun < Pieces / 4, qPrintable(QStringLiteral("%1 begun").arg(begun.load())));
    // And the pool runs the next job whole.
    std::atomic<size_t> runs {0};
    pool.run(Pieces, [&](std::size_t) { ++runs; });
    QCOMPARE(runs.load(), Pieces);
}

namespace {

// How many of a job's pieces run at once at most, each waiting a while for the others.
int mostAtOnce(WorkerPool &pool, int pieces)
{
    std::atomic<int> running {0};
    std::atomic<int> most {0};
    pool.run(size_t(pieces), [&](std::size_t) {
        const int now = ++running;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) { }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (most.load() < pieces && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --running;
    });
    return most.load();
}

} // namespace

void TestWorkerPool::aSparingPoolLeavesAProcessor_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread: still runs") << 1;
    QTest::newRow("two threads") << 2;
    QTest::newRow("four threads") << 4;
}

void TestWorkerPool::aSparingPoolLeavesAProcessor()
{
    QFETCH(int, threads);
    if (threads > WorkerPool().threadCount())
        QSKIP("fewer processors than threads: they could not all run at once");
    WorkerPool pool(threads);
    pool.spareOneProcessor(true);
    QCOMPARE(mostAtOnce(pool, threads), std::max(1, threads - 1));
    pool.spareOneProcessor(false);
    QCOMPARE(mostAtOnce(pool, threads), threads);
}

void TestWorkerPool::threadsFollowTheProcessorsAllowed()
{
#if defined(Q_OS_LINUX)
    cpu_set_t allowed;
    QCOMPARE(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int first = 0;
    while (!CPU_ISSET(first, &allowed))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    QCOMPARE(sched_setaffinity(0, sizeof one, &one), 0);
    const int threads = WorkerPool().threadCount();
    sched_setaffinity(0, sizeof allowed, &allowed);
    // As under `taskset -c 0`: one processor, so no thread beside the caller's.
    QCOMPARE(threads, 1);
#elif defined(Q_OS_WIN)
    DWORD_PTR allowed = 0;
    DWORD_PTR system = 0;
    QVERIFY(GetProcessAffinityMask(GetCurrentProcess(), &allowed, &system));
    // As under `start /affinity 1`: the lowest processor allowed alone.
    QVERIFY(SetProcessAffinityMask(GetCurrentProcess(), allowed & (~allowed + 1)));
    const int threads = WorkerPool().threadCount();
    SetProcessAffinityMask(GetCurrentProcess(), allowed);
    QCOMPARE(threads, 1);
#else
    QSKIP("processor affinity is set here only on Linux and Windows");
#endif
}

QTEST_GUILESS_MAIN(TestWorkerPool)
#include "tst_workerpool.moc"

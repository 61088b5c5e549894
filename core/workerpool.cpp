// SPDX-License-Identifier: MIT
#include "workerpool.h"

// Ahead of Qt's headers: oneTBB names a function "emit", which Qt's keywords replace.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace {

// The processors this process may run on, not all the machine has: more threads than that
// would only take turns. Qt counts them so on Linux; on Windows it counts every processor,
// whatever the process's affinity.
int processorsForThisProcess()
{
    const int all = std::max(1, QThread::idealThreadCount());
#if defined(Q_OS_WIN)
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    // A process spread over several processor groups has no mask to tell.
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        int allowed = 0;
        for (; process != 0; process &= process - 1)
            ++allowed;
        return std::min(all, allowed);
    }
#endif
    return all;
}

} // namespace

class WorkerPool::Arena : public tbb::task_arena
{
public:
    using tbb::task_arena::task_arena;
};

// When the calling thread next reports progress during one job.
class WorkerPool::Clock
{
public:
    Clock(const std::function<void(std::size_t)> &waiting, int intervalMs)
        : m_waiting(waiting)
        , m_interval(std::max(intervalMs, 1))
    { }

    void callIfDue()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now < m_lastReport + m_interval)
            return;
        m_lastReport = now;
        m_waiting(m_done);
    }

    void pieceDone()
    {
        ++m_done;
        // The library picks the thread of each piece; only the caller's may call back.
        if (std::this_thread::get_id() == m_caller)
            callIfDue();
    }

private:
    const std::function<void(std::size_t)> &m_waiting;
    const std::chrono::milliseconds m_interval;
    const std::thread::id m_caller = std::this_thread::get_id();
    std::chrono::steady_clock::time_point m_lastReport = std::chrono::steady_clock::now();
    std::atomic<std::size_t> m_done {0};
};

WorkerPool::WorkerPool(int threads)
    : m_arena(std::make_unique<Arena>(threads > 0 ? threads : processorsForThisProcess()))
{
    // Arenas share the library's threads: the second makes none of its own.
    if (m_arena->max_concurrency() > 1)
        m_spareArena = std::make_unique<Arena>(m_arena->max_concurrency() - 1);
}

WorkerPool::~WorkerPool() = default;

int WorkerPool::threadCount() const
{
    return m_arena->max_concurrency();
}

void WorkerPool::spareOneProcessor(bool spare)
{
    m_sparing.store(spare, std::memory_order_relaxed);
}

void WorkerPool::run(std::size_t count, const std::function<void(std::size_t)> &piece)
{
    run(count, piece, {}, 0);
}

void WorkerPool::run(std::size_t count, const std::function<void(std::size_t)> &piece,
    const std::function<void(std::size_t)> &waiting, int intervalMs)
{
    if (count == 0)
        return;
    if (!waiting) {
        runWithCaller(count, piece, nullptr);
        return;
    }
    Clock clock(waiting, intervalMs);
    runWithCaller(count, piece, &clock);
}

void WorkerPool::runWithCaller(
    std::size_t count, const std::function<void(std::size_t)> &piece, Clock *clock)
{
    Arena &arena
        = m_spareArena && m_sparing.load(std::memory_order_relaxed) ? *m_spareArena : *m_arena;
    // The library rethrows the first exception here, once the running pieces have ended.
    arena.execute([&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count),
            [&](const tbb::blocked_range<std::size_t> &range) {
                for (std::size_t i = range.begin(); i != range.end(); ++i) {
                    // After a failure the pieces not yet begun are left.
                    if (tbb::is_current_task_group_canceling())
                        return;
                    piece(i);
                    if (clock)
                        clock->pieceDone();
                }
            });
    });
}

void WorkerPool::forRanges(std::size_t total, std::size_t grain,
    const std::function<void(std::size_t, std::size_t)> &piece)
{
    if (total == 0)
        return;
    const std::size_t wanted = std::size_t(threadCount()) * 4;
    const std::size_t size
        = std::max<std::size_t>(std::max<std::size_t>(grain, 1), (total + wanted - 1) / wanted);
    const std::size_t ranges = (total + size - 1) / size;
    run(ranges, [&](std::size_t i) { piece(i * size, std::min(total, (i + 1) * size)); });
}

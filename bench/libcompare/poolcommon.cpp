// SPDX-License-Identifier: MIT
// What every library's pool shares with the hand-written one: the ranges forRanges() makes,
// and the calling thread beating or reporting between the pieces it runs.
#include "poolcommon.h"
#include "workerpool.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

// Implements the parts of WorkerPool that don't depend on which library runs the threads.
// forRanges() cuts a total into ranges and passes them to run(), which hands the pieces to
// runPieces() along with a callback for progress reports and heartbeats. A Heartbeat object
// installs its beat in the pool for its own lifetime. run() uses the beat without a lock, so it
// has to be set and removed by the calling thread, outside a run.
int libraryPoolThreads(int threads)
{
    return threads > 0 ? threads : std::max(1, QThread::idealThreadCount());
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
    // With nothing to call in between, the pieces go straight through, without the counter and
    // clock reads.
    if (!waiting && !m_beat) {
        runPieces(count, piece, {});
        return;
    }
    // Only the calling thread may beat or report; the library decides which pieces it runs.
    const std::thread::id caller = std::this_thread::get_id();
    // Atomic because pieces finish on several threads. The lambdas below hold it by reference, so
    // runPieces() must not return while a piece is still running.
    std::atomic<std::size_t> done {0};
    auto lastReport = std::chrono::steady_clock::now();
    const auto interval = std::chrono::milliseconds(std::max(intervalMs, 1));
    const auto callIfDue = [&] {
        if (std::this_thread::get_id() != caller)
            return;
        const auto now = std::chrono::steady_clock::now();
        // A heartbeat's interval takes precedence: while one is set, `waiting` is called at the
        // beat's pace and `intervalMs` has no effect.
        if (now < (m_beat ? m_lastBeat + m_beatInterval : lastReport + interval))
            return;
        lastReport = now;
        if (waiting)
            waiting(done);
        if (m_beat) {
            m_beat();
            // Read again after the beat, so that a slow beat is still followed by a full interval
            // of work.
            m_lastBeat = std::chrono::steady_clock::now();
        }
    };
    runPieces(
        count,
        [&](std::size_t i) {
            piece(i);
            ++done;
        },
        callIfDue);
}

WorkerPool::Heartbeat::Heartbeat(WorkerPool &pool, std::function<void()> beat, int intervalMs)
    : m_pool(pool)
{
    m_pool.m_beat = std::move(beat);
    m_pool.m_beatInterval = std::chrono::milliseconds(std::max(intervalMs, 1));
    m_pool.m_lastBeat = std::chrono::steady_clock::now();
}

WorkerPool::Heartbeat::~Heartbeat()
{
    m_pool.m_beat = nullptr;
}

void WorkerPool::forRanges(std::size_t total, std::size_t grain,
    const std::function<void(std::size_t, std::size_t)> &piece)
{
    if (total == 0)
        return;
    const std::size_t wanted = std::size_t(threadCount()) * 4;
    // Aims at four ranges a thread, but none smaller than `grain` except the last. With 8 threads,
    // a total of 1000 and a grain of 10, the size is 1031 / 32 = 32, giving 32 ranges, the last
    // from 992 to 1000.
    const std::size_t size
        = std::max<std::size_t>(std::max<std::size_t>(grain, 1), (total + wanted - 1) / wanted);
    const std::size_t ranges = (total + size - 1) / size;
    run(ranges, [&](std::size_t i) { piece(i * size, std::min(total, (i + 1) * size)); });
}

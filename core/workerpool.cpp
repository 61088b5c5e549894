// SPDX-License-Identifier: MIT
#include "workerpool.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif
#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace {

// How long a thread keeps looking for work before it sleeps: a load or a search runs many
// jobs in a row, and waking sleeping threads for each would cost more than some jobs do.
constexpr auto SpinFor = std::chrono::microseconds(250);
// Up to this many threads, the calling thread's share of the work is too large to give up
// for keeping time: it beats between its pieces instead.
constexpr int CallerWorksUpTo = 4;

void pause()
{
#if defined(__SSE2__) || defined(_M_X64)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Spins until ready() holds or the spin time is up; true if it holds.
template<typename Ready> bool spinUntil(const Ready &ready)
{
    const auto until = std::chrono::steady_clock::now() + SpinFor;
    for (int round = 0;; ++round) {
        if (ready())
            return true;
        if (round % 64 == 0 && std::chrono::steady_clock::now() > until)
            return false;
        pause();
    }
}

// The processors this process may run on, not all the machine has: more threads than that
// would only take turns, spinning. Qt counts them so on Linux; on Windows it counts every
// processor, whatever the process's affinity.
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

WorkerPool::WorkerPool(int threads)
{
    if (threads <= 0)
        threads = processorsForThisProcess();
    m_threads.reserve(size_t(threads - 1));
    for (int i = 1; i < threads; ++i) {
        // Under a tight process or memory limit a thread may not start: fewer threads
        // only make the work slower.
        try {
            m_threads.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            break;
        }
    }
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        ++m_generation;
    }
    m_wake.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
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
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_piece = &piece;
        m_count = count;
        m_next = 0;
        m_done = 0;
        m_failed = false;
        m_failure = nullptr;
        ++m_generation;
    }
    m_wake.notify_all();
    // A thread joins a job only while its piece is set, and the job ends, with the piece
    // unset, only when no thread is inside: none can still hold this job's piece when the
    // caller's next job replaces it.
    const auto finished = [&] { return m_done == count && m_threadsIn == 0; };
    auto lastReport = std::chrono::steady_clock::now();
    const auto interval = std::chrono::milliseconds(std::max(intervalMs, 1));
    const auto nextCall
        = [&] { return m_beat ? m_lastBeat + m_beatInterval : lastReport + interval; };
    const auto callIfDue = [&] {
        const auto now = std::chrono::steady_clock::now();
        if (now < nextCall())
            return;
        lastReport = now;
        if (waiting)
            waiting(m_done);
        if (m_beat) {
            m_beat();
            m_lastBeat = std::chrono::steady_clock::now();
        }
    };
    // A large pool's calling thread only keeps time, so no piece it took could hold up a
    // beat; a small pool's works too, and beats or reports between its pieces. The time
    // runs on from job to job, so that many short jobs in a row beat too.
    const bool callerKeepsTime = m_beat && threadCount() > CallerWorksUpTo;
    if (!callerKeepsTime)
        runPieces(count, piece, callIfDue);
    if (!callerKeepsTime)
        spinUntil(finished);
    // Even when the spin saw the job finished, a thread may have joined it since; it
    // leaves at once, and the piece is unset only under the lock it joins under.
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_finished.wait_until(lock, nextCall(), finished)) {
        lock.unlock();
        callIfDue();
        lock.lock();
    }
    m_piece = nullptr;
    if (std::exception_ptr failure = std::exchange(m_failure, nullptr))
        std::rethrow_exception(failure);
}

void WorkerPool::runPieces(std::size_t count, const std::function<void(std::size_t)> &piece,
    const std::function<void()> &between)
{
    for (std::size_t index; (index = m_next.fetch_add(1)) < count;) {
        // After a failure the remaining pieces are only counted off.
        if (!m_failed) {
            try {
                piece(index);
            } catch (...) {
                const std::lock_guard<std::mutex> guard(m_mutex);
                if (!m_failure)
                    m_failure = std::current_exception();
                m_failed = true;
            }
        }
        ++m_done;
        if (between)
            between();
    }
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
    const std::size_t size
        = std::max<std::size_t>(std::max<std::size_t>(grain, 1), (total + wanted - 1) / wanted);
    const std::size_t ranges = (total + size - 1) / size;
    run(ranges, [&](std::size_t i) { piece(i * size, std::min(total, (i + 1) * size)); });
}

void WorkerPool::work()
{
    std::size_t seen = 0;
    for (;;) {
        spinUntil([&] { return m_generation != seen; });
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [&] { return m_generation != seen; });
        if (m_stopping)
            return;
        seen = m_generation;
        // Woken after the job had ended: the others did its pieces.
        if (!m_piece)
            continue;
        ++m_threadsIn;
        const std::function<void(std::size_t)> &piece = *m_piece;
        const std::size_t count = m_count;
        lock.unlock();
        runPieces(count, piece, {});
        lock.lock();
        if (--m_threadsIn == 0 && m_done == count)
            m_finished.notify_all();
    }
}

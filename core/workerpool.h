// SPDX-License-Identifier: MIT
#ifndef WORKERPOOL_H
#define WORKERPOOL_H

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of threads that run the pieces of one job at a time, fork-join: run()
// returns only when every piece has finished, so whoever calls it stays the only one who
// sees the work begin and end. The calling thread takes pieces too, and between them may
// be called back now and then to report progress (to repaint a progress bar, say).
class WorkerPool
{
public:
    // Runs pieces on `threads` threads, the caller's among them; 0 for one on each
    // processor the process may run on.
    explicit WorkerPool(int threads = 0);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    int threadCount() const { return int(m_threads.size()) + 1; }

    // Runs piece(i) for every i in [0, count), spread over the threads. The first
    // exception a piece throws (an allocation failure, say) stops the pieces not yet
    // begun and is thrown again here once all the running ones have ended.
    void run(std::size_t count, const std::function<void(std::size_t)> &piece);

    // As run(), calling waiting(done) on the calling thread about every `intervalMs`
    // between the pieces it runs, with the number of pieces finished so far.
    void run(std::size_t count, const std::function<void(std::size_t)> &piece,
        const std::function<void(std::size_t)> &waiting, int intervalMs);

    // While one lives, every job of the pool calls `beat` on the calling thread about every
    // `intervalMs` until the job ends: a window that repaints from it never looks dead. A
    // pool of more than a few threads keeps the calling thread free for it, however long a
    // piece takes; a smaller one needs it working, and beats between its pieces.
    class Heartbeat
    {
    public:
        Heartbeat(WorkerPool &pool, std::function<void()> beat, int intervalMs);
        ~Heartbeat();
        Heartbeat(const Heartbeat &) = delete;
        Heartbeat &operator=(const Heartbeat &) = delete;

    private:
        WorkerPool &m_pool;
    };

    // Splits [0, total) into about threadCount() * 4 ranges of at least `grain` items and
    // runs piece(begin, end) for each.
    void forRanges(std::size_t total, std::size_t grain,
        const std::function<void(std::size_t, std::size_t)> &piece);

private:
    void work();
    void runPieces(std::size_t count, const std::function<void(std::size_t)> &piece,
        const std::function<void()> &between);

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    const std::function<void(std::size_t)> *m_piece = nullptr;
    std::size_t m_count = 0;
    std::atomic<std::size_t> m_generation {0};
    // Threads inside the current job: a job ends when its pieces are done and none is
    // inside, so a thread that wakes late holds nothing up.
    std::atomic<std::size_t> m_threadsIn {0};
    bool m_stopping = false;
    std::exception_ptr m_failure;
    // Claimed and finished without the lock: jobs of many small pieces stay cheap.
    std::atomic<std::size_t> m_next {0};
    std::atomic<std::size_t> m_done {0};
    std::atomic<bool> m_failed {false};
    std::function<void()> m_beat;
    std::chrono::milliseconds m_beatInterval {0};
    std::chrono::steady_clock::time_point m_lastBeat;
};

#endif // WORKERPOOL_H

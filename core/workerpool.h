// SPDX-License-Identifier: MIT
#ifndef WORKERPOOL_H
#define WORKERPOOL_H

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

// A fixed set of threads that run the pieces of one job at a time, fork-join: run()
// returns only when every piece has finished, so whoever calls it stays the only one who
// sees the work begin and end. The calling thread takes pieces too, and between them may
// be called back now and then to report progress.
class WorkerPool
{
public:
    // Runs pieces on `threads` threads, the caller's among them; 0 for one on each
    // processor the process may run on.
    explicit WorkerPool(int threads = 0);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    int threadCount() const;

    // While on, every job begun runs on one thread fewer (never none), leaving a processor
    // to another thread of the process: a window being set up beside a load, say. May be
    // switched from any thread while a job runs; the job goes on as it began.
    void spareOneProcessor(bool spare);

    // Runs piece(i) for every i in [0, count), spread over the threads. The first
    // exception a piece throws (an allocation failure, say) stops the pieces not yet
    // begun and is thrown again here once all the running ones have ended.
    void run(std::size_t count, const std::function<void(std::size_t)> &piece);

    // As run(), calling waiting(done) on the calling thread about every `intervalMs`
    // between the pieces it runs, with the number of pieces finished so far.
    void run(std::size_t count, const std::function<void(std::size_t)> &piece,
        const std::function<void(std::size_t)> &waiting, int intervalMs);

    // Splits [0, total) into about threadCount() * 4 ranges of at least `grain` items and
    // runs piece(begin, end) for each.
    void forRanges(std::size_t total, std::size_t grain,
        const std::function<void(std::size_t, std::size_t)> &piece);

private:
    class Arena;
    class Clock;

    void runWithCaller(
        std::size_t count, const std::function<void(std::size_t)> &piece, Clock *clock);

    std::unique_ptr<Arena> m_arena;
    std::unique_ptr<Arena> m_spareArena; // one thread fewer; null for a pool of one
    std::atomic<bool> m_sparing {false};
};

#endif // WORKERPOOL_H

// SPDX-License-Identifier: MIT
#include "backgroundload.h"

#include <algorithm>
#include <chrono>
#include <utility>

// Runs a load on its own thread and hands its outcome to the caller of wait(). The thread leaves
// its result or exception in members under the mutex and then signals, while progress goes through
// an atomic without the lock. The destructor joins, so the thread cannot outlive the members it
// writes to.
BackgroundLoad::BackgroundLoad(Load load)
{
    m_started.start();
    m_thread = std::thread([this, load = std::move(load)] {
        IndexLoadResult result;
        std::exception_ptr failure;
        try {
            result = load(
                [this](double fraction) { m_reached.store(fraction, std::memory_order_relaxed); });
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_result = std::move(result);
        m_failure = failure;
        m_finished = true;
        m_ended.notify_all();
    });
}

// `collation` and `pool` are held by reference and must outlive the load; `path` and `options` are
// kept with the callable.
BackgroundLoad::BackgroundLoad(
    const QString &path, const Collation &collation, WorkerPool &pool, IndexReadOptions options)
    : BackgroundLoad([path, &collation, &pool, options = std::move(options)](
                         const std::function<void(double)> &progress) mutable {
        options.progress = progress;
        return loadIndexFile(path, collation, pool, options);
    })
{ }

BackgroundLoad::~BackgroundLoad()
{
    if (m_thread.joinable())
        m_thread.join();
}

IndexLoadResult BackgroundLoad::wait(const std::function<void(double)> &waiting, int intervalMs)
{
    const auto interval = std::chrono::milliseconds(std::max(intervalMs, 1));
    std::unique_lock<std::mutex> lock(m_mutex);
    do {
        // The callback runs unlocked, so that a slow one does not keep the load from storing its
        // result. An end signalled meanwhile is not lost: wait_for() checks m_finished before it
        // sleeps.
        lock.unlock();
        waiting(m_reached.load(std::memory_order_relaxed));
        lock.lock();
    } while (!m_ended.wait_for(lock, interval, [this] { return m_finished; }));
    lock.unlock();
    m_thread.join();
    if (m_failure)
        std::rethrow_exception(m_failure);
    return std::move(m_result);
}

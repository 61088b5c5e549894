// SPDX-License-Identifier: MIT
#include "indexloader.h"

#include "memorypolicy.h"
#include "ranking/ranklines.h"
#include "workerpool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

namespace {

// The share of a load's time that reading and splitting take; ranking takes the rest.
constexpr double ReadShare = 0.4;

// Once its last holder lets it go, a store's tables go back to the system rather than to
// the allocator's free lists: an index that was replaced must not keep its memory.
LineStorePtr shared(std::unique_ptr<LineStore> lines)
{
    return LineStorePtr(lines.release(), [](const LineStore *store) {
        delete store;
        returnFreedMemory();
    });
}

template<typename Read>
IndexLoadResult readAndRank(
    const Read &read, const Collation &collation, WorkerPool &pool, IndexReadOptions options)
{
    const std::function<void(double)> progress = options.progress;
    const auto report = [&](double fraction) {
        if (progress)
            progress(fraction);
    };
    options.pool = &pool;
    options.progress = [&](double fraction) { report(fraction * ReadShare); };
    try {
        IndexReadResult result = read(options);
        if (!result.ok())
            return {nullptr, result.error};
        rankLines(*result.lines, collation, pool,
            [&](double fraction) { report(ReadShare + fraction * (1 - ReadShare)); });
        return {shared(std::move(result.lines)), IndexReadError::None};
    } catch (const std::bad_alloc &) {
        // The load fails as a whole; whatever was loaded before stays as it was.
        return {nullptr, IndexReadError::TooLarge};
    }
}

template<typename Read>
IndexLoadResult load(
    const Read &read, const Collation &collation, WorkerPool &pool, IndexReadOptions options)
{
    IndexLoadResult result = readAndRank(read, collation, pool, std::move(options));
    // What the load's threads made and freed goes back now, however the load ended.
    returnFreedMemory();
    return result;
}

} // namespace

IndexLoadResult loadIndexFile(
    const QString &path, const Collation &collation, WorkerPool &pool, IndexReadOptions options)
{
    return load([&](const IndexReadOptions &o) { return readIndexFile(path, o); }, collation, pool,
        std::move(options));
}

IndexLoadResult loadIndexBytes(
    QByteArrayView bytes, const Collation &collation, WorkerPool &pool, IndexReadOptions options)
{
    return load([&](const IndexReadOptions &o) { return readIndexBytes(bytes, o); }, collation,
        pool, std::move(options));
}

IndexLoadResult loadIndexFileBeside(const QString &path, const Collation &collation,
    WorkerPool &pool, const std::function<void(double)> &waiting, int intervalMs,
    IndexReadOptions options)
{
    std::atomic<double> reached {0};
    options.progress = [&](double fraction) { reached.store(fraction, std::memory_order_relaxed); };
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    IndexLoadResult result;
    std::exception_ptr failure;
    std::thread loading([&] {
        try {
            result = loadIndexFile(path, collation, pool, std::move(options));
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        ended.notify_all();
    });
    // The load's thread reads what lives here: it must have ended before this returns, even
    // when the callback throws.
    struct JoinOnExit
    {
        std::thread &thread;
        ~JoinOnExit() { thread.join(); }
    } join {loading};
    const auto interval = std::chrono::milliseconds(std::max(intervalMs, 1));
    std::unique_lock<std::mutex> lock(mutex);
    do {
        lock.unlock();
        waiting(reached.load(std::memory_order_relaxed));
        lock.lock();
    } while (!ended.wait_for(lock, interval, [&] { return finished; }));
    lock.unlock();
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

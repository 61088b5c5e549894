// SPDX-License-Identifier: MIT
// The pool over QtConcurrent: each job one map on a thread pool of its own, as large as the
// pool, for the calling thread only waits: it runs none of the pieces once they begin.
#include "poolcommon.h"
#include "poolside.h"
#include "workerpool.h"

#include <QFuture>
#include <QThreadPool>
#include <QUnhandledException>
#include <QtConcurrentMap>

#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

namespace {

PoolSide<QThreadPool> threadPools;

} // namespace

WorkerPool::WorkerPool(int threads)
{
    threads = libraryPoolThreads(threads);
    m_threads.resize(std::size_t(threads - 1));
    QThreadPool &helpers = threadPools.add(this, std::make_unique<QThreadPool>());
    helpers.setMaxThreadCount(threads);
}

WorkerPool::~WorkerPool()
{
    threadPools.remove(this);
}

void WorkerPool::runPieces(std::size_t count, const std::function<void(std::size_t)> &piece,
    const std::function<void()> &between)
{
    const auto one = [&](std::size_t i) {
        piece(i);
        if (between)
            between();
    };
    if (threadCount() == 1) {
        for (std::size_t i = 0; i < count; ++i)
            one(i);
        return;
    }
    std::vector<std::size_t> pieces(count);
    std::iota(pieces.begin(), pieces.end(), std::size_t(0));
    QFuture<void> job
        = QtConcurrent::map(&threadPools.of(this), pieces, [&](std::size_t &i) { piece(i); });
    // Beats and reports come from the waiting caller, at its interval.
    while (between && !job.isFinished()) {
        between();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // QtConcurrent wraps what is not a QException; the load needs the piece's own back.
    try {
        job.waitForFinished();
    } catch (const QUnhandledException &wrapped) {
        if (wrapped.exception())
            std::rethrow_exception(wrapped.exception());
        throw;
    }
}

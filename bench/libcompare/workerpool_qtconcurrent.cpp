// SPDX-License-Identifier: MIT
// The pool over QtConcurrent: each job one blockingMap on a thread pool of its own, the
// calling thread working in it too.
#include "poolcommon.h"
#include "poolside.h"
#include "workerpool.h"

#include <QThreadPool>
#include <QUnhandledException>
#include <QtConcurrentMap>

#include <numeric>
#include <vector>

namespace {

PoolSide<QThreadPool> threadPools;

} // namespace

WorkerPool::WorkerPool(int threads)
{
    threads = libraryPoolThreads(threads);
    m_threads.resize(std::size_t(threads - 1));
    QThreadPool &helpers = threadPools.add(this, std::make_unique<QThreadPool>());
    helpers.setMaxThreadCount(std::max(1, threads - 1));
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
    // QtConcurrent wraps what is not a QException; the load needs the piece's own back.
    try {
        QtConcurrent::blockingMap(&threadPools.of(this), pieces, [&](std::size_t &i) { one(i); });
    } catch (const QUnhandledException &wrapped) {
        if (wrapped.exception())
            std::rethrow_exception(wrapped.exception());
        throw;
    }
}

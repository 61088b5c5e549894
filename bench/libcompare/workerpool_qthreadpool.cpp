// SPDX-License-Identifier: MIT
// The pool over QThreadPool alone, as a build of Qt without QtConcurrent has it: each job
// starts one task per helper thread, all claiming pieces in turn with the calling thread.
#include "poolcommon.h"
#include "poolside.h"
#include "workerpool.h"

#include <QThreadPool>

#include <atomic>
#include <exception>
#include <mutex>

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
    std::atomic<std::size_t> next {0};
    std::atomic<bool> failed {false};
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            if (failed)
                continue;
            try {
                piece(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
                failed = true;
            }
            if (between)
                between();
        }
    };
    QThreadPool &helpers = threadPools.of(this);
    for (int h = 1; h < threadCount() && std::size_t(h) < count; ++h)
        helpers.start(work);
    work();
    helpers.waitForDone();
    if (failure)
        std::rethrow_exception(failure);
}

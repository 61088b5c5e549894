// SPDX-License-Identifier: MIT
// The pool over oneTBB: an arena of the pool's size, each job one parallel_for in it.
#include "poolcommon.h"
#include "poolside.h"
#include "workerpool.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

namespace {

PoolSide<tbb::task_arena> arenas;

} // namespace

WorkerPool::WorkerPool(int threads)
{
    threads = libraryPoolThreads(threads);
    // Never started: they only make threadCount() count the arena's threads.
    m_threads.resize(std::size_t(threads - 1));
    arenas.add(this, std::make_unique<tbb::task_arena>(threads));
}

WorkerPool::~WorkerPool()
{
    arenas.remove(this);
}

void WorkerPool::runPieces(std::size_t count, const std::function<void(std::size_t)> &piece,
    const std::function<void()> &between)
{
    // The caller works in the arena too; the first exception cancels the rest and comes
    // out of parallel_for once the running pieces have ended.
    arenas.of(this).execute([&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, 1),
            [&](const tbb::blocked_range<std::size_t> &range) {
                for (std::size_t i = range.begin(); i < range.end(); ++i) {
                    piece(i);
                    if (between)
                        between();
                }
            });
    });
}

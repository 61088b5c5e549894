// SPDX-License-Identifier: MIT
#ifndef RANKING_PARALLEL_H
#define RANKING_PARALLEL_H

#include "unitarray.h"
#include "workerpool.h"

#include <QtGlobal>

#include <algorithm>
#include <numeric>
#include <vector>

// What every step of the ranking shares to spread its work over the pool. All of it is
// called on the thread that runs the step; the lambdas it is given run on the pool's.
namespace ranking {

// Fixed-size slices of [0, total), for work spread over a pool.
struct Slices
{
    qsizetype total;
    qsizetype size;

    Slices(qsizetype total, const WorkerPool &pool, qsizetype least = 4096)
        : total(total)
        , size(std::max(least, total / (qsizetype(pool.threadCount()) * 4) + 1))
    { }
    size_t count() const { return size_t((total + size - 1) / size); }
    qsizetype begin(size_t k) const { return qsizetype(k) * size; }
    qsizetype end(size_t k) const { return std::min(total, qsizetype(k + 1) * size); }
};

// Tables of millions of items are filled by the whole pool: the first touch of fresh
// memory costs as much as the writing.
template<typename T> void fillInParallel(UnitArray<T> &items, T value, WorkerPool &pool)
{
    pool.forRanges(items.size(), 1 << 16, [&](size_t begin, size_t end) {
        std::fill(items.begin() + begin, items.begin() + end, value);
    });
}

inline void iotaInParallel(UnitArray<quint32> &items, WorkerPool &pool)
{
    pool.forRanges(items.size(), 1 << 16, [&](size_t begin, size_t end) {
        std::iota(items.begin() + begin, items.begin() + end, quint32(begin));
    });
}

// Turns the counts of pieces, each at starts[k + 1] with starts[0] 0, into where each
// piece begins, the total last.
template<typename T> void accumulateStarts(std::vector<T> &starts)
{
    for (size_t k = 1; k < starts.size(); ++k)
        starts[k] += starts[k - 1];
}

// How many items ahead a loop that reads memory at random asks for it.
constexpr qsizetype Ahead = 16;

} // namespace ranking

#endif // RANKING_PARALLEL_H

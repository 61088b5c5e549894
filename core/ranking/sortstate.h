// SPDX-License-Identifier: MIT
#ifndef RANKING_SORTSTATE_H
#define RANKING_SORTSTATE_H

#include "keys.h"
#include "parallel.h"
#include "prefetch.h"
#include "sortedtexts.h"
#include "unitarray.h"

#include <QtGlobal>

#include <algorithm>

class WorkerPool;

namespace ranking {

// Past this many bytes of equal keys, ties are broken by comparing whole keys.
constexpr qsizetype ComparisonDepth = 256;
// A run of texts this large (at the least) is spread over buckets before it is sorted; a
// smaller one is sorted on one thread, beside others. Kept small, the items that every
// thread sorts at once (16 bytes a text) take a few megabytes in all, however many texts.
constexpr qsizetype LargeRunFrom = 1 << 15;
constexpr int BucketBits = 8;
// So few items are sorted by comparing their keys, as quickly as by their bytes.
constexpr qsizetype FewTied = 16;
// How many texts are asked for from memory at once: enough for the waits to overlap, few
// enough that what they fetch stays in the core's own cache until it is read.
constexpr qsizetype FetchBatch = 256;

// How many texts, spread evenly, tell where the keys of all of them likely first differ.
constexpr qsizetype SampledTexts = 4096;

// How many items ahead the sort's loops over the order ask for each item's key and length,
// read at random: further than the ranking's other loops, which read one table each.
constexpr qsizetype ItemsAhead = 64;

// Positions [begin, end) of the order whose texts tie so far.
struct Run
{
    qsizetype begin;
    qsizetype end;
    qsizetype size() const { return end - begin; }
};

// What gets sorted on one thread: the key of a text's bytes at the current depth, which
// text it is, and its length, read only once its key ties with another's.
struct Item
{
    quint64 key;
    quint32 id;
    quint32 length;
};

// How the keys of a set of items differ from one of them, and the longest key.
struct Spread
{
    quint64 differing;
    quint32 longest;
};

// What the steps of one sort by keys share: made by LevelSorter on the thread that sorts;
// its steps write only the positions of the runs they are given, from any thread.
template<typename Keys> struct SortState
{
    SortState(const Keys &keys, qsizetype count, WorkerPool &pool)
        : keys(keys)
        , count(count)
        , pool(pool)
        , largeRun(std::max(LargeRunFrom, count / (qsizetype(pool.threadCount()) * 8)))
        , sorted(count, pool)
        , levelKeys(static_cast<size_t>(count))
    { }

    // Asks for what text `id`'s item is made from, its key and length, ahead of reading it.
    void fetchItem(quint32 id) const
    {
        prefetch(levelKeys.data() + id);
        keys.fetchLength(id);
    }

    // Texts that agree up to where each ends (beyond that they read as zeros): the shorter
    // sorts first, and equal lengths mean equal texts.
    void groupByLength(const Run &run)
    {
        quint32 *const order = sorted.order.data();
        std::stable_sort(order + run.begin, order + run.end,
            [&](quint32 a, quint32 b) { return keys.length(a) < keys.length(b); });
        for (qsizetype i = run.begin + 1; i < run.end; ++i) {
            if (keys.length(order[i]) != keys.length(order[i - 1]))
                sorted.groupStart[size_t(i)] = 1;
        }
    }

    // Past a depth, what still ties is ordered by comparing whole keys.
    void sortByComparison(const Run &run, qsizetype offset)
    {
        quint32 *const order = sorted.order.data();
        const auto compare = [&](quint32 a, quint32 b) { return keys.compare(a, b, offset); };
        std::sort(order + run.begin, order + run.end,
            [&](quint32 a, quint32 b) { return compare(a, b) < 0; });
        for (qsizetype i = run.begin + 1; i < run.end; ++i) {
            if (compare(order[i - 1], order[i]) != 0)
                sorted.groupStart[size_t(i)] = 1;
        }
    }

    const Keys &keys;
    const qsizetype count;
    WorkerPool &pool;
    const qsizetype largeRun;
    SortedTexts sorted;
    UnitArray<quint64> levelKeys; // each text's key at the current depth
    bool inTextOrder = true; // order[i] == i, as before the first partition
};

} // namespace ranking

#endif // RANKING_SORTSTATE_H

// SPDX-License-Identifier: MIT
#ifndef RANKING_ITEMSORT_H
#define RANKING_ITEMSORT_H

#include "sortstate.h"

#include <QtGlobal>

#include <array>
#include <utility>
#include <vector>

namespace ranking {

// Sorts `count` items by their keys, a byte at a time from the last byte to the first,
// each pass stable, through `scratch`, which it sizes: a run's items fit in the core's own
// cache, where the passes cost less than comparing them, each comparison a branch that
// guesses wrong half the time. Only bytes in which the keys differ get a pass, counted for
// all of them in one pass before.
inline void radixSortItems(Item *items, qsizetype count, std::vector<Item> &scratch)
{
    if (count < 2)
        return;
    quint64 differing = 0;
    for (qsizetype i = 1; i < count; ++i)
        differing |= items[i].key ^ items[0].key;
    std::array<int, 8> shifts {};
    int passes = 0;
    for (int shift = 0; shift < 64; shift += 8) {
        if (differing >> shift & 0xFF)
            shifts[size_t(passes++)] = shift;
    }
    std::array<std::array<quint32, 256>, 8> counts;
    for (int p = 0; p < passes; ++p)
        counts[size_t(p)].fill(0);
    for (qsizetype i = 0; i < count; ++i) {
        for (int p = 0; p < passes; ++p)
            ++counts[size_t(p)][items[i].key >> shifts[size_t(p)] & 0xFF];
    }
    if (scratch.size() < size_t(count))
        scratch.resize(size_t(count));
    Item *from = items;
    Item *to = scratch.data();
    for (int p = 0; p < passes; ++p) {
        std::array<quint32, 256> &next = counts[size_t(p)];
        quint32 at = 0;
        for (quint32 &bucket : next)
            at += std::exchange(bucket, at);
        const int shift = shifts[size_t(p)];
        for (qsizetype i = 0; i < count; ++i)
            to[next[from[i].key >> shift & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != items)
        std::copy(from, from + count, items);
}

} // namespace ranking

#endif // RANKING_ITEMSORT_H

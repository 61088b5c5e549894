// SPDX-License-Identifier: MIT
#ifndef RANKING_ITEMSORT_H
#define RANKING_ITEMSORT_H

#include "sortstate.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

// Sorting the items of one run on one thread by their keys, a byte at a time: comparing
// them is a branch that guesses wrong half the time. Not stable, nor need it be: equal
// keys are told apart after, and copies of a text share its rank.
namespace ranking {

// Up to this many items (16 bytes each), a run fits in the core's own cache with as many
// again beside it.
constexpr qsizetype InCacheItems = 1 << 14;

// The bits in which the keys of `count` items differ.
inline quint64 differingBits(const Item *items, qsizetype count)
{
    quint64 differing = 0;
    for (qsizetype i = 1; i < count; ++i)
        differing |= items[i].key ^ items[0].key;
    return differing;
}

// Sorts `count` items whose keys differ in `differing` from the last byte to the first,
// each pass stable, through `scratch`, which it sizes. Only bytes in which the keys differ
// get a pass, counted for all of them in one pass before.
inline void sortByBytesFromLast(
    Item *items, qsizetype count, quint64 differing, std::vector<Item> &scratch)
{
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

// Spreads `count` items over buckets by their byte at `shift`, in place, each swapped
// straight into the next free place of its bucket; `begins` gets where each bucket begins,
// then the end.
inline void spreadByByte(
    Item *items, qsizetype count, int shift, std::array<qsizetype, 257> &begins)
{
    const auto bucketOf = [shift](const Item &item) { return int(item.key >> shift & 0xFF); };
    std::array<qsizetype, 256> next {};
    for (qsizetype i = 0; i < count; ++i)
        ++next[size_t(bucketOf(items[i]))];
    begins[0] = 0;
    for (size_t b = 0; b < 256; ++b) {
        begins[b + 1] = begins[b] + next[b];
        next[b] = begins[b];
    }
    for (int b = 0; b < 256; ++b) {
        while (next[size_t(b)] < begins[size_t(b) + 1]) {
            Item item = items[next[size_t(b)]];
            for (int to = bucketOf(item); to != b; to = bucketOf(item))
                std::swap(item, items[next[size_t(to)]++]);
            items[next[size_t(b)]++] = item;
        }
    }
}

// Sorts `count` items by their keys. Runs too large for the core's cache are first spread
// in place by the first byte in which their keys differ, which needs no table beside them,
// until each part fits; so few that a plain sort is as quick are sorted so.
inline void sortItemsByKey(Item *items, qsizetype count, std::vector<Item> &scratch)
{
    if (count <= FewTied) {
        std::sort(items, items + count, [](const Item &a, const Item &b) { return a.key < b.key; });
        return;
    }
    const quint64 differing = differingBits(items, count);
    if (differing == 0)
        return;
    if (count <= InCacheItems) {
        sortByBytesFromLast(items, count, differing, scratch);
        return;
    }
    int shift = 56;
    while (!(differing >> shift & 0xFF))
        shift -= 8;
    std::array<qsizetype, 257> begins;
    spreadByByte(items, count, shift, begins);
    for (size_t b = 0; b < 256; ++b)
        sortItemsByKey(items + begins[b], begins[b + 1] - begins[b], scratch);
}

} // namespace ranking

#endif // RANKING_ITEMSORT_H

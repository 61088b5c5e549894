// SPDX-License-Identifier: MIT
#ifndef RADIXSORT_H
#define RADIXSORT_H

#include <QtGlobal>

#include <algorithm>
#include <utility>

// Sorts items by their 64-bit `key` member in place, a byte at a time from the highest
// byte in which the keys differ (American flag sort): no second buffer, no pass over a
// byte that all keys share, and buckets small enough for a comparison sort stop there.
// Not stable: give items unique keys where their order among equals matters.
template<typename Item> void radixSortByKey(Item *items, qsizetype count)
{
    constexpr qsizetype ComparisonSortBelow = 64;
    if (count < ComparisonSortBelow) {
        std::sort(items, items + count, [](const Item &a, const Item &b) { return a.key < b.key; });
        return;
    }
    quint64 differing = 0;
    for (qsizetype i = 1; i < count; ++i)
        differing |= items[i].key ^ items[0].key;
    if (differing == 0)
        return;
    int byte = 7;
    while ((differing >> (8 * byte)) == 0)
        --byte;
    const int shift = 8 * byte;
    const auto digitOf = [shift](const Item &item) { return unsigned(item.key >> shift) & 0xFF; };

    qsizetype bucketEnd[256] = {};
    for (qsizetype i = 0; i < count; ++i)
        ++bucketEnd[digitOf(items[i])];
    qsizetype bucketStart[256];
    qsizetype next[256];
    qsizetype offset = 0;
    for (int b = 0; b < 256; ++b) {
        bucketStart[b] = next[b] = offset;
        offset += bucketEnd[b];
        bucketEnd[b] = offset;
    }
    for (int b = 0; b < 256; ++b) {
        while (next[b] < bucketEnd[b]) {
            Item moving = items[next[b]];
            unsigned digit = digitOf(moving);
            while (digit != unsigned(b)) {
                std::swap(moving, items[next[digit]++]);
                digit = digitOf(moving);
            }
            items[next[b]++] = moving;
        }
    }
    if (byte == 0)
        return;
    for (int b = 0; b < 256; ++b) {
        const qsizetype size = bucketEnd[b] - bucketStart[b];
        if (size > 1)
            radixSortByKey(items + bucketStart[b], size);
    }
}

#endif // RADIXSORT_H

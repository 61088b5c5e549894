#ifndef RADIXSORT_H
#define RADIXSORT_H

#include <QtGlobal>

#include <vector>

// Stable sort of items by their 64-bit `key` member, a byte at a time from the lowest;
// bytes that are the same in every item cost no pass.
template<typename Item>
void radixSortByKey(Item *items, qsizetype count, std::vector<Item> &scratch)
{
    constexpr int Digits = 8;
    if (count < 2)
        return;
    qsizetype histogram[Digits][256] = {};
    for (qsizetype i = 0; i < count; ++i) {
        const quint64 key = items[i].key;
        for (int d = 0; d < Digits; ++d)
            ++histogram[d][(key >> (8 * d)) & 0xFF];
    }
    scratch.resize(size_t(count));
    Item *from = items;
    Item *to = scratch.data();
    for (int d = 0; d < Digits; ++d) {
        qsizetype *const buckets = histogram[d];
        if (buckets[(from[0].key >> (8 * d)) & 0xFF] == count)
            continue;
        qsizetype offset = 0;
        for (int b = 0; b < 256; ++b) {
            const qsizetype n = buckets[b];
            buckets[b] = offset;
            offset += n;
        }
        for (qsizetype i = 0; i < count; ++i)
            to[buckets[(from[i].key >> (8 * d)) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != items)
        std::copy(from, from + count, items);
}

#endif // RADIXSORT_H

// SPDX-License-Identifier: MIT
// Stands in for core/ranking/radixsort.h, included ahead of every source of a core library: the
// ranking's runs sorted by Boost's spreadsort instead, for the load's figure.
#ifndef RADIXSORT_H
#define RADIXSORT_H

#include <QtGlobal>

#include <boost/sort/spreadsort/integer_sort.hpp>

template<typename Item> void radixSortByKey(Item *items, qsizetype count)
{
    boost::sort::spreadsort::integer_sort(
        items, items + count, [](const Item &item, unsigned shift) { return item.key >> shift; },
        [](const Item &a, const Item &b) { return a.key < b.key; });
}

#endif // RADIXSORT_H

// SPDX-License-Identifier: MIT
// Stands in for core/ranking/radixsort.h, included ahead of every source of a core library: the
// ranking's runs sorted by std::sort instead, for the load's figure.
#ifndef RADIXSORT_H
#define RADIXSORT_H

#include <QtGlobal>

#include <algorithm>

template<typename Item> void radixSortByKey(Item *items, qsizetype count)
{
    std::sort(items, items + count, [](const Item &a, const Item &b) { return a.key < b.key; });
}

#endif // RADIXSORT_H

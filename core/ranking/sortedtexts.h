// SPDX-License-Identifier: MIT
#ifndef RANKING_SORTEDTEXTS_H
#define RANKING_SORTEDTEXTS_H

#include "parallel.h"
#include "unitarray.h"

#include <QtGlobal>

namespace ranking {

// What every sort of a column's texts gives: the texts in order, as positions into the
// column's texts, and where a text differs from the one before it (groupStart[0] is 0).
struct SortedTexts
{
    UnitArray<quint32> order;
    UnitArray<quint8> groupStart; // 1 where order[i] is not equal to order[i - 1]

    SortedTexts() = default;
    SortedTexts(qsizetype count, WorkerPool &pool)
        : order(size_t(count))
        , groupStart(size_t(count))
    {
        fillInParallel(groupStart, quint8(0), pool);
    }
    qsizetype size() const { return qsizetype(order.size()); }
};

} // namespace ranking

#endif // RANKING_SORTEDTEXTS_H

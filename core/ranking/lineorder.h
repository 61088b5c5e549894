// SPDX-License-Identifier: MIT
#ifndef RANKING_LINEORDER_H
#define RANKING_LINEORDER_H

#include "columntexts.h"
#include "sortedtexts.h"
#include "unitarray.h"

#include <QtGlobal>

class WorkerPool;

// From a column's texts in order to its lines: both called on the thread that ranks, each
// spread over the pool.
namespace ranking {

// The rank of every line's text, `lineCount` lines: equal texts share one, and ranks grow
// (from 0) with the order.
UnitArray<quint32> lineRanks(
    const SortedTexts &sorted, const ColumnTexts &texts, qsizetype lineCount, WorkerPool &pool);

// Every line in the order of the column's texts; lines of equal texts by the other
// column's rank (`otherRanks`, from lineRanks), then in file order. It is written into
// `reuse` where that holds `lineCount` items (a table done with, whose pages are already
// the process's), else into a fresh table.
UnitArray<quint32> columnOrder(const SortedTexts &sorted, const ColumnTexts &texts,
    const UnitArray<quint32> &otherRanks, qsizetype lineCount, WorkerPool &pool,
    UnitArray<quint32> reuse = {});

} // namespace ranking

#endif // RANKING_LINEORDER_H

// SPDX-License-Identifier: MIT
#ifndef RANKING_LINEORDER_H
#define RANKING_LINEORDER_H

#include "columntexts.h"
#include "sortedtexts.h"
#include "unitarray.h"

#include <QtGlobal>

#include <vector>

class WorkerPool;

// From a column's texts in order to its lines: both called on the thread that ranks, each
// spread over the pool.
namespace ranking {

// A column's order cut into pieces of whole groups, to be written side by side.
struct OrderPieces
{
    std::vector<qsizetype> begins; // where each piece begins in the sorted texts, then the end
    std::vector<qsizetype> firstLines; // where its lines begin in the order, then the end
    // Whether the sorted order holds, in place of each text, the first line of its run:
    // read with the ranks where the table is too large to read again at random.
    bool sortedHoldsFirstLines = false;
};

// What lineRanks gives: the rank of every line's text, and the pieces of the column's
// order, counted on the way, where each text's lines are in hand.
struct LineRanks
{
    UnitArray<quint32> ofLine;
    OrderPieces pieces;
};

// The rank of every line's text, `lineCount` lines: equal texts share one, and ranks grow
// (from 0) with the order. May leave first lines in the sorted order, as the pieces say.
LineRanks lineRanks(
    SortedTexts &sorted, const ColumnTexts &texts, qsizetype lineCount, WorkerPool &pool);

// Every line in the order of the column's texts, in the pieces lineRanks gave; lines of
// equal texts by the other column's rank (`otherRanks`, from lineRanks), then in file
// order. It is written into `reuse` where that holds `lineCount` items (a table done with,
// whose pages are already the process's), else into a fresh table.
UnitArray<quint32> columnOrder(const SortedTexts &sorted, const ColumnTexts &texts,
    const OrderPieces &pieces, const UnitArray<quint32> &otherRanks, qsizetype lineCount,
    WorkerPool &pool, UnitArray<quint32> reuse = {});

} // namespace ranking

#endif // RANKING_LINEORDER_H

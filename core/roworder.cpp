// SPDX-License-Identifier: MIT
#include "roworder.h"

#include "workerpool.h"

#include <algorithm>
#include <vector>

// Filters the order in two parallel passes: the first counts each piece's hits, a running sum
// turns the counts into start positions, and the second writes each piece's hits from its own
// start, so threads never share an output slot.
UnitArray<quint32> linesInOrder(const quint32 *order, const LineSet &set, WorkerPool &pool)
{
    UnitArray<quint32> rows(size_t(set.count()));
    const qsizetype total = set.lineCount();
    const qsizetype pieces
        = std::max<qsizetype>(1, std::min<qsizetype>(pool.threadCount() * 4, total / 4096));
    const qsizetype size = (total + pieces - 1) / std::max<qsizetype>(pieces, 1);
    std::vector<qsizetype> firstRow(size_t(pieces) + 1, 0);
    pool.run(size_t(pieces), [&](size_t k) {
        qsizetype found = 0;
        for (qsizetype i = qsizetype(k) * size; i < std::min(total, qsizetype(k + 1) * size); ++i)
            found += set.contains(order[i]);
        // Stored one place up, so that after the running sum firstRow[k] holds the hits of the
        // pieces before k.
        firstRow[k + 1] = found;
    });
    for (size_t k = 1; k < firstRow.size(); ++k)
        firstRow[k] += firstRow[k - 1];
    pool.run(size_t(pieces), [&](size_t k) {
        quint32 *out = rows.data() + firstRow[k];
        for (qsizetype i = qsizetype(k) * size; i < std::min(total, qsizetype(k + 1) * size); ++i) {
            if (set.contains(order[i]))
                *out++ = order[i];
        }
    });
    return rows;
}

// SPDX-License-Identifier: MIT
#include "ranklines.h"

#include "collation.h"
#include "columnranker.h"
#include "columntexts.h"
#include "lineorder.h"
#include "linestore.h"
#include "linestorewriter.h"
#include "sortedtexts.h"
#include "unitarray.h"
#include "workerpool.h"

#include <array>

namespace {

using namespace ranking;

// Collects the texts, sorts each column's, gives every line its rank in each column, then
// orders each column's lines, dropping each table as soon as the rest is done with it.
template<typename Char>
void rankAll(LineStore &store, const Char *units, const Collation &collation, WorkerPool &pool,
    const std::function<void(double)> &progress)
{
    const auto report = [&](double fraction) {
        if (progress)
            progress(fraction);
    };
    const std::array<quint8, 128> *const plain
        = collation.hasSortKeys() ? &collation.primaryRanks() : nullptr;
    const ColumnRanker<Char> ranker(store, units, collation, pool);
    ColumnsTexts texts = collectTexts(store, units, plain, pool);
    report(0.15);
    SortedTexts sorted[LineStore::ColumnCount];
    UnitArray<quint32> ranks[LineStore::ColumnCount];
    for (int column = 0; column < LineStore::ColumnCount; ++column) {
        sorted[column] = ranker.sort(texts[column]);
        texts[column].spans.reset();
        ranks[column] = lineRanks(sorted[column], texts[column], store.size(), pool);
        report(0.4 + 0.4 * column);
    }
    for (int column = 0; column < LineStore::ColumnCount; ++column) {
        const int other = 1 - column;
        LineStoreWriter::setOrder(store, LineStore::Column(column),
            columnOrder(sorted[column], texts[column], ranks[other], store.size(), pool));
        sorted[column] = SortedTexts();
        texts[column] = ColumnTexts();
        ranks[other].reset();
        report(0.9 + 0.1 * column);
    }
}

} // namespace

void rankLines(LineStore &store, const Collation &collation, WorkerPool &pool,
    const std::function<void(double)> &progress)
{
    store.withUnits([&](const auto *units) { rankAll(store, units, collation, pool, progress); });
}

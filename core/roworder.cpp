#include "roworder.h"

#include "radixsort.h"

#include <algorithm>

namespace {

struct RowKey
{
    quint64 key;
};

} // namespace

void orderRows(std::vector<quint32> &rows, const std::vector<quint32> &ranks, Qt::SortOrder order)
{
    const quint32 flip = order == Qt::DescendingOrder ? 0xFFFFFFFFu : 0u;
    std::vector<RowKey> keys(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        keys[i].key = quint64(ranks[rows[i]] ^ flip) << 32 | rows[i];
    radixSortByKey(keys.data(), qsizetype(keys.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = quint32(keys[i].key);
}

void reverseRowOrder(std::vector<quint32> &rows, const std::vector<quint32> &ranks)
{
    std::reverse(rows.begin(), rows.end());
    // Rows of equal rank came out reversed too: put them back in file order.
    auto runBegin = rows.begin();
    while (runBegin != rows.end()) {
        const quint32 rank = ranks[*runBegin];
        auto runEnd = std::find_if(
            runBegin + 1, rows.end(), [&](quint32 row) { return ranks[row] != rank; });
        std::reverse(runBegin, runEnd);
        runBegin = runEnd;
    }
}

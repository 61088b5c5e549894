#include "roworder.h"

#include "radixsort.h"

#include <algorithm>

namespace {

struct RowKey
{
    quint64 key;
};

// A counting sort by rank: one pass to count, one to place. Stable, so equal ranks keep
// file order, and it reads the ranks in file order, which the memory system likes.
std::vector<quint32> countingOrder(
    const std::vector<quint32> &fileOrder, const std::vector<quint32> &ranks, quint32 highestRank)
{
    std::vector<quint32> next(size_t(highestRank) + 2, 0);
    for (quint32 row : fileOrder)
        ++next[size_t(ranks[row]) + 1];
    for (size_t r = 1; r < next.size(); ++r)
        next[r] += next[r - 1];
    std::vector<quint32> ordered(fileOrder.size());
    for (quint32 row : fileOrder)
        ordered[next[ranks[row]]++] = row;
    return ordered;
}

// For a few rows among many distinct ranks: sort them alone.
std::vector<quint32> keyOrder(
    const std::vector<quint32> &fileOrder, const std::vector<quint32> &ranks)
{
    std::vector<RowKey> keys(fileOrder.size());
    for (size_t i = 0; i < fileOrder.size(); ++i)
        keys[i].key = quint64(ranks[fileOrder[i]]) << 32 | fileOrder[i];
    radixSortByKey(keys.data(), qsizetype(keys.size()));
    std::vector<quint32> ordered(fileOrder.size());
    for (size_t i = 0; i < keys.size(); ++i)
        ordered[i] = quint32(keys[i].key);
    return ordered;
}

} // namespace

std::vector<quint32> orderedRows(
    const std::vector<quint32> &fileOrder, const std::vector<quint32> &ranks, Qt::SortOrder order)
{
    quint32 highestRank = 0;
    for (quint32 row : fileOrder)
        highestRank = std::max(highestRank, ranks[row]);
    std::vector<quint32> ordered = fileOrder.size() >= highestRank / 8
        ? countingOrder(fileOrder, ranks, highestRank)
        : keyOrder(fileOrder, ranks);
    if (order == Qt::DescendingOrder)
        std::reverse(ordered.begin(), ordered.end());
    return ordered;
}

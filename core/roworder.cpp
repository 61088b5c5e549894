#include "roworder.h"

#include "radixsort.h"

#include <algorithm>

namespace {

struct RowKey
{
    quint64 key;
};

// A counting sort by rank, for ranks few enough that their counters stay in the cache:
// one pass to count, one to place. Stable, so equal ranks keep file order.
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

// Otherwise least significant digit first, twelve bits a pass, on (rank, row) pairs: stable, so
// equal ranks keep file order, and every pass reads its input front to back and writes to
// one of 4096 places, which stays fast when a few million rows outgrow the caches.
std::vector<quint32> digitOrder(
    const std::vector<quint32> &fileOrder, const std::vector<quint32> &ranks, quint32 highestRank)
{
    constexpr int DigitBits = 12;
    constexpr quint32 DigitMask = (1u << DigitBits) - 1;
    struct RankedRow
    {
        quint32 rank;
        quint32 row;
    };
    std::vector<RankedRow> from(fileOrder.size());
    for (size_t i = 0; i < fileOrder.size(); ++i)
        from[i] = {ranks[fileOrder[i]], fileOrder[i]};
    std::vector<RankedRow> to(fileOrder.size());
    for (int shift = 0; shift == 0 || (highestRank >> shift) != 0; shift += DigitBits) {
        std::vector<size_t> next(DigitMask + 2, 0);
        for (const RankedRow &item : from)
            ++next[((item.rank >> shift) & DigitMask) + 1];
        for (size_t d = 1; d < next.size(); ++d)
            next[d] += next[d - 1];
        for (const RankedRow &item : from)
            to[next[(item.rank >> shift) & DigitMask]++] = item;
        from.swap(to);
    }
    std::vector<quint32> ordered(fileOrder.size());
    for (size_t i = 0; i < from.size(); ++i)
        ordered[i] = from[i].row;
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
    constexpr quint32 FewRanks = 1 << 16;
    std::vector<quint32> ordered = highestRank < FewRanks
        ? countingOrder(fileOrder, ranks, highestRank)
        : fileOrder.size() >= highestRank / 8 ? digitOrder(fileOrder, ranks, highestRank)
                                              : keyOrder(fileOrder, ranks);
    if (order == Qt::DescendingOrder)
        std::reverse(ordered.begin(), ordered.end());
    return ordered;
}

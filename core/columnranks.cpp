#include "columnranks.h"

#include "fields.h"
#include "radixsort.h"

#include <algorithm>

namespace {

// How many code units one key holds.
constexpr qsizetype UnitsPerKey = 4;
// Past this many units of common prefix, ties are broken by comparing whole texts.
constexpr qsizetype RadixDepthLimit = 64;
// Below this a comparison sort beats clearing the radix histograms.
constexpr qsizetype SmallRun = 512;

struct Item
{
    quint64 key;
    const char16_t *text;
    quint32 length;
    quint32 line;
};

// The units [offset, offset + 4) as one number: comparing keys compares those units,
// and a text that ends early counts as padded with the lowest unit.
quint64 keyAt(const Item &item, qsizetype offset)
{
    quint64 key = 0;
    for (qsizetype i = offset; i < offset + UnitsPerKey; ++i)
        key = (key << 16) | (i < qsizetype(item.length) ? item.text[i] : 0u);
    return key;
}

QStringView viewOf(const Item &item)
{
    return QStringView(item.text, item.length);
}

class ColumnRanker
{
public:
    explicit ColumnRanker(std::vector<Item> items)
        : m_items(std::move(items))
        , m_startsGroup(m_items.size(), false)
    { }

    std::vector<quint32> ranks(size_t lineCount)
    {
        if (!m_items.empty())
            sortRun(0, qsizetype(m_items.size()), 0);
        while (!m_pending.empty()) {
            const Run run = m_pending.back();
            m_pending.pop_back();
            sortRun(run.begin, run.end, run.offset);
        }
        std::vector<quint32> ranks(lineCount);
        quint32 rank = 0;
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_startsGroup[i])
                ++rank;
            ranks[m_items[i].line] = rank;
        }
        return ranks;
    }

private:
    struct Run
    {
        qsizetype begin;
        qsizetype end;
        qsizetype offset;
    };

    // Orders [begin, end), whose texts agree on their first `offset` units.
    void sortRun(qsizetype begin, qsizetype end, qsizetype offset)
    {
        Item *const items = m_items.data();
        if (offset >= RadixDepthLimit) {
            sortByComparison(begin, end, offset);
            return;
        }
        for (qsizetype i = begin; i < end; ++i)
            items[i].key = keyAt(items[i], offset);
        if (end - begin <= SmallRun) {
            std::sort(items + begin, items + end,
                [](const Item &a, const Item &b) { return a.key < b.key; });
        } else {
            radixSortByKey(items + begin, end - begin, m_scratch);
        }

        const qsizetype nextOffset = offset + UnitsPerKey;
        qsizetype runBegin = begin;
        while (runBegin < end) {
            qsizetype runEnd = runBegin + 1;
            quint32 longest = items[runBegin].length;
            while (runEnd < end && items[runEnd].key == items[runBegin].key)
                longest = std::max(longest, items[runEnd++].length);
            if (runBegin > begin)
                m_startsGroup[size_t(runBegin)] = true;
            if (runEnd - runBegin > 1) {
                if (longest > nextOffset)
                    m_pending.push_back({runBegin, runEnd, nextOffset});
                else
                    groupByLength(runBegin, runEnd);
            }
            runBegin = runEnd;
        }
    }

    // The texts agree up to where each ends (beyond that they read as padding), so the
    // shorter sorts first and equal lengths mean equal texts.
    void groupByLength(qsizetype begin, qsizetype end)
    {
        Item *const items = m_items.data();
        std::sort(items + begin, items + end,
            [](const Item &a, const Item &b) { return a.length < b.length; });
        for (qsizetype i = begin + 1; i < end; ++i) {
            if (items[i].length != items[i - 1].length)
                m_startsGroup[size_t(i)] = true;
        }
    }

    void sortByComparison(qsizetype begin, qsizetype end, qsizetype offset)
    {
        Q_UNUSED(offset);
        Item *const items = m_items.data();
        std::sort(items + begin, items + end,
            [](const Item &a, const Item &b) { return viewOf(a).compare(viewOf(b)) < 0; });
        for (qsizetype i = begin + 1; i < end; ++i) {
            if (viewOf(items[i]) != viewOf(items[i - 1]))
                m_startsGroup[size_t(i)] = true;
        }
    }

    std::vector<Item> m_items;
    std::vector<bool> m_startsGroup;
    std::vector<Run> m_pending;
    std::vector<Item> m_scratch;
};

} // namespace

std::vector<quint32> rankColumn(const LineStore &lines, LineStore::Column column)
{
    const qsizetype count = lines.size();
    std::vector<Item> items;
    items.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        const QStringView field = fieldOf(lines.line(i), column);
        // A field past 4G units is ranked by its first 4G.
        const auto length = quint32(qMin<qsizetype>(field.size(), 0xFFFFFFFF));
        items.push_back({0, field.utf16(), length, quint32(i)});
    }
    return ColumnRanker(std::move(items)).ranks(size_t(count));
}

// SPDX-License-Identifier: MIT
#ifndef RANKING_RUNSORTER_H
#define RANKING_RUNSORTER_H

#include "itemsort.h"
#include "keys.h"
#include "prefetch.h"
#include "sortstate.h"

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace ranking {

// Sorts one run of the order on one thread by its keys at a depth, and what still ties by
// the next keys, read straight from the texts, each item carrying its own key and length:
// once read, the run's texts stay in the core's caches for the depths after, where a pass
// over all texts for each depth would read every table at random again. Many such sorters
// run side by side on the pool, each over runs of its own, reading the shared tables and
// writing only its runs' positions of the order.
template<typename Keys> class RunSorter
{
public:
    explicit RunSorter(SortState<Keys> &state)
        : m_state(state)
        , m_keys(state.keys)
    { }

    // Sorts `run` by the keys from `offset` on, marking where they change. With `tied`, the
    // parts of more than a few texts that still tie go there instead, for the next depth:
    // after the first depth they hold nearly every text, and the next keys of them all are
    // best read in one pass in text order. Whether such a part ends here is left to that
    // depth. Only the items that tie need their lengths: most stand alone by the key, and
    // their lengths, one more read at random each, go unread.
    void sort(const Run &run, qsizetype offset, std::vector<Run> *tied)
    {
        quint32 *const order = m_state.sorted.order.data() + run.begin;
        const qsizetype count = run.size();
        // Kept from run to run: fresh memory for each would cost a fault a page.
        if (m_items.size() < size_t(count))
            m_items.resize(size_t(count));
        Item *const items = m_items.data();
        for (qsizetype i = 0; i < count; ++i) {
            if (i + ItemsAhead < count)
                prefetch(m_state.levelKeys.data() + order[i + ItemsAhead]);
            const quint32 id = order[i];
            items[size_t(i)] = {m_state.levelKeys[id], id, 0};
        }
        sortItems(items, count);
        std::vector<Run> deeper; // positions in `items`
        quint8 *const groupStart = m_state.sorted.groupStart.data() + run.begin;
        eachTie(items, count, groupStart, [&](qsizetype begin, qsizetype end) {
            if (tied && end - begin > FewTied)
                tied->push_back({run.begin + begin, run.begin + end});
            else
                deeper.push_back({begin, end});
        });
        readLengths(items, deeper);
        deeper.erase(std::remove_if(deeper.begin(), deeper.end(),
                         [&](const Run &group) {
                             return endsHere(items + group.begin, group.size(), offset,
                                 groupStart + group.begin);
                         }),
            deeper.end());
        // Those still tied are finished a batch at a time, after their texts are asked for;
        // a group as large as a batch asks for its own as it reads them.
        const auto isBatch = [&](size_t r) { return deeper[r].size() >= FetchBatch; };
        for (size_t first = 0; first < deeper.size();) {
            size_t end = first + 1;
            for (qsizetype held = deeper[first].size();
                 !isBatch(first) && end < deeper.size() && !isBatch(end) && held < FetchBatch;
                 ++end)
                held += deeper[end].size();
            if (!isBatch(first))
                fetchTexts(items, deeper, first, end);
            for (size_t r = first; r < end; ++r)
                finish(items + deeper[r].begin, deeper[r].size(), offset + KeyBytes,
                    run.begin + deeper[r].begin);
            first = end;
        }
        for (qsizetype i = 0; i < count; ++i)
            order[i] = items[size_t(i)].id;
    }

private:
    // For items [0, count) sorted by their keys, marks in `groupStart` where each group of
    // equal keys starts, and gives tie(begin, end) each group of more than one.
    template<typename Tie>
    static void eachTie(const Item *items, qsizetype count, quint8 *groupStart, const Tie &tie)
    {
        qsizetype begin = 0;
        while (begin < count) {
            qsizetype end = begin + 1;
            while (end < count && items[end].key == items[begin].key)
                ++end;
            if (begin > 0)
                groupStart[begin] = 1;
            if (end - begin > 1)
                tie(begin, end);
            begin = end;
        }
    }

    // Whether `count` items that tie up to `offset` and carry their lengths all end within
    // the keys there: then they are ordered by length, and nothing is left to read.
    static bool endsHere(Item *items, qsizetype count, qsizetype offset, quint8 *groupStart)
    {
        if (longestOf(items, count) > offset + KeyBytes)
            return false;
        groupItemsByLength(items, count, groupStart);
        return true;
    }

    // Gives the items of `groups` their lengths, each asked for ItemsAhead items before it
    // is read, across the groups: most hold two or three items.
    void readLengths(Item *items, const std::vector<Run> &groups)
    {
        std::vector<Item *> &tied = m_tiedItems;
        tied.clear();
        for (const Run &group : groups) {
            for (qsizetype i = group.begin; i < group.end; ++i)
                tied.push_back(items + i);
        }
        const size_t ahead = size_t(ItemsAhead);
        for (size_t i = 0; i < std::min(ahead, tied.size()); ++i)
            m_keys.fetchLength(tied[i]->id);
        for (size_t i = 0; i < tied.size(); ++i) {
            if (i + ahead < tied.size())
                m_keys.fetchLength(tied[i + ahead]->id);
            tied[i]->length = m_keys.length(tied[i]->id);
        }
    }

    // Asks for the texts of the items in groups [first, end), each step of the reads for
    // all of them before the next: the waits of a batch overlap, rather than following
    // one another.
    void fetchTexts(
        const Item *items, const std::vector<Run> &groups, size_t first, size_t end) const
    {
        const auto eachId = [&](const auto &fetch) {
            for (size_t r = first; r < end; ++r) {
                for (qsizetype i = groups[r].begin; i < groups[r].end; ++i)
                    fetch(items[i].id);
            }
        };
        eachId([&](quint32 id) { m_keys.fetchSpan(id); });
        eachId([&](quint32 id) { m_keys.fetchUnits(id); });
    }

    // Orders `count` items that tie before `offset` by their keys from there on, read
    // straight from their texts. `at` is where the first stands in the order.
    void finish(Item *items, qsizetype count, qsizetype offset, qsizetype at)
    {
        // Copies of one text tie all the way: nothing is left to order.
        if (std::all_of(items + 1, items + count,
                [&](const Item &item) { return m_keys.sameText(items[0].id, item.id); }))
            return;
        for (;; offset += KeyBytes) {
            if (offset >= ComparisonDepth) {
                sortByComparison(items, count, offset, at);
                return;
            }
            readKeys(items, count, offset);
            sortItems(items, count);
            // All still tying and reaching further: on to the next keys, without recursing.
            const bool allTie = items[0].key == items[count - 1].key;
            if (!allTie || longestOf(items, count) <= offset + KeyBytes)
                break;
        }
        quint8 *const groupStart = m_state.sorted.groupStart.data() + at;
        eachTie(items, count, groupStart, [&](qsizetype begin, qsizetype end) {
            if (!endsHere(items + begin, end - begin, offset, groupStart + begin))
                finish(items + begin, end - begin, offset + KeyBytes, at + begin);
        });
    }

    // Many items' texts are asked for a batch at a time, each step for the whole batch
    // before the next; fewer were asked for by the caller, or were read at the depth before.
    void readKeys(Item *items, qsizetype count, qsizetype offset) const
    {
        for (qsizetype first = 0; first < count; first += FetchBatch) {
            const qsizetype end = std::min(count, first + FetchBatch);
            if (count >= FetchBatch) {
                for (qsizetype i = first; i < end; ++i)
                    m_keys.fetchSpan(items[i].id);
                for (qsizetype i = first; i < end; ++i)
                    m_keys.fetchUnits(items[i].id);
            }
            for (qsizetype i = first; i < end; ++i)
                items[i].key = m_keys.keyAt(items[i].id, offset);
        }
    }

    // A hand-written radix sort (itemsort.h), in place of boost's, which compared the items
    // of runs below a thousand and of the parts it split larger ones into: the texture
    // column of 10M lines sorted in 138 ms against 165 with boost's (in turns, 10 cores).
    void sortItems(Item *items, qsizetype count) { sortItemsByKey(items, count, m_scratch); }

    void sortByComparison(Item *items, qsizetype count, qsizetype offset, qsizetype at)
    {
        quint32 *const order = m_state.sorted.order.data() + at;
        for (qsizetype i = 0; i < count; ++i)
            order[i] = items[i].id;
        m_state.sortByComparison({at, at + count}, offset);
        for (qsizetype i = 0; i < count; ++i)
            items[i].id = order[i];
    }

    static quint32 longestOf(const Item *items, qsizetype count)
    {
        return std::max_element(items, items + count, [](const Item &a, const Item &b) {
            return a.length < b.length;
        })->length;
    }

    // Items whose texts agree up to where each ends: the shorter first, and equal lengths
    // mean equal texts.
    static void groupItemsByLength(Item *items, qsizetype count, quint8 *groupStart)
    {
        std::sort(
            items, items + count, [](const Item &a, const Item &b) { return a.length < b.length; });
        for (qsizetype i = 1; i < count; ++i) {
            if (items[i].length != items[i - 1].length)
                groupStart[i] = 1;
        }
    }

    SortState<Keys> &m_state;
    const Keys &m_keys;
    std::vector<Item> m_items; // the run's, for sort()
    std::vector<Item *> m_tiedItems; // for readLengths, kept from run to run
    std::vector<Item> m_scratch; // for sortItemsByKey, kept from run to run
};

} // namespace ranking

#endif // RANKING_RUNSORTER_H

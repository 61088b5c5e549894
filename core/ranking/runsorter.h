// SPDX-License-Identifier: MIT
#ifndef RANKING_RUNSORTER_H
#define RANKING_RUNSORTER_H

#include "keys.h"
#include "sortstate.h"

#include <QtGlobal>

#include <boost/sort/spreadsort/integer_sort.hpp>

#include <algorithm>
#include <vector>

namespace ranking {

// Sorts one run of the order on one thread by its keys at a depth: many such sorters run
// side by side on the pool, each over runs of its own, reading the shared tables and
// writing only its runs' positions of the order.
template<typename Keys> class RunSorter
{
public:
    explicit RunSorter(SortState<Keys> &state)
        : m_state(state)
        , m_keys(state.keys)
    { }

    // Sorts `run` by the keys at `offset`, marking where they change, and collects the
    // parts that still tie and reach past this depth into `tied`.
    void sort(const Run &run, qsizetype offset, std::vector<Run> &tied)
    {
        quint32 *const order = m_state.sorted.order.data() + run.begin;
        const qsizetype count = run.size();
        std::vector<Item> items(static_cast<size_t>(count));
        for (qsizetype i = 0; i < count; ++i) {
            if (i + Ahead < count)
                m_state.fetchItem(order[i + Ahead]);
            const quint32 id = order[i];
            items[size_t(i)] = {m_state.levelKeys[id], id, m_keys.length(id)};
        }
        // Boost's radix sort, not a hand-written one: a load with it takes 0.83 to 1.04 of
        // the time it took with the American flag sort before it (both built into the
        // program and run in turns, 1M and 10M lines, 10 and 2 cores), and a hand-written sort
        // stays only where it saves a fifth. Not stable, nor need it be: equal keys are told apart
        // below, and copies of a text share its rank.
        boost::sort::spreadsort::integer_sort(
            items.begin(), items.end(),
            [](const Item &item, unsigned shift) { return item.key >> shift; },
            [](const Item &a, const Item &b) { return a.key < b.key; });
        std::vector<Run> few; // positions in `items`
        eachGroup(items.data(), count, offset, run.begin, [&](qsizetype begin, qsizetype end) {
            if (end - begin <= FewTied)
                few.push_back({begin, end});
            else
                tied.push_back({run.begin + begin, run.begin + end});
        });
        // The few tied are finished a batch at a time, after their texts are asked for.
        for (size_t first = 0; first < few.size();) {
            size_t end = first;
            for (qsizetype held = 0; end < few.size() && held < FetchBatch; ++end)
                held += few[end].size();
            fetchTexts(items.data(), few, first, end);
            for (size_t r = first; r < end; ++r)
                sortFew(items.data() + few[r].begin, few[r].size(), offset + KeyBytes,
                    run.begin + few[r].begin);
            first = end;
        }
        for (qsizetype i = 0; i < count; ++i)
            order[i] = items[size_t(i)].id;
    }

private:
    // For items [0, count) sorted by their keys at `offset`, standing from `at` in the
    // order: marks where each group of equal keys starts, orders by length those that end
    // at this depth, and gives reachFurther(begin, end) those that reach past it.
    template<typename ReachFurther>
    void eachGroup(Item *items, qsizetype count, qsizetype offset, qsizetype at,
        const ReachFurther &reachFurther)
    {
        quint8 *const groupStart = m_state.sorted.groupStart.data() + at;
        qsizetype begin = 0;
        while (begin < count) {
            qsizetype end = begin + 1;
            quint32 longest = items[begin].length;
            while (end < count && items[end].key == items[begin].key)
                longest = std::max(longest, items[end++].length);
            if (begin > 0)
                groupStart[begin] = 1;
            if (end - begin > 1) {
                if (longest > offset + KeyBytes)
                    reachFurther(begin, end);
                else
                    groupItemsByLength(items + begin, end - begin, groupStart + begin);
            }
            begin = end;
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
    // straight from their texts: so few are cheaper to finish here than at the next
    // depth. `at` is where the first stands in the order.
    void sortFew(Item *items, qsizetype count, qsizetype offset, qsizetype at)
    {
        // Copies of one text tie all the way: nothing is left to order.
        if (std::all_of(items + 1, items + count,
                [&](const Item &item) { return m_keys.sameText(items[0].id, item.id); }))
            return;
        for (;; offset += KeyBytes) {
            if (offset >= ComparisonDepth) {
                sortFewByComparison(items, count, offset, at);
                return;
            }
            for (qsizetype i = 0; i < count; ++i)
                items[i].key = m_keys.keyAt(items[i].id, offset);
            std::sort(
                items, items + count, [](const Item &a, const Item &b) { return a.key < b.key; });
            // All still tying and reaching further: on to the next keys, without recursing.
            const bool allTie = items[0].key == items[count - 1].key;
            if (!allTie || longestOf(items, count) <= offset + KeyBytes)
                break;
        }
        eachGroup(items, count, offset, at, [&](qsizetype begin, qsizetype end) {
            sortFew(items + begin, end - begin, offset + KeyBytes, at + begin);
        });
    }

    void sortFewByComparison(Item *items, qsizetype count, qsizetype offset, qsizetype at)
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
};

} // namespace ranking

#endif // RANKING_RUNSORTER_H

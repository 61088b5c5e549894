// SPDX-License-Identifier: MIT
#ifndef RANKING_LEVELSORTER_H
#define RANKING_LEVELSORTER_H

#include "bucketpartition.h"
#include "keys.h"
#include "parallel.h"
#include "runsorter.h"
#include "sortedtexts.h"
#include "sortstate.h"
#include "unitarray.h"
#include "workerpool.h"

#include <QtGlobal>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace ranking {

// Sorts items [0, count) by their keys, a few bytes at a time, first bytes first, refining
// only what still ties (most significant digit first). A depth's keys are made in one
// pass in item order, which is file order: the texts are far too many for the caches, and
// fetching them in sorted order would miss nearly every time. That pays where nearly every
// item still ties, as after the first depth; from the second on, a run sorted on one
// thread finishes what still ties in it from its own texts, which its first reads leave in
// the core's caches.
// Large runs are first spread over buckets by the whole pool; small ones are sorted each on
// one thread, side by side. Made and run on one thread, which the pool's threads join.
template<typename Keys> class LevelSorter
{
public:
    LevelSorter(const Keys &keys, qsizetype count, WorkerPool &pool)
        : m_state(keys, count, pool)
        , m_slices(count, pool)
    { }

    // The items in the order of their keys, equal keys in one group (in no set order).
    SortedTexts sort()
    {
        WorkerPool &pool = m_state.pool;
        iotaInParallel(m_state.sorted.order, pool);
        std::vector<Run> runs;
        if (m_state.count > 1)
            runs.push_back({0, m_state.count});
        const qsizetype firstOffset = loadFirstKeys();
        for (qsizetype offset = firstOffset; !runs.empty(); offset += KeyBytes) {
            if (offset >= ComparisonDepth) {
                const std::vector<size_t> batches = batchesOf(runs);
                pool.run(batches.size() - 1, [&](size_t b) {
                    for (size_t r = batches[b]; r < batches[b + 1]; ++r)
                        m_state.sortByComparison(runs[r], offset);
                });
                break;
            }
            if (offset != firstOffset)
                loadKeys(offset);
            runs = sortLevel(runs, offset, offset == firstOffset);
            m_state.inTextOrder = false;
            markTied(runs);
        }
        return std::move(m_state.sorted);
    }

private:
    // How the keys of items [0, count) differ from the first one's, and the longest key;
    // keyOf(i) gives item i's key and length.
    template<typename KeyOf> Spread spreadOf(qsizetype count, const KeyOf &keyOf)
    {
        const Slices slices(count, m_state.pool);
        const quint64 first = keyOf(0).first;
        std::vector<Spread> seen(slices.count(), Spread {0, 0});
        m_state.pool.run(slices.count(), [&](size_t k) {
            // Summed up on the thread's own: neighbouring slices share cache lines.
            Spread local {0, 0};
            for (qsizetype i = slices.begin(k); i < slices.end(k); ++i) {
                const auto [key, length] = keyOf(i);
                local.differing |= key ^ first;
                local.longest = std::max(local.longest, length);
            }
            seen[k] = local;
        });
        Spread all {0, 0};
        for (const Spread &part : seen) {
            all.differing |= part.differing;
            all.longest = std::max(all.longest, part.longest);
        }
        return all;
    }

    // Where the keys first differ: bytes that every key shares order nothing. Rounded
    // down to whole units of the keys.
    qsizetype firstDifferingOffset()
    {
        if (m_state.count < 2)
            return 0;
        const Keys &keys = m_state.keys;
        for (qsizetype offset = 0;; offset += KeyBytes) {
            const Spread spread = spreadOf(m_state.count,
                [&](qsizetype i) { return std::pair(keys.keyAt(i, offset), keys.length(i)); });
            const quint64 differing = spread.differing;
            if (differing == 0) {
                if (spread.longest <= offset + KeyBytes)
                    return offset;
                continue;
            }
            qsizetype equalBytes = 0;
            while (!(differing >> (56 - 8 * equalBytes) & 0xFF))
                ++equalBytes;
            return offset + equalBytes / Keys::UnitBytes * Keys::UnitBytes;
        }
    }

    // Loads the keys of the first depth, from where they first differ, and gives where
    // that is. A pass over every text to find it costs as much as loading them: where a
    // sample of the texts differs within the first key, its offset is taken, and the
    // loading checks that every text agrees with the first before it. One that does not
    // sends it the long way.
    qsizetype loadFirstKeys()
    {
        if (m_state.count < 2)
            return 0;
        if (const std::optional<qsizetype> offset = sampledDifferingOffset()) {
            if (loadKeysAgreeingBefore(*offset))
                return *offset;
        }
        const qsizetype offset = firstDifferingOffset();
        if (offset < ComparisonDepth)
            loadKeys(offset);
        return offset;
    }

    // Where the keys of a few thousand texts spread evenly, the first among them, first
    // differ, rounded down to whole units; none where they agree for a whole key.
    std::optional<qsizetype> sampledDifferingOffset() const
    {
        const qsizetype samples = std::min<qsizetype>(m_state.count, SampledTexts);
        quint64 differing = 0;
        const quint64 first = m_state.keys.keyAt(0, 0);
        for (qsizetype k = 1; k < samples; ++k)
            differing |= m_state.keys.keyAt(k * m_state.count / samples, 0) ^ first;
        if (differing == 0)
            return std::nullopt;
        qsizetype equalBytes = 0;
        while (!(differing >> (56 - 8 * equalBytes) & 0xFF))
            ++equalBytes;
        return equalBytes / Keys::UnitBytes * Keys::UnitBytes;
    }

    // Loads the keys at `offset`, below KeyBytes; whether every text's bytes before it are
    // the first text's.
    bool loadKeysAgreeingBefore(qsizetype offset)
    {
        const quint64 before = offset == 0 ? 0 : ~quint64(0) << (64 - 8 * offset);
        const quint64 first = m_state.keys.keyAt(0, 0);
        std::vector<quint64> differing(m_slices.count(), 0);
        m_state.pool.run(m_slices.count(), [&](size_t k) {
            quint64 local = 0;
            for (qsizetype i = m_slices.begin(k); i < m_slices.end(k); ++i) {
                m_state.levelKeys[size_t(i)] = m_state.keys.keyAt(i, offset);
                if (before != 0)
                    local |= m_state.keys.keyAt(i, 0) ^ first;
            }
            differing[k] = local & before;
        });
        return std::all_of(
            differing.begin(), differing.end(), [](quint64 bits) { return bits == 0; });
    }

    void loadKeys(qsizetype offset)
    {
        m_state.pool.run(m_slices.count(), [&](size_t k) {
            for (qsizetype i = m_slices.begin(k); i < m_slices.end(k); ++i) {
                if (m_tied.empty() || m_tied[size_t(i)])
                    m_state.levelKeys[size_t(i)] = m_state.keys.keyAt(i, offset);
            }
        });
    }

    // Where the runs hold most items, every key is read, in order: cheaper than marking
    // them one by one, at random.
    void markTied(const std::vector<Run> &runs)
    {
        qsizetype tied = 0;
        for (const Run &run : runs)
            tied += run.size();
        if (tied == 0 || tied >= m_state.count / 2) {
            m_tied.reset();
            return;
        }
        m_tied.resize(size_t(m_state.count));
        fillInParallel(m_tied, quint8(0), m_state.pool);
        const std::vector<size_t> batches = batchesOf(runs);
        m_state.pool.run(batches.size() - 1, [&](size_t b) {
            for (size_t r = batches[b]; r < batches[b + 1]; ++r) {
                for (qsizetype i = runs[r].begin; i < runs[r].end; ++i)
                    m_tied[m_state.sorted.order[size_t(i)]] = 1;
            }
        });
    }

    // Orders every run by its keys at `offset`; returns the parts that still tie.
    std::vector<Run> sortLevel(const std::vector<Run> &runs, qsizetype offset, bool firstDepth)
    {
        std::vector<Run> small;
        std::vector<SpreadingRun> large;
        std::vector<Run> tied;
        for (const Run &run : runs) {
            if (run.size() > m_state.largeRun)
                large.push_back({run, 0});
            else
                small.push_back(run);
        }
        while (!large.empty())
            spreadLarge(std::exchange(large, {}), offset, small, large, tied);
        std::sort(small.begin(), small.end(),
            [](const Run &a, const Run &b) { return a.size() > b.size(); });
        const std::vector<size_t> batches = batchesOf(small);
        std::vector<std::vector<Run>> found(batches.size() - 1);
        m_state.pool.run(found.size(), [&](size_t b) {
            RunSorter<Keys> sorter(m_state);
            for (size_t r = batches[b]; r < batches[b + 1]; ++r)
                sorter.sort(small[r], offset, firstDepth ? &found[b] : nullptr);
        });
        for (const std::vector<Run> &parts : found)
            tied.insert(tied.end(), parts.begin(), parts.end());
        return tied;
    }

    // Parts may still be large: they are spread again, at the next bits. Runs are spread
    // together up to a quarter of the texts at a time, which bounds the tables a
    // partition holds.
    void spreadLarge(const std::vector<SpreadingRun> &spreading, qsizetype offset,
        std::vector<Run> &small, std::vector<SpreadingRun> &large, std::vector<Run> &tied)
    {
        for (size_t first = 0; first < spreading.size();) {
            size_t end = first + 1;
            qsizetype held = spreading[first].run.size();
            while (end < spreading.size() && held + spreading[end].run.size() <= m_state.count / 4)
                held += spreading[end++].run.size();
            const std::vector<SpreadingRun> together(
                spreading.begin() + first, spreading.begin() + end);
            BucketPartition<Keys>(m_state, together, offset).run(small, large, tied);
            // Only the first partition, of all texts at once, finds them in text order.
            m_state.inTextOrder = false;
            first = end;
        }
    }

    // Consecutive runs grouped so that each group holds enough texts to be worth a piece
    // of work: where each group begins, then the end.
    std::vector<size_t> batchesOf(const std::vector<Run> &runs) const
    {
        const qsizetype enough = std::max<qsizetype>(
            1024, m_state.count / (qsizetype(m_state.pool.threadCount()) * 16));
        std::vector<size_t> begins {0};
        qsizetype held = 0;
        for (size_t r = 0; r < runs.size(); ++r) {
            held += runs[r].size();
            if (held >= enough && r + 1 < runs.size()) {
                begins.push_back(r + 1);
                held = 0;
            }
        }
        begins.push_back(runs.size());
        return begins;
    }

    SortState<Keys> m_state;
    const Slices m_slices;
    UnitArray<quint8> m_tied; // 1 for the items whose key the depth needs; empty: all
};

// Sorts items [0, count) of `keys` over the pool; see LevelSorter.
template<typename Keys> SortedTexts sortByKeys(const Keys &keys, qsizetype count, WorkerPool &pool)
{
    return LevelSorter<Keys>(keys, count, pool).sort();
}

} // namespace ranking

#endif // RANKING_LEVELSORTER_H

// SPDX-License-Identifier: MIT
#ifndef RANKING_BUCKETPARTITION_H
#define RANKING_BUCKETPARTITION_H

#include "bitgather.h"
#include "keys.h"
#include "parallel.h"
#include "sortstate.h"
#include "unitarray.h"
#include "workerpool.h"

#include <QtGlobal>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace ranking {

// A run about to be spread, and the bits in which its keys at the current depth differ:
// 0 where they are not known, and the partition reads them.
struct SpreadingRun
{
    Run run;
    quint64 differing;
};

// Spreads large runs over buckets, each by the first bits in which its keys differ at the
// current depth: the runs given all at once, in slices of one size over the whole pool, so
// that a few runs keep every thread busy as well as one huge run does. Made and run on the
// thread that sorts; it writes only the positions of its runs.
template<typename Keys> class BucketPartition
{
public:
    BucketPartition(
        SortState<Keys> &state, const std::vector<SpreadingRun> &spreading, qsizetype offset)
        : m_state(state)
        , m_offset(offset)
        , m_runAt(spreading.size() + 1, 0)
        , m_firstSlice(spreading.size() + 1, 0)
        , m_gather(spreading.size())
        , m_bucketBegin(spreading.size())
    {
        for (const SpreadingRun &run : spreading) {
            m_runs.push_back(run.run);
            m_known.push_back(run.differing);
        }
        const std::vector<Run> &runs = m_runs;
        for (size_t r = 0; r < runs.size(); ++r)
            m_runAt[r + 1] = m_runAt[r] + runs[r].size();
        const qsizetype sliceSize = Slices(m_runAt.back(), state.pool).size;
        for (size_t r = 0; r < runs.size(); ++r) {
            m_firstSlice[r] = m_slices.size();
            for (qsizetype begin = runs[r].begin; begin < runs[r].end; begin += sliceSize)
                m_slices.push_back({r, begin, std::min(runs[r].end, begin + sliceSize)});
        }
        m_firstSlice[runs.size()] = m_slices.size();
    }

    // The parts of the runs go to `small` or `large` by size, once in their buckets; the
    // runs whose keys all agree and reach further go whole to `tied`.
    void run(std::vector<Run> &small, std::vector<SpreadingRun> &large, std::vector<Run> &tied)
    {
        chooseBuckets(tied);
        countBuckets();
        placeBuckets();
        if (m_state.inTextOrder && m_runs.size() == 1 && m_runs[0].begin == 0
            && m_runs[0].end == m_state.count)
            spreadInTextOrder();
        else
            spreadThroughTable();
        collectParts(small, large);
    }

private:
    struct Slice
    {
        size_t run;
        qsizetype begin; // positions in the order
        qsizetype end;
    };

    // Where position `position` of run `run` stands in the tables of this partition.
    size_t tableAt(size_t run, qsizetype position) const
    {
        return size_t(m_runAt[run] + position - m_runs[run].begin);
    }

    // How the keys of each slice differ, for the runs where that is not known.
    std::vector<Spread> spreadOfSlices() const
    {
        const quint32 *const order = m_state.sorted.order.data();
        std::vector<Spread> seen(m_slices.size(), Spread {0, 0});
        m_state.pool.run(m_slices.size(), [&](size_t k) {
            const Slice &slice = m_slices[k];
            if (m_known[slice.run] != 0)
                return;
            const quint64 first = m_state.levelKeys[order[m_runs[slice.run].begin]];
            Spread local {0, 0};
            for (qsizetype i = slice.begin; i < slice.end; ++i) {
                if (i + ItemsAhead < slice.end)
                    m_state.fetchItem(order[i + ItemsAhead]);
                const quint32 id = order[i];
                local.differing |= m_state.levelKeys[id] ^ first;
                local.longest = std::max(local.longest, m_state.keys.length(id));
            }
            seen[k] = local;
        });
        return seen;
    }

    // Each run whose keys differ gets its buckets; the others are tied or end here.
    void chooseBuckets(std::vector<Run> &tied)
    {
        const std::vector<Spread> seen = spreadOfSlices();
        std::vector<Run> endHere; // texts that agree up to where each of them ends
        for (size_t r = 0; r < m_runs.size(); ++r) {
            Spread spread {m_known[r], 0};
            for (size_t k = m_firstSlice[r]; k < m_firstSlice[r + 1]; ++k) {
                spread.differing |= seen[k].differing;
                spread.longest = std::max(spread.longest, seen[k].longest);
            }
            if (spread.differing != 0)
                m_gather[r].emplace(spread.differing, BucketBits);
            else if (spread.longest > m_offset + KeyBytes)
                tied.push_back(m_runs[r]);
            else
                endHere.push_back(m_runs[r]);
        }
        m_state.pool.run(endHere.size(), [&](size_t r) { m_state.groupByLength(endHere[r]); });
    }

    // Each text's bucket is read once, at random, and then kept in run order. How the keys
    // of each bucket differ is kept too, for a part that is spread again.
    void countBuckets()
    {
        const quint32 *const order = m_state.sorted.order.data();
        m_bucketOf = UnitArray<quint8>(static_cast<size_t>(m_runAt.back()));
        m_next.resize(m_slices.size());
        m_keysOr.resize(m_slices.size());
        m_keysAnd.resize(m_slices.size());
        m_state.pool.run(m_slices.size(), [&](size_t k) {
            const Slice &slice = m_slices[k];
            if (!m_gather[slice.run])
                return;
            const BitGather &gather = *m_gather[slice.run];
            std::array<qsizetype, 256> &count = m_next[k];
            std::array<quint64, 256> &keysOr = m_keysOr[k];
            std::array<quint64, 256> &keysAnd = m_keysAnd[k];
            count.fill(0);
            keysOr.fill(0);
            keysAnd.fill(~quint64(0));
            for (qsizetype i = slice.begin; i < slice.end; ++i) {
                if (i + ItemsAhead < slice.end)
                    prefetch(m_state.levelKeys.data() + order[i + ItemsAhead]);
                const quint64 key = m_state.levelKeys[order[i]];
                const quint8 bucket = gather(key);
                m_bucketOf[tableAt(slice.run, i)] = bucket;
                ++count[bucket];
                keysOr[bucket] |= key;
                keysAnd[bucket] &= key;
            }
        });
    }

    // The bits in which the keys of bucket `bucket` of run `run` differ.
    quint64 differingIn(size_t run, size_t bucket) const
    {
        quint64 keysOr = 0;
        quint64 keysAnd = ~quint64(0);
        for (size_t k = m_firstSlice[run]; k < m_firstSlice[run + 1]; ++k) {
            keysOr |= m_keysOr[k][bucket];
            keysAnd &= m_keysAnd[k][bucket];
        }
        return keysOr ^ keysAnd;
    }

    // Where each bucket of each run begins in the order, and where each slice writes.
    void placeBuckets()
    {
        for (size_t r = 0; r < m_runs.size(); ++r) {
            if (!m_gather[r])
                continue;
            const size_t buckets = size_t(1) << m_gather[r]->bits();
            m_bucketBegin[r].resize(buckets + 1);
            qsizetype at = m_runs[r].begin;
            for (size_t b = 0; b < buckets; ++b) {
                m_bucketBegin[r][b] = at;
                for (size_t k = m_firstSlice[r]; k < m_firstSlice[r + 1]; ++k)
                    at += std::exchange(m_next[k][b], at);
            }
            m_bucketBegin[r][buckets] = at;
        }
    }

    // Nothing is ordered yet, so each position holds its own text: the texts are spread
    // straight into place, with no table the size of the run beside.
    void spreadInTextOrder()
    {
        if (!m_gather[0])
            return;
        quint32 *const order = m_state.sorted.order.data();
        m_state.pool.run(m_slices.size(), [&](size_t k) {
            for (qsizetype i = m_slices[k].begin; i < m_slices[k].end; ++i)
                order[m_next[k][m_bucketOf[tableAt(0, i)]]++] = quint32(i);
        });
    }

    void spreadThroughTable()
    {
        quint32 *const order = m_state.sorted.order.data();
        UnitArray<quint32> moved(static_cast<size_t>(m_runAt.back()));
        const auto eachSlice = [&](const auto &move) {
            m_state.pool.run(m_slices.size(), [&](size_t k) {
                if (m_gather[m_slices[k].run])
                    move(k, m_slices[k]);
            });
        };
        eachSlice([&](size_t k, const Slice &slice) {
            for (qsizetype i = slice.begin; i < slice.end; ++i)
                moved[tableAt(slice.run, m_next[k][m_bucketOf[tableAt(slice.run, i)]]++)]
                    = order[i];
        });
        eachSlice([&](size_t, const Slice &slice) {
            std::copy(moved.begin() + tableAt(slice.run, slice.begin),
                moved.begin() + tableAt(slice.run, slice.end), order + slice.begin);
        });
    }

    void collectParts(std::vector<Run> &small, std::vector<SpreadingRun> &large)
    {
        for (size_t r = 0; r < m_runs.size(); ++r) {
            for (size_t b = 0; b + 1 < m_bucketBegin[r].size(); ++b) {
                const Run part {m_bucketBegin[r][b], m_bucketBegin[r][b + 1]};
                if (part.size() == 0)
                    continue;
                if (part.begin > m_runs[r].begin)
                    m_state.sorted.groupStart[size_t(part.begin)] = 1;
                if (part.size() > m_state.largeRun)
                    large.push_back({part, differingIn(r, b)});
                else if (part.size() > 1)
                    small.push_back(part);
            }
        }
    }

    SortState<Keys> &m_state;
    std::vector<Run> m_runs;
    std::vector<quint64> m_known; // how each run's keys differ, 0 where not known
    const qsizetype m_offset;
    std::vector<qsizetype> m_runAt; // where each run's items stand in this partition's tables
    std::vector<Slice> m_slices;
    std::vector<size_t> m_firstSlice; // each run's first slice, then the slice count
    std::vector<std::optional<BitGather>> m_gather; // for the runs whose keys differ
    UnitArray<quint8> m_bucketOf;
    std::vector<std::array<qsizetype, 256>> m_next; // per slice: counts, then where it writes
    std::vector<std::array<quint64, 256>> m_keysOr; // per slice and bucket: its keys or-ed
    std::vector<std::array<quint64, 256>> m_keysAnd; // and and-ed
    std::vector<std::vector<qsizetype>> m_bucketBegin;
};

} // namespace ranking

#endif // RANKING_BUCKETPARTITION_H

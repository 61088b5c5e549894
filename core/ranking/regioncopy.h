// SPDX-License-Identifier: MIT
#ifndef RANKING_REGIONCOPY_H
#define RANKING_REGIONCOPY_H

#include "parallel.h"
#include "prefetch.h"
#include "workerpool.h"

#include <QtGlobal>

#include <vector>

// Writing a large table of quint32 through a table of places into it. Past the shared
// cache every such access at random is a trip to memory; here the places are first dealt
// out by region of the table, in order, so that the random part of the work stays within
// one region, small enough for a core's own cache. Called on the thread that runs the
// step; spread over the pool.
namespace ranking {

// How the regions are cut: 1 << shift items each; a shift of 0 takes the plain loop.
struct RegionPlan
{
    int shift = 0;

    bool partitions() const { return shift > 0; }
};

// The plan for a table of `items`: the plain loop while the table fits the shared cache,
// where dealing the places out would only add passes.
RegionPlan regionPlanFor(size_t items);

// Where each slice of the places puts its items of each region: counted once, read by
// every pass that deals them out.
class RegionCursors
{
public:
    // `places` holds each of [0, slices.total) once.
    RegionCursors(const quint32 *places, const Slices &slices, RegionPlan plan, WorkerPool &pool);

    size_t regionCount() const { return m_regionCount; }
    // Where region r's items begin among all those dealt out, then their end.
    size_t regionBegin(size_t region) const { return m_starts[region * m_sliceCount]; }
    size_t regionEnd(size_t region) const
    {
        return region + 1 == m_regionCount ? m_total : regionBegin(region + 1);
    }
    // Where slice k's first item of each region goes, to be moved on as it is dealt.
    std::vector<size_t> startsOf(size_t slice) const;

private:
    size_t m_regionCount;
    size_t m_sliceCount;
    size_t m_total;
    std::vector<size_t> m_starts; // region-major: region r, slice k at r * slices + k
};

namespace detail {

// Deals each place out with its value into `scratch` and the table, puts the values in
// place region by region and, with `other`, reads other[place] there and takes it back to
// gathered[i] in the order it was dealt (`gathered` may be `places`).
template<typename ValuesOf>
void scatterInRegions(quint32 *table, const quint32 *places, const quint32 *other,
    quint32 *gathered, const Slices &slices, quint32 *scratch, WorkerPool &pool, RegionPlan plan,
    const ValuesOf &valuesOf)
{
    const RegionCursors cursors(places, slices, plan, pool);
    pool.run(slices.count(), [&](size_t k) {
        std::vector<size_t> next = cursors.startsOf(k);
        size_t i = size_t(slices.begin(k));
        valuesOf(k, [&](quint32 value) {
            const size_t at = next[places[i] >> plan.shift]++;
            scratch[at] = places[i++];
            table[at] = value;
        });
    });
    // A region's values lie where the region is: they are set aside, then put in place.
    pool.run(cursors.regionCount(), [&](size_t region) {
        const size_t begin = cursors.regionBegin(region);
        const size_t end = cursors.regionEnd(region);
        const std::vector<quint32> values(table + begin, table + end);
        for (size_t at = begin; at < end; ++at) {
            const quint32 place = scratch[at];
            table[place] = values[at - begin];
            if (other)
                scratch[at] = other[place];
        }
    });
    if (!other)
        return;
    pool.run(slices.count(), [&](size_t k) {
        std::vector<size_t> next = cursors.startsOf(k);
        for (qsizetype i = slices.begin(k); i < slices.end(k); ++i)
            gathered[i] = scratch[next[places[i] >> plan.shift]++];
    });
}

} // namespace detail

// table[places[i]] = value for every i of `slices`, where `places` holds each of
// [0, slices.total) once and `valuesOf(k, put)` calls put(value) for each i of slice k in
// turn. The partitioned way deals the places out into `scratch`, as many items, whose
// contents are lost, and their values into the table itself: a region's share of the
// places is as large as the region. At 99M items (400 MB) it took 120 ms against 200 for
// the plain loop; at 31M, 36 against 25.
template<typename ValuesOf>
void scatterThrough(quint32 *table, const quint32 *places, const Slices &slices, quint32 *scratch,
    WorkerPool &pool, RegionPlan plan, const ValuesOf &valuesOf)
{
    if (slices.total == 0)
        return;
    if (plan.partitions()) {
        detail::scatterInRegions(
            table, places, nullptr, nullptr, slices, scratch, pool, plan, valuesOf);
        return;
    }
    const size_t count = size_t(slices.total);
    pool.run(slices.count(), [&](size_t k) {
        size_t i = size_t(slices.begin(k));
        valuesOf(k, [&](quint32 value) {
            if (i + Ahead < count)
                prefetchForWrite(table + places[i + Ahead]);
            table[places[i++]] = value;
        });
    });
}

// The partitioned scatterThrough(), which then also reads other[places[i]] into places[i]
// for every i, through the regions it has already dealt the places out to: what a later
// step would read at random through the same places, for one more pass in order.
template<typename ValuesOf>
void scatterThenGather(quint32 *table, quint32 *places, const quint32 *other, const Slices &slices,
    quint32 *scratch, WorkerPool &pool, RegionPlan plan, const ValuesOf &valuesOf)
{
    Q_ASSERT(plan.partitions());
    if (slices.total > 0)
        detail::scatterInRegions(
            table, places, other, places, slices, scratch, pool, plan, valuesOf);
}

} // namespace ranking

#endif // RANKING_REGIONCOPY_H

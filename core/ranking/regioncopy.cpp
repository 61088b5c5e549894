// SPDX-License-Identifier: MIT
#include "regioncopy.h"

#include "regioncopy_testing.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace ranking {
namespace {

// A region of 1 MiB stays in a core's own cache (2 MiB here) while it is read at random.
constexpr int RegionShift = 18;
// Tables up to this many items (192 MiB) stay in the shared cache, read at random faster
// than the extra passes read them in order: at 31M items the plain loop won, at 48M they
// were even.
constexpr size_t PlainUpTo = size_t(3) << 24;

std::atomic<int> shiftForAll {0};

} // namespace

void RegionCopyTesting::setRegionShiftForAll(int shift)
{
    shiftForAll = shift;
}

RegionPlan regionPlanFor(size_t items)
{
    if (const int shift = shiftForAll.load(); shift > 0)
        return {shift};
    return {items > PlainUpTo ? RegionShift : 0};
}

RegionCursors::RegionCursors(
    const quint32 *places, const Slices &slices, RegionPlan plan, WorkerPool &pool)
    : m_regionCount(
        std::max<size_t>(1, (size_t(slices.total) + (size_t(1) << plan.shift) - 1) >> plan.shift))
    , m_sliceCount(slices.count())
    , m_total(size_t(slices.total))
    , m_starts(m_regionCount * m_sliceCount, 0)
{
    std::vector<std::vector<size_t>> counts(m_sliceCount);
    pool.run(m_sliceCount, [&](size_t k) {
        std::vector<size_t> ofRegion(m_regionCount, 0);
        for (qsizetype i = slices.begin(k); i < slices.end(k); ++i)
            ++ofRegion[places[i] >> plan.shift];
        counts[k] = std::move(ofRegion);
    });
    size_t start = 0;
    for (size_t region = 0; region < m_regionCount; ++region) {
        for (size_t k = 0; k < m_sliceCount; ++k) {
            m_starts[region * m_sliceCount + k] = start;
            start += counts[k][region];
        }
    }
}

std::vector<size_t> RegionCursors::startsOf(size_t slice) const
{
    std::vector<size_t> starts(m_regionCount);
    for (size_t region = 0; region < m_regionCount; ++region)
        starts[region] = m_starts[region * m_sliceCount + slice];
    return starts;
}

} // namespace ranking

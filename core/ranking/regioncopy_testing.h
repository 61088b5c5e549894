// SPDX-License-Identifier: MIT
#ifndef RANKING_REGIONCOPY_TESTING_H
#define RANKING_REGIONCOPY_TESTING_H

namespace ranking {

// The region copies' seam for tests.
struct RegionCopyTesting
{
    // Every table, however small, is read and written in regions of 1 << shift items (0:
    // as its size decides), so that a small index takes the way of a huge one.
    // Process-wide: set only while no ranking runs.
    static void setRegionShiftForAll(int shift);
};

} // namespace ranking

#endif // RANKING_REGIONCOPY_TESTING_H

// SPDX-License-Identifier: MIT
#ifndef RANKING_COLUMNTEXTS_TESTING_H
#define RANKING_COLUMNTEXTS_TESTING_H

namespace ranking {

// The collection's seam for tests.
struct ColumnTextsTesting
{
    // Spans count their offsets from multiples of 1 << bits units (32 unless set), so that
    // a small index takes the way of text past 4G units. Process-wide: set only while no
    // ranking runs.
    static void setSpanBlockBits(int bits);
};

} // namespace ranking

#endif // RANKING_COLUMNTEXTS_TESTING_H

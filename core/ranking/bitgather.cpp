// SPDX-License-Identifier: MIT
#include "bitgather.h"

#include <QtAlgorithms>

#include <algorithm>

namespace ranking {

// Fills one 256-entry table per key byte that holds chosen bits, its values already shifted into
// place, so gathering a key only ORs one entry per table.
BitGather::BitGather(quint64 mask, int count)
{
    quint64 chosen = 0;
    // Stops at 8 bits, as the result is a quint8; a mask with fewer set bits leaves m_bits
    // smaller.
    for (int bit = 63; bit >= 0 && m_bits < std::min(count, 8); --bit) {
        if (mask >> bit & 1) {
            chosen |= quint64(1) << bit;
            ++m_bits;
        }
    }
    // Per byte of the key that holds chosen bits, what each value of it adds.
    int below = m_bits;
    for (int byte = 7; byte >= 0; --byte) {
        const unsigned byteMask = unsigned(chosen >> (8 * byte)) & 0xFF;
        if (!byteMask)
            continue;
        // Counts the chosen bits in lower bytes: mask 0x0103 gives 2, then 0, so key 0x0102
        // gathers 4 | 2 = 6.
        below -= qPopulationCount(byteMask);
        ByteTable &table = m_tables[m_tableCount++];
        table.shift = 8 * byte;
        for (unsigned value = 0; value < 256; ++value) {
            unsigned packed = 0;
            for (int bit = 7; bit >= 0; --bit) {
                if (byteMask >> bit & 1)
                    packed = packed << 1 | (value >> bit & 1);
            }
            table.packed[value] = quint8(packed << below);
        }
    }
}

} // namespace ranking

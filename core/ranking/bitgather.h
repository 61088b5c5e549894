// SPDX-License-Identifier: MIT
#ifndef RANKING_BITGATHER_H
#define RANKING_BITGATHER_H

#include <QtGlobal>

#include <array>

namespace ranking {

// The first `count` bits of a key among those set in `mask`, packed in their order, as a
// number below 256. The bits outside the mask are the same in every key of a run, and a
// bucket spent on them orders nothing: in ASCII text the top bits of every byte agree.
// Made once for a run; then read from any thread.
class BitGather
{
public:
    BitGather(quint64 mask, int count);

    int bits() const { return m_bits; }

    quint8 operator()(quint64 key) const
    {
        unsigned gathered = 0;
        for (int t = 0; t < m_tableCount; ++t)
            gathered |= m_tables[t].packed[(key >> m_tables[t].shift) & 0xFF];
        return quint8(gathered);
    }

private:
    struct ByteTable
    {
        int shift = 0;
        std::array<quint8, 256> packed {};
    };
    int m_bits = 0;
    int m_tableCount = 0;
    std::array<ByteTable, 8> m_tables {};
};

} // namespace ranking

#endif // RANKING_BITGATHER_H

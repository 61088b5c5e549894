// SPDX-License-Identifier: MIT
#ifndef RANKING_SORTKEYARENA_H
#define RANKING_SORTKEYARENA_H

#include "collation.h"
#include "columntexts.h"
#include "keys.h"
#include "parallel.h"
#include "prefetch.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace ranking {

// A kind of key (see keys.h): the collator's own sort keys, made once for each text when
// the arena is made, slice by slice over the pool, each slice with a collator of its own.
// Only where the collation hasSortKeys().
class SortKeyArena
{
public:
    static constexpr qsizetype UnitBytes = 1;

    // textOf(i, buffer) gives text i of [0, count), from any thread of the pool; it may
    // fill `buffer`, its thread's own, and return a view of it.
    template<typename TextOf>
    SortKeyArena(
        qsizetype count, const Collation &collation, WorkerPool &pool, const TextOf &textOf)
        : m_slices(count, pool, 256)
        , m_bytes(m_slices.count())
        , m_offsets(m_slices.count())
    {
        pool.run(m_slices.count(), [&](size_t k) {
            const std::unique_ptr<CollationEngine> engine = collation.engine();
            std::vector<qsizetype> &offsets = m_offsets[k];
            offsets.reserve(size_t(m_slices.end(k) - m_slices.begin(k) + 1));
            offsets.push_back(0);
            QString buffer;
            for (qsizetype i = m_slices.begin(k); i < m_slices.end(k); ++i) {
                engine->appendSortKey(textOf(i, buffer), m_bytes[k]);
                offsets.push_back(m_bytes[k].size());
            }
        });
    }

    void fetchLength(qsizetype i) const
    {
        prefetch(m_offsets[size_t(i / m_slices.size)].data() + i % m_slices.size);
    }

    void fetchSpan(qsizetype i) const { fetchLength(i); }
    void fetchUnits(qsizetype i) const
    {
        const QByteArrayView bytes = key(i);
        prefetch(bytes.data());
        if (bytes.size() > 1)
            prefetch(bytes.data() + bytes.size() - 1);
    }

    quint32 length(qsizetype i) const
    {
        const std::vector<qsizetype> &offsets = m_offsets[size_t(i / m_slices.size)];
        const size_t at = size_t(i % m_slices.size);
        return quint32(std::min<qsizetype>(offsets[at + 1] - offsets[at], MaxFieldUnits));
    }

    quint64 keyAt(qsizetype i, qsizetype offset) const
    {
        const size_t slice = size_t(i / m_slices.size);
        const size_t at = size_t(i % m_slices.size);
        const qsizetype begin = m_offsets[slice][at];
        const qsizetype available
            = std::clamp<qsizetype>(m_offsets[slice][at + 1] - begin - offset, 0, KeyBytes);
        uchar padded[KeyBytes] = {};
        if (available > 0)
            std::memcpy(padded, m_bytes[slice].constData() + begin + offset, size_t(available));
        return qFromBigEndian<quint64>(padded);
    }

    bool sameText(qsizetype a, qsizetype b) const { return key(a) == key(b); }

    int compare(qsizetype a, qsizetype b, qsizetype offset) const
    {
        const QByteArrayView x = key(a).sliced(std::min<qsizetype>(offset, key(a).size()));
        const QByteArrayView y = key(b).sliced(std::min<qsizetype>(offset, key(b).size()));
        const int order = std::memcmp(x.data(), y.data(), size_t(std::min(x.size(), y.size())));
        if (order != 0)
            return order < 0 ? -1 : 1;
        return x.size() == y.size() ? 0 : x.size() < y.size() ? -1 : 1;
    }

private:
    QByteArrayView key(qsizetype i) const
    {
        const size_t slice = size_t(i / m_slices.size);
        const size_t at = size_t(i % m_slices.size);
        const qsizetype begin = m_offsets[slice][at];
        return QByteArrayView(m_bytes[slice].constData() + begin, m_offsets[slice][at + 1] - begin);
    }

    Slices m_slices;
    std::vector<QByteArray> m_bytes;
    std::vector<std::vector<qsizetype>> m_offsets;
};

} // namespace ranking

#endif // RANKING_SORTKEYARENA_H

// SPDX-License-Identifier: MIT
#ifndef RANKING_COLUMNRANKER_H
#define RANKING_COLUMNRANKER_H

#include "collation.h"
#include "columntexts.h"
#include "comparisonsort.h"
#include "levelsorter.h"
#include "sortedtexts.h"
#include "sortkeyarena.h"
#include "textkeys.h"
#include "utf8.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <vector>

class WorkerPool;

namespace ranking {

// Chooses how a column's texts are ordered, by the collation: by their code units (the C
// locale), by the plain keys its ranks give where every text is made of ranked units, by
// the collator's sort keys, by both merged where few texts need the collator, or by
// comparing through the collator where it gives no keys. Made and used on the thread that
// ranks; each sort spreads over the pool.
template<typename Char> class ColumnRanker
{
public:
    ColumnRanker(const Char *units, const Collation &collation, WorkerPool &pool)
        : m_reader(units)
        , m_collation(collation)
        , m_pool(pool)
    { }

    // The texts of the column in order, as positions into texts, equal texts in one group.
    // Their plain flags are dropped once read, before the sort's own tables are made.
    SortedTexts sort(ColumnTexts &texts) const
    {
        if (m_collation.isCodeUnitOrder())
            return sortByKeys(CodeUnitKeys<Char>(m_reader, texts, nullptr), texts.count, m_pool);
        const auto textOf = [&](qsizetype id, QString &buffer) { return view(texts, id, buffer); };
        if (!m_collation.hasSortKeys())
            return sortByComparison(texts.count, m_collation, m_pool, textOf);

        const qsizetype plainCount = std::count(texts.plain.begin(), texts.plain.end(), quint8(1));
        if (plainCount == texts.count) {
            texts.plain.reset();
            return sortByKeys(PlainCollationKeys<Char>(m_reader, texts, nullptr, m_collation),
                texts.count, m_pool);
        }
        std::vector<quint32> plain;
        std::vector<quint32> entangled;
        plain.reserve(size_t(plainCount));
        entangled.reserve(size_t(texts.count - plainCount));
        for (qsizetype id = 0; id < texts.count; ++id)
            (texts.plain[size_t(id)] ? plain : entangled).push_back(quint32(id));
        texts.plain.reset();
        const qsizetype manyLog = qsizetype(std::log2(double(plain.size()) + 2));
        if (qsizetype(entangled.size()) * manyLog * 2 > qsizetype(plain.size())) {
            // Too many to place one by one: the collator keys them all.
            const SortKeyArena keys = collatorKeys(texts, nullptr, texts.count);
            return sortByKeys(keys, texts.count, m_pool);
        }
        const SortedTexts plainSorted
            = sortByKeys(PlainCollationKeys<Char>(m_reader, texts, plain.data(), m_collation),
                qsizetype(plain.size()), m_pool);
        const SortKeyArena keys
            = collatorKeys(texts, entangled.data(), qsizetype(entangled.size()));
        const SortedTexts entangledSorted = sortByKeys(keys, qsizetype(entangled.size()), m_pool);
        return mergeSorted(
            plainSorted, plain, entangledSorted, entangled, m_collation, m_pool, textOf);
    }

private:
    QStringView view(const ColumnTexts &texts, qsizetype id, QString &buffer) const
    {
        const Char *const units = m_reader.text(texts, id);
        const qsizetype length = texts.spans[size_t(id)].length;
        if constexpr (sizeof(Char) == 2)
            return QStringView(units, length);
        buffer = unitsToString(units, length);
        return buffer;
    }

    SortKeyArena collatorKeys(const ColumnTexts &texts, const quint32 *ids, qsizetype count) const
    {
        return SortKeyArena(count, m_collation, m_pool,
            [&](qsizetype i, QString &buffer) { return view(texts, ids ? ids[i] : i, buffer); });
    }

    const ColumnReader<Char> m_reader;
    const Collation &m_collation;
    WorkerPool &m_pool;
};

} // namespace ranking

#endif // RANKING_COLUMNRANKER_H

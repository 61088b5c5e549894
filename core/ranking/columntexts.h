// SPDX-License-Identifier: MIT
#ifndef RANKING_COLUMNTEXTS_H
#define RANKING_COLUMNTEXTS_H

#include "linestore.h"
#include "prefetch.h"
#include "unitarray.h"

#include <QtGlobal>

#include <array>

class WorkerPool;

namespace ranking {

constexpr quint32 MaxFieldUnits = 0xFFFFFFFF;

// Where a text lies, kept small: there is one for every run of lines. The offset counts
// from the start of the store's text where that fits in 32 bits, so that reading the text
// needs no read of where its line starts; past 4G units, from the start of its line.
struct FieldSpan
{
    quint32 offset;
    quint32 length;
};

inline bool offsetsFromTextStart(const LineStore &store)
{
    return store.textUnits() <= qsizetype(MaxFieldUnits);
}

// The texts of one column: one for each run of neighbouring lines that share it.
struct ColumnTexts
{
    UnitArray<FieldSpan> spans;
    UnitArray<quint32> runStarts; // the first line of each text's run, then the line count
    UnitArray<quint8> plain; // 1 where every unit orders without the collator (if asked)
    qsizetype count = 0;
    char16_t widest = 0; // the widest unit, when plain is not asked for

    qsizetype firstLine(qsizetype text) const { return runStarts[size_t(text)]; }
    qsizetype endLine(qsizetype text) const { return runStarts[size_t(text) + 1]; }
};

using ColumnsTexts = std::array<ColumnTexts, LineStore::ColumnCount>;

// Collects the texts of both columns in one pass over every line, spread over the pool:
// a text for each run of neighbouring lines whose field is the same, in file order. With
// `primaryRanks` (the collation's), each text is flagged plain where all its units have a
// rank; without, each column's widest unit is kept instead. Fields reaching past 4G units
// are cut to what fits. Called on the loading thread; `units` are the store's own.
template<typename Char>
ColumnsTexts collectTexts(const LineStore &store, const Char *units,
    const std::array<quint8, 128> *primaryRanks, WorkerPool &pool);

// Reads the units of a column's texts, from any thread: it holds no state that changes.
template<typename Char> class ColumnReader
{
public:
    ColumnReader(const LineStore &store, const Char *units)
        : m_store(store)
        , m_units(units)
        , m_fromTextStart(offsetsFromTextStart(store))
    { }

    const Char *text(const ColumnTexts &texts, qsizetype id) const
    {
        const quint32 offset = texts.spans[size_t(id)].offset;
        if (m_fromTextStart)
            return m_units + offset;
        return m_units + m_store.lineStart(texts.firstLine(id)) + offset;
    }

    // Asks for what text() reads, beside the span, before the units: past 4G units, the
    // text's first line, then where that line starts.
    void fetchFirstLine(const ColumnTexts &texts, qsizetype id) const
    {
        if (!m_fromTextStart)
            prefetch(texts.runStarts.data() + id);
    }
    void fetchLineStart(const ColumnTexts &texts, qsizetype id) const
    {
        if (!m_fromTextStart)
            m_store.fetchLineStart(texts.firstLine(id));
    }

private:
    const LineStore &m_store;
    const Char *const m_units;
    const bool m_fromTextStart;
};

} // namespace ranking

#endif // RANKING_COLUMNTEXTS_H

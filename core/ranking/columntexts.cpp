// SPDX-License-Identifier: MIT
#include "columntexts.h"

#include "fields.h"
#include "parallel.h"
#include "workerpool.h"

#include <algorithm>
#include <vector>

namespace ranking {
namespace {

constexpr int Columns = LineStore::ColumnCount;

// What one slice of lines found in each column.
struct SliceTexts
{
    std::array<qsizetype, Columns> count {};
    std::array<char16_t, Columns> widest {};
};

// Reads the texts of one slice of lines into tables of the slice's size, from their start.
template<typename Char> class SliceCollector
{
public:
    SliceCollector(
        const LineStore &store, const Char *units, const std::array<quint8, 128> *primaryRanks)
        : m_store(store)
        , m_units(units)
        , m_flagPlain(primaryRanks != nullptr)
    {
        // Per unit value below 256: whether it orders without the collator.
        for (size_t unit = 0; unit < 128; ++unit)
            m_plainUnit[unit] = primaryRanks && (*primaryRanks)[unit] != 0;
    }

    SliceTexts collect(qsizetype first, qsizetype end, ColumnsTexts &into) const
    {
        SliceTexts found;
        std::array<const Char *, Columns> previous {};
        std::array<quint32, Columns> previousLength {};
        for (qsizetype line = first; line < end; ++line) {
            const Char *const start = m_units + m_store.lineStart(line);
            const FieldBounds bounds = fieldBounds(start, m_units + m_store.lineStart(line + 1));
            for (int column = 0; column < Columns; ++column) {
                // Past 4G units into a line, a field is ordered by what fits.
                const qsizetype begin = std::min<qsizetype>(bounds.begin(column), MaxFieldUnits);
                const auto length
                    = quint32(std::clamp<qsizetype>(bounds.end(column) - begin, 0, MaxFieldUnits));
                const Char *const text = start + begin;
                if (previous[column] && length == previousLength[column]
                    && std::equal(text, text + length, previous[column]))
                    continue;
                previous[column] = text;
                previousLength[column] = length;
                const size_t at = size_t(found.count[column]++);
                // The low bits only: spanBases() finds the rest.
                const FieldSpan span {quint32(quintptr(text - m_units)), length};
                record(into[size_t(column)], at, span, line, text, found.widest[column]);
            }
        }
        return found;
    }

private:
    void record(ColumnTexts &into, size_t at, FieldSpan span, qsizetype line, const Char *text,
        char16_t &widest) const
    {
        into.spans[at] = span;
        into.runStarts[at] = quint32(line);
        if (m_flagPlain) {
            quint8 plain = 1;
            for (quint32 i = 0; i < span.length; ++i) {
                const char16_t unit = text[i];
                plain &= unit < 256 ? m_plainUnit[unit] : quint8(0);
            }
            into.plain[at] = plain;
        } else {
            for (quint32 i = 0; i < span.length; ++i)
                widest = std::max<char16_t>(widest, text[i]);
        }
    }

    const LineStore &m_store;
    const Char *const m_units;
    const bool m_flagPlain;
    std::array<quint8, 256> m_plainUnit {};
};

ColumnTexts tablesFor(qsizetype count, bool flagPlain)
{
    ColumnTexts texts;
    texts.count = count;
    texts.spans = UnitArray<FieldSpan>(size_t(count));
    texts.runStarts = UnitArray<quint32>(size_t(count) + 1);
    if (flagPlain)
        texts.plain = UnitArray<quint8>(size_t(count));
    return texts;
}

// A wave is two slices for each thread, of this many lines: an eighth of the lines in
// each wave at least, so that the buffers of a wave hold no more than an eighth of what
// tables for one text a line would, and within these bounds.
constexpr qsizetype WavesAtLeast = 8;
constexpr qsizetype SlicesPerThread = 2;
constexpr qsizetype LeastWaveSliceLines = 4096;
constexpr qsizetype MostWaveSliceLines = 1 << 16;

// Collects the texts a wave of slices at a time: each slice into tables of its own that
// the next wave reuses, then, with every count of the wave known, into place in the
// column's tables. Those are sized for one text a line but filled only as far as the
// texts reach, so the pages past the end are never touched: only the texts' own take
// fresh memory, once, and no table is copied whole.
template<typename Char> class WaveCollector
{
public:
    WaveCollector(const LineStore &store, const Char *units,
        const std::array<quint8, 128> *primaryRanks, WorkerPool &pool)
        : m_collector(store, units, primaryRanks)
        , m_pool(pool)
        , m_flagPlain(primaryRanks != nullptr)
        , m_slices(store.size(), pool)
    {
        const qsizetype perWave = qsizetype(pool.threadCount()) * SlicesPerThread;
        m_slices.size = std::clamp(
            store.size() / (perWave * WavesAtLeast) + 1, LeastWaveSliceLines, MostWaveSliceLines);
        const size_t wave = std::min(m_slices.count(), size_t(perWave));
        m_buffers.resize(wave);
        for (ColumnsTexts &buffer : m_buffers) {
            for (ColumnTexts &column : buffer)
                column = tablesFor(m_slices.size, m_flagPlain);
        }
        m_found.resize(wave);
        m_destination.resize(wave);
    }

    ColumnsTexts collect()
    {
        ColumnsTexts texts;
        for (ColumnTexts &column : texts)
            column = tablesFor(m_slices.total, m_flagPlain);
        std::array<qsizetype, Columns> filled {};
        // Each piece of work places what its buffer holds of the wave before, then
        // collects its slice of this wave into it; one more round places the last wave.
        size_t held = 0; // slices of the wave before, in the buffers
        for (size_t first = 0; first < m_slices.count() || held > 0; first += m_buffers.size()) {
            const size_t inWave = first < m_slices.count()
                ? std::min(m_buffers.size(), m_slices.count() - first)
                : 0;
            m_pool.run(std::max(held, inWave), [&](size_t k) {
                if (k < held)
                    place(k, texts);
                if (k < inWave)
                    m_found[k] = m_collector.collect(
                        m_slices.begin(first + k), m_slices.end(first + k), m_buffers[k]);
            });
            for (size_t k = 0; k < inWave; ++k) {
                for (size_t column = 0; column < Columns; ++column) {
                    m_destination[k][column] = filled[column];
                    filled[column] += m_found[k].count[column];
                    texts[column].widest
                        = std::max(texts[column].widest, m_found[k].widest[column]);
                }
            }
            held = inWave;
        }
        for (size_t column = 0; column < Columns; ++column)
            trim(texts[column], filled[column]);
        return texts;
    }

private:
    // Moves slice k of the wave from its buffer to where it belongs.
    void place(size_t k, ColumnsTexts &texts) const
    {
        for (size_t column = 0; column < Columns; ++column) {
            const ColumnTexts &from = m_buffers[k][column];
            ColumnTexts &to = texts[column];
            const qsizetype count = m_found[k].count[column];
            const size_t at = size_t(m_destination[k][column]);
            std::copy(from.spans.begin(), from.spans.begin() + count, to.spans.begin() + at);
            std::copy(
                from.runStarts.begin(), from.runStarts.begin() + count, to.runStarts.begin() + at);
            if (m_flagPlain)
                std::copy(from.plain.begin(), from.plain.begin() + count, to.plain.begin() + at);
        }
    }

    // Gives back the pages past the column's texts, which were never touched.
    void trim(ColumnTexts &texts, qsizetype count) const
    {
        texts.count = count;
        texts.spans.resize(size_t(count));
        texts.runStarts.resize(size_t(count) + 1);
        texts.runStarts[size_t(count)] = quint32(m_slices.total);
        if (m_flagPlain)
            texts.plain.resize(size_t(count));
    }

    const SliceCollector<Char> m_collector;
    WorkerPool &m_pool;
    const bool m_flagPlain;
    Slices m_slices;
    std::vector<ColumnsTexts> m_buffers; // one for each slice of a wave
    std::vector<SliceTexts> m_found;
    std::vector<std::array<qsizetype, Columns>> m_destination; // of each slice of a wave
};

// Where the texts of a column pass each multiple of 4G units: a text's start is its line's
// start plus less than 4G units (fields are cut to that), which with its offset's low bits
// tells it, and starts grow with the text, so each step is found by a binary search.
std::vector<SpanBase> spanBases(const LineStore &store, const ColumnTexts &texts)
{
    std::vector<SpanBase> bases;
    if (texts.count == 0 || store.textUnits() <= qsizetype(MaxFieldUnits))
        return bases;
    const auto highOf = [&](qsizetype text) {
        const qsizetype lineStart = store.lineStart(texts.firstLine(text));
        const quint32 intoLine = texts.spans[size_t(text)].offset - quint32(lineStart);
        return (lineStart + qsizetype(intoLine)) >> 32;
    };
    qsizetype high = 0;
    for (qsizetype text = 0; text < texts.count;) {
        const qsizetype next = highOf(text);
        if (next != high) {
            high = next;
            bases.push_back({text, high << 32});
        }
        // The first text whose start lies past this block.
        qsizetype low = text + 1;
        qsizetype end = texts.count;
        while (low < end) {
            const qsizetype middle = low + (end - low) / 2;
            if (highOf(middle) > high)
                end = middle;
            else
                low = middle + 1;
        }
        text = low;
    }
    return bases;
}

} // namespace

template<typename Char>
ColumnsTexts collectTexts(const LineStore &store, const Char *units,
    const std::array<quint8, 128> *primaryRanks, WorkerPool &pool)
{
    ColumnsTexts texts = WaveCollector<Char>(store, units, primaryRanks, pool).collect();
    for (ColumnTexts &column : texts)
        column.bases = spanBases(store, column);
    return texts;
}

template ColumnsTexts collectTexts(
    const LineStore &, const uchar *, const std::array<quint8, 128> *, WorkerPool &);
template ColumnsTexts collectTexts(
    const LineStore &, const char16_t *, const std::array<quint8, 128> *, WorkerPool &);

} // namespace ranking

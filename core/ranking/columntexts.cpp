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

// Reads the texts of one slice of lines into tables sized for one text a line, each
// text where the slice's first line stands.
template<typename Char> class SliceCollector
{
public:
    SliceCollector(const LineStore &store, const Char *units,
        const std::array<quint8, 128> *primaryRanks, ColumnsTexts &texts)
        : m_store(store)
        , m_units(units)
        , m_flagPlain(primaryRanks != nullptr)
        , m_texts(texts)
    {
        // Per unit value below 256: whether it orders without the collator.
        for (size_t unit = 0; unit < 128; ++unit)
            m_plainUnit[unit] = primaryRanks && (*primaryRanks)[unit] != 0;
    }

    SliceTexts collect(qsizetype first, qsizetype end) const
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
                const size_t at = size_t(first + found.count[column]++);
                // The low bits only: spanBases() finds the rest.
                const FieldSpan span {quint32(quintptr(text - m_units)), length};
                record(m_texts[size_t(column)], at, span, line, text, found.widest[column]);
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
    ColumnsTexts &m_texts;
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

// Moves a column's texts, found slice by slice, into tables of their exact size.
void packColumn(ColumnTexts &spread, int column, const Slices &slices,
    const std::vector<SliceTexts> &found, bool flagPlain, WorkerPool &pool)
{
    std::vector<qsizetype> destination(slices.count() + 1, 0);
    for (size_t k = 0; k < slices.count(); ++k) {
        destination[k + 1] = destination[k] + found[k].count[column];
        spread.widest = std::max(spread.widest, found[k].widest[column]);
    }
    ColumnTexts packed = tablesFor(destination.back(), flagPlain);
    packed.widest = spread.widest;
    pool.run(slices.count(), [&](size_t k) {
        const auto move = [&](const auto &from, auto &to) {
            std::copy(from.begin() + slices.begin(k),
                from.begin() + slices.begin(k) + found[k].count[column],
                to.begin() + destination[k]);
        };
        move(spread.spans, packed.spans);
        move(spread.runStarts, packed.runStarts);
        if (flagPlain)
            move(spread.plain, packed.plain);
    });
    packed.runStarts[size_t(packed.count)] = quint32(slices.total);
    spread = std::move(packed);
}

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

// Each column's texts are packed one column after the other, so that only one set of
// the large tables is ever held twice.
template<typename Char>
ColumnsTexts collectTexts(const LineStore &store, const Char *units,
    const std::array<quint8, 128> *primaryRanks, WorkerPool &pool)
{
    const qsizetype lines = store.size();
    const Slices slices(lines, pool);
    const bool flagPlain = primaryRanks != nullptr;
    ColumnsTexts texts;
    for (ColumnTexts &column : texts)
        column = tablesFor(lines, flagPlain);
    const SliceCollector<Char> collector(store, units, primaryRanks, texts);
    std::vector<SliceTexts> found(slices.count());
    pool.run(slices.count(),
        [&](size_t k) { found[k] = collector.collect(slices.begin(k), slices.end(k)); });
    for (int column = 0; column < Columns; ++column) {
        packColumn(texts[size_t(column)], column, slices, found, flagPlain, pool);
        texts[size_t(column)].bases = spanBases(store, texts[size_t(column)]);
    }
    return texts;
}

template ColumnsTexts collectTexts(
    const LineStore &, const uchar *, const std::array<quint8, 128> *, WorkerPool &);
template ColumnsTexts collectTexts(
    const LineStore &, const char16_t *, const std::array<quint8, 128> *, WorkerPool &);

} // namespace ranking

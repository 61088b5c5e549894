// SPDX-License-Identifier: MIT
#include "columntexts.h"
#include "columntexts_testing.h"

#include "blockscan.h"
#include "fields.h"
#include "letterruns.h"
#include "parallel.h"
#include "prefetch.h"
#include "unitchecks.h"
#include "workerpool.h"

#include <QtAlgorithms>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <vector>

namespace ranking {
namespace {

constexpr int Columns = LineStore::ColumnCount;

// A span's offset counts from a multiple of 1 << this many units: 32 but for tests.
std::atomic<int> spanBlockBits {32};

// What one slice of lines found in each column.
struct SliceTexts
{
    std::array<qsizetype, Columns> count {};
    std::array<char16_t, Columns> widest {};
    // Where the texts' offsets start to count from another base, as texts of the slice.
    std::array<std::vector<SpanBase>, Columns> bases;
    // Where the texts' letters change, as texts of the slice, unless too often.
    std::array<std::vector<LetterChange>, Columns> letterChanges;
    std::array<bool, Columns> lettersChangeOften {};
};

// Letters kept as changes take no more than a byte for this many lines.
constexpr qsizetype LinesPerLetterChange = 64;

// Where a slice writes one column's texts: its part of each table. The slice's own
// copies of the tables' places, which a byte written through another could change as
// far as the compiler knows, so that it would read them again for every text.
struct ColumnOutput
{
    FieldSpan *spans;
    quint8 *letters;
    quint8 *plain; // null unless plain is asked for
    quint64 *runBits;
};

// Where one column's texts of the slice are being collected.
template<typename Char> struct ColumnCursor
{
    ColumnOutput out {};
    const Char *previous = nullptr;
    quint32 previousLength = 0;
    qsizetype base = -1;
    int letter = -1;
    quint64 runBits = 0;
    qsizetype count = 0;
    char16_t widest = 0;
};

// How far ahead of the block it reads the collection asks for the text: see the split's.
constexpr qsizetype PrefetchBytes = 2048;

// Finds the fields of lines read in file order, a block of text at a time: most lines
// end in the block where they start, so each byte is looked at once.
template<typename Char> class FieldScan
{
public:
    explicit FieldScan(const Char *units)
        : m_units(units)
    { }

    // The fields of the line at `start`, which the next line's start at `limit` bounds;
    // as fieldBounds() finds them. Lines come in file order.
    FieldBounds bounds(qsizetype start, qsizetype limit)
    {
        const qsizetype first = fieldEnd(start, limit);
        if (first == limit || m_units[first] != FieldSeparator)
            return {first - start, first - start, first - start};
        const qsizetype second = fieldEnd(first + 1, limit);
        return {first - start, first + 1 - start, second - start};
    }

private:
    using Scan = BlockScan<Char>;
    static constexpr qsizetype PrefetchUnits = PrefetchBytes / qsizetype(sizeof(Char));

    // The first ':', TAB, CR or LF in [from, limit), or limit.
    qsizetype fieldEnd(qsizetype from, qsizetype limit)
    {
        while (from < limit) {
            if (from - m_block >= Scan::Units) {
                m_block = from;
                prefetch(m_units + from + PrefetchUnits);
                m_ends = Scan::unitsOf(m_units + from, FieldSeparator, NoteSeparator, '\r', '\n');
            }
            if (const quint64 ahead = m_ends >> (from - m_block))
                return std::min(limit, from + qCountTrailingZeroBits(ahead));
            from = m_block + Scan::Units;
        }
        return limit;
    }

    const Char *const m_units;
    qsizetype m_block = -2 * Scan::Units; // where the block of m_ends starts
    quint64 m_ends = 0;
};

// Reads the texts of one slice of lines into tables sized for one text a line, each
// text where the slice's first line stands. A slice begins at a multiple of 64 lines, so
// that it alone writes the words of its lines' bits.
template<typename Char> class SliceCollector
{
public:
    SliceCollector(const LineStore &store, const Char *units,
        const std::array<quint8, 128> *primaryRanks, ColumnsTexts &texts)
        : m_store(store)
        , m_units(units)
        , m_flagPlain(primaryRanks != nullptr)
        , m_blockBits(spanBlockBits.load())
        , m_texts(texts)
    {
        // Per unit value below 256: whether it orders without the collator.
        for (size_t unit = 0; unit < 128; ++unit)
            m_plainUnit[unit] = primaryRanks && (*primaryRanks)[unit] != 0;
        const auto plainBegin = std::find(m_plainUnit.begin(), m_plainUnit.end(), 1);
        const auto plainEnd = std::find(plainBegin, m_plainUnit.end(), 0);
        m_plainRange = plainBegin != plainEnd
            && std::find(plainEnd, m_plainUnit.end(), 1) == m_plainUnit.end();
        m_plainLow = Char(plainBegin - m_plainUnit.begin());
        m_plainHigh = Char(plainEnd - m_plainUnit.begin() - 1);
        for (uchar unit = 0; unit < 128; ++unit)
            m_asciiLetter[unit] = LetterRuns::quickLetter(&unit, 1);
    }

    SliceTexts collect(qsizetype first, qsizetype end) const
    {
        SliceTexts found;
        std::array<ColumnCursor<Char>, Columns> cursors {};
        for (int column = 0; column < Columns; ++column)
            cursors[size_t(column)].out = outputOf(m_texts[size_t(column)], first);
        FieldScan<Char> scan(m_units);
        qsizetype next = m_store.lineStart(first);
        for (qsizetype line = first; line < end; ++line) {
            const qsizetype at = next;
            next = m_store.lineStart(line + 1);
            const Char *const start = m_units + at;
            const FieldBounds bounds = scan.bounds(at, next);
            const bool wordEnds = (line & 63) == 63 || line + 1 == end;
            for (int column = 0; column < Columns; ++column) {
                // Past 4G units into a line, a field is ordered by what fits.
                const qsizetype begin = std::min<qsizetype>(bounds.begin(column), MaxFieldUnits);
                const auto length
                    = quint32(std::clamp<qsizetype>(bounds.end(column) - begin, 0, MaxFieldUnits));
                const Char *const text = start + begin;
                ColumnCursor<Char> &cursor = cursors[size_t(column)];
                if (!cursor.previous
                    || UnitChecks<Char>::differ(
                        text, length, cursor.previous, cursor.previousLength)) {
                    cursor.previous = text;
                    cursor.previousLength = length;
                    cursor.runBits |= quint64(1) << (line & 63);
                    const qsizetype ofSlice = cursor.count++;
                    const qsizetype position = text - m_units;
                    const qsizetype base = position >> m_blockBits << m_blockBits;
                    if (base != cursor.base) {
                        cursor.base = base;
                        found.bases[size_t(column)].push_back({ofSlice, base});
                    }
                    // A field cut at its start has its letter read from the line.
                    const quint8 letter = begin == bounds.begin(column) ? quickLetter(text, length)
                                                                        : LetterRuns::OtherLetters;
                    if (letter != cursor.letter)
                        noteLetterChange(found, column, {ofSlice, letter}, end - first);
                    cursor.letter = letter;
                    record(
                        cursor, size_t(ofSlice), {quint32(position - base), length}, letter, text);
                }
                if (wordEnds) {
                    cursor.out.runBits[size_t(line >> 6)] = cursor.runBits;
                    cursor.runBits = 0;
                }
            }
        }
        for (int column = 0; column < Columns; ++column) {
            found.count[size_t(column)] = cursors[size_t(column)].count;
            found.widest[size_t(column)] = cursors[size_t(column)].widest;
        }
        return found;
    }

private:
    static void noteLetterChange(
        SliceTexts &found, int column, LetterChange change, qsizetype sliceLines)
    {
        std::vector<LetterChange> &changes = found.letterChanges[size_t(column)];
        if (found.lettersChangeOften[size_t(column)])
            return;
        if (qsizetype(changes.size()) > sliceLines / LinesPerLetterChange) {
            found.lettersChangeOften[size_t(column)] = true;
            changes = {};
            return;
        }
        changes.push_back(change);
    }

    static ColumnOutput outputOf(ColumnTexts &texts, qsizetype first)
    {
        return {texts.spans.data() + first, texts.letters.data() + first,
            texts.plain.empty() ? nullptr : texts.plain.data() + first, texts.runBits.data()};
    }

    void record(ColumnCursor<Char> &cursor, size_t at, FieldSpan span, quint8 letter,
        const Char *text) const
    {
        cursor.out.spans[at] = span;
        cursor.out.letters[at] = letter;
        if (m_flagPlain) {
            cursor.out.plain[at] = isPlain(text, span.length);
        } else if (UnitChecks<Char>::anyAbove(text, span.length, Char(cursor.widest))) {
            // Seldom: the widest unit soon stands for most of those to come.
            cursor.widest = *std::max_element(text, text + span.length);
        }
    }

    // As LetterRuns::quickLetter(), without a call for a text that starts with ASCII.
    quint8 quickLetter(const Char *text, quint32 length) const
    {
        if (length == 0 || text[0] >= 0x80)
            return length == 0 ? quint8(LetterRuns::EmptyText) : LetterRuns::OtherLetters;
        return m_asciiLetter[text[0]];
    }

    quint8 isPlain(const Char *text, quint32 length) const
    {
        // The units that order without the collator are one range in most languages.
        if (m_plainRange)
            return UnitChecks<Char>::allWithin(text, length, m_plainLow, m_plainHigh);
        quint8 plain = 1;
        for (quint32 i = 0; i < length; ++i) {
            const char16_t unit = text[i];
            plain &= unit < 256 ? m_plainUnit[unit] : quint8(0);
        }
        return plain;
    }

    const LineStore &m_store;
    const Char *const m_units;
    const bool m_flagPlain;
    const int m_blockBits;
    ColumnsTexts &m_texts;
    std::array<quint8, 256> m_plainUnit {};
    std::array<quint8, 128> m_asciiLetter {};
    bool m_plainRange = false; // whether the plain units are [m_plainLow, m_plainHigh]
    Char m_plainLow = 0;
    Char m_plainHigh = 0;
};

// Tables for `count` texts, in the memory of `room`'s where they are large enough: its pages
// are already the process's, where fresh ones cost a fault each.
ColumnTexts tablesFor(qsizetype count, bool flagPlain, bool letterTable, ColumnTexts room = {})
{
    ColumnTexts texts;
    texts.count = count;
    texts.spans = room.spans.reusedAs<FieldSpan>(size_t(count));
    if (letterTable)
        texts.letters = room.letters.reusedAs<quint8>(size_t(count));
    if (flagPlain)
        texts.plain = room.plain.reusedAs<quint8>(size_t(count));
    return texts;
}

// Moves a column's texts, found slice by slice, into tables of their exact size, made in
// `room`'s memory where it suffices, with the bases their offsets count from. Returns the
// tables they were found in.
ColumnTexts packColumn(ColumnTexts &spread, int column, const Slices &slices,
    const std::vector<SliceTexts> &found, bool flagPlain, WorkerPool &pool, ColumnTexts room)
{
    std::vector<qsizetype> destination(slices.count() + 1, 0);
    for (size_t k = 0; k < slices.count(); ++k) {
        destination[k + 1] = destination[k] + found[k].count[size_t(column)];
        spread.widest = std::max(spread.widest, found[k].widest[size_t(column)]);
    }
    const bool letterTable = std::any_of(found.begin(), found.end(),
        [&](const SliceTexts &slice) { return slice.lettersChangeOften[size_t(column)]; });
    ColumnTexts packed = tablesFor(destination.back(), flagPlain, letterTable, std::move(room));
    packed.widest = spread.widest;
    packed.runBits = std::move(spread.runBits);
    pool.run(slices.count(), [&](size_t k) {
        const auto move = [&](const auto &from, auto &to) {
            std::copy(from.begin() + slices.begin(k),
                from.begin() + slices.begin(k) + found[k].count[size_t(column)],
                to.begin() + destination[k]);
        };
        move(spread.spans, packed.spans);
        if (letterTable)
            move(spread.letters, packed.letters);
        if (flagPlain)
            move(spread.plain, packed.plain);
    });
    // Only the changes of base count; while the text fits in a block there are none.
    qsizetype base = 0;
    int letter = -1;
    for (size_t k = 0; k < slices.count(); ++k) {
        for (const SpanBase &from : found[k].bases[size_t(column)]) {
            if (from.base != base)
                packed.bases.push_back({destination[k] + from.firstText, from.base});
            base = from.base;
        }
        for (const LetterChange &change : found[k].letterChanges[size_t(column)]) {
            if (!letterTable && change.letter != letter)
                packed.letterChanges.push_back({destination[k] + change.firstText, change.letter});
            letter = change.letter;
        }
    }
    std::swap(spread, packed);
    return packed;
}

} // namespace

void ColumnTextsTesting::setSpanBlockBits(int bits)
{
    spanBlockBits = bits;
}

// Each column's texts are packed one column after the other, so that only one set of
// the large tables is ever held twice.
template<typename Char>
ColumnsTexts collectTexts(const LineStore &store, const Char *units,
    const std::array<quint8, 128> *primaryRanks, WorkerPool &pool)
{
    const qsizetype lines = store.size();
    // Many slices a thread, so that one held back by others on the machine leaves little
    // for the rest to wait on.
    Slices slices(lines, pool);
    slices.size = std::max<qsizetype>(4096, lines / (qsizetype(pool.threadCount()) * 16) + 1);
    slices.size = (slices.size + 63) / 64 * 64;
    const bool flagPlain = primaryRanks != nullptr;
    ColumnsTexts texts;
    for (ColumnTexts &column : texts) {
        column = tablesFor(lines, flagPlain, true);
        column.runBits = UnitArray<quint64>(size_t(lines + 63) / 64);
    }
    const SliceCollector<Char> collector(store, units, primaryRanks, texts);
    std::vector<SliceTexts> found(slices.count());
    pool.run(slices.count(),
        [&](size_t k) { found[k] = collector.collect(slices.begin(k), slices.end(k)); });
    // The column of fewer texts is packed into fresh tables, the other into the first's.
    const auto textsOf = [&](int column) {
        return std::accumulate(
            found.begin(), found.end(), qsizetype(0), [&](qsizetype sum, const SliceTexts &slice) {
                return sum + slice.count[size_t(column)];
            });
    };
    const int fewer = textsOf(1) < textsOf(0) ? 1 : 0;
    ColumnTexts room = packColumn(texts[size_t(fewer)], fewer, slices, found, flagPlain, pool, {});
    packColumn(
        texts[size_t(1 - fewer)], 1 - fewer, slices, found, flagPlain, pool, std::move(room));
    return texts;
}

template ColumnsTexts collectTexts(
    const LineStore &, const uchar *, const std::array<quint8, 128> *, WorkerPool &);
template ColumnsTexts collectTexts(
    const LineStore &, const char16_t *, const std::array<quint8, 128> *, WorkerPool &);

void findRunStarts(ColumnTexts &texts, qsizetype lineCount, WorkerPool &pool)
{
    const UnitArray<quint64> &bits = texts.runBits;
    texts.runStarts = std::move(texts.spans).reusedAs<quint32>(size_t(texts.count) + 1);
    const Slices slices(qsizetype(bits.size()), pool, 1024);
    std::vector<qsizetype> firstText(slices.count() + 1, 0);
    pool.run(slices.count(), [&](size_t k) {
        qsizetype runs = 0;
        for (qsizetype word = slices.begin(k); word < slices.end(k); ++word)
            runs += qPopulationCount(bits[size_t(word)]);
        firstText[k + 1] = runs;
    });
    accumulateStarts(firstText);
    pool.run(slices.count(), [&](size_t k) {
        quint32 *out = texts.runStarts.data() + firstText[k];
        for (qsizetype word = slices.begin(k); word < slices.end(k); ++word) {
            for (quint64 left = bits[size_t(word)]; left != 0; left &= left - 1)
                *out++ = quint32(word * 64 + qCountTrailingZeroBits(left));
        }
    });
    texts.runStarts[size_t(texts.count)] = quint32(lineCount);
}

UnitArray<quint8> lineLetters(ColumnTexts &texts, qsizetype lineCount, WorkerPool &pool)
{
    UnitArray<quint8> letters(static_cast<size_t>(lineCount));
    const Slices slices(texts.count, pool);
    const std::vector<LetterChange> &changes = texts.letterChanges;
    pool.run(slices.count(), [&](size_t k) {
        // Past the change that holds for the slice's first text, where there are changes.
        auto next = std::upper_bound(changes.begin(), changes.end(), slices.begin(k),
            [](qsizetype text, const LetterChange &at) { return text < at.firstText; });
        for (qsizetype text = slices.begin(k); text < slices.end(k); ++text) {
            while (next != changes.end() && next->firstText <= text)
                ++next;
            const quint8 letter
                = texts.letters.empty() ? std::prev(next)->letter : texts.letters[size_t(text)];
            std::fill(letters.begin() + texts.firstLine(text),
                letters.begin() + texts.endLine(text), letter);
        }
    });
    texts.letters.reset();
    texts.letterChanges = {};
    return letters;
}

std::vector<LetterRuns::Change> fewLetterChanges(const ColumnTexts &texts)
{
    const std::vector<LetterChange> &changes = texts.letterChanges;
    if (!texts.letters.empty() || changes.empty() || changes.size() > LetterRuns::FewChanges)
        return {};
    std::vector<LetterRuns::Change> ofLines;
    for (const LetterChange &change : changes) {
        // The first change holds from the first line, whatever text that is.
        const qsizetype line = ofLines.empty() ? 0 : texts.firstLine(change.firstText);
        ofLines.push_back({quint32(line), change.letter});
    }
    return ofLines;
}

} // namespace ranking

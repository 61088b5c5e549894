// SPDX-License-Identifier: MIT
#include "columnranking.h"

#include "collation.h"
#include "fields.h"
#include "linestore.h"
#include "linestorewriter.h"
#include "prefetch.h"
#include "radixsort.h"
#include "unitarray.h"
#include "utf8.h"
#include "workerpool.h"

#include <QByteArray>
#include <QString>
#include <QtAlgorithms>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr qsizetype KeyBytes = 8;
// Past this many bytes of equal keys, ties are broken by comparing whole keys.
constexpr qsizetype ComparisonDepth = 256;
// A run of texts this large (at the least) is spread over buckets before it is sorted; a
// smaller one is sorted on one thread, beside others. Kept small, the items that every
// thread sorts at once (16 bytes a text) take a few megabytes in all, however many texts.
constexpr qsizetype LargeRunFrom = 1 << 15;
constexpr int BucketBits = 8;
// So few texts that still tie are finished at once, by their next keys, rather than at
// the next depth.
constexpr qsizetype FewTied = 16;
// How many of those are asked for from memory at once: enough for the waits to overlap,
// few enough that what they fetch stays in the core's own cache until it is read.
constexpr qsizetype FetchBatch = 256;
constexpr quint32 MaxFieldUnits = 0xFFFFFFFF;

// Where a text lies, kept small: there is one for every run of lines. The offset counts
// from the start of the store's text where that fits in 32 bits, so that reading the text
// needs no read of where its line starts; past 4G units, from the start of its line.
struct FieldSpan
{
    quint32 offset;
    quint32 length;
};

bool offsetsFromTextStart(const LineStore &store)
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
    char16_t widest = 0;

    qsizetype firstLine(qsizetype text) const { return runStarts[size_t(text)]; }
    qsizetype endLine(qsizetype text) const { return runStarts[size_t(text) + 1]; }
};

// What gets sorted: the key of a text's bytes at the current depth, and which text it is.
struct Item
{
    quint64 key;
    quint32 id;
    quint32 length;
};

// Fixed-size slices of [0, total), for work spread over a pool.
struct Slices
{
    qsizetype total;
    qsizetype size;

    Slices(qsizetype total, const WorkerPool &pool, qsizetype least = 4096)
        : total(total)
        , size(std::max(least, total / (qsizetype(pool.threadCount()) * 4) + 1))
    { }
    size_t count() const { return size_t((total + size - 1) / size); }
    qsizetype begin(size_t k) const { return qsizetype(k) * size; }
    qsizetype end(size_t k) const { return std::min(total, qsizetype(k + 1) * size); }
};

// Tables of millions of items are filled by the whole pool: the first touch of fresh
// memory costs as much as the writing.
template<typename T> void fillInParallel(UnitArray<T> &items, T value, WorkerPool &pool)
{
    pool.forRanges(items.size(), 1 << 16, [&](size_t begin, size_t end) {
        std::fill(items.begin() + begin, items.begin() + end, value);
    });
}

void iotaInParallel(UnitArray<quint32> &items, WorkerPool &pool)
{
    pool.forRanges(items.size(), 1 << 16, [&](size_t begin, size_t end) {
        std::iota(items.begin() + begin, items.begin() + end, quint32(begin));
    });
}

// How many items ahead a loop that reads memory at random asks for it.
constexpr qsizetype Ahead = 16;

// The texts in order: positions of texts, and where a text differs from the one before.
struct SortedTexts
{
    UnitArray<quint32> order;
    UnitArray<quint8> groupStart; // 1 where order[i] is not equal to order[i - 1]

    SortedTexts() = default;
    SortedTexts(qsizetype count, WorkerPool &pool)
        : order(size_t(count))
        , groupStart(size_t(count))
    {
        fillInParallel(groupStart, quint8(0), pool);
    }
    qsizetype size() const { return qsizetype(order.size()); }
};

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

// One pass over every line, for both columns at once: a text for each run of lines whose
// field is the same. Each slice of lines writes its texts where its first line stands, in
// tables sized for one text a line; then each column's texts are packed into tables of
// their exact size, one column after the other so that only one set of the large tables
// is ever held twice.
template<typename Char>
std::array<ColumnTexts, LineStore::ColumnCount> collectTexts(const LineStore &store,
    const Char *units, const std::array<quint8, 128> *primaryRanks, WorkerPool &pool)
{
    constexpr int Columns = LineStore::ColumnCount;
    const qsizetype lines = store.size();
    const Slices slices(lines, pool);
    const bool fromTextStart = offsetsFromTextStart(store);
    // Per unit value below 256: whether it orders without the collator.
    std::array<quint8, 256> plainUnit {};
    for (size_t unit = 0; unit < 128; ++unit)
        plainUnit[unit] = primaryRanks && (*primaryRanks)[unit] != 0;

    std::array<ColumnTexts, Columns> texts;
    for (ColumnTexts &column : texts) {
        column.spans = UnitArray<FieldSpan>(size_t(lines));
        column.runStarts = UnitArray<quint32>(size_t(lines) + 1);
        if (primaryRanks)
            column.plain = UnitArray<quint8>(size_t(lines));
    }
    std::vector<std::array<qsizetype, Columns>> found(slices.count());
    std::vector<std::array<char16_t, Columns>> widest(slices.count());
    pool.run(slices.count(), [&](size_t k) {
        const qsizetype first = slices.begin(k);
        std::array<qsizetype, Columns> count {};
        std::array<char16_t, Columns> widestUnit {};
        std::array<const Char *, Columns> previous {};
        std::array<quint32, Columns> previousLength {};
        for (qsizetype line = first; line < slices.end(k); ++line) {
            const Char *const start = units + store.lineStart(line);
            const FieldBounds bounds = fieldBounds(start, units + store.lineStart(line + 1));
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
                ColumnTexts &into = texts[size_t(column)];
                const size_t at = size_t(first + count[column]++);
                into.spans[at] = {quint32(fromTextStart ? text - units : begin), length};
                into.runStarts[at] = quint32(line);
                if (primaryRanks) {
                    quint8 plain = 1;
                    for (quint32 i = 0; i < length; ++i) {
                        const char16_t unit = text[i];
                        plain &= unit < 256 ? plainUnit[unit] : quint8(0);
                    }
                    into.plain[at] = plain;
                } else {
                    for (quint32 i = 0; i < length; ++i)
                        widestUnit[column] = std::max<char16_t>(widestUnit[column], text[i]);
                }
            }
        }
        found[k] = count;
        widest[k] = widestUnit;
    });

    for (int column = 0; column < Columns; ++column) {
        ColumnTexts &spread = texts[size_t(column)];
        std::vector<qsizetype> destination(slices.count() + 1, 0);
        for (size_t k = 0; k < slices.count(); ++k) {
            destination[k + 1] = destination[k] + found[k][column];
            spread.widest = std::max(spread.widest, widest[k][column]);
        }
        const qsizetype count = destination.back();
        ColumnTexts packed;
        packed.count = count;
        packed.widest = spread.widest;
        packed.spans = UnitArray<FieldSpan>(size_t(count));
        packed.runStarts = UnitArray<quint32>(size_t(count) + 1);
        if (primaryRanks)
            packed.plain = UnitArray<quint8>(size_t(count));
        pool.run(slices.count(), [&](size_t k) {
            const auto move = [&](const auto &from, auto &to) {
                std::copy(from.begin() + slices.begin(k),
                    from.begin() + slices.begin(k) + found[k][column], to.begin() + destination[k]);
            };
            move(spread.spans, packed.spans);
            move(spread.runStarts, packed.runStarts);
            if (primaryRanks)
                move(spread.plain, packed.plain);
        });
        packed.runStarts[size_t(count)] = quint32(lines);
        spread = std::move(packed);
    }
    return texts;
}

// Compares two texts' keys from `offset` on, a prefix first.
template<typename Keys>
int compareKeys(const Keys &keys, qsizetype a, qsizetype b, qsizetype offset)
{
    const qsizetype lengthA = keys.length(a);
    const qsizetype lengthB = keys.length(b);
    for (qsizetype at = offset; at < std::max(lengthA, lengthB); at += KeyBytes) {
        const quint64 x = keys.keyAt(a, at);
        const quint64 y = keys.keyAt(b, at);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return lengthA == lengthB ? 0 : lengthA < lengthB ? -1 : 1;
}

// The texts that a kind of key is made from: all of a column's, or those of `ids`.
template<typename Char> class ColumnTextsView
{
public:
    ColumnTextsView(const ColumnReader<Char> &reader, const ColumnTexts &texts, const quint32 *ids)
        : m_reader(reader)
        , m_texts(texts)
        , m_ids(ids)
    { }

public:
    // Asks for what length(i) reads, ahead of reading it.
    void fetchLength(qsizetype i) const { prefetch(m_texts.spans.data() + id(i)); }

    // Reading a text at random waits on up to three reads in turn: its span, where its
    // line starts, then its units. Each of these asks for one of them, so that a loop over
    // many texts can ask for all of theirs, step by step, before it reads any.
    void fetchSpan(qsizetype i) const
    {
        fetchLength(i);
        m_reader.fetchFirstLine(m_texts, id(i));
    }
    void fetchLineStart(qsizetype i) const { m_reader.fetchLineStart(m_texts, id(i)); }
    // Its first and last units: the whole of a short text.
    void fetchUnits(qsizetype i) const
    {
        const qsizetype text = id(i);
        const Char *const from = units(text);
        prefetch(from);
        if (unitCount(text) > 1)
            prefetch(from + unitCount(text) - 1);
    }

    // Whether two texts are copies of one another, so that every key of theirs is equal.
    bool sameText(qsizetype a, qsizetype b) const
    {
        const qsizetype x = id(a);
        const qsizetype y = id(b);
        const quint32 length = unitCount(x);
        return length == unitCount(y) && std::equal(units(x), units(x) + length, units(y));
    }

protected:
    qsizetype id(qsizetype i) const { return m_ids ? m_ids[i] : i; }
    const Char *units(qsizetype text) const { return m_reader.text(m_texts, text); }
    quint32 unitCount(qsizetype text) const { return m_texts.spans[size_t(text)].length; }

private:
    const ColumnReader<Char> &m_reader;
    const ColumnTexts &m_texts;
    const quint32 *const m_ids;
};

// Keys over the texts' own code units, for the C locale: UTF-8 bytes, with the two lead
// bytes of U+E000 to U+FFFF moved above those of four-byte sequences so that the bytes
// compare as UTF-16 units do; or UTF-16 units, two bytes each.
template<typename Char> class CodeUnitKeys : public ColumnTextsView<Char>
{
    using ColumnTextsView<Char>::id;
    using ColumnTextsView<Char>::units;
    using ColumnTextsView<Char>::unitCount;

public:
    // Keys may start at any multiple of this many bytes.
    static constexpr qsizetype UnitBytes = sizeof(Char);

    CodeUnitKeys(const ColumnReader<Char> &reader, const ColumnTexts &texts, const quint32 *ids)
        : ColumnTextsView<Char>(reader, texts, ids)
    {
        m_remap = sizeof(Char) == 1 && texts.widest >= 0xEE;
        for (int byte = 0; byte < 256; ++byte)
            m_bytes[size_t(byte)] = quint8(byte);
        m_bytes[0xEE] = 0xF5;
        m_bytes[0xEF] = 0xF6;
    }

    quint32 length(qsizetype i) const { return unitCount(id(i)) * quint32(sizeof(Char)); }

    quint64 keyAt(qsizetype i, qsizetype offset) const
    {
        const qsizetype text = id(i);
        const Char *const from = units(text);
        const qsizetype count = unitCount(text);
        quint64 key = 0;
        if constexpr (sizeof(Char) == 1) {
            const qsizetype available = std::clamp<qsizetype>(count - offset, 0, KeyBytes);
            if (available == KeyBytes && !m_remap)
                return qFromBigEndian<quint64>(from + offset);
            for (qsizetype b = 0; b < KeyBytes; ++b)
                key = key << 8 | (b < available ? m_bytes[from[offset + b]] : 0);
        } else {
            const qsizetype first = offset / 2;
            for (qsizetype u = 0; u < KeyBytes / 2; ++u)
                key = key << 16 | (first + u < count ? from[first + u] : 0);
        }
        return key;
    }

    int compare(qsizetype a, qsizetype b, qsizetype offset) const
    {
        return compareKeys(*this, a, b, offset);
    }

private:
    bool m_remap = false;
    std::array<quint8, 256> m_bytes {};
};

// Keys for texts whose every unit orders without the collator: the primary rank of each
// unit, a zero, then the tertiary rank of each unit. Byte for byte these compare as the
// collator compares the texts.
template<typename Char> class PlainCollationKeys : public ColumnTextsView<Char>
{
    using ColumnTextsView<Char>::id;
    using ColumnTextsView<Char>::units;
    using ColumnTextsView<Char>::unitCount;

public:
    static constexpr qsizetype UnitBytes = 1;

    PlainCollationKeys(const ColumnReader<Char> &reader, const ColumnTexts &texts,
        const quint32 *ids, const Collation &collation)
        : ColumnTextsView<Char>(reader, texts, ids)
        , m_primary(collation.primaryRanks())
        , m_tertiary(collation.tertiaryRanks())
    { }

    quint32 length(qsizetype i) const { return unitCount(id(i)) * 2 + 1; }

    quint64 keyAt(qsizetype i, qsizetype offset) const
    {
        const qsizetype text = id(i);
        const Char *const from = units(text);
        const qsizetype count = unitCount(text);
        if (offset + KeyBytes <= count) {
            const Char *const u = from + offset;
            const auto p = [&](int k) { return quint64(m_primary[u[k]]) << (56 - 8 * k); };
            return p(0) | p(1) | p(2) | p(3) | p(4) | p(5) | p(6) | p(7);
        }
        quint64 key = 0;
        for (qsizetype at = offset; at < offset + KeyBytes; ++at) {
            quint8 byte = 0;
            if (at < count)
                byte = m_primary[from[at]];
            else if (at > count && at <= 2 * count)
                byte = m_tertiary[from[at - count - 1]];
            key = key << 8 | byte;
        }
        return key;
    }

    int compare(qsizetype a, qsizetype b, qsizetype offset) const
    {
        // Copies of one text are common, and equal units mean equal keys.
        if (this->sameText(a, b))
            return 0;
        return compareKeys(*this, a, b, offset);
    }

private:
    const std::array<quint8, 128> &m_primary;
    const std::array<quint8, 128> &m_tertiary;
};

// The collator's own sort keys, made once for each text, slice by slice, each slice with a
// collator of its own.
class SortKeyArena
{
public:
    static constexpr qsizetype UnitBytes = 1;

    // textOf(i, buffer) gives text i.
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
    void fetchLineStart(qsizetype) const { }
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

// The first `count` bits of a key among those set in `mask`, packed in their order, as a
// number below 256. The bits outside the mask are the same in every key of a run, and a
// bucket spent on them orders nothing: in ASCII text the top bits of every byte agree.
class BitGather
{
public:
    BitGather(quint64 mask, int count)
    {
        quint64 chosen = 0;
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

// Sorts texts [0, count) by their keys, a few bytes at a time, first bytes first, refining
// only what still ties (most significant digit first). The next keys of all texts that
// still tie are made in one pass in text order, which is file order: the texts are far too
// many for the caches, and fetching them in sorted order would miss nearly every time.
// Large runs are first spread over buckets by the whole pool; small ones are sorted each on
// one thread, side by side.
template<typename Keys> class LevelSorter
{
public:
    LevelSorter(const Keys &keys, qsizetype count, WorkerPool &pool)
        : m_keys(keys)
        , m_count(count)
        , m_pool(pool)
        , m_slices(count, pool)
        , m_largeRun(std::max(LargeRunFrom, count / (qsizetype(pool.threadCount()) * 8)))
        , m_sorted(count, pool)
        , m_levelKeys(static_cast<size_t>(count))
        , m_tied(static_cast<size_t>(count))
    { }

    SortedTexts sort()
    {
        iotaInParallel(m_sorted.order, m_pool);
        fillInParallel(m_tied, quint8(1), m_pool);
        std::vector<Run> runs;
        if (m_count > 1)
            runs.push_back({0, m_count});
        for (qsizetype offset = firstDifferingOffset(); !runs.empty(); offset += KeyBytes) {
            if (offset >= ComparisonDepth) {
                const std::vector<size_t> batches = batchesOf(runs);
                m_pool.run(batches.size() - 1, [&](size_t b) {
                    for (size_t r = batches[b]; r < batches[b + 1]; ++r)
                        sortByComparison(runs[r], offset);
                });
                break;
            }
            loadKeys(offset);
            runs = sortLevel(runs, offset);
            m_inTextOrder = false;
            markTied(runs);
        }
        return std::move(m_sorted);
    }

private:
    struct Run
    {
        qsizetype begin;
        qsizetype end;
        qsizetype size() const { return end - begin; }
    };

    // How the keys of items [0, count) differ from the first one's, and the longest key;
    // keyOf(i) gives item i's key and length.
    struct Spread
    {
        quint64 differing;
        quint32 longest;
    };
    template<typename KeyOf> Spread spreadOf(qsizetype count, const KeyOf &keyOf)
    {
        const Slices slices(count, m_pool);
        const quint64 first = keyOf(0).first;
        std::vector<Spread> seen(slices.count(), Spread {0, 0});
        m_pool.run(slices.count(), [&](size_t k) {
            // Summed up on the thread's own: neighbouring slices share cache lines.
            Spread local {0, 0};
            for (qsizetype i = slices.begin(k); i < slices.end(k); ++i) {
                const auto [key, length] = keyOf(i);
                local.differing |= key ^ first;
                local.longest = std::max(local.longest, length);
            }
            seen[k] = local;
        });
        Spread all {0, 0};
        for (const Spread &part : seen) {
            all.differing |= part.differing;
            all.longest = std::max(all.longest, part.longest);
        }
        return all;
    }

    // Where the keys first differ: bytes that every key shares order nothing. Rounded
    // down to whole units of the keys.
    qsizetype firstDifferingOffset()
    {
        if (m_count < 2)
            return 0;
        for (qsizetype offset = 0;; offset += KeyBytes) {
            const Spread spread = spreadOf(m_count,
                [&](qsizetype i) { return std::pair(m_keys.keyAt(i, offset), m_keys.length(i)); });
            const quint64 differing = spread.differing;
            if (differing == 0) {
                if (spread.longest <= offset + KeyBytes)
                    return offset;
                continue;
            }
            qsizetype equalBytes = 0;
            while (!(differing >> (56 - 8 * equalBytes) & 0xFF))
                ++equalBytes;
            return offset + equalBytes / Keys::UnitBytes * Keys::UnitBytes;
        }
    }

    void loadKeys(qsizetype offset)
    {
        m_pool.run(m_slices.count(), [&](size_t k) {
            for (qsizetype i = m_slices.begin(k); i < m_slices.end(k); ++i) {
                if (m_tied[size_t(i)])
                    m_levelKeys[size_t(i)] = m_keys.keyAt(i, offset);
            }
        });
    }

    void markTied(const std::vector<Run> &runs)
    {
        fillInParallel(m_tied, quint8(0), m_pool);
        const std::vector<size_t> batches = batchesOf(runs);
        m_pool.run(batches.size() - 1, [&](size_t b) {
            for (size_t r = batches[b]; r < batches[b + 1]; ++r) {
                for (qsizetype i = runs[r].begin; i < runs[r].end; ++i)
                    m_tied[m_sorted.order[size_t(i)]] = 1;
            }
        });
    }

    // Orders every run by its keys at `offset`; returns the parts that still tie.
    std::vector<Run> sortLevel(const std::vector<Run> &runs, qsizetype offset)
    {
        std::vector<Run> small;
        std::vector<Run> large;
        std::vector<Run> tied;
        for (const Run &run : runs)
            (run.size() > m_largeRun ? large : small).push_back(run);
        while (!large.empty()) {
            // Parts may still be large: they are spread again, at the next bits. Runs are
            // spread together up to a quarter of the texts at a time, which bounds the
            // tables a partition holds.
            std::vector<Run> spreading;
            std::swap(spreading, large);
            for (size_t first = 0; first < spreading.size();) {
                size_t end = first + 1;
                qsizetype held = spreading[first].size();
                while (end < spreading.size() && held + spreading[end].size() <= m_count / 4)
                    held += spreading[end++].size();
                partition(std::vector<Run>(spreading.begin() + first, spreading.begin() + end),
                    offset, small, large, tied);
                // Only the first partition, of all texts at once, finds them in text order.
                m_inTextOrder = false;
                first = end;
            }
        }
        std::sort(small.begin(), small.end(),
            [](const Run &a, const Run &b) { return a.size() > b.size(); });
        const std::vector<size_t> batches = batchesOf(small);
        std::vector<std::vector<Run>> found(batches.size() - 1);
        m_pool.run(found.size(), [&](size_t b) {
            for (size_t r = batches[b]; r < batches[b + 1]; ++r)
                sortRun(small[r], offset, found[b]);
        });
        for (const std::vector<Run> &parts : found)
            tied.insert(tied.end(), parts.begin(), parts.end());
        return tied;
    }

    // Consecutive runs grouped so that each group holds enough texts to be worth a piece
    // of work: where each group begins, then the end.
    std::vector<size_t> batchesOf(const std::vector<Run> &runs) const
    {
        const qsizetype enough
            = std::max<qsizetype>(1024, m_count / (qsizetype(m_pool.threadCount()) * 16));
        std::vector<size_t> begins {0};
        qsizetype held = 0;
        for (size_t r = 0; r < runs.size(); ++r) {
            held += runs[r].size();
            if (held >= enough && r + 1 < runs.size()) {
                begins.push_back(r + 1);
                held = 0;
            }
        }
        begins.push_back(runs.size());
        return begins;
    }

    // Spreads large runs over buckets, each by the first bits in which its keys differ:
    // the runs given all at once, in slices of one size over the whole pool, so that a few
    // runs keep every thread busy as well as one huge run does.
    void partition(const std::vector<Run> &runs, qsizetype offset, std::vector<Run> &small,
        std::vector<Run> &large, std::vector<Run> &tied)
    {
        quint32 *const order = m_sorted.order.data();
        struct Slice
        {
            size_t run;
            qsizetype begin; // positions in the order
            qsizetype end;
        };
        // Where each run's items stand in the tables of this partition, and its slices.
        std::vector<qsizetype> runAt(runs.size() + 1, 0);
        for (size_t r = 0; r < runs.size(); ++r)
            runAt[r + 1] = runAt[r] + runs[r].size();
        const auto tableAt = [&](size_t run, qsizetype position) {
            return size_t(runAt[run] + position - runs[run].begin);
        };
        const qsizetype sliceSize = Slices(runAt.back(), m_pool).size;
        std::vector<Slice> slices;
        std::vector<size_t> firstSlice(runs.size() + 1, 0);
        for (size_t r = 0; r < runs.size(); ++r) {
            firstSlice[r] = slices.size();
            for (qsizetype begin = runs[r].begin; begin < runs[r].end; begin += sliceSize)
                slices.push_back({r, begin, std::min(runs[r].end, begin + sliceSize)});
        }
        firstSlice[runs.size()] = slices.size();

        std::vector<Spread> seen(slices.size(), Spread {0, 0});
        m_pool.run(slices.size(), [&](size_t k) {
            const Slice &slice = slices[k];
            const quint64 first = m_levelKeys[order[runs[slice.run].begin]];
            Spread local {0, 0};
            for (qsizetype i = slice.begin; i < slice.end; ++i) {
                if (i + Ahead < slice.end)
                    fetchItem(order[i + Ahead]);
                const quint32 id = order[i];
                local.differing |= m_levelKeys[id] ^ first;
                local.longest = std::max(local.longest, m_keys.length(id));
            }
            seen[k] = local;
        });
        std::vector<std::optional<BitGather>> bucketOfKey(runs.size());
        std::vector<Run> endHere; // texts that agree up to where each of them ends
        for (size_t r = 0; r < runs.size(); ++r) {
            Spread spread {0, 0};
            for (size_t k = firstSlice[r]; k < firstSlice[r + 1]; ++k) {
                spread.differing |= seen[k].differing;
                spread.longest = std::max(spread.longest, seen[k].longest);
            }
            if (spread.differing != 0)
                bucketOfKey[r].emplace(spread.differing, BucketBits);
            else if (spread.longest > offset + KeyBytes)
                tied.push_back(runs[r]);
            else
                endHere.push_back(runs[r]);
        }
        m_pool.run(endHere.size(), [&](size_t r) { groupByLength(endHere[r]); });

        // Each text's bucket is read once, at random, and then kept in run order.
        UnitArray<quint8> bucketOf(static_cast<size_t>(runAt.back()));
        std::vector<std::array<qsizetype, 256>> next(slices.size());
        m_pool.run(slices.size(), [&](size_t k) {
            const Slice &slice = slices[k];
            if (!bucketOfKey[slice.run])
                return;
            const BitGather &gather = *bucketOfKey[slice.run];
            std::array<qsizetype, 256> &count = next[k];
            count.fill(0);
            for (qsizetype i = slice.begin; i < slice.end; ++i) {
                if (i + Ahead < slice.end)
                    prefetch(m_levelKeys.data() + order[i + Ahead]);
                const quint8 bucket = gather(m_levelKeys[order[i]]);
                bucketOf[tableAt(slice.run, i)] = bucket;
                ++count[bucket];
            }
        });
        // Where each bucket of each run begins in the order, and where each slice writes.
        std::vector<std::vector<qsizetype>> bucketBegin(runs.size());
        for (size_t r = 0; r < runs.size(); ++r) {
            if (!bucketOfKey[r])
                continue;
            const size_t buckets = size_t(1) << bucketOfKey[r]->bits();
            bucketBegin[r].resize(buckets + 1);
            qsizetype at = runs[r].begin;
            for (size_t b = 0; b < buckets; ++b) {
                bucketBegin[r][b] = at;
                for (size_t k = firstSlice[r]; k < firstSlice[r + 1]; ++k)
                    at += std::exchange(next[k][b], at);
            }
            bucketBegin[r][buckets] = at;
        }

        if (m_inTextOrder && runs.size() == 1 && runs[0].begin == 0 && runs[0].end == m_count) {
            // Nothing is ordered yet, so each position holds its own text: the texts are
            // spread straight into place, with no table the size of the run beside.
            if (bucketOfKey[0]) {
                m_pool.run(slices.size(), [&](size_t k) {
                    for (qsizetype i = slices[k].begin; i < slices[k].end; ++i)
                        order[next[k][bucketOf[tableAt(0, i)]]++] = quint32(i);
                });
            }
        } else {
            UnitArray<quint32> moved(static_cast<size_t>(runAt.back()));
            m_pool.run(slices.size(), [&](size_t k) {
                const Slice &slice = slices[k];
                if (!bucketOfKey[slice.run])
                    return;
                for (qsizetype i = slice.begin; i < slice.end; ++i)
                    moved[tableAt(slice.run, next[k][bucketOf[tableAt(slice.run, i)]]++)]
                        = order[i];
            });
            m_pool.run(slices.size(), [&](size_t k) {
                const Slice &slice = slices[k];
                if (!bucketOfKey[slice.run])
                    return;
                std::copy(moved.begin() + tableAt(slice.run, slice.begin),
                    moved.begin() + tableAt(slice.run, slice.end), order + slice.begin);
            });
        }
        for (size_t r = 0; r < runs.size(); ++r) {
            for (size_t b = 0; b + 1 < bucketBegin[r].size(); ++b) {
                const Run part {bucketBegin[r][b], bucketBegin[r][b + 1]};
                if (part.size() == 0)
                    continue;
                if (part.begin > runs[r].begin)
                    m_sorted.groupStart[size_t(part.begin)] = 1;
                if (part.size() > m_largeRun)
                    large.push_back(part);
                else if (part.size() > 1)
                    small.push_back(part);
            }
        }
    }

    // Asks for what text `id`'s item is made from, its key and length, ahead of reading it.
    void fetchItem(quint32 id) const
    {
        prefetch(m_levelKeys.data() + id);
        m_keys.fetchLength(id);
    }

    // Sorts a run on one thread by its keys at `offset`, marking where they change, and
    // collects the parts that still tie and reach past this depth.
    void sortRun(const Run &run, qsizetype offset, std::vector<Run> &tied)
    {
        quint32 *const order = m_sorted.order.data() + run.begin;
        quint8 *const groupStart = m_sorted.groupStart.data() + run.begin;
        const qsizetype count = run.size();
        std::vector<Item> items(static_cast<size_t>(count));
        for (qsizetype i = 0; i < count; ++i) {
            if (i + Ahead < count)
                fetchItem(order[i + Ahead]);
            const quint32 id = order[i];
            items[size_t(i)] = {m_levelKeys[id], id, m_keys.length(id)};
        }
        radixSortByKey(items.data(), count);
        std::vector<Run> few; // positions in `items`
        qsizetype begin = 0;
        while (begin < count) {
            qsizetype end = begin + 1;
            quint32 longest = items[size_t(begin)].length;
            while (end < count && items[size_t(end)].key == items[size_t(begin)].key)
                longest = std::max(longest, items[size_t(end++)].length);
            if (begin > 0)
                groupStart[begin] = 1;
            if (end - begin > 1) {
                if (longest > offset + KeyBytes && end - begin <= FewTied)
                    few.push_back({begin, end});
                else if (longest > offset + KeyBytes)
                    tied.push_back({run.begin + begin, run.begin + end});
                else
                    groupItemsByLength(items.data() + begin, end - begin, groupStart + begin);
            }
            begin = end;
        }
        // The few tied are finished a batch at a time, after their texts are asked for.
        for (size_t first = 0; first < few.size();) {
            size_t end = first;
            for (qsizetype held = 0; end < few.size() && held < FetchBatch; ++end)
                held += few[end].size();
            fetchTexts(items.data(), few, first, end);
            for (size_t r = first; r < end; ++r) {
                sortFew(items.data() + few[r].begin, few[r].size(), offset + KeyBytes,
                    groupStart + few[r].begin, run.begin + few[r].begin);
            }
            first = end;
        }
        for (qsizetype i = 0; i < count; ++i)
            order[i] = items[size_t(i)].id;
    }

    // Asks for the texts of the items in groups [first, end), each step of the reads for
    // all of them before the next: the waits of a batch overlap, rather than following
    // one another.
    void fetchTexts(
        const Item *items, const std::vector<Run> &groups, size_t first, size_t end) const
    {
        const auto eachId = [&](const auto &fetch) {
            for (size_t r = first; r < end; ++r) {
                for (qsizetype i = groups[r].begin; i < groups[r].end; ++i)
                    fetch(items[i].id);
            }
        };
        eachId([&](quint32 id) { m_keys.fetchSpan(id); });
        eachId([&](quint32 id) { m_keys.fetchLineStart(id); });
        eachId([&](quint32 id) { m_keys.fetchUnits(id); });
    }

    // Orders `count` items that tie before `offset` by their keys from there on, read
    // straight from their texts: so few are cheaper to finish here than at the next
    // depth. `at` is where the first stands in the order.
    void sortFew(Item *items, qsizetype count, qsizetype offset, quint8 *groupStart, qsizetype at)
    {
        // Copies of one text tie all the way: nothing is left to order.
        if (std::all_of(items + 1, items + count,
                [&](const Item &item) { return m_keys.sameText(items[0].id, item.id); }))
            return;
        const auto byKey = [](const Item &a, const Item &b) { return a.key < b.key; };
        for (;; offset += KeyBytes) {
            if (offset >= ComparisonDepth) {
                quint32 *const order = m_sorted.order.data() + at;
                for (qsizetype i = 0; i < count; ++i)
                    order[i] = items[i].id;
                sortByComparison({at, at + count}, offset);
                for (qsizetype i = 0; i < count; ++i)
                    items[i].id = order[i];
                return;
            }
            for (qsizetype i = 0; i < count; ++i)
                items[i].key = m_keys.keyAt(items[i].id, offset);
            std::sort(items, items + count, byKey);
            // All still tying and reaching further: on to the next keys, without recursing.
            if (items[0].key == items[count - 1].key) {
                const quint32 longest
                    = std::max_element(items, items + count, [](const Item &a, const Item &b) {
                          return a.length < b.length;
                      })->length;
                if (longest > offset + KeyBytes)
                    continue;
            }
            break;
        }
        qsizetype begin = 0;
        while (begin < count) {
            qsizetype end = begin + 1;
            quint32 longest = items[begin].length;
            while (end < count && items[end].key == items[begin].key)
                longest = std::max(longest, items[end++].length);
            if (begin > 0)
                groupStart[begin] = 1;
            if (end - begin > 1) {
                if (longest > offset + KeyBytes) {
                    sortFew(items + begin, end - begin, offset + KeyBytes, groupStart + begin,
                        at + begin);
                } else {
                    groupItemsByLength(items + begin, end - begin, groupStart + begin);
                }
            }
            begin = end;
        }
    }

    // Items whose texts agree up to where each ends: the shorter first, and equal lengths
    // mean equal texts.
    static void groupItemsByLength(Item *items, qsizetype count, quint8 *groupStart)
    {
        std::sort(
            items, items + count, [](const Item &a, const Item &b) { return a.length < b.length; });
        for (qsizetype i = 1; i < count; ++i) {
            if (items[i].length != items[i - 1].length)
                groupStart[i] = 1;
        }
    }

    // Texts that agree up to where each ends (beyond that they read as zeros): the shorter
    // sorts first, and equal lengths mean equal texts.
    void groupByLength(const Run &run)
    {
        quint32 *const order = m_sorted.order.data();
        std::stable_sort(order + run.begin, order + run.end,
            [&](quint32 a, quint32 b) { return m_keys.length(a) < m_keys.length(b); });
        for (qsizetype i = run.begin + 1; i < run.end; ++i) {
            if (m_keys.length(order[i]) != m_keys.length(order[i - 1]))
                m_sorted.groupStart[size_t(i)] = 1;
        }
    }

    int compareFrom(quint32 a, quint32 b, qsizetype offset) const
    {
        return m_keys.compare(a, b, offset);
    }

    // Past a depth, what still ties is ordered by comparing whole keys.
    void sortByComparison(const Run &run, qsizetype offset)
    {
        quint32 *const order = m_sorted.order.data();
        std::sort(order + run.begin, order + run.end,
            [&](quint32 a, quint32 b) { return compareFrom(a, b, offset) < 0; });
        for (qsizetype i = run.begin + 1; i < run.end; ++i) {
            if (compareFrom(order[i - 1], order[i], offset) != 0)
                m_sorted.groupStart[size_t(i)] = 1;
        }
    }

    const Keys &m_keys;
    const qsizetype m_count;
    WorkerPool &m_pool;
    const Slices m_slices;
    const qsizetype m_largeRun;
    SortedTexts m_sorted;
    UnitArray<quint64> m_levelKeys; // each text's key at the current depth
    UnitArray<quint8> m_tied; // 1 for the texts whose key the current depth needs
    bool m_inTextOrder = true; // order[i] == i, as before the first partition
};

template<typename Keys> SortedTexts sortByKeys(const Keys &keys, qsizetype count, WorkerPool &pool)
{
    return LevelSorter<Keys>(keys, count, pool).sort();
}

// Sorts texts by comparing them through the collator, for platforms whose collator gives
// no sort keys: slices sorted side by side, then merged.
template<typename TextOf>
SortedTexts sortByComparison(
    qsizetype count, const Collation &collation, WorkerPool &pool, const TextOf &textOf)
{
    SortedTexts sorted(count, pool);
    iotaInParallel(sorted.order, pool);
    const Slices slices(count, pool, 1024);
    pool.run(slices.count(), [&](size_t k) {
        const std::unique_ptr<CollationEngine> engine = collation.engine();
        QString a;
        QString b;
        std::stable_sort(sorted.order.begin() + slices.begin(k),
            sorted.order.begin() + slices.end(k),
            [&](quint32 x, quint32 y) { return engine->compare(textOf(x, a), textOf(y, b)) < 0; });
    });
    const std::unique_ptr<CollationEngine> engine = collation.engine();
    QString a;
    QString b;
    const auto less
        = [&](quint32 x, quint32 y) { return engine->compare(textOf(x, a), textOf(y, b)) < 0; };
    for (qsizetype width = slices.size; width < count; width *= 2) {
        for (qsizetype begin = 0; begin + width < count; begin += 2 * width)
            std::inplace_merge(sorted.order.begin() + begin, sorted.order.begin() + begin + width,
                sorted.order.begin() + std::min(count, begin + 2 * width), less);
    }
    for (qsizetype i = 1; i < count; ++i) {
        if (engine->compare(
                textOf(sorted.order[size_t(i - 1)], a), textOf(sorted.order[size_t(i)], b))
            != 0)
            sorted.groupStart[size_t(i)] = 1;
    }
    return sorted;
}

// Where each group of `sorted` begins.
std::vector<qsizetype> groupBegins(const SortedTexts &sorted)
{
    std::vector<qsizetype> begins;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        if (i == 0 || sorted.groupStart[size_t(i)])
            begins.push_back(i);
    }
    return begins;
}

// Merges texts sorted by plain keys with the few sorted by the collator's keys: each group
// of the few finds its place among the many by comparing through the collator. Both hold
// positions into `ids`, which give the texts.
template<typename TextOf>
SortedTexts mergeSorted(const SortedTexts &many, const std::vector<quint32> &manyIds,
    const SortedTexts &few, const std::vector<quint32> &fewIds, const Collation &collation,
    WorkerPool &pool, const TextOf &textOf)
{
    const std::vector<qsizetype> manyGroups = groupBegins(many);
    const std::vector<qsizetype> fewGroups = groupBegins(few);
    struct Place
    {
        qsizetype beforeGroup; // the first group of `many` that is not less
        bool equal;
    };
    std::vector<Place> places(fewGroups.size());
    const Slices slices(qsizetype(fewGroups.size()), pool, 64);
    pool.run(slices.count(), [&](size_t k) {
        const std::unique_ptr<CollationEngine> engine = collation.engine();
        QString manyText;
        QString fewText;
        for (qsizetype g = slices.begin(k); g < slices.end(k); ++g) {
            const QStringView text
                = textOf(fewIds[few.order[size_t(fewGroups[size_t(g)])]], fewText);
            qsizetype low = 0;
            qsizetype high = qsizetype(manyGroups.size());
            int last = 1;
            while (low < high) {
                const qsizetype middle = (low + high) / 2;
                const int order = engine->compare(
                    textOf(manyIds[many.order[size_t(manyGroups[size_t(middle)])]], manyText),
                    text);
                if (order < 0) {
                    low = middle + 1;
                } else {
                    high = middle;
                    last = order;
                }
            }
            places[size_t(g)] = {low, low < qsizetype(manyGroups.size()) && last == 0};
        }
    });

    SortedTexts merged(many.size() + few.size(), pool);
    qsizetype out = 0;
    size_t nextFew = 0;
    const auto copyGroup
        = [&](const SortedTexts &from, const std::vector<quint32> &ids,
              const std::vector<qsizetype> &groups, size_t group, bool startsGroup) {
              const qsizetype end = group + 1 < groups.size() ? groups[group + 1] : from.size();
              for (qsizetype i = groups[group]; i < end; ++i) {
                  merged.order[size_t(out)] = ids[from.order[size_t(i)]];
                  merged.groupStart[size_t(out)] = i == groups[group] && startsGroup && out > 0;
                  ++out;
              }
          };
    for (size_t group = 0; group <= manyGroups.size(); ++group) {
        while (nextFew < places.size() && places[nextFew].beforeGroup == qsizetype(group)
            && !places[nextFew].equal)
            copyGroup(few, fewIds, fewGroups, nextFew++, true);
        if (group == manyGroups.size())
            break;
        copyGroup(many, manyIds, manyGroups, group, true);
        if (nextFew < places.size() && places[nextFew].beforeGroup == qsizetype(group)
            && places[nextFew].equal)
            copyGroup(few, fewIds, fewGroups, nextFew++, false);
    }
    return merged;
}

template<typename Char> class ColumnRanker
{
public:
    ColumnRanker(
        const LineStore &store, const Char *units, const Collation &collation, WorkerPool &pool)
        : m_store(store)
        , m_reader(store, units)
        , m_collation(collation)
        , m_pool(pool)
    { }

    // The texts of the column in order, as positions into texts. Their plain flags are
    // dropped once read, before the sort's own tables are made.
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

    const LineStore &m_store;
    const ColumnReader<Char> m_reader;
    const Collation &m_collation;
    WorkerPool &m_pool;
};

// The rank of every line's text: equal texts share one, and ranks grow with the order.
UnitArray<quint32> lineRanks(
    const SortedTexts &sorted, const ColumnTexts &texts, qsizetype lineCount, WorkerPool &pool)
{
    const Slices slices(sorted.size(), pool);
    std::vector<quint32> firstRank(slices.count() + 1, 0);
    pool.run(slices.count(), [&](size_t k) {
        quint32 starts = 0;
        for (qsizetype i = slices.begin(k); i < slices.end(k); ++i)
            starts += sorted.groupStart[size_t(i)];
        firstRank[k + 1] = starts;
    });
    for (size_t k = 1; k < firstRank.size(); ++k)
        firstRank[k] += firstRank[k - 1];
    // Texts in order lie all over the file. Each one's rank is written where the text
    // stands, and then spread over its lines in file order: one write at random for each
    // text, instead of a read of where its lines are and a write there.
    UnitArray<quint32> textRanks(static_cast<size_t>(sorted.size()));
    pool.run(slices.count(), [&](size_t k) {
        quint32 rank = firstRank[k];
        const qsizetype end = slices.end(k);
        for (qsizetype i = slices.begin(k); i < end; ++i) {
            if (i + Ahead < end)
                prefetch(textRanks.data() + sorted.order[size_t(i + Ahead)]);
            rank += sorted.groupStart[size_t(i)];
            textRanks[sorted.order[size_t(i)]] = rank;
        }
    });
    UnitArray<quint32> ranks(static_cast<size_t>(lineCount));
    pool.run(slices.count(), [&](size_t k) {
        for (qsizetype text = slices.begin(k); text < slices.end(k); ++text) {
            std::fill(ranks.begin() + texts.firstLine(text), ranks.begin() + texts.endLine(text),
                textRanks[size_t(text)]);
        }
    });
    return ranks;
}

// Every line in the order of the column's texts; lines of equal texts by the other
// column's rank, then in file order.
UnitArray<quint32> columnOrder(const SortedTexts &sorted, const ColumnTexts &texts,
    const UnitArray<quint32> &otherRanks, qsizetype lineCount, WorkerPool &pool)
{
    UnitArray<quint32> order(static_cast<size_t>(lineCount));
    // Slices that begin where a group begins.
    const Slices even(sorted.size(), pool);
    std::vector<qsizetype> begins {0};
    for (size_t k = 1; k < even.count(); ++k) {
        qsizetype at = std::max(even.begin(k), begins.back());
        while (at < sorted.size() && !sorted.groupStart[size_t(at)])
            ++at;
        begins.push_back(at);
    }
    begins.push_back(sorted.size());
    const size_t slices = begins.size() - 1;
    std::vector<qsizetype> firstLine(slices + 1, 0);
    pool.run(slices, [&](size_t k) {
        qsizetype lines = 0;
        for (qsizetype i = begins[k]; i < begins[k + 1]; ++i) {
            if (i + Ahead < begins[k + 1])
                prefetch(texts.runStarts.data() + sorted.order[size_t(i + Ahead)]);
            const qsizetype text = sorted.order[size_t(i)];
            lines += texts.endLine(text) - texts.firstLine(text);
        }
        firstLine[k + 1] = lines;
    });
    for (size_t k = 1; k < firstLine.size(); ++k)
        firstLine[k] += firstLine[k - 1];
    pool.run(slices, [&](size_t k) {
        quint32 *out = order.data() + firstLine[k];
        std::vector<quint64> tied;
        qsizetype i = begins[k];
        // Texts whose lines, and whose lines' ranks in the other column, are asked for:
        // each text ahead, however many a group holds.
        qsizetype linesAskedFor = i;
        qsizetype ranksAskedFor = i;
        while (i < begins[k + 1]) {
            for (; linesAskedFor < std::min(begins[k + 1], i + 2 * Ahead); ++linesAskedFor)
                prefetch(texts.runStarts.data() + sorted.order[size_t(linesAskedFor)]);
            // Only a text that shares its group or has several lines needs the other
            // column's ranks; most have neither.
            for (; ranksAskedFor < std::min(begins[k + 1], i + Ahead); ++ranksAskedFor) {
                const qsizetype at = ranksAskedFor;
                const qsizetype text = sorted.order[size_t(at)];
                const bool alone = sorted.groupStart[size_t(at)]
                    && (at + 1 == sorted.size() || sorted.groupStart[size_t(at) + 1]);
                if (!alone || texts.endLine(text) - texts.firstLine(text) > 1)
                    prefetch(otherRanks.data() + texts.firstLine(text));
            }
            qsizetype end = i + 1;
            while (end < begins[k + 1] && !sorted.groupStart[size_t(end)])
                ++end;
            if (end == i + 1) {
                const qsizetype text = sorted.order[size_t(i)];
                if (texts.endLine(text) - texts.firstLine(text) == 1) {
                    *out++ = quint32(texts.firstLine(text));
                    i = end;
                    continue;
                }
            }
            // Within a group, lines in file order already stand in order when the other
            // column's ranks do not fall: most groups are one run of lines.
            bool inOrder = true;
            quint64 previous = 0;
            for (qsizetype g = i; g < end && inOrder; ++g) {
                const qsizetype text = sorted.order[size_t(g)];
                for (qsizetype line = texts.firstLine(text); line < texts.endLine(text); ++line) {
                    const quint64 key = quint64(otherRanks[size_t(line)]) << 32 | quint64(line);
                    if (key < previous) {
                        inOrder = false;
                        break;
                    }
                    previous = key;
                }
            }
            if (inOrder) {
                for (qsizetype g = i; g < end; ++g) {
                    const qsizetype text = sorted.order[size_t(g)];
                    for (qsizetype line = texts.firstLine(text); line < texts.endLine(text); ++line)
                        *out++ = quint32(line);
                }
            } else {
                tied.clear();
                for (qsizetype g = i; g < end; ++g) {
                    const qsizetype text = sorted.order[size_t(g)];
                    for (qsizetype line = texts.firstLine(text); line < texts.endLine(text); ++line)
                        tied.push_back(quint64(otherRanks[size_t(line)]) << 32 | quint64(line));
                }
                std::sort(tied.begin(), tied.end());
                for (quint64 key : tied)
                    *out++ = quint32(key);
            }
            i = end;
        }
    });
    return order;
}

template<typename Char>
void rankAll(LineStore &store, const Char *units, const Collation &collation, WorkerPool &pool,
    const std::function<void(double)> &progress)
{
    const auto report = [&](double fraction) {
        if (progress)
            progress(fraction);
    };
    const std::array<quint8, 128> *const plain
        = collation.hasSortKeys() ? &collation.primaryRanks() : nullptr;
    const ColumnRanker<Char> ranker(store, units, collation, pool);
    std::array<ColumnTexts, LineStore::ColumnCount> texts = collectTexts(store, units, plain, pool);
    report(0.15);
    SortedTexts sorted[LineStore::ColumnCount];
    UnitArray<quint32> ranks[LineStore::ColumnCount];
    for (int column = 0; column < LineStore::ColumnCount; ++column) {
        sorted[column] = ranker.sort(texts[column]);
        texts[column].spans.reset();
        ranks[column] = lineRanks(sorted[column], texts[column], store.size(), pool);
        report(0.4 + 0.4 * column);
    }
    for (int column = 0; column < LineStore::ColumnCount; ++column) {
        const int other = 1 - column;
        LineStoreWriter::setOrder(store, LineStore::Column(column),
            columnOrder(sorted[column], texts[column], ranks[other], store.size(), pool));
        sorted[column] = SortedTexts();
        texts[column] = ColumnTexts();
        ranks[other].reset();
        report(0.9 + 0.1 * column);
    }
}

} // namespace

void rankLines(LineStore &store, const Collation &collation, WorkerPool &pool,
    const std::function<void(double)> &progress)
{
    store.withUnits([&](const auto *units) { rankAll(store, units, collation, pool, progress); });
}

#include "columnranks.h"

#include "fields.h"
#include "memorypolicy.h"
#include "radixsort.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace {

// Past this many units of common prefix, ties are broken by comparing whole texts.
constexpr qsizetype RadixDepthLimit = 64;

// One text to rank: Latin-1 (uchar) or UTF-16 (char16_t).
template<typename Char> struct Field
{
    const Char *text;
    quint32 length;
};

// Where a text lies in its line, kept small: there is one for every run of lines.
struct FieldSpan
{
    quint32 offset;
    quint32 length;
};

// What gets sorted: the key of the text's current units, and which text it is.
struct Item
{
    quint64 key;
    quint32 id;
    quint32 length;
};

// Turns texts into keys: comparing keys compares the units [offset, offset + unitsPerKey),
// and a text that ends early counts as padded with the lowest unit. Texts of Latin-1 alone
// pack eight units into a key, others four.
class KeyMaker
{
public:
    explicit KeyMaker(bool latin1)
        : unitBits(latin1 ? 8 : 16)
        , unitsPerKey(latin1 ? 8 : 4)
    { }

    template<typename Char> quint64 keyAt(const Field<Char> &field, qsizetype offset) const
    {
        const qsizetype available
            = std::clamp<qsizetype>(qsizetype(field.length) - offset, 0, unitsPerKey);
        const Char *const units = field.text + offset;
        if constexpr (sizeof(Char) == 1) {
            // Eight bytes read as one big-endian number compare as the texts do.
            if (available == 8)
                return qFromBigEndian<quint64>(units);
            uchar padded[8] = {};
            std::memcpy(padded, units, size_t(available));
            return qFromBigEndian<quint64>(padded);
        } else {
            char16_t padded[8] = {};
            std::memcpy(padded, units, size_t(available) * sizeof(char16_t));
            quint64 key = 0;
            if (unitBits == 8) {
                for (int i = 0; i < 8; ++i)
                    key = key << 8 | padded[i];
            } else {
                for (int i = 0; i < 4; ++i)
                    key = key << 16 | padded[i];
            }
            return key;
        }
    }

    const int unitBits;
    const qsizetype unitsPerKey;
};

// Sorts the texts a few units at a time, first units first, refining only the runs that
// still tie. All runs of one depth are refined together, so their next units can be read
// in file order: the texts are far too large for the cache, and reading them in sorted
// order would miss it on nearly every text.
template<typename Char> class ColumnRanker
{
public:
    // Text `id` is the span spans[id] of line runStarts[id]; it stands for the lines
    // [runStarts[id], runStarts[id + 1]). No runStarts: every line has a text of its own.
    ColumnRanker(const Char *units, const std::vector<qsizetype> &lineStarts,
        std::vector<quint32> runStarts, std::vector<FieldSpan> spans, bool latin1)
        : m_units(units)
        , m_lineStarts(lineStarts)
        , m_runStarts(std::move(runStarts))
        , m_spans(std::move(spans))
        , m_keys(latin1)
    { }

    // The rank of every line.
    std::vector<quint32> ranks()
    {
        const size_t count = m_spans.size();
        reserveLarge(m_items, count);
        m_items.resize(count);
        m_startsGroup.assign(count, false);
        std::vector<Run> runs = placeInBuckets();
        for (qsizetype offset = 0; !runs.empty(); offset += m_keys.unitsPerKey) {
            if (offset >= RadixDepthLimit) {
                for (const Run &run : runs)
                    sortByComparison(run);
                break;
            }
            if (offset > 0)
                loadKeys(runs, offset);
            std::vector<Run> tied;
            for (const Run &run : runs)
                splitRun(run, offset + m_keys.unitsPerKey, tied);
            runs = std::move(tied);
        }

        return collectRanks();
    }

private:
    struct Run
    {
        qsizetype begin;
        qsizetype end;
    };

    // The first level places every text straight into the bucket of its key's top bits
    // (up to 16, fewer for fewer texts), so the sorts that follow each work on a part that
    // fits the caches. The texts are read in file order here, so the next level's keys
    // come cheap too. Returns the buckets that hold texts.
    std::vector<Run> placeInBuckets()
    {
        const size_t count = m_spans.size();
        int bucketBits = 0;
        while (bucketBits < 16 && (size_t(1) << (bucketBits + 4)) < count)
            ++bucketBits;
        const auto bucketOf = [bucketBits](quint64 key) {
            return bucketBits == 0 ? size_t(0) : size_t(key >> (64 - bucketBits));
        };
        const qsizetype second = m_keys.unitsPerKey;
        reserveLarge(m_levelKeys, count);
        m_levelKeys.resize(count);
        std::vector<size_t> next((size_t(1) << bucketBits) + 1, 0);
        for (size_t id = 0; id < count; ++id) {
            m_levelKeys[id] = m_keys.keyAt(fieldAt(id), 0);
            ++next[bucketOf(m_levelKeys[id]) + 1];
        }
        std::vector<Run> runs;
        for (size_t bucket = 1; bucket < next.size(); ++bucket) {
            if (next[bucket] > 0)
                runs.push_back(
                    {qsizetype(next[bucket - 1]), qsizetype(next[bucket - 1] + next[bucket])});
            next[bucket] += next[bucket - 1];
        }
        for (size_t id = 0; id < count; ++id) {
            const Field<Char> field = fieldAt(id);
            const quint64 key = m_levelKeys[id];
            m_items[next[bucketOf(key)]++] = {key, quint32(id), field.length};
            m_levelKeys[id] = field.length > second ? m_keys.keyAt(field, second) : 0;
        }
        m_levelKeysOffset = second;
        for (const Run &run : runs) {
            if (run.begin > 0)
                m_startsGroup[size_t(run.begin)] = true;
        }
        return runs;
    }

    std::vector<quint32> collectRanks()
    {
        const size_t count = m_items.size();
        // What sorting needed goes before the result takes its place.
        std::vector<quint64>().swap(m_levelKeys);
        std::vector<FieldSpan>().swap(m_spans);
        std::vector<quint32> rankOfText(count);
        quint32 rank = 0;
        for (size_t i = 0; i < count; ++i) {
            if (m_startsGroup[i])
                ++rank;
            rankOfText[m_items[i].id] = rank;
        }
        std::vector<Item>().swap(m_items);
        if (m_runStarts.empty())
            return rankOfText;
        const std::vector<quint32> &runStarts = m_runStarts;
        const size_t lineCount = runStarts.back();
        // Each text stands for a run of lines: hand its rank to all of them, in file order.
        std::vector<quint32> ranks(lineCount);
        for (size_t id = 0; id < count; ++id)
            std::fill(
                ranks.begin() + runStarts[id], ranks.begin() + runStarts[id + 1], rankOfText[id]);
        return ranks;
    }

    void loadKeys(const std::vector<Run> &runs, qsizetype offset)
    {
        if (m_levelKeysOffset == offset) {
            gatherKeys(runs);
            return;
        }
        qsizetype waiting = 0;
        for (const Run &run : runs)
            waiting += run.end - run.begin;
        Item *const items = m_items.data();
        if (waiting < qsizetype(m_spans.size()) / 16) {
            // Few texts left: fetching them where they lie is cheaper than a pass over all.
            for (const Run &run : runs) {
                for (qsizetype i = run.begin; i < run.end; ++i)
                    items[i].key = m_keys.keyAt(fieldAt(items[i].id), offset);
            }
            return;
        }
        m_levelKeys.resize(m_spans.size());
        for (size_t id = 0; id < m_spans.size(); ++id) {
            if (m_spans[id].length > offset)
                m_levelKeys[id] = m_keys.keyAt(fieldAt(id), offset);
            else
                m_levelKeys[id] = 0;
        }
        m_levelKeysOffset = offset;
        gatherKeys(runs);
    }

    void gatherKeys(const std::vector<Run> &runs)
    {
        // In sorted order the keys are read all over the table: ask for them early.
        constexpr qsizetype Ahead = 16;
        Item *const items = m_items.data();
        const quint64 *const keys = m_levelKeys.data();
        for (const Run &run : runs) {
            for (qsizetype i = run.begin; i < run.end; ++i) {
                if (i + Ahead < run.end)
                    prefetch(keys + items[i + Ahead].id);
                items[i].key = keys[items[i].id];
            }
        }
    }

    static void prefetch(const void *address)
    {
#if defined(__GNUC__) || defined(__clang__)
        __builtin_prefetch(address);
#else
        Q_UNUSED(address);
#endif
    }

    // Sorts a run by its keys, marks where the keys change, and collects the parts that
    // still tie and have units beyond `nextOffset`.
    void splitRun(const Run &run, qsizetype nextOffset, std::vector<Run> &tied)
    {
        Item *const items = m_items.data();
        radixSortByKey(items + run.begin, run.end - run.begin);
        qsizetype partBegin = run.begin;
        while (partBegin < run.end) {
            qsizetype partEnd = partBegin + 1;
            quint32 longest = items[partBegin].length;
            while (partEnd < run.end && items[partEnd].key == items[partBegin].key)
                longest = std::max(longest, items[partEnd++].length);
            if (partBegin > run.begin)
                m_startsGroup[size_t(partBegin)] = true;
            if (partEnd - partBegin > 1) {
                if (longest > nextOffset)
                    tied.push_back({partBegin, partEnd});
                else
                    groupByLength({partBegin, partEnd});
            }
            partBegin = partEnd;
        }
    }

    // The texts agree up to where each ends (beyond that they read as padding), so the
    // shorter sorts first and equal lengths mean equal texts.
    void groupByLength(const Run &run)
    {
        Item *const items = m_items.data();
        std::sort(items + run.begin, items + run.end,
            [](const Item &a, const Item &b) { return a.length < b.length; });
        for (qsizetype i = run.begin + 1; i < run.end; ++i) {
            if (items[i].length != items[i - 1].length)
                m_startsGroup[size_t(i)] = true;
        }
    }

    // Unit by unit, a prefix first: QString's order for both kinds of text.
    bool less(const Item &a, const Item &b) const
    {
        const Field<Char> x = fieldAt(a.id);
        const Field<Char> y = fieldAt(b.id);
        return std::lexicographical_compare(x.text, x.text + x.length, y.text, y.text + y.length);
    }

    bool same(const Item &a, const Item &b) const
    {
        const Field<Char> x = fieldAt(a.id);
        const Field<Char> y = fieldAt(b.id);
        return x.length == y.length && std::equal(x.text, x.text + x.length, y.text);
    }

    void sortByComparison(const Run &run)
    {
        Item *const items = m_items.data();
        std::sort(items + run.begin, items + run.end,
            [this](const Item &a, const Item &b) { return less(a, b); });
        for (qsizetype i = run.begin + 1; i < run.end; ++i) {
            if (!same(items[i], items[i - 1]))
                m_startsGroup[size_t(i)] = true;
        }
    }

    Field<Char> fieldAt(size_t id) const
    {
        const FieldSpan span = m_spans[id];
        const size_t line = m_runStarts.empty() ? id : m_runStarts[id];
        return {m_units + m_lineStarts[line] + span.offset, span.length};
    }

    const Char *const m_units;
    const std::vector<qsizetype> &m_lineStarts;
    const std::vector<quint32> m_runStarts;
    std::vector<FieldSpan> m_spans;
    const KeyMaker m_keys;
    std::vector<Item> m_items;
    std::vector<bool> m_startsGroup;
    std::vector<quint64> m_levelKeys;
    qsizetype m_levelKeysOffset = -1; // the units that m_levelKeys holds
};

// The texts of one column, one for each run of lines that share it.
struct ColumnTexts
{
    std::vector<FieldSpan> spans;
    std::vector<quint32> runStarts; // left empty while every line has a text of its own
    bool runsSeen = false;
    char16_t widest = 0;
};

template<typename Char>
std::array<std::vector<quint32>, LineStore::ColumnCount> rankAll(
    const Char *units, const LineStore &lines)
{
    // One pass finds both fields of every line. Neighbouring lines often share a field
    // (an index lists one image's textures together): such a run is ranked once.
    const qsizetype count = lines.size();
    const std::vector<qsizetype> &starts = lines.lineStarts();
    ColumnTexts columns[LineStore::ColumnCount];
    for (ColumnTexts &column : columns) {
        reserveLarge(column.spans, size_t(count));
    }
    Field<Char> previous[LineStore::ColumnCount] = {};
    for (qsizetype i = 0; i < count; ++i) {
        const Char *const line = units + starts[size_t(i)];
        const FieldBounds bounds = fieldBounds(line, starts[size_t(i) + 1] - starts[size_t(i)] - 1);
        const qsizetype begins[] = {0, bounds.textureNameBegin};
        const qsizetype ends[] = {bounds.imageFileEnd, bounds.textureNameEnd};
        for (int c = 0; c < LineStore::ColumnCount; ++c) {
            // Past 4G units into a line, a field is ranked by what fits.
            const qsizetype begin = std::min<qsizetype>(begins[c], 0xFFFFFFFF);
            const qsizetype end = std::clamp<qsizetype>(ends[c], begin, begin + 0xFFFFFFFF);
            const Field<Char> field {line + begin, quint32(end - begin)};
            ColumnTexts &column = columns[c];
            if (i > 0 && field.length == previous[c].length
                && std::equal(field.text, field.text + field.length, previous[c].text)) {
                if (!column.runsSeen) {
                    // The first run: from here on, say which line each text starts.
                    column.runsSeen = true;
                    column.runStarts.resize(column.spans.size());
                    std::iota(column.runStarts.begin(), column.runStarts.end(), 0u);
                }
                continue;
            }
            previous[c] = field;
            if constexpr (sizeof(Char) > 1) {
                for (quint32 k = 0; k < field.length; ++k)
                    column.widest = std::max(column.widest, field.text[k]);
            }
            column.spans.push_back({quint32(begin), field.length});
            if (column.runsSeen)
                column.runStarts.push_back(quint32(i));
        }
    }
    std::array<std::vector<quint32>, LineStore::ColumnCount> ranks;
    for (int c = 0; c < LineStore::ColumnCount; ++c) {
        ColumnTexts &column = columns[c];
        if (column.runsSeen)
            column.runStarts.push_back(quint32(count));
        column.spans.shrink_to_fit();
        column.runStarts.shrink_to_fit();
        ranks[size_t(c)] = ColumnRanker<Char>(units, starts, std::move(column.runStarts),
            std::move(column.spans), column.widest < 0x100)
                               .ranks();
    }
    return ranks;
}

} // namespace

std::array<std::vector<quint32>, LineStore::ColumnCount> rankColumns(const LineStore &lines)
{
    return lines.withUnits([&](const auto *units) { return rankAll(units, lines); });
}

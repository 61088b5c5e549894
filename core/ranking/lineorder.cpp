// SPDX-License-Identifier: MIT
#include "lineorder.h"

#include "parallel.h"
#include "prefetch.h"
#include "regioncopy.h"
#include "workerpool.h"

#include <QtAlgorithms>

#include <algorithm>
#include <utility>
#include <vector>

namespace ranking {
namespace {

// How many groups a piece of the order holds, as a power of two, so that a text's piece is
// its rank shifted: enough pieces to keep the pool busy, none very small.
int pieceShift(qsizetype groups, const WorkerPool &pool)
{
    int shift = 12;
    while ((groups >> shift) >= qsizetype(pool.threadCount()) * 4)
        ++shift;
    return shift;
}

// How many groups begin before each slice of the sorted texts, then in all.
std::vector<quint32> groupsBefore(const SortedTexts &sorted, const Slices &slices, WorkerPool &pool)
{
    std::vector<quint32> firstRank(slices.count() + 1, 0);
    pool.run(slices.count(), [&](size_t k) {
        quint32 starts = 0;
        for (qsizetype i = slices.begin(k); i < slices.end(k); ++i)
            starts += sorted.groupStart[size_t(i)];
        firstRank[k + 1] = starts;
    });
    accumulateStarts(firstRank);
    return firstRank;
}

// Where the run of lines that begins at `first` ends: at the next run's start, or at the
// last line. The bits are read instead of the next text's start, which lies at random.
qsizetype runEnd(const ColumnTexts &texts, qsizetype first, qsizetype lineCount)
{
    const qsizetype from = first + 1;
    if (from >= lineCount)
        return lineCount;
    size_t word = size_t(from >> 6);
    quint64 starts = texts.runBits[word] & (~quint64(0) << (from & 63));
    while (starts == 0) {
        if (++word == texts.runBits.size())
            return lineCount;
        starts = texts.runBits[word];
    }
    return std::min(lineCount, qsizetype(word * 64 + qCountTrailingZeroBits(starts)));
}

// Where the lines of the text at each place of the sorted order lie, read through the
// text: its run's start and the next one's, at random.
class LinesThroughTexts
{
public:
    LinesThroughTexts(const SortedTexts &sorted, const ColumnTexts &texts)
        : m_sorted(sorted)
        , m_texts(texts)
    { }

    qsizetype first(qsizetype at) const { return m_texts.firstLine(textAt(at)); }
    qsizetype end(qsizetype at) const { return m_texts.endLine(textAt(at)); }
    void askFor(qsizetype at) const { prefetch(m_texts.runStarts.data() + textAt(at)); }

private:
    qsizetype textAt(qsizetype at) const { return m_sorted.order[size_t(at)]; }

    const SortedTexts &m_sorted;
    const ColumnTexts &m_texts;
};

// The same from each place's first line, gathered in the order beforehand, and the run
// bits, which a table past the shared cache leaves there.
class LinesFromFirsts
{
public:
    LinesFromFirsts(const quint32 *firstLines, const ColumnTexts &texts, qsizetype lineCount)
        : m_firstLines(firstLines)
        , m_texts(texts)
        , m_lineCount(lineCount)
    { }

    qsizetype first(qsizetype at) const { return m_firstLines[at]; }
    qsizetype end(qsizetype at) const { return runEnd(m_texts, first(at), m_lineCount); }
    void askFor(qsizetype at) const { prefetch(m_texts.runBits.data() + ((first(at) + 1) >> 6)); }

private:
    const quint32 *const m_firstLines;
    const ColumnTexts &m_texts;
    const qsizetype m_lineCount;
};

// Writes the lines of one piece of groups in their order, finding each text's lines
// through `Lines`.
template<typename Lines> class GroupLines
{
public:
    GroupLines(const SortedTexts &sorted, const Lines &lines, const UnitArray<quint32> &otherRanks)
        : m_sorted(sorted)
        , m_lines(lines)
        , m_otherRanks(otherRanks)
    { }

    void write(qsizetype begin, qsizetype end, quint32 *out)
    {
        m_linesAskedFor = m_ranksAskedFor = begin;
        for (qsizetype i = begin; i < end;) {
            askAhead(i, end);
            qsizetype groupEnd = i + 1;
            while (groupEnd < end && !m_sorted.groupStart[size_t(groupEnd)])
                ++groupEnd;
            if (groupEnd == i + 1 && lineCount(i) == 1)
                *out++ = quint32(firstLine(i));
            else
                out = writeGroup(i, groupEnd, out);
            i = groupEnd;
        }
    }

private:
    qsizetype firstLine(qsizetype at) const { return m_lines.first(at); }
    qsizetype endLine(qsizetype at) const { return m_lines.end(at); }
    qsizetype lineCount(qsizetype at) const { return endLine(at) - firstLine(at); }
    quint64 keyOf(qsizetype line) const
    {
        return quint64(m_otherRanks[size_t(line)]) << 32 | quint64(line);
    }

    // Asks for where the lines of each text lie ahead, and for their ranks in the other
    // column, however many a group holds.
    void askAhead(qsizetype i, qsizetype end)
    {
        for (; m_linesAskedFor < std::min(end, i + 2 * Ahead); ++m_linesAskedFor)
            m_lines.askFor(m_linesAskedFor);
        // Only a text that shares its group or has several lines needs the other column's
        // ranks; most have neither.
        for (; m_ranksAskedFor < std::min(end, i + Ahead); ++m_ranksAskedFor) {
            const qsizetype at = m_ranksAskedFor;
            const bool alone = m_sorted.groupStart[size_t(at)]
                && (at + 1 == m_sorted.size() || m_sorted.groupStart[size_t(at) + 1]);
            if (!alone || lineCount(at) > 1)
                prefetch(m_otherRanks.data() + firstLine(at));
        }
    }

    // Within a group, lines in file order already stand in order when the other column's
    // ranks do not fall: most groups are one run of lines.
    quint32 *writeGroup(qsizetype begin, qsizetype end, quint32 *out)
    {
        // Gives use(line) every line of the group, until it returns false.
        const auto eachLine = [&](const auto &use) {
            for (qsizetype g = begin; g < end; ++g) {
                for (qsizetype line = firstLine(g), last = endLine(g); line < last; ++line) {
                    if (!use(line))
                        return;
                }
            }
        };
        bool inOrder = true;
        quint64 previous = 0;
        eachLine([&](qsizetype line) {
            inOrder = keyOf(line) >= previous;
            previous = keyOf(line);
            return inOrder;
        });
        if (inOrder) {
            eachLine([&](qsizetype line) {
                *out++ = quint32(line);
                return true;
            });
            return out;
        }
        m_tied.clear();
        eachLine([&](qsizetype line) {
            m_tied.push_back(keyOf(line));
            return true;
        });
        std::sort(m_tied.begin(), m_tied.end());
        for (quint64 key : m_tied)
            *out++ = quint32(key);
        return out;
    }

    const SortedTexts &m_sorted;
    const Lines &m_lines;
    const UnitArray<quint32> &m_otherRanks;
    std::vector<quint64> m_tied;
    qsizetype m_linesAskedFor = 0;
    qsizetype m_ranksAskedFor = 0;
};

} // namespace

LineRanks lineRanks(
    SortedTexts &sorted, const ColumnTexts &texts, qsizetype lineCount, WorkerPool &pool)
{
    const Slices slices(sorted.size(), pool);
    const std::vector<quint32> firstRank = groupsBefore(sorted, slices, pool);
    const qsizetype groups = sorted.size() == 0 ? 0 : qsizetype(firstRank.back()) + 1;
    const int shift = pieceShift(groups, pool);
    const quint32 inPiece = (quint32(1) << shift) - 1;
    const size_t pieceCount = size_t((groups + inPiece) >> shift);
    LineRanks result;
    std::vector<qsizetype> &begins = result.pieces.begins;
    begins.assign(pieceCount + 1, sorted.size());
    // Texts in order lie all over the file. Each one's rank is written where the text
    // stands, and then spread over its lines in file order: one write at random for each
    // text, instead of a read of where its lines are and a write there. The line ranks'
    // table, not yet written, holds the scatter's places meanwhile.
    result.ofLine = UnitArray<quint32>(static_cast<size_t>(lineCount));
    UnitArray<quint32> textRanks(static_cast<size_t>(sorted.size()));
    const auto ranksOfSlice = [&](size_t k, const auto &put) {
        quint32 rank = firstRank[k];
        for (qsizetype i = slices.begin(k); i < slices.end(k); ++i) {
            const quint8 groupStarts = sorted.groupStart[size_t(i)];
            rank += groupStarts;
            put(rank);
            if ((groupStarts || i == 0) && (rank & inPiece) == 0)
                begins[rank >> shift] = i;
        }
    };
    const RegionPlan plan = regionPlanFor(size_t(sorted.size()));
    if (plan.partitions()) {
        // Where each text's lines begin is read in the same regions, for columnOrder.
        scatterThenGather(textRanks.data(), sorted.order.data(), texts.runStarts.data(), slices,
            result.ofLine.data(), pool, plan, ranksOfSlice);
        result.pieces.sortedHoldsFirstLines = true;
    } else {
        scatterThrough(textRanks.data(), sorted.order.data(), slices, result.ofLine.data(), pool,
            plan, ranksOfSlice);
    }
    // Each piece's lines are counted here, in file order, rather than read at random
    // through the order by columnOrder.
    std::vector<std::vector<qsizetype>> linesOfPiece(slices.count());
    pool.run(slices.count(), [&](size_t k) {
        std::vector<qsizetype> lines(pieceCount, 0);
        for (qsizetype text = slices.begin(k); text < slices.end(k); ++text) {
            const quint32 rank = textRanks[size_t(text)];
            std::fill(result.ofLine.begin() + texts.firstLine(text),
                result.ofLine.begin() + texts.endLine(text), rank);
            lines[rank >> shift] += texts.endLine(text) - texts.firstLine(text);
        }
        linesOfPiece[k] = std::move(lines);
    });
    std::vector<qsizetype> &firstLines = result.pieces.firstLines;
    firstLines.assign(pieceCount + 1, 0);
    for (const std::vector<qsizetype> &lines : linesOfPiece) {
        for (size_t p = 0; p < pieceCount; ++p)
            firstLines[p + 1] += lines[p];
    }
    accumulateStarts(firstLines);
    return result;
}

UnitArray<quint32> columnOrder(const SortedTexts &sorted, const ColumnTexts &texts,
    const OrderPieces &pieces, const UnitArray<quint32> &otherRanks, qsizetype lineCount,
    WorkerPool &pool, UnitArray<quint32> reuse)
{
    UnitArray<quint32> order = std::move(reuse);
    if (order.size() != size_t(lineCount))
        order = UnitArray<quint32>(static_cast<size_t>(lineCount));
    const auto writeAll = [&](const auto &lines) {
        pool.run(pieces.begins.size() - 1, [&](size_t p) {
            GroupLines(sorted, lines, otherRanks)
                .write(pieces.begins[p], pieces.begins[p + 1], order.data() + pieces.firstLines[p]);
        });
    };
    if (pieces.sortedHoldsFirstLines)
        writeAll(LinesFromFirsts(sorted.order.data(), texts, lineCount));
    else
        writeAll(LinesThroughTexts(sorted, texts));
    return order;
}

} // namespace ranking

// SPDX-License-Identifier: MIT
#include "lineorder.h"

#include "parallel.h"
#include "prefetch.h"
#include "workerpool.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace ranking {
namespace {

// Sums counts[k + 1] into where each of the pieces begins.
template<typename T> void accumulateStarts(std::vector<T> &starts)
{
    for (size_t k = 1; k < starts.size(); ++k)
        starts[k] += starts[k - 1];
}

// Slices of the sorted texts that begin where a group begins, then the end.
std::vector<qsizetype> groupAlignedSlices(const SortedTexts &sorted, WorkerPool &pool)
{
    const Slices even(sorted.size(), pool);
    std::vector<qsizetype> begins {0};
    for (size_t k = 1; k < even.count(); ++k) {
        qsizetype at = std::max(even.begin(k), begins.back());
        while (at < sorted.size() && !sorted.groupStart[size_t(at)])
            ++at;
        begins.push_back(at);
    }
    begins.push_back(sorted.size());
    return begins;
}

// Writes the lines of one slice of groups in their order.
class GroupLines
{
public:
    GroupLines(
        const SortedTexts &sorted, const ColumnTexts &texts, const UnitArray<quint32> &otherRanks)
        : m_sorted(sorted)
        , m_texts(texts)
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
            const qsizetype text = textAt(i);
            if (groupEnd == i + 1 && lineCount(text) == 1)
                *out++ = quint32(m_texts.firstLine(text));
            else
                out = writeGroup(i, groupEnd, out);
            i = groupEnd;
        }
    }

private:
    qsizetype textAt(qsizetype i) const { return m_sorted.order[size_t(i)]; }
    qsizetype lineCount(qsizetype text) const
    {
        return m_texts.endLine(text) - m_texts.firstLine(text);
    }
    quint64 keyOf(qsizetype line) const
    {
        return quint64(m_otherRanks[size_t(line)]) << 32 | quint64(line);
    }

    // Asks for the lines of each text ahead, and for their ranks in the other column,
    // however many a group holds.
    void askAhead(qsizetype i, qsizetype end)
    {
        for (; m_linesAskedFor < std::min(end, i + 2 * Ahead); ++m_linesAskedFor)
            prefetch(m_texts.runStarts.data() + textAt(m_linesAskedFor));
        // Only a text that shares its group or has several lines needs the other column's
        // ranks; most have neither.
        for (; m_ranksAskedFor < std::min(end, i + Ahead); ++m_ranksAskedFor) {
            const qsizetype at = m_ranksAskedFor;
            const qsizetype text = textAt(at);
            const bool alone = m_sorted.groupStart[size_t(at)]
                && (at + 1 == m_sorted.size() || m_sorted.groupStart[size_t(at) + 1]);
            if (!alone || lineCount(text) > 1)
                prefetch(m_otherRanks.data() + m_texts.firstLine(text));
        }
    }

    // Within a group, lines in file order already stand in order when the other column's
    // ranks do not fall: most groups are one run of lines.
    quint32 *writeGroup(qsizetype begin, qsizetype end, quint32 *out)
    {
        // Gives use(line) every line of the group, until it returns false.
        const auto eachLine = [&](const auto &use) {
            for (qsizetype g = begin; g < end; ++g) {
                const qsizetype text = textAt(g);
                for (qsizetype line = m_texts.firstLine(text); line < m_texts.endLine(text);
                     ++line) {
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
    const ColumnTexts &m_texts;
    const UnitArray<quint32> &m_otherRanks;
    std::vector<quint64> m_tied;
    qsizetype m_linesAskedFor = 0;
    qsizetype m_ranksAskedFor = 0;
};

} // namespace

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
    accumulateStarts(firstRank);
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

UnitArray<quint32> columnOrder(const SortedTexts &sorted, const ColumnTexts &texts,
    const UnitArray<quint32> &otherRanks, qsizetype lineCount, WorkerPool &pool,
    UnitArray<quint32> reuse)
{
    UnitArray<quint32> order = std::move(reuse);
    if (order.size() != size_t(lineCount))
        order = UnitArray<quint32>(static_cast<size_t>(lineCount));
    const std::vector<qsizetype> begins = groupAlignedSlices(sorted, pool);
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
    accumulateStarts(firstLine);
    pool.run(slices, [&](size_t k) {
        GroupLines(sorted, texts, otherRanks)
            .write(begins[k], begins[k + 1], order.data() + firstLine[k]);
    });
    return order;
}

} // namespace ranking

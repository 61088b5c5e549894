// SPDX-License-Identifier: MIT
#include "linesplitter.h"

#include "blockscan.h"
#include "linestorewriter.h"
#include "prefetch.h"
#include "textscan.h"
#include "workerpool.h"

#include <QtAlgorithms>

#include <algorithm>
#include <vector>

namespace {

// How far ahead of its block the split asks for the text: the branches on each line's end
// keep the processor from running ahead to the next blocks' loads by itself. At 10M lines
// the pieces took 145-170 ms of processor time with it, 375-440 without.
constexpr qsizetype PrefetchBytes = 2048;

template<typename Char> class Splitter
{
    static constexpr qsizetype PrefetchUnits = PrefetchBytes / qsizetype(sizeof(Char));

public:
    Splitter(Char *text, qsizetype size)
        : m_text(text)
        , m_size(size)
    { }

    // The first line start at or after `at`, or `limit` when no line ends before it: the
    // scan stops there, so that pieces inside one long line do not each read to its end.
    // A line starts at 0 and after each line end; the LF of a CR LF belongs to the CR.
    qsizetype firstStartFrom(qsizetype at, qsizetype limit) const
    {
        if (at <= 0)
            return 0;
        if (at >= m_size)
            return m_size;
        const Char before = m_text[at - 1];
        if (before == '\n')
            return at;
        if (before == '\r')
            return m_text[at] == '\n' ? at + 1 : at;
        const Char *const lineEnd = findLineEnd<Char>(m_text + at, m_text + limit);
        return lineEnd == m_text + limit ? limit : after(lineEnd - m_text);
    }

    // Calls visit(start, end, comment) for each line that starts in [start, to); returns
    // where the next line starts. Reads the text a block at a time; a line's end is its
    // first CR or LF, where an LF right after a CR ends nothing, or the text's end.
    template<typename Visit>
    qsizetype forEachLine(qsizetype start, qsizetype to, Visit &&visit) const
    {
        using Scan = BlockScan<Char>;
        to = std::min(to, m_size);
        qsizetype lineStart = start;
        bool comment = false; // whether a "//" starts in the line before this block
        bool carriageReturnBefore = false;
        for (qsizetype block = start; lineStart < to; block += Scan::Units) {
            prefetch(m_text + block + PrefetchUnits);
            const typename Scan::LineMarks marks = Scan::lineMarks(m_text + block);
            quint64 ends = (marks.lineFeeds | marks.carriageReturns)
                & ~(marks.lineFeeds & (marks.carriageReturns << 1 | quint64(carriageReturnBefore)));
            // The text's end ends its last line; the padding after it holds no CR or LF.
            if (m_size - block < Scan::Units)
                ends |= quint64(1) << (m_size - block);
            carriageReturnBefore = marks.carriageReturns >> (Scan::Units - 1);
            for (; ends != 0 && lineStart < to; ends &= ends - 1) {
                const qsizetype end = block + qCountTrailingZeroBits(ends);
                comment = comment
                    || (marks.commentStarts & bitsBetween(lineStart - block, end - block)) != 0;
                visit(lineStart, end, comment);
                comment = false;
                lineStart = after(end);
            }
            comment = comment
                || (marks.commentStarts & bitsBetween(lineStart - block, Scan::Units)) != 0;
        }
        return lineStart;
    }

private:
    static quint64 lowBits(qsizetype count)
    {
        return count >= 64 ? ~quint64(0) : (quint64(1) << count) - 1;
    }
    // Bits [from, to) of a block, where `from` may lie before it or after it.
    static quint64 bitsBetween(qsizetype from, qsizetype to)
    {
        return from >= to ? 0 : lowBits(to) & ~lowBits(std::max<qsizetype>(from, 0));
    }

    // Where the line after a line end at `lineEnd` starts.
    qsizetype after(qsizetype lineEnd) const
    {
        if (lineEnd >= m_size)
            return m_size;
        if (m_text[lineEnd] == '\r' && lineEnd + 1 < m_size && m_text[lineEnd + 1] == '\n')
            return lineEnd + 2;
        return lineEnd + 1;
    }

    Char *const m_text;
    const qsizetype m_size;
};

// A piece keeps the starts of its lines as it finds them while they take no more than a
// quarter of its text's bytes; one of shorter lines reads its text again to write them.
constexpr qsizetype UnitsPerKeptStart = 16;

struct Piece
{
    qsizetype firstStart = 0;
    qsizetype end = 0;
    qsizetype lineCount = 0;
    qsizetype firstLine = 0;
    quint32 *kept = nullptr; // the low 32 bits of its lines' starts, while they fit
    bool startsKept = true;
    std::vector<std::pair<qsizetype, qsizetype>> comments;
    std::vector<LineStoreWriter::Segment> segments; // where the high bits of the starts change
};

// The pieces of a split, and the one table where each keeps its lines' starts as it finds
// them: its pages are taken only as they are written, and all go back when it is freed.
struct Pieces
{
    Pieces(qsizetype size, qsizetype grain)
        : list(size_t(std::max<qsizetype>(1, (size + grain - 1) / grain)))
        , keptEach(size_t(grain / UnitsPerKeptStart + 64))
        , kept(list.size() * keptEach)
    { }

    std::vector<Piece> list;
    const size_t keptEach;
    UnitArray<quint32> kept;
};

// Each piece finds the lines that start in it, on its own thread: neighbouring pieces
// share cache lines. It notes where the high bits of their starts change and where its
// comment lines are. Fills in the pieces and their first line numbers.
template<typename Char>
void findLines(const Splitter<Char> &splitter, qsizetype size, qsizetype grain, Pieces &pieces,
    WorkerPool &pool, qsizetype &lineCount)
{
    pool.run(pieces.list.size(), [&](size_t k) {
        Piece &piece = pieces.list[k];
        const qsizetype from = qsizetype(k) * grain;
        piece.end = std::min(size, from + grain);
        piece.firstStart = splitter.firstStartFrom(from, piece.end);
        piece.kept = pieces.kept.data() + k * pieces.keptEach;
        qsizetype high = -1;
        splitter.forEachLine(
            piece.firstStart, piece.end, [&](qsizetype start, qsizetype end, bool comment) {
                if (comment) {
                    piece.comments.emplace_back(start, end);
                    return;
                }
                if (end == start)
                    return;
                if ((start >> 32) != high) {
                    high = start >> 32;
                    piece.segments.push_back({piece.lineCount, high << 32});
                }
                if (size_t(piece.lineCount) == pieces.keptEach)
                    piece.startsKept = false;
                if (piece.startsKept)
                    piece.kept[piece.lineCount] = quint32(start);
                ++piece.lineCount;
            });
    });
    lineCount = 0;
    for (Piece &piece : pieces.list) {
        piece.firstLine = lineCount;
        for (LineStoreWriter::Segment &segment : piece.segments)
            segment.firstLine += lineCount;
        lineCount += piece.lineCount;
    }
}

// Writes the low 32 bits of each line's start, from what each piece kept or from its text.
template<typename Char>
void writeStarts(
    const Splitter<Char> &splitter, std::vector<Piece> &pieces, WorkerPool &pool, quint32 *starts)
{
    pool.run(pieces.size(), [&](size_t k) {
        Piece &piece = pieces[k];
        quint32 *out = starts + piece.firstLine;
        if (piece.startsKept) {
            std::copy(piece.kept, piece.kept + piece.lineCount, out);
            return;
        }
        splitter.forEachLine(
            piece.firstStart, piece.end, [&](qsizetype start, qsizetype end, bool comment) {
                if (!comment && end > start)
                    *out++ = quint32(start);
            });
    });
}

std::vector<LineStoreWriter::Segment> mergeSegments(
    const std::vector<Piece> &pieces, qsizetype lineCount, qsizetype size)
{
    std::vector<LineStoreWriter::Segment> segments {{0, 0}};
    const auto addSegment = [&](const LineStoreWriter::Segment &segment) {
        if (segment.base != segments.back().base)
            segments.push_back(segment);
    };
    for (const Piece &piece : pieces) {
        for (const LineStoreWriter::Segment &segment : piece.segments)
            addSegment(segment);
    }
    addSegment({lineCount, (size >> 32) << 32});
    return segments;
}

template<typename Char>
bool split(LineStore &store, Char *text, WorkerPool &pool, qsizetype grain,
    const std::function<bool(qsizetype)> &admit)
{
    const qsizetype size = store.textUnits();
    const Splitter<Char> splitter(text, size);
    qsizetype lineCount = 0;
    grain = std::max<qsizetype>(grain, 1);
    Pieces pieces(size, grain);
    findLines(splitter, size, grain, pieces, pool, lineCount);
    if (!admit(lineCount))
        return false;

    UnitArray<quint32> starts(size_t(lineCount) + 1);
    writeStarts(splitter, pieces.list, pool, starts.data());
    pieces.kept.reset();
    starts[size_t(lineCount)] = quint32(size);
    std::vector<LineStoreWriter::Segment> segments = mergeSegments(pieces.list, lineCount, size);

    // Only now, with every piece's lines found, may skipped text be overwritten.
    pool.run(pieces.list.size(), [&](size_t k) {
        for (const auto &[begin, end] : pieces.list[k].comments)
            std::fill(text + begin, text + end, Char('\n'));
    });
    LineStoreWriter::setLines(store, std::move(starts), std::move(segments), lineCount);
    return true;
}

} // namespace

bool splitLines(LineStore &store, WorkerPool &pool, qsizetype grain,
    const std::function<bool(qsizetype lineCount)> &admit)
{
    char *const bytes = LineStoreWriter::textBytes(store);
    if (store.isUtf16())
        return split(store, reinterpret_cast<char16_t *>(bytes), pool, grain, admit);
    return split(store, reinterpret_cast<uchar *>(bytes), pool, grain, admit);
}

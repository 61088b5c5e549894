// SPDX-License-Identifier: MIT
#include "matcher.h"

#include "textscan.h"
#include "utf8.h"
#include "workerpool.h"

#include <QString>

#include <algorithm>
#include <vector>

namespace {

// Lines a piece of the scan covers; a multiple of 64 so that no two pieces share a word
// of the set.
constexpr qsizetype LinesPerPiece = 64 * 256;

bool hasUnpairedSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

// Pieces of lines over the pool; `scan(part)` inserts the lines of its part that match.
template<typename Scan>
LineSet scanPieces(const LineStore &lines, WorkerPool &pool, const Scan &scan)
{
    LineSet found(lines.size());
    found.fillInParts(pool, LinesPerPiece, scan);
    return found;
}

template<typename Char>
LineSet findIn(const LineStore &lines, const Char *units, const Char *needle, qsizetype length,
    WorkerPool &pool)
{
    const SubstringFinder<Char> finder(needle, length);
    return scanPieces(lines, pool, [&](LineSet::Part &part) {
        const qsizetype endLine = part.end();
        const Char *const end = units + lines.lineStart(endLine);
        const Char *from = units + lines.lineStart(part.first());
        qsizetype line = part.first();
        while (from < end) {
            const Char *const hit = finder.find(from, end);
            if (hit == end)
                break;
            // Hits come in order: gallop forward from the last line, then search between.
            const qsizetype offset = hit - units;
            qsizetype step = 1;
            qsizetype below = line; // lineStart(below) <= offset
            qsizetype above = line + 1;
            while (above < endLine && lines.lineStart(above) <= offset) {
                below = above;
                above = std::min(endLine, above + step);
                step *= 2;
            }
            while (above - below > 1) {
                const qsizetype middle = (below + above) / 2;
                if (lines.lineStart(middle) <= offset)
                    below = middle;
                else
                    above = middle;
            }
            line = below;
            part.insert(line);
            ++line;
            from = units + lines.lineStart(line);
        }
    });
}

// A term with a surrogate that has no partner can only be in UTF-16 text, where it may be
// half of a pair: each line is looked at as UTF-16.
LineSet findInUtf16Lines(
    const LineStore &lines, const uchar *units, QStringView term, WorkerPool &pool)
{
    return scanPieces(lines, pool, [&](LineSet::Part &part) {
        for (qsizetype line = part.first(); line < part.end(); ++line) {
            const uchar *const begin = units + lines.lineStart(line);
            const uchar *const lineEnd = findLineEnd(begin, units + lines.lineStart(line + 1));
            if (unitsToString(begin, lineEnd - begin).contains(term))
                part.insert(line);
        }
    });
}

} // namespace

LineSet findMatchingLines(const LineStore &lines, QStringView term, WorkerPool &pool)
{
    if (term.isEmpty())
        return LineSet(lines.size(), true);
    // Lines hold no line ends, so such a term is in none of them; any other term never
    // reaches across the line ends and blanked lines between two lines of the text.
    if (term.contains(u'\n') || term.contains(u'\r'))
        return LineSet(lines.size());
    if (lines.isUtf16())
        return findIn(lines, lines.utf16Units(), term.utf16(), term.size(), pool);
    const uchar *const units = lines.utf8Units();
    if (hasUnpairedSurrogate(term))
        return findInUtf16Lines(lines, units, term, pool);
    const QByteArray needle = term.toUtf8();
    return findIn(
        lines, units, reinterpret_cast<const uchar *>(needle.constData()), needle.size(), pool);
}

#include "matcher.h"

#include "textscan.h"

#include <algorithm>
#include <numeric>

std::vector<quint32> findMatchingLines(const LineStore &lines, QStringView term)
{
    std::vector<quint32> hits;
    if (term.isEmpty()) {
        hits.resize(size_t(lines.size()));
        std::iota(hits.begin(), hits.end(), 0u);
        return hits;
    }
    // Lines hold no line ends, so such a term is in none of them; any other term never
    // reaches across the '\n' that closes each line in the buffer.
    if (term.contains(u'\n') || term.contains(u'\r'))
        return hits;

    const QStringView text = lines.text();
    const char16_t *const base = text.utf16();
    const char16_t *const end = base + text.size();
    const std::vector<qsizetype> &starts = lines.lineStarts();
    const SubstringFinder finder(term);

    auto line = starts.begin();
    const char16_t *from = base;
    while (from < end) {
        const char16_t *const hit = finder.find(from, end);
        if (hit == end)
            break;
        // Hits come in order: gallop forward from the last line instead of searching all.
        const qsizetype offset = hit - base;
        auto bound = line + 1;
        qsizetype step = 1;
        while (bound < starts.end() && *bound <= offset) {
            line = bound;
            bound += std::min<qsizetype>(step, starts.end() - bound);
            step *= 2;
        }
        line = std::upper_bound(line, bound, offset) - 1;
        hits.push_back(quint32(line - starts.begin()));
        from = base + *(line + 1);
    }
    return hits;
}

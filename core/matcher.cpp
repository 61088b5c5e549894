#include "matcher.h"

#include "textscan.h"

#include <algorithm>
#include <numeric>

namespace {

template<typename Char>
std::vector<quint32> findIn(const Char *base, const std::vector<qsizetype> &starts,
    const Char *needle, qsizetype needleLength)
{
    std::vector<quint32> hits;
    const Char *const end = base + starts.back();
    const SubstringFinder<Char> finder(needle, needleLength);
    auto line = starts.begin();
    const Char *from = base;
    while (from < end) {
        const Char *const hit = finder.find(from, end);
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

} // namespace

std::vector<quint32> findMatchingLines(const LineStore &lines, QStringView term)
{
    if (term.isEmpty()) {
        std::vector<quint32> all(size_t(lines.size()));
        std::iota(all.begin(), all.end(), 0u);
        return all;
    }
    // Lines hold no line ends, so such a term is in none of them; any other term never
    // reaches across the '\n' that closes each line in the buffer.
    if (term.contains(u'\n') || term.contains(u'\r'))
        return {};
    if (!lines.isLatin1())
        return findIn(lines.utf16Units(), lines.lineStarts(), term.utf16(), term.size());
    // Text of Latin-1 alone cannot hold a term that is not.
    const auto beyondLatin1 = [](QChar c) { return c.unicode() > 0xFF; };
    if (std::any_of(term.begin(), term.end(), beyondLatin1))
        return {};
    const QByteArray needle = term.toLatin1();
    return findIn(lines.latin1Units(), lines.lineStarts(),
        reinterpret_cast<const uchar *>(needle.constData()), needle.size());
}

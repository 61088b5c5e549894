// SPDX-License-Identifier: MIT
#ifndef BLOCKSCAN_H
#define BLOCKSCAN_H

#include <QtGlobal>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define OXBROOK_BLOCKSCAN_SSE2 1
#endif

// Masks over a block of 64 bytes of UTF-8 (uchar) or UTF-16 (char16_t) text, bit i for
// the block's unit i: a pass over many short lines looks at each byte once, where a search
// from each line's start pays a call and a vector's setup for every line. Every function
// reads the block and the unit after it, so the text needs that much after its end
// (LineStore::PaddingBytes), and there units that are not CR, LF or '/'.
template<typename Char> struct BlockScan
{
    static constexpr int Units = int(64 / sizeof(Char));

    // Where the units are LF, CR, and where a "//" starts.
    struct LineMarks
    {
        quint64 lineFeeds;
        quint64 carriageReturns;
        quint64 commentStarts;
    };

    static LineMarks lineMarks(const Char *block)
    {
#ifdef OXBROOK_BLOCKSCAN_SSE2
        const quint64 slashes = equalUnits(block, '/');
        return {equalUnits(block, '\n'), equalUnits(block, '\r'),
            commentStartsOf(slashes, block[Units] == '/')};
#else
        return lineMarksPlain(block);
#endif
    }

    // Where the units are one of a, b, c and d.
    static quint64 unitsOf(const Char *block, char16_t a, char16_t b, char16_t c, char16_t d)
    {
#ifdef OXBROOK_BLOCKSCAN_SSE2
        return equalUnits(block, a) | equalUnits(block, b) | equalUnits(block, c)
            | equalUnits(block, d);
#else
        return unitsOfPlain(block, a, b, c, d);
#endif
    }

    // The same one unit at a time: what the vectors must agree with.
    static LineMarks lineMarksPlain(const Char *block)
    {
        LineMarks marks {0, 0, 0};
        for (int i = 0; i < Units; ++i) {
            const quint64 bit = quint64(1) << i;
            marks.lineFeeds |= block[i] == '\n' ? bit : 0;
            marks.carriageReturns |= block[i] == '\r' ? bit : 0;
            marks.commentStarts |= block[i] == '/' && block[i + 1] == '/' ? bit : 0;
        }
        return marks;
    }

    static quint64 unitsOfPlain(const Char *block, char16_t a, char16_t b, char16_t c, char16_t d)
    {
        quint64 found = 0;
        for (int i = 0; i < Units; ++i) {
            const char16_t unit = block[i];
            if (unit == a || unit == b || unit == c || unit == d)
                found |= quint64(1) << i;
        }
        return found;
    }

private:
    static quint64 commentStartsOf(quint64 slashes, bool slashAfter)
    {
        return slashes & (slashes >> 1 | quint64(slashAfter) << (Units - 1));
    }

#ifdef OXBROOK_BLOCKSCAN_SSE2
    static __m128i load(const Char *p)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    }

    // Where the block's units equal `unit`.
    static quint64 equalUnits(const Char *block, char16_t unit)
    {
        quint64 mask = 0;
        if constexpr (sizeof(Char) == 1) {
            const __m128i wanted = _mm_set1_epi8(char(unit));
            for (int i = 0; i < 4; ++i) {
                const __m128i hit = _mm_cmpeq_epi8(load(block + 16 * i), wanted);
                mask |= quint64(unsigned(_mm_movemask_epi8(hit))) << (16 * i);
            }
        } else {
            // Two vectors of eight units packed into one of sixteen bytes, each 0 or -1.
            const __m128i wanted = _mm_set1_epi16(short(unit));
            for (int i = 0; i < 2; ++i) {
                const __m128i low = _mm_cmpeq_epi16(load(block + 16 * i), wanted);
                const __m128i high = _mm_cmpeq_epi16(load(block + 16 * i + 8), wanted);
                mask |= quint64(unsigned(_mm_movemask_epi8(_mm_packs_epi16(low, high))))
                    << (16 * i);
            }
        }
        return mask;
    }
#endif
};

#endif // BLOCKSCAN_H

// SPDX-License-Identifier: MIT
#ifndef UNITCHECKS_H
#define UNITCHECKS_H

#include <QtGlobal>

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define OXBROOK_UNITCHECKS_SSE2 1
#endif

// Checks over every unit of a short text of UTF-8 (uchar) or UTF-16 (char16_t), 16 bytes
// at a time and inline: the texts of index lines are a few dozen units, where a call to
// memcmp or a loop of one unit at a time costs more than the check. Each reads up to 16
// bytes past the text's end, which must be readable (LineStore::PaddingBytes).
template<typename Char> struct UnitChecks
{
    // Whether a[0, length) and b[0, length) hold the same units.
    static bool same(const Char *a, const Char *b, qsizetype length)
    {
#ifdef OXBROOK_UNITCHECKS_SSE2
        for (qsizetype at = 0; at < length; at += Lanes) {
            const unsigned differ = ~unsigned(_mm_movemask_epi8(equal(load(a + at), load(b + at))));
            if (differ & lanes(length - at))
                return false;
        }
        return true;
#else
        return std::equal(a, a + length, b);
#endif
    }

    // Whether a[0, aLength) and b[0, bLength) are other texts. Their lengths and first 16
    // bytes are compared together, without a branch on either: texts of one length that
    // differ early are common, and a branch on their lengths would be mispredicted half the
    // time.
    static bool differ(const Char *a, qsizetype aLength, const Char *b, qsizetype bLength)
    {
#ifdef OXBROOK_UNITCHECKS_SSE2
        const unsigned firstDiffer
            = ~unsigned(_mm_movemask_epi8(equal(load(a), load(b)))) & lanes(aLength);
        if ((aLength != bLength) | (firstDiffer != 0))
            return true;
        return aLength > Lanes && !same(a + Lanes, b + Lanes, aLength - Lanes);
#else
        return aLength != bLength || !std::equal(a, a + aLength, b);
#endif
    }

    // Whether any unit is above `bound`.
    static bool anyAbove(const Char *units, qsizetype length, Char bound)
    {
#ifdef OXBROOK_UNITCHECKS_SSE2
        const __m128i high = splat(bound);
        for (qsizetype at = 0; at < length; at += Lanes) {
            if (nonZero(subtractOrZero(load(units + at), high)) & lanes(length - at))
                return true;
        }
        return false;
#else
        return std::any_of(units, units + length, [&](Char unit) { return unit > bound; });
#endif
    }

    // Whether every unit is in [low, high].
    static bool allWithin(const Char *units, qsizetype length, Char low, Char high)
    {
#ifdef OXBROOK_UNITCHECKS_SSE2
        const __m128i lowest = splat(low);
        const __m128i highest = splat(high);
        for (qsizetype at = 0; at < length; at += Lanes) {
            const __m128i chunk = load(units + at);
            const __m128i outside
                = _mm_or_si128(subtractOrZero(chunk, highest), subtractOrZero(lowest, chunk));
            if (nonZero(outside) & lanes(length - at))
                return false;
        }
        return true;
#else
        return std::all_of(
            units, units + length, [&](Char unit) { return unit >= low && unit <= high; });
#endif
    }

private:
#ifdef OXBROOK_UNITCHECKS_SSE2
    static constexpr qsizetype Lanes = qsizetype(16 / sizeof(Char));

    // The mask bits of a vector's first `count` units, all of them from Lanes on.
    static unsigned lanes(qsizetype count)
    {
        return count >= Lanes ? 0xFFFFu : (1u << (count * qsizetype(sizeof(Char)))) - 1;
    }
    static __m128i load(const Char *p)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    }
    static __m128i splat(Char unit)
    {
        if constexpr (sizeof(Char) == 1)
            return _mm_set1_epi8(char(unit));
        else
            return _mm_set1_epi16(short(unit));
    }
    static __m128i equal(__m128i a, __m128i b)
    {
        if constexpr (sizeof(Char) == 1)
            return _mm_cmpeq_epi8(a, b);
        else
            return _mm_cmpeq_epi16(a, b);
    }
    // a - b where a is above b, else 0: unsigned, unit by unit.
    static __m128i subtractOrZero(__m128i a, __m128i b)
    {
        if constexpr (sizeof(Char) == 1)
            return _mm_subs_epu8(a, b);
        else
            return _mm_subs_epu16(a, b);
    }
    // The mask bits of the units that are not 0.
    static unsigned nonZero(__m128i units)
    {
        return ~unsigned(_mm_movemask_epi8(equal(units, _mm_setzero_si128())));
    }
#endif
};

#endif // UNITCHECKS_H

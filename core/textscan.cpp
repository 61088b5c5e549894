// SPDX-License-Identifier: MIT
#include "textscan.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
// Scans ranges of 8-bit or 16-bit units for given units, surrogates or a substring, and returns
// the range's end when nothing is found. Where SSE2 is available the scans take 16 bytes at a time
// and leave the rest to a plain loop. SubstringFinder::find checks only starts whose first and
// last units match; once failed ones cost too much, it hands over to findTwoWay, which relies on
// the split and shift worked out in the constructor.
#define OXBROOK_HAVE_SSE2 1
#endif

namespace {

#ifdef OXBROOK_HAVE_SSE2
// The mask must not be zero, for which neither intrinsic gives a defined index; callers test it
// first.
inline int countTrailingZeros(unsigned mask)
{
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long index;
    _BitScanForward(&index, mask);
    return int(index);
#else
    return __builtin_ctz(mask);
#endif
}

// One 16-byte vector of units, and how a comparison's mask maps back onto them.
template<typename Char> struct Lanes;

template<> struct Lanes<uchar>
{
    static constexpr int Count = 16;
    static constexpr int MaskBitsPerUnit = 1;
    static __m128i splat(uchar unit) { return _mm_set1_epi8(char(unit)); }
    static __m128i equal(__m128i a, __m128i b) { return _mm_cmpeq_epi8(a, b); }
};

template<> struct Lanes<char16_t>
{
    static constexpr int Count = 8;
    // The mask has one bit for each byte, so a matching 16-bit unit sets two: unit 3 sets bits 6
    // and 7, and 6 / 2 gives 3 back.
    static constexpr int MaskBitsPerUnit = 2;
    static __m128i splat(char16_t unit) { return _mm_set1_epi16(short(unit)); }
    static __m128i equal(__m128i a, __m128i b) { return _mm_cmpeq_epi16(a, b); }
};

template<typename Char> inline __m128i load(const Char *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}
#endif

} // namespace

template<typename Char>
const Char *findFirstOf(
    const Char *p, const Char *end, char16_t a, char16_t b, char16_t c, char16_t d)
{
#ifdef OXBROOK_HAVE_SSE2
    using L = Lanes<Char>;
    const __m128i va = L::splat(Char(a));
    const __m128i vb = L::splat(Char(b));
    const __m128i vc = L::splat(Char(c));
    const __m128i vd = L::splat(Char(d));
    for (; end - p >= L::Count; p += L::Count) {
        const __m128i chunk = load(p);
        const __m128i hit = _mm_or_si128(_mm_or_si128(L::equal(chunk, va), L::equal(chunk, vb)),
            _mm_or_si128(L::equal(chunk, vc), L::equal(chunk, vd)));
        if (const unsigned mask = unsigned(_mm_movemask_epi8(hit)))
            return p + countTrailingZeros(mask) / L::MaskBitsPerUnit;
    }
#endif
    for (; p < end; ++p) {
        if (*p == a || *p == b || *p == c || *p == d)
            return p;
    }
    return end;
}

template<typename Char> const Char *findLineEnd(const Char *from, const Char *end)
{
    return findFirstOf<Char>(from, end, '\n', '\r', '\r', '\r');
}

const char16_t *findSurrogate(const char16_t *p, const char16_t *end)
{
#ifdef OXBROOK_HAVE_SSE2
    // Surrogates share their top five bits: 0xDC00 & 0xF800 is 0xD800, while 0xE000 stays 0xE000.
    const __m128i range = _mm_set1_epi16(short(0xF800));
    const __m128i surrogates = _mm_set1_epi16(short(0xD800));
    for (; end - p >= 8; p += 8) {
        const __m128i hit = _mm_cmpeq_epi16(_mm_and_si128(load(p), range), surrogates);
        if (const unsigned mask = unsigned(_mm_movemask_epi8(hit)))
            return p + countTrailingZeros(mask) / 2;
    }
#endif
    for (; p < end; ++p) {
        if ((*p & 0xF800) == 0xD800)
            return p;
    }
    return end;
}

namespace {

// The critical factorization of a needle (Crochemore and Perrin): the split point of the
// larger of its two maximal suffixes, by the order of units and by its reverse, and the
// period of that suffix.
template<typename Char>
qsizetype criticalFactorization(const Char *needle, qsizetype length, qsizetype *period)
{
    // Returns the index just before the suffix, so -1 means the whole needle. j is the same index
    // for the rival suffix, k the offset compared in both, and p the period found so far. For
    // "abab" the forward order gives 0 with period 2 (suffix "bab"), the reversed order -1.
    const auto maximalSuffix = [&](bool reversed, qsizetype *suffixPeriod) {
        qsizetype suffix = -1;
        qsizetype j = 0;
        qsizetype k = 1;
        qsizetype p = 1;
        while (j + k < length) {
            const Char a = needle[j + k];
            const Char b = needle[suffix + k];
            if (reversed ? b < a : a < b) {
                j += k;
                k = 1;
                p = j - suffix;
            } else if (a == b) {
                if (k != p) {
                    ++k;
                } else {
                    j += p;
                    k = 1;
                }
            } else {
                suffix = j++;
                k = p = 1;
            }
        }
        *suffixPeriod = p;
        return suffix;
    };
    qsizetype forwardPeriod = 1;
    qsizetype reversedPeriod = 1;
    const qsizetype forward = maximalSuffix(false, &forwardPeriod);
    const qsizetype reversed = maximalSuffix(true, &reversedPeriod);
    if (reversed < forward) {
        *period = forwardPeriod;
        return forward + 1;
    }
    *period = reversedPeriod;
    return reversed + 1;
}

} // namespace

template<typename Char>
SubstringFinder<Char>::SubstringFinder(const Char *needle, qsizetype length)
    : m_needle(needle)
    , m_length(length)
{
    Q_ASSERT(length > 0);
    m_critical = criticalFactorization(needle, length, &m_period);
    // The suffix's period holds for the whole needle only if the part before the split repeats
    // too. "abab" splits at 1 with period 2 and passes; "aab" splits at 2 with period 1 and fails,
    // since "aa" differs from "ab".
    m_periodic = m_critical + m_period <= length
        && std::equal(needle, needle + m_critical, needle + m_period);
    // Without such a period, the longer side plus one is still a shift that skips no match: 3 for
    // "aab".
    if (!m_periodic)
        m_period = std::max(m_critical, length - m_critical) + 1;
}

template<typename Char>
const Char *SubstringFinder<Char>::findTwoWay(const Char *from, const Char *end) const
{
    const Char *const needle = m_needle;
    const qsizetype length = m_length;
    const qsizetype critical = m_critical;
    const qsizetype last = (end - from) - length; // the last start, inclusive
    // How many leading units of the needle are already known to match at j.
    qsizetype memory = 0;
    for (qsizetype j = 0; j <= last;) {
        qsizetype i = std::max(critical, memory);
        while (i < length && needle[i] == from[i + j])
            ++i;
        if (i < length) {
            // The right part matched up to i, and the critical split rules out the starts that
            // this skips. The known prefix no longer applies after such a shift.
            j += i - critical + 1;
            memory = 0;
            continue;
        }
        i = critical - 1;
        const qsizetype stop = m_periodic ? memory : 0;
        while (i >= stop && needle[i] == from[i + j])
            --i;
        if (i < stop)
            return from + j;
        j += m_period;
        // After a shift by the period, the needle's first length - m_period units lie on text that
        // the right part has just matched: 2 of 4 for "abab".
        memory = m_periodic ? length - m_period : 0;
    }
    return end;
}

template<typename Char>
const Char *SubstringFinder<Char>::find(const Char *from, const Char *end) const
{
    const Char *const needle = m_needle;
    const qsizetype length = m_length;
    if (end - from < length)
        return end;
    const Char *const lastStart = end - length; // inclusive
    const size_t middleBytes = length > 2 ? size_t(length - 2) * sizeof(Char) : 0;
    const auto matchesAt = [&](const Char *p) {
        return length < 3 || std::memcmp(p + 1, needle + 1, middleBytes) == 0;
    };
    // Units compared beyond the scan itself; past a multiple of what was scanned, the
    // candidates cost more than a linear search would.
    qsizetype checked = 0;
    // Each failed candidate counts as a whole needle, even if memcmp stopped early. After 1000
    // units scanned the limit is 8096, which a 20-unit needle passes at its 405th failure.
    const auto tooCostly
        = [&](const Char *p) { return length > 16 && checked > 4 * (p - from) + 4096; };
    const Char *p = from;
#ifdef OXBROOK_HAVE_SSE2
    using L = Lanes<Char>;
    const __m128i first = L::splat(needle[0]);
    const __m128i lastUnit = L::splat(needle[length - 1]);
    constexpr unsigned UnitMask = (1u << L::MaskBitsPerUnit) - 1;
    // Every lane must be a possible start; then the second load, from p + length - 1, stays within
    // the text too.
    for (; lastStart - p >= L::Count - 1; p += L::Count) {
        const __m128i candidates
            = _mm_and_si128(L::equal(load(p), first), L::equal(load(p + length - 1), lastUnit));
        unsigned mask = unsigned(_mm_movemask_epi8(candidates));
        while (mask) {
            const int lane = countTrailingZeros(mask) / L::MaskBitsPerUnit;
            if (matchesAt(p + lane))
                return p + lane;
            checked += length;
            // Clears all bits of the lane; with 16-bit units, one left over would bring up the
            // same lane again.
            mask &= ~(UnitMask << (lane * L::MaskBitsPerUnit));
        }
        if (tooCostly(p))
            return findTwoWay(p, end);
    }
#endif
    for (; p <= lastStart; ++p) {
        if (*p == needle[0] && p[length - 1] == needle[length - 1]) {
            if (matchesAt(p))
                return p;
            checked += length;
            if (tooCostly(p))
                return findTwoWay(p, end);
        }
    }
    return end;
}

// The templates are defined in this source file, so others can link only against the unit types
// instantiated here.
template const uchar *findLineEnd(const uchar *, const uchar *);
template const char16_t *findLineEnd(const char16_t *, const char16_t *);
template const uchar *findFirstOf(
    const uchar *, const uchar *, char16_t, char16_t, char16_t, char16_t);
template const char16_t *findFirstOf(
    const char16_t *, const char16_t *, char16_t, char16_t, char16_t, char16_t);
template class SubstringFinder<uchar>;
template class SubstringFinder<char16_t>;

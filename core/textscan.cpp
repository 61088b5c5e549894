#include "textscan.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define OXBROOK_HAVE_SSE2 1
#endif

namespace {

#ifdef OXBROOK_HAVE_SSE2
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
    static constexpr int MaskBitsPerUnit = 2;
    static __m128i splat(char16_t unit) { return _mm_set1_epi16(short(unit)); }
    static __m128i equal(__m128i a, __m128i b) { return _mm_cmpeq_epi16(a, b); }
};

template<typename Char> inline __m128i load(const Char *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}
#endif

// The first unit in [p, end) that is one of three (repeat one to look for fewer).
template<typename Char>
const Char *findAnyOf(const Char *p, const Char *end, Char a, Char b, Char c)
{
#ifdef OXBROOK_HAVE_SSE2
    using L = Lanes<Char>;
    const __m128i va = L::splat(a);
    const __m128i vb = L::splat(b);
    const __m128i vc = L::splat(c);
    for (; end - p >= L::Count; p += L::Count) {
        const __m128i chunk = load(p);
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(L::equal(chunk, va), L::equal(chunk, vb)), L::equal(chunk, vc));
        if (const unsigned mask = unsigned(_mm_movemask_epi8(hit)))
            return p + countTrailingZeros(mask) / L::MaskBitsPerUnit;
    }
#endif
    for (; p < end; ++p) {
        if (*p == a || *p == b || *p == c)
            return p;
    }
    return end;
}

} // namespace

template<typename Char> const Char *findLineEnd(const Char *from, const Char *end)
{
    return findAnyOf<Char>(from, end, '\n', '\r', '\r');
}

template<typename Char> const Char *findLineEndOrComment(const Char *p, const Char *end)
{
#ifdef OXBROOK_HAVE_SSE2
    // A '/' counts only with another right after it: compare each unit and its successor.
    using L = Lanes<Char>;
    const __m128i lf = L::splat('\n');
    const __m128i cr = L::splat('\r');
    const __m128i slash = L::splat('/');
    for (; end - p > L::Count; p += L::Count) {
        const __m128i here = load(p);
        const __m128i lineEnd = _mm_or_si128(L::equal(here, lf), L::equal(here, cr));
        const __m128i comment = _mm_and_si128(L::equal(here, slash), L::equal(load(p + 1), slash));
        if (const unsigned mask = unsigned(_mm_movemask_epi8(_mm_or_si128(lineEnd, comment))))
            return p + countTrailingZeros(mask) / L::MaskBitsPerUnit;
    }
#endif
    for (; p < end; ++p) {
        if (*p == '\n' || *p == '\r' || (*p == '/' && p + 1 < end && p[1] == '/'))
            return p;
    }
    return end;
}

template<typename Char> const Char *findColonOrTab(const Char *from, const Char *end)
{
    return findAnyOf<Char>(from, end, ':', '\t', '\t');
}

template<typename Char>
SubstringFinder<Char>::SubstringFinder(const Char *needle, qsizetype length)
    : m_needle(needle)
    , m_length(length)
{
    Q_ASSERT(length > 0);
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
    const Char *p = from;
#ifdef OXBROOK_HAVE_SSE2
    // Compare the first and the last unit at a vector of candidate positions at once,
    // and look at the middle only where both agree.
    using L = Lanes<Char>;
    const __m128i first = L::splat(needle[0]);
    const __m128i last = L::splat(needle[length - 1]);
    constexpr unsigned UnitMask = (1u << L::MaskBitsPerUnit) - 1;
    for (; lastStart - p >= L::Count - 1; p += L::Count) {
        const __m128i candidates
            = _mm_and_si128(L::equal(load(p), first), L::equal(load(p + length - 1), last));
        unsigned mask = unsigned(_mm_movemask_epi8(candidates));
        while (mask) {
            const int lane = countTrailingZeros(mask) / L::MaskBitsPerUnit;
            if (matchesAt(p + lane))
                return p + lane;
            mask &= ~(UnitMask << (lane * L::MaskBitsPerUnit));
        }
    }
#endif
    for (; p <= lastStart; ++p) {
        if (*p == needle[0] && p[length - 1] == needle[length - 1] && matchesAt(p))
            return p;
    }
    return end;
}

template const uchar *findLineEnd(const uchar *, const uchar *);
template const char16_t *findLineEnd(const char16_t *, const char16_t *);
template const uchar *findLineEndOrComment(const uchar *, const uchar *);
template const char16_t *findLineEndOrComment(const char16_t *, const char16_t *);
template const uchar *findColonOrTab(const uchar *, const uchar *);
template const char16_t *findColonOrTab(const char16_t *, const char16_t *);
template class SubstringFinder<uchar>;
template class SubstringFinder<char16_t>;

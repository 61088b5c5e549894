#include "textscan.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define OXBROOK_HAVE_SSE2 1
#endif

namespace {

inline bool isLineEnd(char16_t c)
{
    return c == u'\n' || c == u'\r';
}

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

inline __m128i load8(const char16_t *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}
#endif

template<bool WithSlash> const char16_t *findSpecial(const char16_t *p, const char16_t *end)
{
#ifdef OXBROOK_HAVE_SSE2
    const __m128i lf = _mm_set1_epi16('\n');
    const __m128i cr = _mm_set1_epi16('\r');
    const __m128i slash = _mm_set1_epi16('/');
    for (; end - p >= 8; p += 8) {
        const __m128i chunk = load8(p);
        __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(chunk, lf), _mm_cmpeq_epi16(chunk, cr));
        if (WithSlash)
            hit = _mm_or_si128(hit, _mm_cmpeq_epi16(chunk, slash));
        if (const unsigned mask = unsigned(_mm_movemask_epi8(hit)))
            return p + countTrailingZeros(mask) / 2;
    }
#endif
    for (; p < end; ++p) {
        if (isLineEnd(*p) || (WithSlash && *p == u'/'))
            return p;
    }
    return end;
}

} // namespace

const char16_t *findLineEnd(const char16_t *from, const char16_t *end)
{
    return findSpecial<false>(from, end);
}

const char16_t *findLineEndOrSlash(const char16_t *from, const char16_t *end)
{
    return findSpecial<true>(from, end);
}

SubstringFinder::SubstringFinder(QStringView needle)
    : m_needle(needle)
{
    Q_ASSERT(!needle.isEmpty());
}

const char16_t *SubstringFinder::find(const char16_t *from, const char16_t *end) const
{
    const char16_t *needle = m_needle.utf16();
    const qsizetype length = m_needle.size();
    if (end - from < length)
        return end;
    const char16_t *const lastStart = end - length; // inclusive
    const size_t middleBytes = length > 2 ? size_t(length - 2) * sizeof(char16_t) : 0;
    const auto matchesAt = [&](const char16_t *p) {
        return length < 3 || std::memcmp(p + 1, needle + 1, middleBytes) == 0;
    };
    const char16_t *p = from;
#ifdef OXBROOK_HAVE_SSE2
    // Compare the first and the last code unit of eight candidate positions at once,
    // and look at the middle only where both agree.
    const __m128i first = _mm_set1_epi16(short(needle[0]));
    const __m128i last = _mm_set1_epi16(short(needle[length - 1]));
    for (; lastStart - p >= 7; p += 8) {
        const __m128i candidates = _mm_and_si128(
            _mm_cmpeq_epi16(load8(p), first), _mm_cmpeq_epi16(load8(p + length - 1), last));
        unsigned mask = unsigned(_mm_movemask_epi8(candidates));
        while (mask) {
            const int lane = countTrailingZeros(mask) / 2;
            if (matchesAt(p + lane))
                return p + lane;
            mask &= ~(3u << (lane * 2));
        }
    }
#endif
    for (; p <= lastStart; ++p) {
        if (*p == needle[0] && p[length - 1] == needle[length - 1] && matchesAt(p))
            return p;
    }
    return end;
}

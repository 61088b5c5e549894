// SPDX-License-Identifier: MIT
#include "utf8.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define OXBROOK_UTF8_SSE2 1
#endif

namespace {

constexpr qsizetype MaxSequenceBytes = 4;

bool isContinuation(uchar byte)
{
    return (byte & 0xC0) == 0x80;
}

// Length of the ASCII run at the start of [p, end).
qsizetype asciiPrefix(const uchar *p, const uchar *end)
{
    const uchar *const begin = p;
#ifdef OXBROOK_UTF8_SSE2
    for (; end - p >= 16; p += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        if (_mm_movemask_epi8(chunk) != 0)
            break;
    }
#endif
    while (p < end && *p < 0x80)
        ++p;
    return p - begin;
}

qsizetype sequenceLength(uchar lead)
{
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
}

// The length of the well-formed multi-byte sequence that `lead` begins, as Qt's decoder
// reads it: no overlong forms, no surrogates, nothing past U+10FFFF, complete before `end`.
// 0 if there is none (and for ASCII).
qsizetype wellFormedLength(const uchar *lead, const uchar *end)
{
    qsizetype size;
    char32_t value;
    if (*lead >= 0xC2 && *lead <= 0xDF) {
        size = 2;
        value = *lead & 0x1F;
    } else if (*lead >= 0xE0 && *lead <= 0xEF) {
        size = 3;
        value = *lead & 0x0F;
    } else if (*lead >= 0xF0 && *lead <= 0xF4) {
        size = 4;
        value = *lead & 0x07;
    } else {
        return 0; // a stray continuation, an overlong lead or no lead at all
    }
    if (end - lead < size)
        return 0;
    for (qsizetype i = 1; i < size; ++i) {
        if (!isContinuation(lead[i]))
            return 0;
        value = value << 6 | (lead[i] & 0x3F);
    }
    if ((size == 3 && value < 0x800) || (size == 4 && value < 0x10000) || value > 0x10FFFF
        || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return size;
}

} // namespace

qsizetype undecodableUtf8Bytes(const uchar *from, const uchar *stop, const uchar *end)
{
    qsizetype undecodable = 0;
    const uchar *p = from;
    while (p < stop) {
        p += asciiPrefix(p, stop);
        if (p == stop)
            break;
        // Where no sequence starts, the decoder gives U+FFFD for the one byte and reads on
        // from the next.
        const qsizetype length = wellFormedLength(p, end);
        undecodable += length == 0 ? 1 : 0;
        p += length == 0 ? 1 : length;
    }
    return undecodable;
}

const uchar *firstSequenceFrom(const uchar *text, const uchar *at, const uchar *end)
{
    // Look back over at most three continuation bytes for the byte that leads them.
    const uchar *lead = at;
    for (qsizetype i = 1; i < MaxSequenceBytes && lead > text && isContinuation(lead[-1]); ++i)
        --lead;
    if (lead == text)
        return at;
    --lead;
    if (isContinuation(*lead))
        return at; // more continuation bytes than any sequence has: they are stray
    // A lead whose sequence is not well formed is one byte the decoder reads past: the
    // bytes after it start sequences of their own.
    const uchar *const next = lead + wellFormedLength(lead, end);
    return next > at ? next : at;
}

qsizetype utf8SafeCut(const uchar *text, qsizetype length)
{
    for (qsizetype i = length - 1; i >= 0 && i >= length - MaxSequenceBytes; --i) {
        if (isContinuation(text[i]))
            continue;
        return i + sequenceLength(text[i]) <= length ? length : i;
    }
    return length;
}

QString unitsToString(const uchar *units, qsizetype length)
{
    // QString::fromUtf8 drops a byte-order mark at the start; inside a line it is text.
    if (length >= 3 && units[0] == 0xEF && units[1] == 0xBB && units[2] == 0xBF)
        return QChar(QChar::ByteOrderMark) + unitsToString(units + 3, length - 3);
    return QString::fromUtf8(reinterpret_cast<const char *>(units), length);
}

QString unitsToString(const char16_t *units, qsizetype length)
{
    return QString(reinterpret_cast<const QChar *>(units), length);
}

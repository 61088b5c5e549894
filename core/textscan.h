// SPDX-License-Identifier: MIT
#ifndef TEXTSCAN_H
#define TEXTSCAN_H

#include <QtGlobal>

// Scanning primitives over UTF-8 (uchar) or UTF-16 (char16_t) text, vectorised
// where the processor allows.

// The first '\n' or '\r' in [from, end), or end.
template<typename Char> const Char *findLineEnd(const Char *from, const Char *end);
// The first unit in [from, end) that equals one of a, b, c or d, or end.
template<typename Char>
const Char *findFirstOf(
    const Char *from, const Char *end, char16_t a, char16_t b, char16_t c, char16_t d);

// The first UTF-16 surrogate (U+D800 to U+DFFF) in [from, end), or end.
const char16_t *findSurrogate(const char16_t *from, const char16_t *end);

// Finds a fixed, non-empty needle: exact units. Candidates are found by comparing the
// first and the last unit of many positions at once; when checking them costs far more
// than the text scanned, as it can for long needles in repetitive text, the search goes
// on with the Two-Way algorithm, so that no search is worse than linear.
template<typename Char> class SubstringFinder
{
public:
    SubstringFinder(const Char *needle, qsizetype length);
    // The first occurrence starting in [from, end), or end.
    const Char *find(const Char *from, const Char *end) const;

private:
    // Reaches findTwoWay() on its own: textscan_testing.h.
    friend struct SubstringFinderTesting;
    // The same as find(), by the Two-Way algorithm alone.
    const Char *findTwoWay(const Char *from, const Char *end) const;

    const Char *m_needle;
    qsizetype m_length;
    qsizetype m_critical = 0; // the critical factorization: needle = u v, |u| = m_critical
    qsizetype m_period = 1;
    bool m_periodic = false;
};

#endif // TEXTSCAN_H

#ifndef TEXTSCAN_H
#define TEXTSCAN_H

#include <QtGlobal>

// Scanning primitives over Latin-1 (uchar) or UTF-16 (char16_t) text, vectorised where
// the processor allows.

// The first '\n' or '\r' in [from, end), or end.
template<typename Char> const Char *findLineEnd(const Char *from, const Char *end);
// The first '\n' or '\r', or the first "//", in [from, end), or end.
template<typename Char> const Char *findLineEndOrComment(const Char *from, const Char *end);
// The first ':' or '\t' in [from, end), or end.
template<typename Char> const Char *findColonOrTab(const Char *from, const Char *end);

// Finds a fixed, non-empty needle: exact units.
template<typename Char> class SubstringFinder
{
public:
    SubstringFinder(const Char *needle, qsizetype length);
    // The first occurrence starting in [from, end), or end.
    const Char *find(const Char *from, const Char *end) const;

private:
    const Char *m_needle;
    qsizetype m_length;
};

#endif // TEXTSCAN_H

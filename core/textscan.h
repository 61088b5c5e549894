#ifndef TEXTSCAN_H
#define TEXTSCAN_H

#include <QStringView>

// Scanning primitives over UTF-16 text, vectorised where the processor allows.

// The first '\n' or '\r' in [from, end), or end.
const char16_t *findLineEnd(const char16_t *from, const char16_t *end);
// The first '\n', '\r' or '/' in [from, end), or end.
const char16_t *findLineEndOrSlash(const char16_t *from, const char16_t *end);

// Finds a fixed, non-empty needle: exact, case-sensitive code units.
class SubstringFinder
{
public:
    explicit SubstringFinder(QStringView needle);
    // The first occurrence starting in [from, end), or end.
    const char16_t *find(const char16_t *from, const char16_t *end) const;

private:
    QStringView m_needle;
};

#endif // TEXTSCAN_H

// SPDX-License-Identifier: MIT
#include "fields.h"

#include "textscan.h"

// Finds both fields in at most two forward scans, the second made only when the first stops at a
// FieldSeparator.
template<typename Char> FieldBounds fieldBounds(const Char *line, const Char *end)
{
    const auto partEnd = [end](const Char *from) {
        return findFirstOf<Char>(from, end, FieldSeparator, NoteSeparator, u'\r', u'\n');
    };
    const Char *const firstEnd = partEnd(line);
    // Without a second field its range is empty, not invalid: "ab\tc:d" gives {2, 2, 2}, as the
    // scan stops before the note's colon.
    if (firstEnd == end || *firstEnd != FieldSeparator)
        return {firstEnd - line, firstEnd - line, firstEnd - line};
    const Char *const secondEnd = partEnd(firstEnd + 1);
    return {firstEnd - line, firstEnd + 1 - line, secondEnd - line};
}

template FieldBounds fieldBounds(const uchar *, const uchar *);
template FieldBounds fieldBounds(const char16_t *, const char16_t *);

// SPDX-License-Identifier: MIT
#ifndef FIELDS_H
#define FIELDS_H

#include <QtGlobal>

// What parts an index line has. Text from the first NoteSeparator on is a note: it takes
// part in matching only. The rest splits at each FieldSeparator: the first field is the
// image file, the second the texture name, and later fields are never shown.
constexpr char16_t FieldSeparator = u':';
constexpr char16_t NoteSeparator = u'\t';

// Where the parts of a line lie, in units from its start.
struct FieldBounds
{
    qsizetype imageFileEnd; // the image file is [0, imageFileEnd)
    qsizetype textureNameBegin; // the texture name is [textureNameBegin, textureNameEnd)
    qsizetype textureNameEnd;

    qsizetype begin(int column) const { return column == 0 ? 0 : textureNameBegin; }
    qsizetype end(int column) const { return column == 0 ? imageFileEnd : textureNameEnd; }
};

// The fields of the line that starts at `line` and runs to its first CR or LF, or to
// `end`: for UTF-8 (uchar) and UTF-16 (char16_t) text.
template<typename Char> FieldBounds fieldBounds(const Char *line, const Char *end);

#endif // FIELDS_H

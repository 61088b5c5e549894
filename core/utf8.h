// SPDX-License-Identifier: MIT
#ifndef UTF8_H
#define UTF8_H

#include <QString>
#include <QtGlobal>

// Whether every sequence that starts in [from, stop) is well-formed UTF-8 as Qt's decoder
// reads it: no overlong forms, no surrogates, nothing past U+10FFFF, and complete before
// `end` (it may run past `stop`). Such text decodes to exactly what it encodes, so it can
// be kept as it is.
bool isValidUtf8(const uchar *from, const uchar *stop, const uchar *end);

// Where the first sequence at or after `at` starts, for a piece of text that begins at
// `at`: the continuation bytes of a sequence that began before it belong to that one.
const uchar *firstSequenceFrom(const uchar *text, const uchar *at);

// Where a run of UTF-8 may be cut so that both parts decode as the whole would: before
// the last lead byte unless its sequence is complete. Returns a length <= `length`.
qsizetype utf8SafeCut(const uchar *text, qsizetype length);

// Converts units of a store's text to a QString: UTF-8 bytes or UTF-16 units.
QString unitsToString(const uchar *units, qsizetype length);
QString unitsToString(const char16_t *units, qsizetype length);

#endif // UTF8_H

// SPDX-License-Identifier: MIT
#ifndef UTF8_H
#define UTF8_H

#include <QString>
#include <QtGlobal>

// How many bytes in [from, stop) start no well-formed sequence as Qt's decoder reads it
// (no overlong forms, no surrogates, nothing past U+10FFFF, complete before `end`; a
// sequence may run past `stop`): each decodes to one U+FFFD. With none, the text decodes
// to exactly what it encodes, so it can be kept as it is.
qsizetype undecodableUtf8Bytes(const uchar *from, const uchar *stop, const uchar *end);

// Where the decoder, reading the text from `text`, next starts a sequence at or after `at`:
// past the rest of a well-formed sequence that began before `at`, else at `at`. A piece of
// text that begins there is read as the whole text reads it.
const uchar *firstSequenceFrom(const uchar *text, const uchar *at, const uchar *end);

// Where a run of UTF-8 may be cut so that both parts decode as the whole would: before
// the last lead byte unless its sequence is complete. Returns a length <= `length`.
qsizetype utf8SafeCut(const uchar *text, qsizetype length);

// Converts units of a store's text to a QString: UTF-8 bytes or UTF-16 units.
QString unitsToString(const uchar *units, qsizetype length);
QString unitsToString(const char16_t *units, qsizetype length);

#endif // UTF8_H

// SPDX-License-Identifier: MIT
#ifndef RANKING_KEYS_H
#define RANKING_KEYS_H

#include <QtGlobal>

#include <algorithm>

// What the sorter orders texts by: a kind of key. Each kind (CodeUnitKeys and
// PlainCollationKeys over a column's texts, SortKeyArena over the collator's keys) is a
// class with the members below, for items [0, count) that the sorter numbers; the sorter
// is a template over the kind, so that the calls of its hot loops are inlined.
//
//   static constexpr qsizetype UnitBytes
//       Keys may start at any multiple of this many bytes.
//   quint32 length(qsizetype i) const
//       The number of bytes of item i's key.
//   quint64 keyAt(qsizetype i, qsizetype offset) const
//       Its bytes [offset, offset + KeyBytes) as a big-endian number, zeros past its end.
//       Two keys compare as byte strings, a prefix first: as their texts compare.
//   int compare(qsizetype a, qsizetype b, qsizetype offset) const
//       The order of two keys from `offset` on (negative, zero, positive).
//   bool sameText(qsizetype a, qsizetype b) const
//       True only if the keys are equal (it may say false of some that are).
//   void fetchLength(i), fetchSpan(i), fetchUnits(i) const
//       Ask for what length(i), then keyAt(i, ...) read, step by step (a step may ask for
//       nothing): a loop over many items asks for each step of them all before the next.
//
// A kind is made on the thread that sorts, before the sort, and is read from every thread
// of the pool at once: its members are const and keep no state.

namespace ranking {

constexpr qsizetype KeyBytes = 8;

// Compares two items' keys from `offset` on, a prefix first, KeyBytes at a time.
template<typename Keys>
int compareKeys(const Keys &keys, qsizetype a, qsizetype b, qsizetype offset)
{
    const qsizetype lengthA = keys.length(a);
    const qsizetype lengthB = keys.length(b);
    for (qsizetype at = offset; at < std::max(lengthA, lengthB); at += KeyBytes) {
        const quint64 x = keys.keyAt(a, at);
        const quint64 y = keys.keyAt(b, at);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return lengthA == lengthB ? 0 : lengthA < lengthB ? -1 : 1;
}

} // namespace ranking

#endif // RANKING_KEYS_H

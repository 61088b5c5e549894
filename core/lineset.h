// SPDX-License-Identifier: MIT
#ifndef LINESET_H
#define LINESET_H

#include "unitarray.h"

#include <QtGlobal>

// A set of the lines of one store, one bit a line: what a search found.
class LineSet
{
public:
    LineSet() = default;
    // `lineCount` lines, none of them in the set; or all of them.
    explicit LineSet(qsizetype lineCount, bool all = false);

    qsizetype lineCount() const { return m_lineCount; }
    qsizetype count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    bool isAll() const { return m_count == m_lineCount; }
    bool contains(qsizetype line) const
    {
        return m_words[size_t(line) / 64] >> (size_t(line) % 64) & 1;
    }

    // For whoever fills the set: 64 lines a word, lowest bit first. Words that different
    // threads fill must not overlap; setCount() then tells how many lines are in it.
    quint64 *words() { return m_words.data(); }
    const quint64 *words() const { return m_words.data(); }
    void setCount(qsizetype count) { m_count = count; }

private:
    UnitArray<quint64> m_words;
    qsizetype m_lineCount = 0;
    qsizetype m_count = 0;
};

#endif // LINESET_H

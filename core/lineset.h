// SPDX-License-Identifier: MIT
#ifndef LINESET_H
#define LINESET_H

#include "unitarray.h"
#include "workerpool.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>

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

    // Adds one line, on one thread; fillInParts() fills a set over many.
    void insert(qsizetype line)
    {
        Part part(*this, line, line + 1);
        part.insert(line);
        m_count += part.m_added;
    }

    // Lines [first, end) of the set, filled by one thread while other threads fill other
    // parts: no two parts share a word of 64 lines.
    class Part
    {
    public:
        qsizetype first() const { return m_first; }
        qsizetype end() const { return m_end; }
        void insert(qsizetype line)
        {
            quint64 &word = m_words[size_t(line) / 64];
            const quint64 bit = quint64(1) << (size_t(line) % 64);
            m_added += (word & bit) == 0;
            word |= bit;
        }

    private:
        friend class LineSet;
        Part(LineSet &set, qsizetype first, qsizetype end)
            : m_words(set.m_words.data())
            , m_first(first)
            , m_end(end)
        { }
        quint64 *m_words;
        qsizetype m_first;
        qsizetype m_end;
        qsizetype m_added = 0;
    };

    // Fills the set over `pool`, `linesPerPart` lines a part (a multiple of 64): `fill(part)`
    // inserts the lines of each part that belong in the set.
    template<typename Fill>
    void fillInParts(WorkerPool &pool, qsizetype linesPerPart, const Fill &fill)
    {
        Q_ASSERT(linesPerPart > 0 && linesPerPart % 64 == 0);
        const qsizetype parts = (m_lineCount + linesPerPart - 1) / linesPerPart;
        std::atomic<qsizetype> added {0};
        pool.run(size_t(parts), [&](size_t k) {
            const qsizetype first = qsizetype(k) * linesPerPart;
            Part part(*this, first, std::min(m_lineCount, first + linesPerPart));
            fill(part);
            added += part.m_added;
        });
        m_count += added;
    }

private:
    UnitArray<quint64> m_words;
    qsizetype m_lineCount = 0;
    qsizetype m_count = 0;
};

#endif // LINESET_H

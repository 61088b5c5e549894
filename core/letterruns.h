// SPDX-License-Identifier: MIT
#ifndef LETTERRUNS_H
#define LETTERRUNS_H

#include "unitarray.h"

#include <QtGlobal>

#include <unordered_map>
#include <vector>

class LineStore;
class WorkerPool;

// One column's order of lines cut into runs of texts that start with the same letter,
// case ignored: finding the rows that start with a letter reads none of the others.
class LetterRuns
{
public:
    // A text's letter: its first UTF-16 unit case-folded, as a case-blind comparison of
    // two texts folds it (a surrogate stays as it is). An empty text has EmptyText, as
    // has one that starts with NUL: that letter alone never tells that a text starts so.
    static constexpr quint16 EmptyText = 0;
    static quint16 letterOf(const uchar *units, qsizetype length);
    static quint16 letterOf(const char16_t *units, qsizetype length);

    // A text's letter in a byte, as the ranking keeps it for each text it reads: the letter
    // where its first unit alone tells it, else OtherLetters, and its units are read again.
    static constexpr quint8 OtherLetters = 0xFF;
    template<typename Char> static quint8 quickLetter(const Char *units, qsizetype length)
    {
        if (length == 0 || units[0] >= 0x80)
            return length == 0 ? quint8(EmptyText) : OtherLetters;
        return quint8(letterOf(units, 1));
    }

    // From line `firstLine` on, in file order, the lines' letter, as quickLetter gives it.
    struct Change
    {
        quint32 firstLine;
        quint8 letter;
    };
    // A column whose letters change no more often than this in file order is read through
    // its changes, which stay in a core's own cache, rather than a byte a line.
    static constexpr size_t FewChanges = 64;

    // No table: an order whose letters change too often to be worth one.
    LetterRuns() = default;
    // From the column's order in `lines` and each line's letter in file order, as
    // quickLetter gives it.
    LetterRuns(
        const LineStore &lines, int column, const UnitArray<quint8> &letters, WorkerPool &pool);
    // The same from the few places where the lines' letters change, the first at line 0.
    LetterRuns(
        const LineStore &lines, int column, const std::vector<Change> &changes, WorkerPool &pool);

    bool isValid() const { return !m_starts.empty(); }
    qsizetype runCount() const { return qsizetype(m_letters.size()); }
    // Where a run starts in the order; runStart(runCount()) is the number of lines.
    quint32 runStart(qsizetype run) const { return m_starts[size_t(run)]; }
    // The runs of texts that start with `letter`, first to last.
    const std::vector<quint32> &runsOf(quint16 letter) const;

private:
    template<typename Letters>
    void findRuns(const LineStore &lines, int column, const Letters &letters, WorkerPool &pool);
    void addRun(quint32 start, quint16 letter);

    std::vector<quint32> m_starts;
    std::vector<quint16> m_letters;
    std::unordered_map<quint16, std::vector<quint32>> m_runsByLetter;
};

#endif // LETTERRUNS_H

// SPDX-License-Identifier: MIT
#ifndef RANKING_COLUMNTEXTS_H
#define RANKING_COLUMNTEXTS_H

#include "letterruns.h"
#include "linestore.h"
#include "unitarray.h"

#include <QtGlobal>

#include <array>
#include <vector>

class WorkerPool;

namespace ranking {

constexpr quint32 MaxFieldUnits = 0xFFFFFFFF;

// Where a text lies, kept small: there is one for every run of lines. The offset is the
// low 32 bits of where the text starts in the store's text; ColumnTexts::bases gives the
// rest, which only text past 4G units needs.
struct FieldSpan
{
    quint32 offset;
    quint32 length;
};

// From text `firstText` on, the offsets of a column's spans count from `base` units into
// the store's text: texts lie in file order, so a few of these serve them all.
struct SpanBase
{
    qsizetype firstText;
    qsizetype base;
};

// From text `firstText` on, the texts' letter, where a column's letters change seldom.
struct LetterChange
{
    qsizetype firstText;
    quint8 letter;
};

// The texts of one column: one for each run of neighbouring lines that share it. Where
// each run starts is first kept as one bit a line, and spelt out as line numbers in
// runStarts only once the sort, the last to read the spans, is done (findRunStarts). The
// bits stay: the order of lines reads where a run ends there, in a table 32 times smaller.
struct ColumnTexts
{
    UnitArray<FieldSpan> spans;
    UnitArray<quint64> runBits; // bit line % 64 of word line / 64: a run starts there
    UnitArray<quint32> runStarts; // the first line of each text's run, then the line count
    UnitArray<quint8> plain; // 1 where every unit orders without the collator (if asked)
    UnitArray<quint8> letters; // each text's LetterRuns::quickLetter, unless...
    std::vector<LetterChange> letterChanges; // ...they change seldom enough for these
    std::vector<SpanBase> bases; // none while the store's text fits in 4G units
    qsizetype count = 0;
    char16_t widest = 0; // the widest unit, when plain is not asked for

    qsizetype firstLine(qsizetype text) const { return runStarts[size_t(text)]; }
    qsizetype endLine(qsizetype text) const { return runStarts[size_t(text) + 1]; }
};

using ColumnsTexts = std::array<ColumnTexts, LineStore::ColumnCount>;

// Collects the texts of both columns in one pass over every line, spread over the pool:
// a text for each run of neighbouring lines whose field is the same, in file order. With
// `primaryRanks` (the collation's), each text is flagged plain where all its units have a
// rank; without, each column's widest unit is kept instead. Fields reaching past 4G units
// are cut to what fits. Called on the loading thread; `units` are the store's own.
template<typename Char>
ColumnsTexts collectTexts(const LineStore &store, const Char *units,
    const std::array<quint8, 128> *primaryRanks, WorkerPool &pool);

// Writes where each text's run starts, from its bits, over the spans, which it drops:
// their pages are already the process's. Called once the texts are sorted; keeps the bits.
void findRunStarts(ColumnTexts &texts, qsizetype lineCount, WorkerPool &pool);

// Every line's letter, in file order, from its text's; drops the texts' letters.
UnitArray<quint8> lineLetters(ColumnTexts &texts, qsizetype lineCount, WorkerPool &pool);

// Where the lines' letters change, in file order, where that is no more than
// LetterRuns::FewChanges times; else none, and lineLetters gives them.
std::vector<LetterRuns::Change> fewLetterChanges(const ColumnTexts &texts);

// Reads the units of a column's texts, from any thread: it holds no state that changes.
template<typename Char> class ColumnReader
{
public:
    explicit ColumnReader(const Char *units)
        : m_units(units)
    { }

    const Char *text(const ColumnTexts &texts, qsizetype id) const
    {
        qsizetype base = 0;
        for (const SpanBase &from : texts.bases) {
            if (id < from.firstText)
                break;
            base = from.base;
        }
        return m_units + base + texts.spans[size_t(id)].offset;
    }

private:
    const Char *const m_units;
};

} // namespace ranking

#endif // RANKING_COLUMNTEXTS_H

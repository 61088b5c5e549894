// SPDX-License-Identifier: MIT
#include "letterruns.h"

#include "fields.h"
#include "linestore.h"
#include "prefetch.h"
#include "textscan.h"
#include "unitarray.h"
#include "utf8.h"
#include "workerpool.h"

#include <QChar>

#include <algorithm>
#include <atomic>
#include <iterator>

namespace {

// An order with more runs than this share of its lines keeps no table: the scan it falls
// back to is what any order had before, and the table's memory stays small.
constexpr qsizetype LinesPerRun = 64;
constexpr qsizetype LinesPerPiece = 1 << 16;
// How far ahead of its reading a line's letter is asked for.
constexpr qsizetype LettersAhead = 32;

quint16 foldedUnit(char16_t unit)
{
    // ASCII folds A to Z alone; the ranking asks this of every text it reads.
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? quint16(unit + (u'a' - u'A')) : quint16(unit);
    return QChar::isSurrogate(unit) ? unit : quint16(QChar::toCaseFolded(unit));
}

struct Run
{
    quint32 start;
    quint16 letter;
};

bool endsField(char16_t unit)
{
    return unit == FieldSeparator || unit == NoteSeparator || unit == u'\r' || unit == u'\n';
}

// The letter of field `column` of the line [begin, end). A field's first character is
// told by its first four units at most: the units that end a field are ASCII, and so never
// part of a sequence, so what follows the field changes nothing.
template<typename Char> quint16 letterOfField(const Char *begin, const Char *end, int column)
{
    if (column != 0) {
        const Char *const separator
            = findFirstOf<Char>(begin, end, FieldSeparator, NoteSeparator, u'\r', u'\n');
        if (separator == end || *separator != FieldSeparator)
            return LetterRuns::EmptyText;
        begin = separator + 1;
    }
    if (begin == end || endsField(*begin))
        return LetterRuns::EmptyText;
    return LetterRuns::letterOf(begin, std::min<qsizetype>(end - begin, 4));
}

// A line's letter in `column`, read from its text.
quint16 letterOfLine(const LineStore &lines, qsizetype line, int column)
{
    return lines.withUnits([&](const auto *units) {
        return letterOfField(
            units + lines.lineStart(line), units + lines.lineStart(line + 1), column);
    });
}

// Each line's letter from a byte a line, asked for ahead at random.
class LettersOfLines
{
public:
    explicit LettersOfLines(const UnitArray<quint8> &letters)
        : m_letters(letters.data())
    { }

    void askFor(quint32 line) const { prefetch(m_letters + line); }
    quint8 operator()(quint32 line) const { return m_letters[line]; }

private:
    const quint8 *const m_letters;
};

// Each line's letter from the few places where they change.
class LettersOfChanges
{
public:
    explicit LettersOfChanges(const std::vector<LetterRuns::Change> &changes)
        : m_changes(changes)
    { }

    void askFor(quint32) const { }
    quint8 operator()(quint32 line) const
    {
        const auto after = std::upper_bound(m_changes.begin(), m_changes.end(), line,
            [](quint32 at, const LetterRuns::Change &change) { return at < change.firstLine; });
        return std::prev(after)->letter;
    }

private:
    const std::vector<LetterRuns::Change> &m_changes;
};

// The runs of the order's positions [first, last), or false when there are more than
// `most`.
template<typename Letters>
bool runsIn(const LineStore &lines, int column, const Letters &letters, qsizetype first,
    qsizetype last, qsizetype most, std::vector<Run> &runs)
{
    const quint32 *const order = lines.order(LineStore::Column(column));
    for (qsizetype at = first; at < last; ++at) {
        if (at + LettersAhead < last)
            letters.askFor(order[at + LettersAhead]);
        const quint32 line = order[at];
        const quint8 quick = letters(line);
        const quint16 letter
            = quick == LetterRuns::OtherLetters ? letterOfLine(lines, line, column) : quick;
        if (runs.empty() || runs.back().letter != letter) {
            if (qsizetype(runs.size()) == most)
                return false;
            runs.push_back({quint32(at), letter});
        }
    }
    return true;
}

} // namespace

quint16 LetterRuns::letterOf(const uchar *units, qsizetype length)
{
    if (length == 0)
        return EmptyText;
    if (units[0] < 0x80)
        return foldedUnit(units[0]);
    // A sequence takes at most four bytes; the decoder says what the first one becomes.
    const QString first = unitsToString(units, std::min<qsizetype>(length, 4));
    return first.isEmpty() ? EmptyText : foldedUnit(first[0].unicode());
}

quint16 LetterRuns::letterOf(const char16_t *units, qsizetype length)
{
    return length == 0 ? EmptyText : foldedUnit(units[0]);
}

LetterRuns::LetterRuns(
    const LineStore &lines, int column, const UnitArray<quint8> &letters, WorkerPool &pool)
{
    findRuns(lines, column, LettersOfLines(letters), pool);
}

LetterRuns::LetterRuns(
    const LineStore &lines, int column, const std::vector<Change> &changes, WorkerPool &pool)
{
    // One letter, told by the first unit alone, for every line: one run, and no line read.
    if (changes.size() == 1 && changes[0].letter != OtherLetters && lines.size() > 0) {
        addRun(0, changes[0].letter);
        m_starts.push_back(quint32(lines.size()));
        return;
    }
    findRuns(lines, column, LettersOfChanges(changes), pool);
}

template<typename Letters>
void LetterRuns::findRuns(
    const LineStore &lines, int column, const Letters &letters, WorkerPool &pool)
{
    const qsizetype total = lines.size();
    const size_t pieces = size_t((total + LinesPerPiece - 1) / LinesPerPiece);
    const qsizetype mostPerPiece = std::max<qsizetype>(1, LinesPerPiece / LinesPerRun);
    std::vector<std::vector<Run>> runs(pieces);
    std::atomic<bool> tooMany {false};
    pool.run(pieces, [&](size_t k) {
        const qsizetype first = qsizetype(k) * LinesPerPiece;
        const qsizetype last = std::min(total, first + LinesPerPiece);
        if (!runsIn(lines, column, letters, first, last, mostPerPiece, runs[k]))
            tooMany = true;
    });
    if (tooMany)
        return;
    for (const std::vector<Run> &piece : runs) {
        for (const Run &run : piece) {
            if (m_letters.empty() || m_letters.back() != run.letter)
                addRun(run.start, run.letter);
        }
    }
    m_starts.push_back(quint32(total));
}

void LetterRuns::addRun(quint32 start, quint16 letter)
{
    m_runsByLetter[letter].push_back(quint32(m_letters.size()));
    m_starts.push_back(start);
    m_letters.push_back(letter);
}

const std::vector<quint32> &LetterRuns::runsOf(quint16 letter) const
{
    static const std::vector<quint32> none;
    const auto found = m_runsByLetter.find(letter);
    return found == m_runsByLetter.end() ? none : found->second;
}

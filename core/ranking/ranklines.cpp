// SPDX-License-Identifier: MIT
#include "ranklines.h"

#include "collation.h"
#include "columnranker.h"
#include "columntexts.h"
#include "letterruns.h"
#include "lineorder.h"
#include "linestore.h"
#include "linestorewriter.h"
#include "sortedtexts.h"
#include "unitarray.h"
#include "workerpool.h"

#include <QElapsedTimer>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace ranking;

// Times the steps of one ranking for whoever measures them.
class StepClock
{
public:
    explicit StepClock(RankStepTimes *steps)
        : m_steps(steps)
    {
        if (steps)
            m_clock.start();
    }

    // The milliseconds since the step before `step` ended; called only with steps.
    double lap(const std::string &step)
    {
        const double ms = double(m_clock.nsecsElapsed()) / 1e6;
        if (m_steps->stepEnded)
            m_steps->stepEnded(step);
        m_clock.start();
        return ms;
    }

private:
    RankStepTimes *const m_steps;
    QElapsedTimer m_clock;
};

std::string ofColumn(const char *step, int column)
{
    return step + ("_col" + std::to_string(column));
}

// Collects the texts, sorts each column's, gives every line its rank in each column, then
// orders each column's lines, dropping each table as soon as the rest is done with it.
template<typename Char>
void rankAll(LineStore &store, const Char *units, const Collation &collation, WorkerPool &pool,
    const std::function<void(double)> &progress, RankStepTimes *steps)
{
    const auto report = [&](double fraction) {
        if (progress)
            progress(fraction);
    };
    StepClock clock(steps);
    const auto lap = [&](const std::string &step) { return clock.lap(step); };
    const std::array<quint8, 128> *const plain
        = collation.hasSortKeys() ? &collation.primaryRanks() : nullptr;
    const ColumnRanker<Char> ranker(units, collation, pool);
    ColumnsTexts texts = collectTexts(store, units, plain, pool);
    if (steps)
        steps->collectMs = lap("collect");
    report(0.15);
    SortedTexts sorted[LineStore::ColumnCount];
    LineRanks ranks[LineStore::ColumnCount];
    // The column of more texts is sorted first, while the other's tables are all that is
    // held beside its own: the second sort has the first's results to keep.
    const int first = texts[1].count > texts[0].count ? 1 : 0;
    for (const int column : {first, 1 - first}) {
        sorted[column] = ranker.sort(texts[column]);
        findRunStarts(texts[column], store.size(), pool);
        if (steps)
            steps->sortMs[column] = lap(ofColumn("sort", column));
        ranks[column] = lineRanks(sorted[column], texts[column], store.size(), pool);
        if (steps)
            steps->ranksMs[column] = lap(ofColumn("line_ranks", column));
        report(column == first ? 0.4 : 0.8);
    }
    // The first order's table of the other column's ranks, done with, holds the second
    // order: fresh memory costs a page fault for every page.
    UnitArray<quint32> doneWith;
    for (int column = 0; column < LineStore::ColumnCount; ++column) {
        const int other = 1 - column;
        LineStoreWriter::setOrder(store, LineStore::Column(column),
            columnOrder(sorted[column], texts[column], ranks[column].pieces, ranks[other].ofLine,
                store.size(), pool, std::move(doneWith)));
        sorted[column] = SortedTexts();
        doneWith = std::move(ranks[other].ofLine);
        if (steps)
            steps->orderMs[column] = lap(ofColumn("column_order", column));
        // The letters were read with the texts: the order's runs need no second look at them.
        // Where they change seldom, where they change is all the runs need.
        const std::vector<LetterRuns::Change> changes = fewLetterChanges(texts[column]);
        const UnitArray<quint8> letters = changes.empty()
            ? lineLetters(texts[column], store.size(), pool)
            : UnitArray<quint8>();
        texts[column] = ColumnTexts();
        LineStoreWriter::setLetterRuns(store, LineStore::Column(column),
            changes.empty() ? LetterRuns(store, column, letters, pool)
                            : LetterRuns(store, column, changes, pool));
        if (steps)
            steps->letterRunsMs[column] = lap(ofColumn("letter_runs", column));
        report(0.9 + 0.1 * column);
    }
}

} // namespace

void rankLines(LineStore &store, const Collation &collation, WorkerPool &pool,
    const std::function<void(double)> &progress, RankStepTimes *steps)
{
    store.withUnits(
        [&](const auto *units) { rankAll(store, units, collation, pool, progress, steps); });
}

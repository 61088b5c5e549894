// SPDX-License-Identifier: MIT
#ifndef RANKING_RANKLINES_H
#define RANKING_RANKLINES_H

#include <functional>
#include <string>

class Collation;
class LineStore;
class WorkerPool;

// How long each step of rankLines took, in milliseconds, for whoever measures it.
struct RankStepTimes
{
    double collectMs = 0;
    double sortMs[2] = {0, 0};
    double ranksMs[2] = {0, 0};
    double orderMs[2] = {0, 0};
    double letterRunsMs[2] = {0, 0};
    // Called on the ranking thread as each step ends, with the name of its figure
    // ("collect", "sort_col0", "line_ranks_col0", "column_order_col0", "letter_runs_col0",
    // ...), for whoever
    // counts more than time.
    std::function<void(const std::string &step)> stepEnded;
};

// The step of a load after reading: orders every line of the store by each column, in the
// collation's order of that column's texts, equal texts by the other column's text, and
// lines equal in both in file order, and stores both orders in the store, with their
// letter runs. Called on the
// loading thread, with the store read in full; the work is spread over the pool, joined
// before it returns. `progress` is called on the calling thread with the fraction done,
// now and then. With `steps`, each step's time is written there.
void rankLines(LineStore &store, const Collation &collation, WorkerPool &pool,
    const std::function<void(double)> &progress = {}, RankStepTimes *steps = nullptr);

#endif // RANKING_RANKLINES_H

// SPDX-License-Identifier: MIT
#ifndef COLUMNRANKING_H
#define COLUMNRANKING_H

#include <functional>

class Collation;
class LineStore;
class WorkerPool;

// The step of a load after reading: orders every line of the store by each column, in the
// collation's order of that column's texts, equal texts by the other column's text, and
// lines equal in both in file order. The work is spread over the pool; `progress` is
// called on the calling thread with the fraction done, now and then.
void rankLines(LineStore &store, const Collation &collation, WorkerPool &pool,
    const std::function<void(double)> &progress = {});

#endif // COLUMNRANKING_H

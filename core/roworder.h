// SPDX-License-Identifier: MIT
#ifndef ROWORDER_H
#define ROWORDER_H

#include "lineset.h"
#include "unitarray.h"

#include <QtGlobal>

class WorkerPool;

// The lines of `set`, in the order that `order` (every line of the store once) gives them:
// no sort, one pass over the order, spread over the pool.
UnitArray<quint32> linesInOrder(const quint32 *order, const LineSet &set, WorkerPool &pool);

#endif // ROWORDER_H

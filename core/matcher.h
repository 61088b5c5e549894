// SPDX-License-Identifier: MIT
#ifndef MATCHER_H
#define MATCHER_H

#include "lineset.h"
#include "linestore.h"

#include <QStringView>

class WorkerPool;

// Every line that holds `term`: exact and case-sensitive, anywhere in the line. An empty
// term is in every line. The store is scanned once, in pieces spread over the pool.
LineSet findMatchingLines(const LineStore &lines, QStringView term, WorkerPool &pool);

#endif // MATCHER_H

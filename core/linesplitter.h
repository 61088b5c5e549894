// SPDX-License-Identifier: MIT
#ifndef LINESPLITTER_H
#define LINESPLITTER_H

#include "linestore.h"

#include <QtGlobal>

#include <functional>

class WorkerPool;

// Finds the accepted lines of a store's text, in pieces of about `grain` units spread
// over the pool: lines end at LF, CR LF or a lone CR; an empty line, or one that holds
// "//" anywhere, is skipped and its text overwritten with '\n'. The count of accepted
// lines goes to `admit` before their table is allocated (meanwhile the pieces hold their
// starts, where they take at most a quarter of the text's bytes); false from it stops the
// split, and splitLines() returns false.
bool splitLines(LineStore &store, WorkerPool &pool, qsizetype grain,
    const std::function<bool(qsizetype lineCount)> &admit);

#endif // LINESPLITTER_H

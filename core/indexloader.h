// SPDX-License-Identifier: MIT
#ifndef INDEXLOADER_H
#define INDEXLOADER_H

#include "indexreader.h"
#include "linestore.h"

#include <QByteArrayView>
#include <QString>

class Collation;
class WorkerPool;

struct IndexLoadResult
{
    LineStorePtr lines; // null unless error is None
    IndexReadError error = IndexReadError::None;

    bool ok() const { return error == IndexReadError::None; }
};

// A whole load: reading and splitting the file, then ranking its lines, each step spread
// over the pool. `options.progress` hears of both steps, from 0 to 1. Running out of
// memory anywhere makes it fail with TooLarge; nothing of it is left behind.
IndexLoadResult loadIndexFile(const QString &path, const Collation &collation, WorkerPool &pool,
    IndexReadOptions options = {});
IndexLoadResult loadIndexBytes(QByteArrayView bytes, const Collation &collation, WorkerPool &pool,
    IndexReadOptions options = {});

#endif // INDEXLOADER_H

// SPDX-License-Identifier: MIT
#ifndef INDEXREADER_H
#define INDEXREADER_H

#include "linestore.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>

class WorkerPool;

enum class IndexReadError {
    None,
    NotFound,
    NotARegularFile, // a directory, FIFO, socket or device: never read to its end
    CannotOpen,
    ReadFailed,
    Changed, // the file changed while it was read: what was read is no index
    TooLarge, // more than memory can hold
};

struct IndexReadOptions
{
    WorkerPool *pool = nullptr; // null: the calling thread alone
    // Bytes a load may take, -1 for what the machine allows (availableMemoryBytes()).
    qint64 memoryLimit = -1;
    // Called on the calling thread with the fraction of the read done, now and then.
    std::function<void(double)> progress;

private:
    // What only a test changes in a read, through indexreader_testing.h.
    friend struct IndexReadTesting;
    qsizetype m_splitGrain = 0;
    std::function<void(qint64)> m_afterPiece;
};

struct IndexReadResult
{
    std::unique_ptr<LineStore> lines; // null unless error is None; not ranked yet
    IndexReadError error = IndexReadError::None;

    bool ok() const { return error == IndexReadError::None; }
};

// Reads an index file: decoded in the system's 8-bit encoding unless a UTF-8, UTF-16 or
// UTF-32 byte-order mark says otherwise (bytes that do not decode become U+FFFD), split
// at LF, CR LF and lone CR, keeping every line that is not empty and holds no "//". The
// file is read to its end, whatever size it reports (those of /proc report 0), and must
// stay as it was from the open to the last byte read.
IndexReadResult readIndexFile(const QString &path, const IndexReadOptions &options = {});

// The same rules over bytes already in memory.
IndexReadResult readIndexBytes(QByteArrayView bytes, const IndexReadOptions &options = {});

// What a load of `textBytes` of text in `lines` lines needs at its peak, in bytes. Text
// that is decoded into a block of its own is written while the file's `heldFileBytes` are
// still held; 0 for text kept where the file was read.
qint64 loadPeakBytes(qint64 textBytes, qint64 lines, qint64 heldFileBytes = 0);

#endif // INDEXREADER_H

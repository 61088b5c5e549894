#ifndef INDEXREADER_H
#define INDEXREADER_H

#include "linestore.h"

#include <QByteArrayView>
#include <QString>

enum class IndexReadError {
    None,
    NotFound,
    NotARegularFile, // a directory, FIFO, socket or device: never read to its end
    CannotOpen,
    ReadFailed,
    TooLarge,
};

struct IndexReadResult
{
    LineStorePtr lines; // null unless error is None
    IndexReadError error = IndexReadError::None;

    bool ok() const { return error == IndexReadError::None; }
};

// Reads an index file: decoded in the system's 8-bit encoding unless a UTF-8, UTF-16 or
// UTF-32 byte-order mark says otherwise (bytes that do not decode become U+FFFD), split
// at LF, CR LF and lone CR, keeping every line that is not empty and holds no "//".
IndexReadResult readIndexFile(const QString &path);

// The same rules over bytes already in memory.
LineStorePtr readIndexBytes(QByteArrayView bytes);

#endif // INDEXREADER_H

// SPDX-License-Identifier: MIT
#ifndef INDEXREADER_TESTING_H
#define INDEXREADER_TESTING_H

#include "indexreader.h"

// The reader's seams for tests: a read's own settings are in IndexReadOptions.
struct IndexReadTesting
{
    // Units of text per piece when lines are split, 0 for a size chosen by the reader:
    // small pieces cut lines anywhere.
    static void setSplitGrain(IndexReadOptions &options, qsizetype grain)
    {
        options.m_splitGrain = grain;
    }
    static qsizetype splitGrain(const IndexReadOptions &options) { return options.m_splitGrain; }

    // Called after each piece of the file has been read, with the bytes read so far: to
    // change the file under the reader.
    static void setAfterPiece(IndexReadOptions &options, std::function<void(qint64)> afterPiece)
    {
        options.m_afterPiece = std::move(afterPiece);
    }
    static const std::function<void(qint64)> &afterPiece(const IndexReadOptions &options)
    {
        return options.m_afterPiece;
    }
};

#endif // INDEXREADER_TESTING_H

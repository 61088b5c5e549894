// SPDX-License-Identifier: MIT
#ifndef LINESTOREWRITER_H
#define LINESTOREWRITER_H

#include "linestore.h"

#include <memory>
#include <utility>

// The steps of a load that build a LineStore: the reader puts the text in, the splitter
// the line starts, the ranking the orders, the loader the letter runs of the orders. Nothing else
// writes to a store.
class LineStoreWriter
{
public:
    // A store of `textUnits` units of UTF-8 or UTF-16 text in `text`, which holds room
    // for them and the padding after them.
    static std::unique_ptr<LineStore> create(bool utf16, UnitArray<char> text, qsizetype textUnits);

    static char *textBytes(LineStore &store) { return store.m_text.data(); }
    static void setLines(LineStore &store, UnitArray<quint32> starts,
        std::vector<LineStore::Segment> segments, qsizetype lineCount);
    static void setOrder(LineStore &store, LineStore::Column column, UnitArray<quint32> order);
    static void setLetterRuns(LineStore &store, LineStore::Column column, LetterRuns runs)
    {
        store.m_letterRuns[column] = std::move(runs);
    }

    using Segment = LineStore::Segment;
};

#endif // LINESTOREWRITER_H

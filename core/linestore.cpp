// SPDX-License-Identifier: MIT
#include "linestore.h"

#include "linestorewriter.h"

#include <algorithm>
#include <cstring>

// Looks up the high part of a line's start, and fills a store in steps: create() takes the text,
// then setLines() and setOrder() move in its tables.
qsizetype LineStore::segmentBase(qsizetype index) const
{
    const auto after = std::upper_bound(m_segments.begin(), m_segments.end(), index,
        [](qsizetype line, const Segment &segment) { return line < segment.firstLine; });
    return (after - 1)->base;
}

std::unique_ptr<LineStore> LineStoreWriter::create(
    bool utf16, UnitArray<char> text, qsizetype textUnits)
{
    std::unique_ptr<LineStore> store(new LineStore);
    store->m_utf16 = utf16;
    const qsizetype textBytes = textUnits * (utf16 ? 2 : 1);
    Q_ASSERT(qsizetype(text.size()) >= textBytes + LineStore::PaddingBytes);
    // Zeros are neither CR nor LF, so block reads past the text find no line end there.
    std::memset(text.data() + textBytes, 0, size_t(LineStore::PaddingBytes));
    store->m_text = std::move(text);
    store->m_textUnits = textUnits;
    return store;
}

// `starts` needs lineCount + 1 entries, the last for the text's end.
void LineStoreWriter::setLines(LineStore &store, UnitArray<quint32> starts,
    std::vector<LineStore::Segment> segments, qsizetype lineCount)
{
    store.m_starts = std::move(starts);
    store.m_segments = std::move(segments);
    store.m_lineCount = lineCount;
}

void LineStoreWriter::setOrder(LineStore &store, LineStore::Column column, UnitArray<quint32> order)
{
    store.m_orders[column] = std::move(order);
}

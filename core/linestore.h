// SPDX-License-Identifier: MIT
#ifndef LINESTORE_H
#define LINESTORE_H

#include "letterruns.h"
#include "prefetch.h"
#include "unitarray.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

// The accepted lines of one index, in file order and exactly as read, with each column's
// order of all lines.
//
// The text is kept as the file held it, one buffer for the whole file: UTF-8 (one byte a
// unit) for files read from a byte encoding, UTF-16 for files with a UTF-16 or UTF-32
// byte-order mark, so a store is as large as its file. Line ends stay where they were;
// skipped lines (empty, or holding "//") are overwritten with '\n', so nothing between two
// accepted lines can ever match a term. A line runs from its start up to its first CR or
// LF. A store never changes once built: a load makes a new one, and whoever still shows
// rows of the old one keeps it alive through its shared pointer.
class LineStore
{
public:
    enum Column { ImageFileColumn = 0, TextureNameColumn = 1, ColumnCount = 2 };

    qsizetype size() const { return m_lineCount; }
    bool isEmpty() const { return m_lineCount == 0; }
    bool isUtf16() const { return m_utf16; }

    // Calls f with a pointer to the text's units: const uchar * (UTF-8) or const
    // char16_t * (UTF-16), so one generic algorithm serves both.
    template<typename Function> decltype(auto) withUnits(Function &&f) const
    {
        if (m_utf16)
            return f(utf16Units());
        return f(utf8Units());
    }
    const uchar *utf8Units() const { return reinterpret_cast<const uchar *>(m_text.data()); }
    const char16_t *utf16Units() const { return reinterpret_cast<const char16_t *>(m_text.data()); }
    // Units of text, not counting the padding after it.
    qsizetype textUnits() const { return m_textUnits; }

    // Where line `index` starts, in units; lineStart(size()) is textUnits().
    qsizetype lineStart(qsizetype index) const
    {
        if (m_segments.size() == 1)
            return qsizetype(m_starts[size_t(index)]);
        return segmentBase(index) + qsizetype(m_starts[size_t(index)]);
    }

    // Asks for what lineStart(index) reads, ahead of reading it.
    void fetchLineStart(qsizetype index) const { prefetch(m_starts.data() + index); }

    // Every line, in the ascending order of `column`: by that column's text in the
    // collation the store was ranked with, then by the other column's, then in file order.
    const quint32 *order(Column column) const { return m_orders[column].data(); }

    // Each column's order cut into runs of texts that start with the same letter.
    const LetterRuns &letterRuns(Column column) const { return m_letterRuns[column]; }

    // Padding after the text, so that vector loads may read a little past its end.
    static constexpr qsizetype PaddingBytes = 64;

private:
    friend class LineStoreWriter;
    LineStore() = default;

    qsizetype segmentBase(qsizetype index) const;

    // Line starts as 32-bit offsets from the base of their segment: a new segment begins
    // wherever an offset would not fit, which only text past 4 GiB needs.
    struct Segment
    {
        qsizetype firstLine;
        qsizetype base;
    };

    bool m_utf16 = false;
    UnitArray<char> m_text; // textUnits() units, then PaddingBytes of zeros
    qsizetype m_textUnits = 0;
    qsizetype m_lineCount = 0;
    UnitArray<quint32> m_starts; // size() + 1 entries
    std::vector<Segment> m_segments {{0, 0}};
    UnitArray<quint32> m_orders[ColumnCount];
    LetterRuns m_letterRuns[ColumnCount];
};

using LineStorePtr = std::shared_ptr<const LineStore>;

#endif // LINESTORE_H

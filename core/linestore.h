#ifndef LINESTORE_H
#define LINESTORE_H

#include <QAnyStringView>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The accepted lines of one index, in file order and exactly as read.
//
// All lines live in one contiguous buffer, each followed by a '\n' (which no line can
// hold), so one scan of the buffer searches every line. An index whose every character is
// Latin-1 (most are) is kept a byte a character, at half the memory and twice the scanning
// speed; any other is kept in UTF-16. A store never changes once built: a load makes a new
// one, and whoever still shows rows of the old one keeps it alive through its shared
// pointer.
class LineStore
{
public:
    // Columns that rows can be ordered by.
    enum Column { ImageFileColumn = 0, TextureNameColumn = 1, ColumnCount = 2 };

    qsizetype size() const { return qsizetype(m_starts.size()) - 1; }
    bool isEmpty() const { return size() == 0; }

    QString line(qsizetype index) const;
    // Field 0 (image file) or 1 (texture name) of a line.
    QString field(qsizetype index, int column) const;
    QStringList toStringList() const;

    // Every line with its '\n', in order.
    QAnyStringView text() const;
    bool isLatin1() const { return m_latin1; }
    // Offsets into text() where each line starts, with text().size() at the end.
    const std::vector<qsizetype> &lineStarts() const { return m_starts; }

    // The text's units: Latin-1 bytes when isLatin1(), UTF-16 otherwise.
    const uchar *latin1Units() const
    {
        return reinterpret_cast<const uchar *>(m_latin1Text.constData());
    }
    const char16_t *utf16Units() const
    {
        return reinterpret_cast<const char16_t *>(m_utf16Text.constData());
    }

    // Calls f with a pointer to the text's units: const uchar * for Latin-1, const
    // char16_t * otherwise, so one generic algorithm serves both.
    template<typename Function> decltype(auto) withUnits(Function &&f) const
    {
        if (m_latin1)
            return f(latin1Units());
        return f(utf16Units());
    }

    // Dense rank of each line's field in `column`: equal texts share a rank, and ranks
    // grow with QString's ordering of the texts.
    const std::vector<quint32> &ranks(Column column) const { return m_ranks[column]; }

    // Why the other lines of the file were left out.
    qsizetype emptyLinesSkipped() const { return m_emptySkipped; }
    qsizetype commentLinesSkipped() const { return m_commentSkipped; }

private:
    friend class LineStoreBuilder;
    LineStore() = default;

    bool m_latin1 = true;
    QByteArray m_latin1Text;
    QString m_utf16Text;
    std::vector<qsizetype> m_starts {0};
    std::vector<quint32> m_ranks[ColumnCount];
    qsizetype m_emptySkipped = 0;
    qsizetype m_commentSkipped = 0;
};

using LineStorePtr = std::shared_ptr<const LineStore>;

#endif // LINESTORE_H

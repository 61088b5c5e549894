#ifndef LINESTORE_H
#define LINESTORE_H

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <vector>

// The accepted lines of one index, in file order and exactly as read.
//
// All lines live in one contiguous buffer, each followed by a '\n' (which no line can
// hold), so one scan of the buffer searches every line. A store never changes once
// built: a load makes a new one, and whoever still shows rows of the old one keeps it
// alive through its shared pointer.
class LineStore
{
public:
    // Columns that rows can be ordered by.
    enum Column { ImageFileColumn = 0, TextureNameColumn = 1, ColumnCount = 2 };

    qsizetype size() const { return qsizetype(m_starts.size()) - 1; }
    bool isEmpty() const { return size() == 0; }

    QStringView line(qsizetype index) const
    {
        const qsizetype start = m_starts[size_t(index)];
        return QStringView(m_text).mid(start, m_starts[size_t(index) + 1] - start - 1);
    }

    // Every line with its '\n', in order.
    QStringView text() const { return m_text; }
    // Offsets into text() where each line starts, with text().size() at the end.
    const std::vector<qsizetype> &lineStarts() const { return m_starts; }

    // Dense rank of each line's field in `column`: equal texts share a rank, and ranks
    // grow with QString's ordering of the texts.
    const std::vector<quint32> &ranks(Column column) const { return m_ranks[column]; }

    // Why the other lines of the file were left out.
    qsizetype emptyLinesSkipped() const { return m_emptySkipped; }
    qsizetype commentLinesSkipped() const { return m_commentSkipped; }

    QStringList toStringList() const;

private:
    friend class LineStoreBuilder;
    LineStore() = default;

    QString m_text;
    std::vector<qsizetype> m_starts {0};
    std::vector<quint32> m_ranks[ColumnCount];
    qsizetype m_emptySkipped = 0;
    qsizetype m_commentSkipped = 0;
};

using LineStorePtr = std::shared_ptr<const LineStore>;

#endif // LINESTORE_H

#include "resultmodel.h"

#include "roworder.h"

#include <algorithm>

ResultModel::ResultModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void ResultModel::setResults(LineStorePtr lines, std::vector<quint32> rows)
{
    beginResetModel();
    m_fileOrder = std::move(rows);
    // An empty result keeps no store alive.
    m_lines = m_fileOrder.empty() ? nullptr : std::move(lines);
    m_rows = m_lines ? orderedRows(
                 m_fileOrder, m_lines->ranks(LineStore::Column(m_sortColumn)), Qt::AscendingOrder)
                     : std::vector<quint32>();
    endResetModel();
}

void ResultModel::setHeaderLabels(const QString &imageFile, const QString &textureName)
{
    m_headers[LineStore::ImageFileColumn] = imageFile;
    m_headers[LineStore::TextureNameColumn] = textureName;
    emit headerDataChanged(Qt::Horizontal, 0, LineStore::ColumnCount - 1);
}

QString ResultModel::text(int row, int column) const
{
    if (row < 0 || size_t(row) >= m_rows.size() || column < 0 || column >= LineStore::ColumnCount)
        return {};
    return m_lines->field(lineAt(row), column);
}

int ResultModel::rowCount(const QModelIndex &parent) const
{
    // A view counts rows in int; beyond that they stay in the model but out of sight.
    return parent.isValid() ? 0 : int(std::min<size_t>(m_rows.size(), INT_MAX));
}

int ResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : LineStore::ColumnCount;
}

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    // Measuring and drawing a field of millions of characters would freeze the window
    // for seconds; no column is that wide, so show its start. text() still gives it whole.
    constexpr qsizetype ShownUnits = 1000;
    QString shown = text(index.row(), index.column());
    if (shown.size() > ShownUnits) {
        shown.truncate(ShownUnits);
        shown.append(QChar(0x2026));
    }
    return shown;
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= LineStore::ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return m_headers[section];
    // The first click on another header sorts it ascending.
    if (role == Qt::InitialSortOrderRole)
        return int(Qt::AscendingOrder);
    return {};
}

quint32 ResultModel::lineAt(int row) const
{
    // Descending shows the ascending rows from the end: reversing costs nothing.
    const size_t at
        = m_sortOrder == Qt::DescendingOrder ? m_rows.size() - 1 - size_t(row) : size_t(row);
    return m_rows[at];
}

void ResultModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= LineStore::ColumnCount)
        return;
    if (column == m_sortColumn && order == m_sortOrder)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    if (column == m_sortColumn) {
        m_sortOrder = order;
        for (const QModelIndex &index : before)
            after.append(this->index(rowCount() - 1 - index.row(), index.column()));
    } else {
        std::vector<quint32> linesBefore;
        linesBefore.reserve(size_t(before.size()));
        for (const QModelIndex &index : before)
            linesBefore.push_back(lineAt(index.row()));
        m_sortColumn = column;
        m_sortOrder = order;
        if (m_lines)
            m_rows = orderedRows(
                m_fileOrder, m_lines->ranks(LineStore::Column(column)), Qt::AscendingOrder);
        // Keep the current row and the selection on the same lines; there are only a few.
        for (qsizetype i = 0; i < before.size(); ++i) {
            const auto found = std::find(m_rows.begin(), m_rows.end(), linesBefore[size_t(i)]);
            int row = int(found - m_rows.begin());
            if (m_sortOrder == Qt::DescendingOrder)
                row = rowCount() - 1 - row;
            after.append(index(row, before[i].column()));
        }
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

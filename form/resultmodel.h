#ifndef RESULTMODEL_H
#define RESULTMODEL_H

#include "linestore.h"

#include <QAbstractTableModel>
#include <QString>

#include <vector>

// The rows of the result list: line numbers into the store they came from. The model
// shares that store, so its rows stay valid after a load replaces the loaded lines.
// Texts are cut out of a line only when the view asks for them.
class ResultModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ResultModel(QObject *parent = nullptr);

    // Shows `rows` of `lines`, given in file order, in the model's current order.
    void setResults(LineStorePtr lines, std::vector<quint32> rows);
    void setHeaderLabels(const QString &imageFile, const QString &textureName);

    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    QString text(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    quint32 lineAt(int row) const;

    LineStorePtr m_lines;
    std::vector<quint32> m_fileOrder; // the rows as the search found them
    std::vector<quint32> m_rows; // the rows in ascending order of the sort column
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QString m_headers[LineStore::ColumnCount];
};

#endif // RESULTMODEL_H

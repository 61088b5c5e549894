// SPDX-License-Identifier: MIT
#ifndef RESULTMODEL_H
#define RESULTMODEL_H

#include "lineset.h"
#include "linestore.h"
#include "searchresults.h"
#include "unitarray.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QString>

#include <vector>

class LetterRuns;
class WorkerPool;

// The rows of the result list: the lines a search found, in the order of the sorted
// column, which the store already holds for every line, so that no search and no header
// click sorts anything. The model shares the store, so its rows stay valid after a load
// replaces the loaded lines. Texts are cut out of a line only when the view asks for them.
class ResultModel : public QAbstractTableModel, public SearchResults
{
    Q_OBJECT

public:
    // The most characters (UTF-16 units) a cell shows; a longer field is shown cut,
    // ending in "…".
    static constexpr qsizetype ShownUnits = 1000;

    explicit ResultModel(WorkerPool &pool, QObject *parent = nullptr);

    // Shows the lines of `found`, a set over `lines`, that a search for `term` found.
    void setResults(LineStorePtr lines, LineSet found, const QString &term);
    void setHeaderLabels(const QString &imageFile, const QString &textureName);

    // The whole text of a cell: field 0 (image file) or 1 (texture name) of its line.
    QString text(int row, int column) const;
    // Its length in the store's units (UTF-8 bytes or UTF-16 units), known without converting
    // it: never more than its UTF-8 size, nor less than its UTF-16 size.
    qsizetype textUnits(int row, int column) const;
    QString term() const override { return m_term; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Reads the store, not data().
    int findRowStartingWith(int column, const QString &prefix, int from) const override;

private:
    // Reaches lineAt(): resultmodel_testing.h.
    friend struct ResultModelTesting;
    // The line a row shows.
    qsizetype lineAt(int row) const;

    // A cell's text as shown: whole, or its start and whether it was cut.
    struct ShownText
    {
        QString text;
        bool cut;
    };
    ShownText shownText(qsizetype line, int column) const;
    void orderRows();

    // Rows [begin, end) of the list.
    struct RowRange
    {
        int begin;
        int end;
    };
    // Whether the list follows the order of `column`, and that order has letter runs.
    bool hasLetterRuns(int column) const;
    // The rows whose text in `column` may start with `letter`, top to bottom: those of its
    // runs where the list follows the column's order, else every row.
    std::vector<RowRange> rowsWithLetter(int column, quint16 letter) const;
    // For a list of some of the lines: the row where each run of `runs` starts.
    const quint32 *filteredRunRows(const LetterRuns &runs) const;
    // The first row of `walk`, taken in turn, whose text in `column` starts with `prefix`.
    int firstRowStartingWith(
        const std::vector<RowRange> &walk, int column, const QString &prefix) const;
    bool startsWith(qsizetype line, int column, const QString &prefix) const;

    WorkerPool &m_pool;
    LineStorePtr m_lines;
    LineSet m_found;
    QString m_term;
    // The rows in ascending order of the sort column: the store's own order of that column
    // when every line is shown, else the found lines filtered out of it.
    UnitArray<quint32> m_filtered;
    const quint32 *m_rows = nullptr;
    qsizetype m_rowCount = 0;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QString m_headers[LineStore::ColumnCount];
    // The cells shown lately: painting asks for each many times.
    mutable QHash<quint64, ShownText> m_shown;
    // Made the first time a letter is typed in a list of some of the lines.
    mutable std::vector<quint32> m_runRows;
};

#endif // RESULTMODEL_H

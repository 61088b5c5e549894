// SPDX-License-Identifier: MIT
#ifndef RESULTVIEW_H
#define RESULTVIEW_H

#include "resultheader.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QImage>
#include <QSet>
#include <QString>

#include <initializer_list>

class QHeaderView;

// A flat list of rows under a clickable, sortable header, all rows one height. Its layout,
// painting and keyboard moves cost what the rows on screen cost, however many rows the
// model holds: it keeps nothing for a row that is not in view. Column widths follow the
// widest text among the rows seen since the last reset and the last screenful of each new
// order, which the End key or a second click on the header shows, up to the viewport's
// width; a width the user sets stays. Measuring costs one more screenful at each sort, and
// so does drawing it ahead, once the sort is shown, for a delegate that keeps what it
// draws. A sort keeps the current row on its line of the screen.
class ResultView : public QAbstractItemView
{
    Q_OBJECT

public:
    explicit ResultView(QWidget *parent = nullptr);

    QHeaderView *header() const { return m_header; }
    void setModel(QAbstractItemModel *model) override;

    // Whether the focus mark of the current row spans all its columns.
    void setAllColumnsShowFocus(bool enable);
    bool allColumnsShowFocus() const { return m_allColumnsShowFocus; }

    // Sorts the model and shows the sort on the header.
    void sortByColumn(int column, Qt::SortOrder order);

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void keyboardSearch(const QString &search) override;
    void reset() override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    QSize viewportSizeHint() const override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex &index, const QEvent *event = nullptr) const override;

protected slots:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(
        const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    // Reaches firstRowInView() and rowsInView(): resultview_testing.h.
    friend struct ResultViewTesting;
    // The first row in view, and how many rows fit wholly in view.
    int firstRowInView() const;
    int rowsInView() const;

    void sortModel(int column, Qt::SortOrder order);
    void updateRowHeight();
    void layOutRowsNow();
    // Rows first to end - 1.
    struct RowRange
    {
        int first = 0;
        int end = 0;
    };
    RowRange rowsInViewRange() const;
    // The rows of the last screenful that are not in view.
    RowRange lastRowsBeyondView() const;
    // Has the delegate draw those rows as it would on a device of this kind, so that it
    // can keep what it drew.
    void drawLastRowsAhead(QImage::Format format, qreal pixelRatio, int renderHints);
    // The cell of `index` as painted, from the view's `base` option.
    QStyleOptionViewItem cellOption(
        const QStyleOptionViewItem &base, const QModelIndex &index, bool active) const;
    void widenColumnsToRowsInView();
    void widenColumnsToRows(std::initializer_list<RowRange> ranges);
    // The most that widening to the rows gives a column.
    int widestColumn() const;
    QRect rowRect(int row) const;

    ResultHeader *m_header;
    QMetaObject::Connection m_layoutChange;
    bool m_allColumnsShowFocus = false;
    bool m_lastRowsToDrawAhead = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_turningOverFromTop = false;
    // While a sort runs: the current row's line on the screen, or -1 where it is not in view.
    int m_currentRowLine = -1;
    bool m_sizingColumns = false;
    QSet<int> m_columnsSizedByHand;
    int m_rowHeight = 1;
    QString m_typed;
    QElapsedTimer m_typedAt;
};

#endif // RESULTVIEW_H

// SPDX-License-Identifier: MIT
#include "resultviewaccessible.h"

#include "resultview.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>

#include <algorithm>
#include <climits>
#include <utility>

namespace {

// One cell of the list: its row and column, read afresh each time.
class ResultCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    ResultCellAccessible(ResultView *view, int row, int column)
        : m_view(view)
        , m_row(row)
        , m_column(column)
    { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface
            ? static_cast<QAccessibleTableCellInterface *>(this)
            : nullptr;
    }
    bool isValid() const override { return m_view && index().isValid(); }
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_view);
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? index().data(Qt::DisplayRole).toString() : QString();
    }
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override
    {
        const QRect cell = m_view->visualRect(index());
        return QRect(m_view->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.selectable = true;
        state.selected = isSelected();
        state.focusable = true;
        state.focused = m_view->currentIndex() == index();
        return state;
    }

    bool isSelected() const override
    {
        return m_view->selectionModel() && m_view->selectionModel()->isSelected(index());
    }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    QModelIndex index() const
    {
        return m_view->model() ? m_view->model()->index(m_row, m_column) : QModelIndex();
    }

    QPointer<ResultView> m_view;
    int m_row;
    int m_column;
};

QAccessibleInterface *describeResultView(const QString &className, QObject *object)
{
    if (className == QLatin1String("ResultView") && object && object->isWidgetType())
        return new ResultViewAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

ResultViewAccessible::ResultViewAccessible(QWidget *view)
    : QAccessibleWidget(view, QAccessible::Table)
{ }

ResultViewAccessible::~ResultViewAccessible()
{
    dropCells();
}

void ResultViewAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&describeResultView);
        return true;
    }();
    Q_UNUSED(installed);
}

ResultView *ResultViewAccessible::view() const
{
    return static_cast<ResultView *>(widget());
}

void *ResultViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

int ResultViewAccessible::rowCount() const
{
    return view()->model() ? view()->model()->rowCount() : 0;
}

int ResultViewAccessible::columnCount() const
{
    return view()->model() ? view()->model()->columnCount() : 0;
}

int ResultViewAccessible::childCount() const
{
    // Millions of rows are more cells than an int counts; the tools read them by row.
    return int(std::min<qint64>(qint64(rowCount()) * columnCount(), INT_MAX));
}

QAccessibleInterface *ResultViewAccessible::child(int index) const
{
    const int columns = columnCount();
    return columns > 0 && index >= 0 ? cellAt(index / columns, index % columns) : nullptr;
}

int ResultViewAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const QAccessibleTableCellInterface *cell
        = child ? const_cast<QAccessibleInterface *>(child)->tableCellInterface() : nullptr;
    if (!cell || cell->table() != this)
        return -1;
    return cell->rowIndex() * columnCount() + cell->columnIndex();
}

QAccessibleInterface *ResultViewAccessible::childAt(int x, int y) const
{
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
}

QAccessibleInterface *ResultViewAccessible::cellAt(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    const qint64 key = qint64(row) * columnCount() + column;
    if (const auto known = m_cells.constFind(key); known != m_cells.constEnd())
        return QAccessible::accessibleInterface(*known);
    QAccessibleInterface *cell = new ResultCellAccessible(view(), row, column);
    m_cells.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

QString ResultViewAccessible::columnDescription(int column) const
{
    return view()->model() ? view()->model()->headerData(column, Qt::Horizontal).toString()
                           : QString();
}

int ResultViewAccessible::selectedCellCount() const
{
    return selectedRowCount() * columnCount();
}

int ResultViewAccessible::selectedRowCount() const
{
    return int(selectedRows().size());
}

QList<QAccessibleInterface *> ResultViewAccessible::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    for (int row : selectedRows()) {
        for (int column = 0; column < columnCount(); ++column)
            cells.append(cellAt(row, column));
    }
    return cells;
}

QList<int> ResultViewAccessible::selectedRows() const
{
    QList<int> rows;
    if (QItemSelectionModel *selection = view()->selectionModel()) {
        for (const QModelIndex &index : selection->selectedRows())
            rows.append(index.row());
    }
    return rows;
}

bool ResultViewAccessible::isRowSelected(int row) const
{
    return view()->selectionModel() && view()->selectionModel()->isRowSelected(row, {});
}

bool ResultViewAccessible::selectRow(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    view()->setCurrentIndex(view()->model()->index(row, 0));
    return true;
}

void ResultViewAccessible::modelChange(QAccessibleTableModelChangeEvent *)
{
    dropCells();
}

void ResultViewAccessible::dropCells()
{
    for (QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
    m_cells.clear();
}

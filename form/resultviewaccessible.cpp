// SPDX-License-Identifier: MIT
#include "resultviewaccessible.h"

#include "resultview.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>

#include <algorithm>
#include <climits>
#include <utility>

namespace {

// The headers come first among the table's children, one a column, then the cells row by
// row; -1 where an int cannot number the cell.
int childIndexOfCell(int row, int column, int columns)
{
    // The row is widened to 64 bits before the sum, so a huge row cannot overflow. With two
    // columns, row 0 column 1 gives (0 + 1) * 2 + 1 = 3, after headers 0 and 1 and cell 2.
    const qint64 index = (qint64(row) + 1) * columns + column;
    // With two columns, row 1073741822 column 1 comes to exactly 2147483647 and is the last cell
    // with a number; the row after it gives -1.
    return index <= INT_MAX ? int(index) : -1;
}

// A part of the list with no children and no object of its own: a cell or a header.
class ResultLeafAccessible : public QAccessibleInterface
{
public:
    explicit ResultLeafAccessible(ResultView *view)
        : m_view(view)
    { }

    // With no QObject behind it, Qt does not delete a leaf along with an object;
    // ResultViewAccessible registers each one and deletes it by its id in dropCells() or
    // dropHeaders().
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        // Qt keeps one interface per object, so this is the ResultViewAccessible that made the
        // leaf; its indexOfChild() compares the parent with itself by address.
        return QAccessible::queryAccessibleInterface(m_view);
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override { }

protected:
    // Turns null when the view is destroyed, which isValid() in both subclasses tests before
    // anything else.
    QPointer<ResultView> m_view;
};

// One cell of the list: its row and column, read afresh each time.
class ResultCellAccessible : public ResultLeafAccessible, public QAccessibleTableCellInterface
{
public:
    ResultCellAccessible(ResultView *view, int row, int column)
        : ResultLeafAccessible(view)
        , m_row(row)
        , m_column(column)
    { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The result travels as a void pointer, so it must already point at the cell interface
        // base, which lies elsewhere in the object than `this`.
        return type == QAccessible::TableCellInterface
            ? static_cast<QAccessibleTableCellInterface *>(this)
            : nullptr;
    }
    bool isValid() const override { return m_view && index().isValid(); }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? index().data(Qt::DisplayRole).toString() : QString();
    }
    QRect rect() const override
    {
        // visualRect() answers in viewport coordinates while tools expect the screen's, so the
        // corner is mapped and the size kept.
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
        // Focused here means the view's current cell, whether or not the view itself has the
        // keyboard.
        state.focused = m_view->currentIndex() == index();
        return state;
    }

    bool isSelected() const override
    {
        return m_view->selectionModel() && m_view->selectionModel()->isSelected(index());
    }
    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        // Headers are the table's first children, so a column's header has the column itself as
        // its child number.
        QAccessibleInterface *header = isValid() ? parent()->child(m_column) : nullptr;
        return header ? QList<QAccessibleInterface *> {header} : QList<QAccessibleInterface *> {};
    }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    QModelIndex index() const
    {
        // A QModelIndex is good only until the model changes, so none is kept. After a sort the
        // same object speaks of whatever row now stands at its place.
        return m_view->model() ? m_view->model()->index(m_row, m_column) : QModelIndex();
    }

    int m_row;
    int m_column;
};

// The header of one column: its title, its sort state, and a press that sorts by it.
class ResultHeaderCellAccessible : public ResultLeafAccessible, public QAccessibleActionInterface
{
public:
    ResultHeaderCellAccessible(ResultView *view, int column)
        : ResultLeafAccessible(view)
        , m_column(column)
    { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface
            ? static_cast<QAccessibleActionInterface *>(this)
            : nullptr;
    }
    bool isValid() const override
    {
        // The count is asked of the model each time, so a header whose column has gone turns
        // invalid.
        return m_view && m_view->model() && m_column < m_view->model()->columnCount();
    }
    QString text(QAccessible::Text kind) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        // A header whose view has gone reports itself invisible but not disabled; state() can be
        // asked without isValid() first.
        state.invisible = !m_view || !m_view->header()->isVisible();
        state.disabled = m_view && !m_view->header()->isEnabled();
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    void doAction(const QString &name) override;

    int column() const { return m_column; }

private:
    QString headerText(int role) const
    {
        // Gives an empty text once the view or the column is gone, so text() can ask for a name
        // without a check of its own.
        return isValid() ? m_view->model()->headerData(m_column, Qt::Horizontal, role).toString()
                         : QString();
    }

    int m_column;
};

QString ResultHeaderCellAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Name) {
        // The model may give a title meant for reading aloud; the displayed title serves where
        // that is empty.
        const QString name = headerText(Qt::AccessibleTextRole);
        return name.isEmpty() ? headerText(Qt::DisplayRole) : name;
    }
    if (kind != QAccessible::Description || !isValid())
        return {};
    const QHeaderView *header = m_view->header();
    // Only the column that carries the sort indicator describes its order; the others give the
    // model's own description.
    if (!header->isSortIndicatorShown() || header->sortIndicatorSection() != m_column)
        return headerText(Qt::AccessibleDescriptionRole);
    return header->sortIndicatorOrder() == Qt::AscendingOrder
        ? QCoreApplication::translate("ResultView", "Sorted ascending")
        : QCoreApplication::translate("ResultView", "Sorted descending");
}

QRect ResultHeaderCellAccessible::rect() const
{
    if (!isValid())
        return {};
    const QHeaderView *header = m_view->header();
    // The position is that of the logical column and already counts horizontal scrolling, so it
    // needs only the mapping to the screen.
    const QPoint topLeft(header->sectionViewportPosition(m_column), 0);
    return QRect(header->viewport()->mapToGlobal(topLeft),
        QSize(header->sectionSize(m_column), header->viewport()->height()));
}

void ResultHeaderCellAccessible::doAction(const QString &name)
{
    // A press does nothing where the header takes no clicks either.
    if (name != pressAction() || !isValid() || !m_view->header()->sectionsClickable())
        return;
    // The order a click on this section gives: the sorted column turns over, another
    // starts from its model's first order.
    QHeaderView *header = m_view->header();
    Qt::SortOrder order = Qt::AscendingOrder;
    // With column 1 sorted ascending, a press on column 1 gives descending, while a press on
    // column 0 takes the first order its model names for it.
    if (header->sortIndicatorSection() == m_column) {
        order = header->sortIndicatorOrder() == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                   : Qt::AscendingOrder;
    } else {
        const QVariant first
            = m_view->model()->headerData(m_column, Qt::Horizontal, Qt::InitialSortOrderRole);
        // A model that names no first order answers with an empty variant, which does not convert,
        // so the order stays ascending.
        if (first.canConvert<int>())
            order = Qt::SortOrder(first.toInt());
    }
    // Moving the indicator emits sortIndicatorChanged, so what listens for a new order,
    // announceSortState() included, hears of a press as it does of a click.
    header->setSortIndicator(m_column, order);
}

void announceSortState(ResultView *view)
{
    if (!QAccessible::isActive() || !view->model())
        return;
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(view);
    if (!table)
        return;
    // Each column is told, since both the one that gained the indicator and the one that lost it
    // now read differently, and the caller does not pass on which they were.
    for (int column = 0; column < view->model()->columnCount(); ++column) {
        QAccessibleEvent event(table->child(column), QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

// Qt tries the class names from the object's own class up through its bases, so a subclass of
// ResultView arrives here too. A null answer leaves the object to other factories.
QAccessibleInterface *describeResultView(const QString &className, QObject *object)
{
    if (className == QLatin1String("ResultView") && object && object->isWidgetType())
        return new ResultViewAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

ResultViewAccessible::ResultViewAccessible(QWidget *view)
    : QAccessibleWidget(view, QAccessible::Table)
{
    // A new order changes what the headers say of it.
    ResultView *list = this->view();
    // The view is the connection's context and all that the lambda holds, so the connection ends
    // with the view and does not depend on this interface staying alive.
    QObject::connect(list->header(), &QHeaderView::sortIndicatorChanged, list,
        [list] { announceSortState(list); });
}

ResultViewAccessible::~ResultViewAccessible()
{
    dropCells();
    dropHeaders();
}

void ResultViewAccessible::install()
{
    // The lambda runs on the first call only, as the initialiser of a static; later calls find it
    // done.
    static const bool installed = [] {
        QAccessible::installFactory(&describeResultView);
        return true;
    }();
    Q_UNUSED(installed);
}

void ResultViewAccessible::announceCurrent(ResultView *view, const QModelIndex &current)
{
    if (!QAccessible::isActive() || !current.isValid())
        return;
    // The event names the view and a child number, which child() turns back into the cell, so no
    // cell interface is made here.
    const int child
        = childIndexOfCell(current.row(), current.column(), current.model()->columnCount());
    if (child < 0)
        return;
    QAccessibleEvent event(view, QAccessible::Focus);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

void ResultViewAccessible::announceSelection(
    ResultView *view, const QItemSelection &selected, const QItemSelection &deselected)
{
    if (!QAccessible::isActive() || !view->model())
        return;
    // The first cell of each change stands for it, as in Qt's own views; a range is not
    // unfolded into its cells, which could be millions.
    const auto announce = [view](const QItemSelection &cells, QAccessible::Event kind) {
        // A range can be invalid, and its corners would then number no cell, so the first valid
        // one is taken.
        const auto first = std::find_if(cells.cbegin(), cells.cend(),
            [](const QItemSelectionRange &range) { return range.isValid(); });
        if (first == cells.cend())
            return;
        const int child
            = childIndexOfCell(first->top(), first->left(), view->model()->columnCount());
        // The row is checked against the model as it now stands, so that no number past the last
        // child is announced.
        if (child < 0 || first->top() >= view->model()->rowCount())
            return;
        QAccessibleEvent event(view, kind);
        event.setChild(child);
        QAccessible::updateAccessibility(&event);
    };
    announce(selected, QAccessible::SelectionAdd);
    announce(deselected, QAccessible::SelectionRemove);
}

ResultView *ResultViewAccessible::view() const
{
    // The cast holds because describeResultView() makes this class only for an object whose class
    // is or derives from ResultView.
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

// The header row counts as one more row: two columns and three rows give (3 + 1) * 2 = 8 children,
// and an empty model with two columns still has 2.
int ResultViewAccessible::childCount() const
{
    // Millions of rows are more cells than an int counts; the tools read them by row.
    return int(std::min<qint64>((qint64(rowCount()) + 1) * columnCount(), INT_MAX));
}

QAccessibleInterface *ResultViewAccessible::child(int index) const
{
    const int columns = columnCount();
    // Without columns there are no children, and the division below would be by zero.
    if (columns <= 0 || index < 0)
        return nullptr;
    if (index < columns)
        return headerCell(index);
    // Undoes childIndexOfCell(): with two columns, index 5 gives row 5 / 2 - 1 = 1 and column 5 %
    // 2 = 1. An index past the last row gets null from cellAt().
    return cellAt(index / columns - 1, index % columns);
}

int ResultViewAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child || child->parent() != this)
        return -1;
    // Among this table's children only ResultHeaderCellAccessible has this role, so the role
    // decides the cast.
    if (child->role() == QAccessible::ColumnHeader)
        return static_cast<const ResultHeaderCellAccessible *>(child)->column();
    // tableCellInterface() is not const, hence the cast; only the row and column are read through
    // it.
    const QAccessibleTableCellInterface *cell
        = const_cast<QAccessibleInterface *>(child)->tableCellInterface();
    return cell ? childIndexOfCell(cell->rowIndex(), cell->columnIndex(), columnCount()) : -1;
}

QAccessibleInterface *ResultViewAccessible::childAt(int x, int y) const
{
    const QHeaderView *header = view()->header();
    const QPoint inHeader = header->viewport()->mapFromGlobal(QPoint(x, y));
    if (header->isVisible() && header->viewport()->rect().contains(inHeader)) {
        // The logical index is the model's column even where the sections stand in another order;
        // it is -1 beyond the last section.
        const int column = header->logicalIndexAt(inHeader.x());
        return column >= 0 ? headerCell(column) : nullptr;
    }
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
}

QAccessibleInterface *ResultViewAccessible::focusChild() const
{
    const QModelIndex current = view()->currentIndex();
    return current.isValid() ? cellAt(current.row(), current.column()) : nullptr;
}

QAccessibleInterface *ResultViewAccessible::headerCell(int column) const
{
    if (column < 0 || column >= columnCount())
        return nullptr;
    // The list holds one id per column, so another column count makes it anew. The old headers are
    // deleted first, as their ids would otherwise be lost; 0 marks a header not made yet.
    if (m_headers.size() != columnCount()) {
        const_cast<ResultViewAccessible *>(this)->dropHeaders();
        m_headers.fill(0, columnCount());
    }
    if (m_headers[column] == 0)
        m_headers[column] = QAccessible::registerAccessibleInterface(
            new ResultHeaderCellAccessible(view(), column));
    return QAccessible::accessibleInterface(m_headers[column]);
}

QAccessibleInterface *ResultViewAccessible::cellAt(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    // The key depends on the column count: 7 is row 3 column 1 with two columns, but row 2 column
    // 1 with three. The cells must therefore be dropped whenever the columns change, as
    // modelChange() does.
    const qint64 key = qint64(row) * columnCount() + column;
    if (const auto known = m_cells.constFind(key); known != m_cells.constEnd())
        return QAccessible::accessibleInterface(*known);
    QAccessibleInterface *cell = new ResultCellAccessible(view(), row, column);
    // Registering hands the interface to Qt's cache, and only its id is kept, so asking again for
    // the cell gives the same object until dropCells().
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
    // Only rows selected across all columns count, so three of them in two columns make 6 cells.
    return selectedRowCount() * columnCount();
}

int ResultViewAccessible::selectedRowCount() const
{
    return int(selectedRows().size());
}

QList<QAccessibleInterface *> ResultViewAccessible::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    // Cells come row by row, each made and registered when first asked for, so the cost grows with
    // the selection.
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
        // selectedRows() gives one index per wholly selected row, so no row is listed twice.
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
    // The range check above also rules out a missing model, for which rowCount() is 0. The row is
    // made current, and what becomes selected follows from the view's selectionCommand().
    view()->setCurrentIndex(view()->model()->index(row, 0));
    return true;
}

void ResultViewAccessible::modelChange(QAccessibleTableModelChangeEvent *)
{
    // A header stays what it is while the columns do: a tool pressing one to sort keeps
    // hold of it through the new order.
    dropCells();
    // Headers read their texts afresh, so only another number of columns makes them stale.
    if (m_headers.size() != columnCount())
        dropHeaders();
}

void ResultViewAccessible::dropCells()
{
    // Deleting by id destroys the interface itself, so a pointer got from cellAt() must not be
    // used after this.
    for (QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
    m_cells.clear();
}

void ResultViewAccessible::dropHeaders()
{
    for (QAccessible::Id id : std::as_const(m_headers)) {
        // An id of 0 is a column whose header was never asked for.
        if (id != 0)
            QAccessible::deleteAccessibleInterface(id);
    }
    m_headers.clear();
}

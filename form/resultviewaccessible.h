// SPDX-License-Identifier: MIT
#ifndef RESULTVIEWACCESSIBLE_H
#define RESULTVIEWACCESSIBLE_H

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QList>

class QItemSelection;
class QModelIndex;
class ResultView;

// What assistive tools see of the result list: a table of rows and two columns under a
// row of column headers. Its children are the headers first, one a column, then the cells
// row by row, as Qt numbers those of its own tree view, so that tools and the platform
// bridges find them where they look. Cells read their texts as the model gives them; a
// header reads its title and sort state, and a press on it sorts as a click does. Qt
// describes its own item views so; ours is a view of its own, so it says it itself. Cells
// are made when asked for and dropped when the rows change; headers last as long as the
// columns.
class ResultViewAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit ResultViewAccessible(QWidget *view);
    ~ResultViewAccessible() override;

    // Makes Qt describe every ResultView by this class; once per process.
    static void install();
    // Tell the tools listening which cell of `view` became current, and which cells
    // joined or left its selection.
    static void announceCurrent(ResultView *view, const QModelIndex &current);
    static void announceSelection(
        ResultView *view, const QItemSelection &selected, const QItemSelection &deselected);

    void *interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    QAccessibleInterface *cellAt(int row, int column) const override;
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int columnCount() const override;
    int rowCount() const override;
    int selectedCellCount() const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

private:
    ResultView *view() const;
    QAccessibleInterface *headerCell(int column) const;
    void dropCells();
    void dropHeaders();

    mutable QHash<qint64, QAccessible::Id> m_cells;
    mutable QList<QAccessible::Id> m_headers;
};

#endif // RESULTVIEWACCESSIBLE_H

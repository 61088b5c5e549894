// SPDX-License-Identifier: MIT
#ifndef RESULTVIEWACCESSIBLE_H
#define RESULTVIEWACCESSIBLE_H

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>

class ResultView;

// What assistive tools see of the result list: a table of rows and two columns whose
// cells read their texts as the model gives them. Qt describes its own item views so;
// ours is a view of its own, so it says it itself. Cells are made when asked for and
// dropped when the rows change.
class ResultViewAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit ResultViewAccessible(QWidget *view);
    ~ResultViewAccessible() override;

    // Makes Qt describe every ResultView by this class; once per process.
    static void install();

    void *interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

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
    void dropCells();

    mutable QHash<qint64, QAccessible::Id> m_cells;
};

#endif // RESULTVIEWACCESSIBLE_H

#ifndef ROWORDER_H
#define ROWORDER_H

#include <QtGlobal>
#include <qnamespace.h>

#include <vector>

// Rows (line numbers, given in file order) in the order of their column ranks. Ascending,
// rows of equal rank stay in file order; descending is the exact mirror of ascending, so
// that a second click on a header reverses the list.
std::vector<quint32> orderedRows(
    const std::vector<quint32> &fileOrder, const std::vector<quint32> &ranks, Qt::SortOrder order);

#endif // ROWORDER_H

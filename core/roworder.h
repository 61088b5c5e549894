#ifndef ROWORDER_H
#define ROWORDER_H

#include <QtGlobal>
#include <qnamespace.h>

#include <vector>

// Puts rows (line numbers) in the order of their column ranks, ascending or descending;
// rows of equal rank stay in file order either way.
void orderRows(std::vector<quint32> &rows, const std::vector<quint32> &ranks, Qt::SortOrder order);

// Turns rows ordered one way into the other way without sorting again.
void reverseRowOrder(std::vector<quint32> &rows, const std::vector<quint32> &ranks);

#endif // ROWORDER_H

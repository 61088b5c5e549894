#ifndef MATCHER_H
#define MATCHER_H

#include "linestore.h"

#include <QStringView>

#include <vector>

// The line numbers, in file order, of every line that holds `term` (exact and
// case-sensitive, anywhere in the line). An empty term is in every line.
std::vector<quint32> findMatchingLines(const LineStore &lines, QStringView term);

#endif // MATCHER_H

#ifndef COLUMNRANKS_H
#define COLUMNRANKS_H

#include "linestore.h"

#include <array>
#include <vector>

// The dense rank of every line's field in each column, in QString's order (UTF-16 code
// units compared one by one, a prefix first). Equal fields share a rank.
std::array<std::vector<quint32>, LineStore::ColumnCount> rankColumns(const LineStore &lines);

#endif // COLUMNRANKS_H

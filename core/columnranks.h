#ifndef COLUMNRANKS_H
#define COLUMNRANKS_H

#include "linestore.h"

#include <vector>

// The dense rank of every line's field in `column`, in QString's order (UTF-16 code
// units compared one by one, a prefix first). Equal fields share a rank.
std::vector<quint32> rankColumn(const LineStore &lines, LineStore::Column column);

#endif // COLUMNRANKS_H

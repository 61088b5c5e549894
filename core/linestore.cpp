#include "linestore.h"

QStringList LineStore::toStringList() const
{
    QStringList list;
    list.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        list.append(line(i).toString());
    return list;
}

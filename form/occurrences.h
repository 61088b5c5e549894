// SPDX-License-Identifier: MIT
#ifndef OCCURRENCES_H
#define OCCURRENCES_H

#include <QList>
#include <QPair>
#include <QString>

// Where `term` stands in `text`: every occurrence, as (start, length), none overlapping;
// none for an empty term.
QList<QPair<int, int>> occurrences(const QString &text, const QString &term);

#endif // OCCURRENCES_H

// SPDX-License-Identifier: MIT
#include "occurrences.h"

// Searches on from each match's end: "aa" in "aaa" gives only (0, 2).
QList<QPair<int, int>> occurrences(const QString &text, const QString &term)
{
    QList<QPair<int, int>> runs;
    // An empty term would match without advancing, forever.
    if (term.isEmpty())
        return runs;
    for (qsizetype at = text.indexOf(term); at >= 0; at = text.indexOf(term, at + term.size()))
        runs.append({int(at), int(term.size())});
    return runs;
}

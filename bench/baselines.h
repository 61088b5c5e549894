// SPDX-License-Identifier: MIT
#ifndef BASELINES_H
#define BASELINES_H

#include <QString>

// The plain ways the program's figures are held to, each run in a child of its own so
// that its memory stays out of the figures.

// The child's side of "--naive-load FILE": reads the index line by line into strings and
// prints the milliseconds and the lines kept.
int naiveLoad(const QString &path);

// The child's side of "--rank-reference FILE LOCALE": prints the milliseconds the plain
// reference ranking takes over the index's first lines, both columns on one thread.
int rankReference(const QString &path, const QString &locale);
// Runs that child and returns what it printed.
double rankReferenceMs(const QString &path, const QString &locale);

// How many lines of the index the window should find for `term`: those grep finds holding
// it, less the comment lines (any holding "//"), which the window skips; -1 where grep
// fails.
qlonglong dataLinesHolding(const QString &grep, const QString &term, const QString &path);

#endif // BASELINES_H

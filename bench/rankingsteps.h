// SPDX-License-Identifier: MIT
#ifndef RANKINGSTEPS_H
#define RANKINGSTEPS_H

#include <QString>

class Collation;

// Loads the index `rounds` times, each with nothing of the last alive, and prints the
// median time of the read and of each step of the ranking, one "name: value" line each,
// with the process's peak resident size. For "--rank-steps": how each step grows with the
// index, apart from the window's figures.
void printRankingSteps(const QString &indexPath, const Collation &collation, int rounds);

#endif // RANKINGSTEPS_H

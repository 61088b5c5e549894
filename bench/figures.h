// SPDX-License-Identifier: MIT
#ifndef FIGURES_H
#define FIGURES_H

#include <vector>

// The median of a figure's rounds; -1 for none.
double median(std::vector<double> values);

// A "Vm...:" size of this process from /proc/self/status, in MiB; -1 where unknown.
double statusMb(const char *field);

#endif // FIGURES_H

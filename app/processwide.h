// SPDX-License-Identifier: MIT
#ifndef PROCESSWIDE_H
#define PROCESSWIDE_H

#include "linestore.h"

#include <QString>

// The accepted lines of the last index loaded; null before the first load succeeds.
extern LineStorePtr dataLines;
// The name the start-up load reads, relative to the working directory.
extern QString dataFileName;

#endif // PROCESSWIDE_H

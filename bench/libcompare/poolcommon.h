// SPDX-License-Identifier: MIT
#ifndef POOLCOMMON_H
#define POOLCOMMON_H

// How many threads a pool asked for `threads` runs on, the caller's among them, as the
// hand-written pool counts them.
int libraryPoolThreads(int threads);

#endif // POOLCOMMON_H

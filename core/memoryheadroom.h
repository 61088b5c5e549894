// SPDX-License-Identifier: MIT
#ifndef MEMORYHEADROOM_H
#define MEMORYHEADROOM_H

#include <QString>
#include <QtGlobal>

// Bytes the system and this process's control groups still leave it, read from the files
// under `root` ("/" for this system's own; a test gives a folder made to look like one):
// the least of MemAvailable and, for every memory limit of every control group that holds
// the process, in each cgroup v1 memory hierarchy and in the v2 one, from its own group up
// to the top, the limit less what the group uses. A limit at or above the physical memory
// is none. -1 when nothing can be told.
qint64 memoryHeadroomUnder(const QString &root);

#endif // MEMORYHEADROOM_H

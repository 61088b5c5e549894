// SPDX-License-Identifier: MIT
#ifndef MEMORYPOLICY_H
#define MEMORYPOLICY_H

#include <QtGlobal>

#include <cstddef>

// Makes the allocator hand every block of 32 MiB or more back to the system as soon as it
// is freed. An index of millions of lines lives in a few such blocks; without this, glibc
// keeps what a replaced index freed in its heap and the process stays at its largest
// size. Smaller blocks go back with returnFreedMemory().
void returnLargeBlocksToTheSystem();

// Hands back to the system what the allocator keeps of freed blocks, in every thread's
// heap: the many small tables a load's threads made and freed would otherwise stay.
void returnFreedMemory();

// Asks for a large block that is about to be filled to be backed by huge pages, where the
// system offers them: filling it then costs a few page faults instead of thousands.
void preferHugePages(void *data, std::size_t bytes);

// Bytes this process may still allocate before something refuses: the least of the
// address-space limit (RLIMIT_AS) less what is mapped and what memoryHeadroomUnder("/")
// finds the system and the control groups leave. -1 when nothing can be told.
qint64 availableMemoryBytes();

#endif // MEMORYPOLICY_H

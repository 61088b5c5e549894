// SPDX-License-Identifier: MIT
#ifndef FRESHMEMORY_H
#define FRESHMEMORY_H

// How fast the system hands out memory no one has touched yet, in GB/s. A load writes
// gigabytes of fresh tables, and each first touch costs the kernel's zeroing on top: several
// GB/s on a desktop, but a hundred times less in a virtual machine whose host backs guest
// memory only once touched, and every load figure moves with it. Printed beside the figures
// so that a run on such a machine can be told apart.

// The child's side of "--fresh-memory": touches a fresh block as the load's tables are made
// and prints the GB/s.
int touchFreshMemory();

// Runs that child, so that its block stays out of our memory figures; -1 if it failed.
double freshMemoryGbps();

#endif // FRESHMEMORY_H

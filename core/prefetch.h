// SPDX-License-Identifier: MIT
#ifndef PREFETCH_H
#define PREFETCH_H

// Asks for the memory at `address` ahead of reading it, for loops that read at random.
inline void prefetch(const void *address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

// As prefetch(), for memory about to be written rather than read.
inline void prefetchForWrite(void *address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address, 1);
#else
    (void)address;
#endif
}

#endif // PREFETCH_H

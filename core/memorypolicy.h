#ifndef MEMORYPOLICY_H
#define MEMORYPOLICY_H

// Makes the allocator hand every large block back to the system as soon as it is freed.
// An index of millions of lines lives in a few large blocks; without this, glibc keeps
// what a replaced index freed in its heap and the process stays at its largest size.
void returnLargeBlocksToTheSystem();

#endif // MEMORYPOLICY_H

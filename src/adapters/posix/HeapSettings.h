#pragma once

namespace qc {

// Has the C library's allocator keep the memory that is given back for the next time it is asked for,
// up to a bound, rather than return it to the system at once.
//
// Each evaluation of a view builds its tree afresh and lets the one before go: with many rows that is
// some hundreds of kilobytes in a few large blocks, made and given back again every time. Left to
// itself, glibc hands large blocks back to the system as soon as they are free (it unmaps them, or
// trims the top of the heap), and the next evaluation pays to have the same pages faulted in and
// cleared again, which cost more than building the tree. Blocks of a megabyte and more (a decoded
// picture) are still mapped on their own and returned when freed; at most a few megabytes of free
// heap are kept.
void keepFreedHeapForReuse();

// Gives the free memory the allocator keeps back to the system: what keepFreedHeapForReuse keeps at the
// top of each heap, and the free pages inside them. For after a burst of work that is over (a switch of
// Privacy Mode, with its windows made and painted), not for a loop: the next burst faults its pages in
// again.
void releaseFreeHeap();

} // namespace qc

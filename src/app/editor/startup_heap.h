#pragma once

#include <cstddef>
#include <utility>

namespace vellora {

// Start-up grows the heap to tens of megabytes (widgets, fonts, the window's backing store,
// the card's rasters) one 4 KiB page fault at a time, and on a virtual machine a fault costs
// microseconds. For start-up the heap is reserved in one step and backed by huge pages,
// with large blocks taken from it too; afterwards the allocator's limits are made those of
// a long-running program again, so large buffers freed later go back to the system.
void reserveStartupHeap();
// The same for a helper thread started during start-up, called first on that thread: its
// heap (the allocator gives each thread one) is grown by one block backed by huge pages and
// the block freed for what follows, instead of growing a page at a time beside the main
// thread. Returns the block's place, now free.
std::pair<const void *, std::size_t> reserveThreadHeap();
// Ends it; calls after the first do nothing.
void endStartupHeap();

} // namespace vellora

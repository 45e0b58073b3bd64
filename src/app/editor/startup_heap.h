#pragma once

namespace vellora {

// Start-up grows the heap to tens of megabytes (widgets, fonts, the window's backing store,
// the card's rasters) one 4 KiB page fault at a time, and on a virtual machine a fault costs
// microseconds. For start-up the heap is reserved in one step and backed by huge pages,
// with large blocks taken from it too; afterwards the allocator's limits are made those of
// a long-running program again, so large buffers freed later go back to the system.
void reserveStartupHeap();
// Ends it; calls after the first do nothing.
void endStartupHeap();

} // namespace vellora

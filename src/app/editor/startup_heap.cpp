#include "app/editor/startup_heap.h"

#include <cstdint>
#include <cstdlib>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace vellora {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
// More than start-up uses: untouched parts cost address space only.
constexpr int kReserve = 64 << 20;
void *g_filler = nullptr;

} // namespace

void reserveStartupHeap()
{
    // Blocks up to the allocator's largest threshold come from the heap (the window's
    // backing store is one), and nothing is given back while the window is being built.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, kReserve);
    auto *const before = static_cast<char *>(sbrk(0));
    // One block larger than what is free at the top makes the heap grow, by the reserve.
    void *volatile probe = std::malloc(8 << 20);
    std::free(probe);
    auto *const after = static_cast<char *>(sbrk(0));
    mallopt(M_TOP_PAD, 128 << 10);
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(before) + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(after) & ~(kHugePage - 1);
    // Advice only: where the system has no huge pages to give, the heap stays as it was.
    if (before == reinterpret_cast<char *>(-1) || after == reinterpret_cast<char *>(-1) || to <= from)
        return;
    madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
    // The free top begins where the probe was. Up to the first huge page it is ordinary
    // pages: one block, never written, fills that stretch for start-up.
    const auto top = reinterpret_cast<std::uintptr_t>(probe);
    if (top < from && from - top > 4096)
        g_filler = std::malloc(from - top - 64);
}

std::pair<const void *, std::size_t> reserveThreadHeap()
{
    // Below the start-up mmap threshold, so the block comes from the thread's own heap.
    constexpr std::size_t kThreadReserve = std::size_t(8) << 20;
    void *const block = std::malloc(kThreadReserve);
    if (!block)
        return {nullptr, 0};
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t from = (at + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to = (at + kThreadReserve) & ~(kHugePage - 1);
    // Advice only, given before the pages are first touched.
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
    std::free(block);
    return {block, kThreadReserve};
}

void endStartupHeap()
{
    static bool ended = false;
    if (ended)
        return;
    ended = true;
    // Large buffers get mappings of their own again and are returned when freed; a heap
    // top left free beyond a few megabytes is trimmed, and what is left of the reserve now.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    std::free(g_filler);
    g_filler = nullptr;
    malloc_trim(0);
}

} // namespace vellora

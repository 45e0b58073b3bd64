#include "app/editor/startup_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

// The end of the program's data, where the heap may begin.
extern "C" char end;

namespace vellora {
namespace {

// Whether a block lies in the heap, between the program's data and its break (else it has a
// mapping of its own).
bool inHeap(const void *block)
{
    const auto p = reinterpret_cast<std::uintptr_t>(block);
    return p >= reinterpret_cast<std::uintptr_t>(&end) && p < reinterpret_cast<std::uintptr_t>(sbrk(0));
}

// Each test runs in a process of its own, so the allocator starts with its usual limits.
TEST(StartupHeap, LargeBlocksComeFromTheReservedHeapUntilStartUpEnds)
{
    void *const heapStart = sbrk(0);
    reserveStartupHeap();
    EXPECT_GE(static_cast<char *>(sbrk(0)) - static_cast<char *>(heapStart), std::ptrdiff_t(32) << 20)
        << "the heap was not reserved in one step";
    void *during = std::malloc(std::size_t(3) << 20);
    ASSERT_NE(during, nullptr);
    std::memset(during, 1, std::size_t(3) << 20);
    EXPECT_TRUE(inHeap(during));

    endStartupHeap();
    // A large buffer made later has a mapping of its own, so freeing it gives it back.
    void *after = std::malloc(std::size_t(3) << 20);
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(inHeap(after));
    std::free(after);
    std::free(during);
}

} // namespace
} // namespace vellora

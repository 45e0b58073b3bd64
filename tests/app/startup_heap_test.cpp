#include "app/editor/startup_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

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

// The editor reserves its heap first thing in a young process: the test does the same in a
// process started afresh for it (other tests of this program leave their heap behind).
TEST(StartupHeap, LargeBlocksComeFromTheReservedHeapUntilStartUpEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const auto fail = [](const char *why) {
                std::fprintf(stderr, "%s\n", why);
                std::_Exit(1);
            };
            void *const heapStart = sbrk(0);
            reserveStartupHeap();
            if (static_cast<char *>(sbrk(0)) - static_cast<char *>(heapStart) < (std::ptrdiff_t(32) << 20))
                fail("the heap was not reserved in one step");
            void *during = std::malloc(std::size_t(3) << 20);
            if (!during)
                fail("no memory");
            std::memset(during, 1, std::size_t(3) << 20);
            if (!inHeap(during))
                fail("a large block made during start-up is not in the heap");
            // A helper thread's heap is grown by the reserve, which its next blocks reuse.
            bool reused = false;
            std::thread([&reused] {
                const auto [at, size] = reserveThreadHeap();
                void *next = std::malloc(std::size_t(1) << 20);
                const auto *p = static_cast<const char *>(next), *from = static_cast<const char *>(at);
                reused = at && p >= from && p + (std::size_t(1) << 20) <= from + size && !inHeap(next);
                std::free(next);
            }).join();
            if (!reused)
                fail("a helper thread's blocks do not come from its reserve");
            endStartupHeap();
            // A large buffer made later has a mapping of its own, so freeing it gives it back.
            void *after = std::malloc(std::size_t(3) << 20);
            if (!after || inHeap(after))
                fail("a large block made after start-up is in the heap");
            std::free(after);
            std::free(during);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace vellora

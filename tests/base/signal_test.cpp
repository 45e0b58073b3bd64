/*
 * Tests a signal that calls its connected listeners in order, and the ids and scoped objects that
 * end a connection. Listeners record their calls in a shared variable, so the result shows who was
 * called and, for strings and vectors, in what order. Several tests change the listener list from
 * inside a running emission: removal takes effect at once, while additions wait for the next
 * emission.
 */
#include "base/signal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellora {
namespace {

TEST(Signal, CallsEveryListenerInConnectionOrderWithTheArguments)
{
    Signal<int, const std::string &> signal;
    std::vector<std::string> calls;
    const Connection a =
        signal.connect([&](int n, const std::string &s) { calls.push_back("a" + s + std::to_string(n)); });
    const Connection b =
        signal.connect([&](int n, const std::string &s) { calls.push_back("b" + s + std::to_string(n)); });
    const Connection c =
        signal.connect([&](int n, const std::string &s) { calls.push_back("c" + s + std::to_string(n)); });
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_EQ(signal.listenerCount(), 3u);
    signal.emit(7, "x");
    EXPECT_EQ(calls, (std::vector<std::string>{"ax7", "bx7", "cx7"}));
}

TEST(Signal, ReferenceArgumentsReachTheListenersUncopied)
{
    Signal<std::vector<int> &> signal;
    signal.connect([](std::vector<int> &v) { v.push_back(1); });
    signal.connect([](std::vector<int> &v) { v.push_back(2); });
    std::vector<int> out;
    // Calling the signal object emits just as emit does. Both listeners must push into out itself;
    // a copy would leave it empty.
    signal(out);
    EXPECT_EQ(out, (std::vector<int>{1, 2}));
}

TEST(Signal, DisconnectRemovesOnlyThatListenerAndReportsUnknownIds)
{
    Signal<> signal;
    std::string calls;
    const Connection a = signal.connect([&] { calls += 'a'; });
    const Connection b = signal.connect([&] { calls += 'b'; });
    signal.connect([&] { calls += 'c'; });
    EXPECT_TRUE(signal.disconnect(b));
    // The second call finds the id gone and reports false, as do 0 and an id that was not issued.
    EXPECT_FALSE(signal.disconnect(b));
    EXPECT_FALSE(signal.disconnect(0));
    EXPECT_FALSE(signal.disconnect(12345));
    signal.emit();
    EXPECT_EQ(calls, "ac");
    // Ids are never reused.
    const Connection d = signal.connect([&] { calls += 'd'; });
    EXPECT_NE(d, a);
    EXPECT_NE(d, b);
    EXPECT_EQ(signal.connect(nullptr), 0u); // nothing to call: not added
    // a, c and d remain; b was removed and the null listener not added.
    EXPECT_EQ(signal.listenerCount(), 3u);
    signal.disconnectAll();
    EXPECT_TRUE(signal.empty());
    calls.clear();
    signal.emit();
    EXPECT_EQ(calls, "");
}

TEST(Signal, AListenerMayDisconnectItselfOrOthersWhileTheSignalRuns)
{
    const struct {
        const char *name;
        int victim; // index of the listener b disconnects (-1: none)
        const char *first, *second;
    } cases[] = {
        {"itself", 1, "abc", "ac"},
        {"an earlier one", 0, "abc", "bc"},
        {"a later one before its turn", 2, "ab", "ab"},
    };
    for (const auto &c : cases) {
        Signal<> signal;
        std::string calls;
        Connection ids[3] = {};
        ids[0] = signal.connect([&] { calls += 'a'; });
        ids[1] = signal.connect([&] {
            calls += 'b';
            // ids is captured by reference and read during the emission, when all three entries
            // are filled in; ids[2] is not yet set when this listener is connected.
            signal.disconnect(ids[c.victim]);
        });
        ids[2] = signal.connect([&] { calls += 'c'; });
        signal.emit();
        EXPECT_EQ(calls, c.first) << c.name;
        EXPECT_EQ(signal.listenerCount(), 2u) << c.name;
        calls.clear();
        signal.emit();
        EXPECT_EQ(calls, c.second) << c.name;
    }
}

TEST(Signal, ListenersConnectedDuringAnEmissionAreCalledFromTheNextOne)
{
    Signal<> signal;
    std::string calls;
    bool added = false;
    signal.connect([&] {
        calls += 'a';
        // The flag limits this to one new listener; without it, the second emission would add
        // another.
        if (!added) {
            added = true;
            signal.connect([&] { calls += 'n'; });
        }
    });
    signal.connect([&] { calls += 'b'; });
    signal.emit();
    EXPECT_EQ(calls, "ab");
    calls.clear();
    signal.emit();
    EXPECT_EQ(calls, "abn");
}

TEST(Signal, NestedEmissionsAndDisconnectingAllDuringOneAreSafe)
{
    Signal<int> signal;
    std::vector<int> calls;
    // emit(0) calls emit(1), which calls emit(2), so three emissions are active when all listeners
    // are removed. The second listener would otherwise have added 102, 101 and 100 on the way out.
    signal.connect([&](int depth) {
        calls.push_back(depth);
        if (depth < 2)
            signal.emit(depth + 1);
        else
            signal.disconnectAll();
    });
    signal.connect([&](int depth) { calls.push_back(100 + depth); });
    signal.emit(0);
    // The innermost emission disconnects everything: the second listener is not called
    // by any emission after that, the outer ones included.
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(signal.empty());
    calls.clear();
    signal.emit(0);
    EXPECT_TRUE(calls.empty());
}

TEST(Signal, AScopedConnectionEndsWhenItGoesAndMovesWithoutDisconnecting)
{
    Signal<int> signal;
    int calls = 0;
    {
        ScopedConnection outer;
        {
            ScopedConnection inner = signal.connectScoped([&](int v) { calls += v; });
            signal.emit(1);
            outer = std::move(inner); // the move keeps the listener connected
        }
        // inner is already destroyed here; only outer still holds the connection, and the total
        // becomes 1 + 10 = 11.
        signal.emit(10);
        EXPECT_TRUE(outer.connected());
    }
    signal.emit(100); // gone with outer
    EXPECT_EQ(calls, 11);
    EXPECT_TRUE(signal.empty());

    // An empty function is not added, so the scoped object holds nothing.
    ScopedConnection none = signal.connectScoped({});
    EXPECT_FALSE(none.connected());
}

} // namespace
} // namespace vellora

#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

namespace vellora {

// The id connect() hands out; 0 never names a listener.
using Connection = std::uint64_t;

// Ends a listener's connection when it goes, for listeners whose owner dies before the
// signal's does: nothing to keep in step between the connect and the disconnect.
class ScopedConnection {
public:
    ScopedConnection() = default;
    explicit ScopedConnection(std::function<void()> disconnect) : m_disconnect(std::move(disconnect)) {}
    ScopedConnection(ScopedConnection &&other) noexcept : m_disconnect(std::exchange(other.m_disconnect, nullptr)) {}
    ScopedConnection &operator=(ScopedConnection &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_disconnect = std::exchange(other.m_disconnect, nullptr);
        }
        return *this;
    }
    ScopedConnection(const ScopedConnection &) = delete;
    ScopedConnection &operator=(const ScopedConnection &) = delete;
    ~ScopedConnection() { reset(); }

    void reset()
    {
        if (auto disconnect = std::exchange(m_disconnect, nullptr))
            disconnect();
    }
    bool connected() const { return bool(m_disconnect); }

private:
    std::function<void()> m_disconnect;
};

// An event with any number of listeners. emit() calls them in the order they were
// connected. A listener may connect or disconnect listeners (itself included) while the
// signal is being emitted: one disconnected before its turn is not called, one connected
// during an emission is first called by the next one.
template <class... Args>
class Signal {
public:
    using Slot = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal &) = delete;
    Signal &operator=(const Signal &) = delete;

    // Adds a listener; an empty function is not added (0 is returned).
    Connection connect(Slot slot)
    {
        if (!slot)
            return 0;
        const Connection id = ++m_lastId;
        m_slots.push_back({id, std::move(slot)});
        return id;
    }

    // The same, disconnected when the returned object goes.
    [[nodiscard]] ScopedConnection connectScoped(Slot slot)
    {
        const Connection id = connect(std::move(slot));
        if (id == 0)
            return {};
        return ScopedConnection([this, id] { disconnect(id); });
    }

    // Removes the listener; false when the id names none (any more).
    bool disconnect(Connection id)
    {
        if (id == 0)
            return false;
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i].id != id)
                continue;
            removeAt(i);
            return true;
        }
        return false;
    }

    void disconnectAll()
    {
        for (std::size_t i = m_slots.size(); i-- > 0;)
            removeAt(i);
    }

    bool empty() const { return listenerCount() == 0; }
    std::size_t listenerCount() const
    {
        std::size_t n = 0;
        for (const Entry &e : m_slots)
            n += e.id != 0 ? 1 : 0;
        return n;
    }

    void emit(Args... args)
    {
        // Entries are only marked while an emission runs (a listener may be the one
        // that goes), and swept when the outermost emission ends.
        ++m_emitting;
        struct Sweep {
            Signal &signal;
            ~Sweep()
            {
                if (--signal.m_emitting == 0 && signal.m_dirty)
                    signal.sweep();
            }
        } sweep{*this};
        const std::size_t count = m_slots.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (m_slots[i].id == 0)
                continue;
            // Entries stay where they are while an emission runs: connecting appends to
            // the deque (no element moves) and disconnecting only marks.
            m_slots[i].slot(args...);
        }
    }

    void operator()(Args... args) { emit(args...); }

private:
    struct Entry {
        Connection id;
        Slot slot;
    };

    void removeAt(std::size_t i)
    {
        if (m_emitting > 0) {
            m_slots[i].id = 0;
            m_dirty = true;
        } else {
            m_slots.erase(m_slots.begin() + std::ptrdiff_t(i));
        }
    }

    void sweep()
    {
        std::erase_if(m_slots, [](const Entry &e) { return e.id == 0; });
        m_dirty = false;
    }

    std::deque<Entry> m_slots;
    Connection m_lastId = 0;
    int m_emitting = 0;
    bool m_dirty = false;
};

} // namespace vellora

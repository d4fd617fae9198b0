#pragma once
// Signal<Args...>: synchronous notification in connection order.
//
// Emitting walks the listeners present when the emission began; listeners may connect, disconnect
// or free things (the emitter included) while it runs. A listener connected with an owner is
// dropped once the owner is destroyed. Emission allocates nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/object.hpp"

namespace jv {

namespace detail {
// Where deferred listeners are queued: the scene tree installs itself here.
void post_deferred_call(std::function<void()> fn);

struct SignalSlotBase {
    uint64_t id = 0;
    bool alive = true;
};

struct SignalStoreBase {
    virtual ~SignalStoreBase() = default;
    virtual void disconnect(uint64_t id) = 0;
    virtual bool is_connected(uint64_t id) const = 0;
};
}  // namespace detail

enum ConnectFlags : uint32_t {
    CONNECT_DEFAULT = 0,
    CONNECT_ONE_SHOT = 1,  // disconnected just before its first call
    CONNECT_DEFERRED = 2,  // called at the end of the frame with copies of the arguments
};

class Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<detail::SignalStoreBase> store, uint64_t id) : _store(std::move(store)), _id(id) {}
    void disconnect() {
        if (auto s = _store.lock()) s->disconnect(_id);
        _store.reset();
    }
    bool connected() const {
        auto s = _store.lock();
        return s && s->is_connected(_id);
    }

private:
    std::weak_ptr<detail::SignalStoreBase> _store;
    uint64_t _id = 0;
};

template <class... Args>
class Signal {
public:
    using Fn = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    ~Signal() {
        if (_store) _store->slots_dead_all();
    }

    Connection connect(Fn fn, uint32_t flags = CONNECT_DEFAULT) { return _connect(nullptr, std::move(fn), flags); }
    // Dropped automatically once `owner` is destroyed.
    Connection connect(const Object* owner, Fn fn, uint32_t flags = CONNECT_DEFAULT) {
        return _connect(owner, std::move(fn), flags);
    }

    void emit(Args... args) {
        if (!_store || _store->slots.empty()) return;
        std::shared_ptr<Store> keep = _store;  // the emitter may be freed by a listener
        Store& st = *keep;
        const size_t n = st.slots.size();
        ++st.emitting;
        for (size_t i = 0; i < n && i < st.slots.size(); ++i) {
            Slot& s = st.slots[i];
            if (!s.alive) continue;
            if (s.has_owner && (!s.owner || !s.owner->object)) {
                s.alive = false;
                st.dirty = true;
                continue;
            }
            if (s.flags & CONNECT_ONE_SHOT) {
                s.alive = false;
                st.dirty = true;
            }
            if (s.flags & CONNECT_DEFERRED) {
                auto owner = s.owner;
                bool has_owner = s.has_owner;
                std::shared_ptr<Fn> fn = s.fn;
                detail::post_deferred_call([owner, has_owner, fn, args...]() {
                    if (has_owner && (!owner || !owner->object)) return;
                    (*fn)(args...);
                });
                continue;
            }
            // Hold the callable: the listener may disconnect itself, and connecting others may move
            // the slot list.
            std::shared_ptr<Fn> fn = s.fn;
            (*fn)(args...);
        }
        --st.emitting;
        if (st.emitting == 0 && st.dirty) st.sweep();
    }

    // Listeners still connected (owners alive).
    size_t listener_count() const {
        if (!_store) return 0;
        size_t c = 0;
        for (const Slot& s : _store->slots)
            if (s.alive && (!s.has_owner || (s.owner && s.owner->object))) ++c;
        return c;
    }
    bool has_listeners() const { return listener_count() > 0; }
    void disconnect_all() {
        if (_store) _store->slots_dead_all();
    }

private:
    struct Slot : detail::SignalSlotBase {
        std::shared_ptr<Fn> fn;
        std::shared_ptr<detail::ObjectLife> owner;
        bool has_owner = false;
        uint32_t flags = 0;
    };

    struct Store : detail::SignalStoreBase {
        std::vector<Slot> slots;
        uint64_t next_id = 1;
        int emitting = 0;
        bool dirty = false;

        void disconnect(uint64_t id) override {
            for (Slot& s : slots)
                if (s.id == id && s.alive) {
                    s.alive = false;
                    dirty = true;
                }
            if (emitting == 0 && dirty) sweep();
        }
        bool is_connected(uint64_t id) const override {
            for (const Slot& s : slots)
                if (s.id == id) return s.alive && (!s.has_owner || (s.owner && s.owner->object));
            return false;
        }
        void sweep() {
            size_t w = 0;
            for (size_t r = 0; r < slots.size(); ++r) {
                bool keep = slots[r].alive && (!slots[r].has_owner || (slots[r].owner && slots[r].owner->object));
                if (keep) {
                    if (w != r) slots[w] = std::move(slots[r]);
                    ++w;
                }
            }
            slots.resize(w);
            dirty = false;
        }
        void slots_dead_all() {
            for (Slot& s : slots) s.alive = false;
            dirty = true;
            if (emitting == 0) sweep();
        }
    };

    Connection _connect(const Object* owner, Fn fn, uint32_t flags) {
        if (!_store) _store = std::make_shared<Store>();
        Slot s;
        s.id = _store->next_id++;
        s.fn = std::make_shared<Fn>(std::move(fn));
        s.flags = flags;
        if (owner) {
            s.owner = owner->life();
            s.has_owner = true;
        }
        // Slots added during an emission are appended and not called by it.
        if (_store->emitting == 0 && _store->dirty) _store->sweep();
        _store->slots.push_back(std::move(s));
        return Connection(std::weak_ptr<detail::SignalStoreBase>(_store), _store->slots.back().id);
    }

    std::shared_ptr<Store> _store;
};

}  // namespace jv

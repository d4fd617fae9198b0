#pragma once
// Object: the base of every node and of anything that is held across frames.
// Each object has a unique 64-bit id. A WeakRef answers null once its object is gone: never keep a
// raw pointer to a building or a walker past the current call; keep a weak ref and check it.

#include <cstdint>
#include <memory>

namespace jv {

class Object;

namespace detail {
struct ObjectLife {
    Object* object = nullptr;
};
}  // namespace detail

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint64_t object_id() const { return _id; }
    // The shared liveness cell that weak refs hold (made on first use).
    const std::shared_ptr<detail::ObjectLife>& life() const;

protected:
    // Weak refs answer null from here on (called first thing by destructors that tear down more).
    void _mark_dead() {
        if (_life) _life->object = nullptr;
    }

private:
    uint64_t _id;
    mutable std::shared_ptr<detail::ObjectLife> _life;
};

template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(std::nullptr_t) {}
    WeakRef(T* obj) { reset(obj); }

    void reset(T* obj = nullptr) {
        if (obj) {
            _life = obj->life();
            _ptr = obj;
        } else {
            _life.reset();
            _ptr = nullptr;
        }
    }
    T* get() const { return (_life && _life->object) ? _ptr : nullptr; }
    bool valid() const { return get() != nullptr; }
    explicit operator bool() const { return valid(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    bool operator==(const WeakRef& o) const { return get() == o.get(); }
    bool operator==(const T* o) const { return get() == o; }

private:
    std::shared_ptr<detail::ObjectLife> _life;
    T* _ptr = nullptr;
};

using ObjectRef = WeakRef<Object>;

}  // namespace jv

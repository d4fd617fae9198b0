/*
 * Numbers objects from an atomic counter that starts at 1, and keeps the lazily made cell through
 * which weak refs learn of an object's death.
 */
#include "engine/core/object.hpp"

#include <atomic>

namespace jv {

static std::atomic<uint64_t> g_next_object_id{1};

Object::Object() : _id(g_next_object_id.fetch_add(1, std::memory_order_relaxed)) {}

Object::~Object() {
    if (_life) _life->object = nullptr;
}

const std::shared_ptr<detail::ObjectLife>& Object::life() const {
    if (!_life) {
        _life = std::make_shared<detail::ObjectLife>();
        _life->object = const_cast<Object*>(this);
    }
    return _life;
}

}  // namespace jv

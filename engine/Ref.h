#pragma once
// Weak handles to engine objects.
//
// A Ref<T> reads as none (get() == nullptr, false in a test) once its object
// is destroyed, even while the memory is still held elsewhere. Use it for
// every reference that can outlive its object: static `instance` fields, the
// host object the SDK keeps, anything held across a scene load. Main thread.
#include <memory>

namespace engine {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& ptr) : m_ptr(ptr) {}
    template <class U>
    Ref(const Ref<U>& other) : m_ptr(other.weak()) {}
    // From a live object owned by the engine (GameObject or Component).
    Ref(T* raw) {
        if (raw) m_ptr = std::static_pointer_cast<T>(raw->sharedFromThis());
    }

    T* get() const {
        auto p = m_ptr.lock();
        if (!p || p->isDestroyed()) return nullptr;
        return p.get();
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { m_ptr.reset(); }
    const std::weak_ptr<T>& weak() const { return m_ptr; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    std::weak_ptr<T> m_ptr;
};

}  // namespace engine

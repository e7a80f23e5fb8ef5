#pragma once
// A field of a rigid body or a collider that the physics reads: it reads as
// its value and is written by assignment, as a plain member would be
// (`rb.mass = 0.1f`, `box.size = {1, 2, 1}`, `if (c.isTrigger)`), and every
// write is counted. Bodies at rest are compared with what they were only
// after something has been written, so a frame in which no script writes a
// physics field does not visit the resting bodies at all.
//
// What differs from a plain member: a vector's part is read through `->`
// (`box.size->x`) or `.get()`; where a template must see the value type
// (std::max, a formatter, a JSON value), use `.get()`; a field cannot be
// bound to a `T&` or a `T*` (`&rb.mass` is a PhysicsField<float>*, whose
// writes are counted too). Main thread only, like the components.
#include <cstdint>

namespace engine {

namespace detail {
inline uint64_t physicsFieldWrites = 0;
}

// How many writes to physics fields there have been (any component, any world).
inline uint64_t physicsFieldWrites() { return detail::physicsFieldWrites; }

template <class T>
class PhysicsField {
public:
    PhysicsField() = default;
    PhysicsField(const T& value) : m_value(value) {}  // NOLINT: reads like the plain member it replaces
    // (Written out, so that a field is no plain bytes for a C variadic call
    // such as printf, which would read it as a value of another type.)
    PhysicsField(const PhysicsField& other) : m_value(other.m_value) {}
    PhysicsField& operator=(const PhysicsField& other) { return set(other.m_value); }
    PhysicsField& operator=(const T& value) { return set(value); }

    operator const T&() const { return m_value; }  // NOLINT: implicit, as above
    const T& get() const { return m_value; }
    const T* operator->() const { return &m_value; }

    template <class U>
    PhysicsField& operator+=(const U& u) { return set(m_value + u); }
    template <class U>
    PhysicsField& operator-=(const U& u) { return set(m_value - u); }
    template <class U>
    PhysicsField& operator*=(const U& u) { return set(m_value * u); }
    template <class U>
    PhysicsField& operator/=(const U& u) { return set(m_value / u); }

private:
    PhysicsField& set(const T& value) {
        m_value = value;
        ++detail::physicsFieldWrites;
        return *this;
    }
    T m_value{};
};

}  // namespace engine

#pragma once
// A 64-bit fold of the values one frame draws. Two frames that draw the same
// values in the same order get the same signature; a change in any of them
// (a bit of a float, a byte of a text, one more item) gives another one
// except with a chance of about 2^-64. Floats are taken by their bits, so a
// change too small to move a pixel still counts as a change (poses are the
// exception: SteadyValues below).
#include <cstdint>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace frontend {

class Signature {
public:
    void add(uint64_t v) {
        // A multiply-xorshift step (splitmix64's finaliser) per word.
        m_h = (m_h ^ v) * 0x9E3779B97F4A7C15ull;
        m_h ^= m_h >> 31;
    }
    void add(float f) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        add(static_cast<uint64_t>(bits));
    }
    void add(const float* values, size_t count) {
        for (size_t i = 0; i < count; ++i) add(values[i]);
    }
    void add(const engine::Vec3& v) {
        add(v.x), add(v.y), add(v.z);
    }
    void add(const engine::Color& c) {
        add(c.r), add(c.g), add(c.b), add(c.a);
    }
    void add(const std::string& text) {
        add(static_cast<uint64_t>(text.size()));
        size_t i = 0;
        for (; i + 8 <= text.size(); i += 8) {
            uint64_t word = 0;
            std::memcpy(&word, text.data() + i, 8);
            add(word);
        }
        uint64_t tail = 0;
        std::memcpy(&tail, text.data() + i, text.size() - i);
        add(tail);
    }
    void add(const void* pointer) { add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer))); }
    uint64_t value() const { return m_h; }

private:
    uint64_t m_h = 0x6A09E667F3BCC909ull;
};

// The poses of a frame (model matrices, line points), signed with a
// tolerance. A dynamic body resting on the floor is nudged by a few
// millionths of a unit now and then as the solver holds it up: no pixel
// shows that, and a board at rest must not draw for it. While every value
// stays within `tolerance` of the value last painted, the painted values are
// signed in place of the current ones, so the creep never adds up to more
// than the tolerance on screen; one value further away, or another count,
// signs the current values, and the frame is painted.
class SteadyValues {
public:
    explicit SteadyValues(float tolerance) : m_tolerance(tolerance) {}

    void clear() { m_values.clear(); }
    void add(const float* values, size_t count) { m_values.insert(m_values.end(), values, values + count); }
    void add(const engine::Vec3& v) {
        m_values.push_back(v.x), m_values.push_back(v.y), m_values.push_back(v.z);
    }
    void sign(Signature& signature) const {
        const std::vector<float>& shown = nearPainted() ? m_painted : m_values;
        signature.add(static_cast<uint64_t>(shown.size()));
        signature.add(shown.data(), shown.size());
    }
    // The values collected since clear() are now on screen.
    void painted() { m_painted = m_values; }

private:
    bool nearPainted() const {
        if (m_values.size() != m_painted.size()) return false;
        for (size_t i = 0; i < m_values.size(); ++i)
            if (!(std::fabs(m_values[i] - m_painted[i]) <= m_tolerance)) return false;
        return true;
    }

    float m_tolerance;
    std::vector<float> m_values, m_painted;
};

}  // namespace frontend

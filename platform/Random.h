#pragma once
// Integer random numbers; a seedable source so tests can fix the sequence.
#include <cstdint>
#include <random>

namespace platform {

class Random {
public:
    virtual ~Random() = default;
    // Uniform in [minInclusive, maxExclusive); minInclusive when the range is empty.
    virtual int range(int minInclusive, int maxExclusive) = 0;
};

class StdRandom : public Random {
public:
    explicit StdRandom(uint64_t seed = std::random_device{}()) : m_engine(seed) {}
    int range(int minInclusive, int maxExclusive) override;

private:
    std::mt19937_64 m_engine;
};

}  // namespace platform

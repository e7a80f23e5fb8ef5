/*
 * Turns a half-open range into the distribution's inclusive bounds: range(0, 6) draws 0 to 5.
 */
#include "platform/Random.h"

namespace platform {

int StdRandom::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int> pick(minInclusive, maxExclusive - 1);
    return pick(m_engine);
}

}  // namespace platform

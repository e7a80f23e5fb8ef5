// Poses signed with a tolerance: a creep below it signs like the painted
// frame, however many small steps it takes; one value beyond it, or another
// count of values, signs anew.
#include <gtest/gtest.h>

#include "frontend/Signature.h"

namespace {

uint64_t signOf(const frontend::SteadyValues& values) {
    frontend::Signature signature;
    values.sign(signature);
    return signature.value();
}

struct Frame {
    std::vector<float> values;
    bool sameAsPainted;
};

TEST(SteadyValues, ACreepIsMeasuredFromThePaintedFrame) {
    constexpr float kTolerance = 1e-4f;
    const std::vector<Frame> frames = {
        {{1.0f, 2.0f}, true},
        {{1.00004f, 2.0f}, true},          // a creep
        {{1.00008f, 2.0f}, true},          // more of it, still within the tolerance of what is shown
        {{1.00012f, 2.0f}, false},         // beyond it, though each step was small
        {{1.0f, 2.0f, 3.0f}, false},       // another count
        {{1.0f, 2.0f}, true},              // the painted frame itself
        {{1.0f, 1.9998f}, false},          // beyond it the other way
        {{1.0f, std::nanf("")}, false},    // not a number is never near
    };
    frontend::SteadyValues values(kTolerance);
    values.add(frames[0].values.data(), frames[0].values.size());
    values.painted();
    const uint64_t painted = signOf(values);
    for (size_t i = 1; i < frames.size(); ++i) {
        values.clear();
        values.add(frames[i].values.data(), frames[i].values.size());
        EXPECT_EQ(signOf(values) == painted, frames[i].sameAsPainted) << "frame " << i;
    }
    // Once painted, the moved values are the new reference.
    values.clear();
    values.add(frames[3].values.data(), frames[3].values.size());
    values.painted();
    values.clear();
    values.add(frames[2].values.data(), frames[2].values.size());
    EXPECT_NE(signOf(values), painted);
}

}  // namespace

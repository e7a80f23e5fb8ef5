#pragma once
// The scripted aim of the autoplayer, the level solver and the tests: one
// press of the primary pointer, dragged sideways so that the ball turns by a
// given angle, then released. Its timing is fixed relative to the level
// scene's load (the same frames for every angle and whether or not Play was
// pressed), so a moving obstacle stands at the same place at every release
// and a replay of a stored solution repeats the solver's run exactly.
//
// Frames are counted from 1 = the first frame after the scene loaded.
#include <cstdint>
#include <vector>

#include "engine/World.h"

// The frame times of a try: every frame 1/60 s (seed 0, the headless
// default), or a seeded sequence that varies between 1/70 and 1/50 s, as a
// phone's measured frame times do. The same seed gives the same sequence on
// every machine and build.
struct FrameTimes {
    static constexpr float kSteady = 1.0f / 60.0f;
    static constexpr float kPhoneMin = 1.0f / 70.0f;
    static constexpr float kPhoneMax = 1.0f / 50.0f;
    uint64_t seed = 0;
    bool steady() const { return seed == 0; }
    // The duration of frame `frameSinceLoad` (1 = the first after the load).
    float at(int frameSinceLoad) const;
};

struct AimDrag {
    static constexpr int kPlayFrame = 2;       // Play is pressed here if the title shows
    static constexpr int kDownFrame = 8;       // the pointer goes down
    static constexpr int kMoveFrames = 24;     // the drag, in equal steps
    static constexpr int kReleaseFrame = kDownFrame + kMoveFrames + 2;
    static constexpr float kPointerY = 0.25f;  // viewport height of the drag

    // Viewport x of the drag for `turnDegrees` at the ball's turning gain
    // `speed` (degrees per viewport unit per second) and frame time `dt`.
    AimDrag(float turnDegrees, float speed, float dt);
    // The same drag under varying frame times: every move frame turns the
    // ball by the same share of `turnDegrees` at that frame's duration, as a
    // player's finger follows the aim line to the same place.
    AimDrag(float turnDegrees, float speed, const FrameTimes& times);

    // Sets the raw pointer for frame `frameSinceLoad` (call before World::frame).
    void feed(engine::World& world, int frameSinceLoad) const;
    bool released(int frameSinceLoad) const { return frameSinceLoad >= kReleaseFrame; }

    float startX = 0.5f;
    float endX = 0.5f;

private:
    std::vector<float> m_moveX;  // varying frame times: x of each move frame after the first
};

// The turning gain of the active scene's ball (its InputControls.speed), 0 if none.
float ballTurnSpeed(engine::World& world);

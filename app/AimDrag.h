#pragma once
// The scripted aim of the autoplayer, the level solver and the tests: one
// press of the primary pointer, dragged sideways so that the ball turns by a
// given angle, then released. Its timing is fixed relative to the level
// scene's load (the same frames for every angle and whether or not Play was
// pressed), so a moving obstacle stands at the same place at every release
// and a replay of a stored solution repeats the solver's run exactly.
//
// Frames are counted from 1 = the first frame after the scene loaded.
#include "engine/World.h"

struct AimDrag {
    static constexpr int kPlayFrame = 2;       // Play is pressed here if the title shows
    static constexpr int kDownFrame = 8;       // the pointer goes down
    static constexpr int kMoveFrames = 24;     // the drag, in equal steps
    static constexpr int kReleaseFrame = kDownFrame + kMoveFrames + 2;
    static constexpr float kPointerY = 0.25f;  // viewport height of the drag

    // Viewport x of the drag for `turnDegrees` at the ball's turning gain
    // `speed` (degrees per viewport unit per second) and frame time `dt`.
    AimDrag(float turnDegrees, float speed, float dt);

    // Sets the raw pointer for frame `frameSinceLoad` (call before World::frame).
    void feed(engine::World& world, int frameSinceLoad) const;
    bool released(int frameSinceLoad) const { return frameSinceLoad >= kReleaseFrame; }

    float startX = 0.5f;
    float endX = 0.5f;
};

// The turning gain of the active scene's ball (its InputControls.speed), 0 if none.
float ballTurnSpeed(engine::World& world);

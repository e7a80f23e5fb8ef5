/*
 * Turns a wanted turn of the ball into pointer positions by frame number. The constructors invert
 * the turning gain to find how far the pointer must travel, centred on the viewport's middle, and
 * feed replays that path. A steady drag keeps only its two ends and interpolates; a varying one
 * fills m_moveX, and whether that is empty decides which way feed goes.
 */
#include "app/AimDrag.h"

#include "engine/Camera.h"
#include "game/InputControls.h"

float FrameTimes::at(int frame) const {
    if (seed == 0) return kSteady;
    // splitmix64 of (seed, frame): portable and independent of the library.
    uint64_t z = seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(frame) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // 24 bits fit a float exactly, so u cannot round up to 1.
    const float u = static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);  // [0, 1)
    return kPhoneMin + (kPhoneMax - kPhoneMin) * u;
}

AimDrag::AimDrag(float turnDegrees, float speed, const FrameTimes& times) : AimDrag(turnDegrees, speed, FrameTimes::kSteady) {
    // The delegated constructor's drag stands in these cases; a speed of 0 would divide by zero
    // below.
    if (times.steady() || speed == 0) return;
    // InputControls turns by (x now - x last frame) * speed * this frame's time.
    const float share = turnDegrees / static_cast<float>(kMoveFrames);
    float x = 0;
    for (int frame = kDownFrame + 1; frame <= kDownFrame + kMoveFrames; ++frame) {
        // A shorter frame needs a longer step: with share 1 and speed 100, 1/50 s takes 0.5 and
        // 1/60 s takes 0.6.
        x += share / (speed * times.at(frame));
        m_moveX.push_back(x);
    }
    startX = 0.5f - x * 0.5f;
    endX = 0.5f + x * 0.5f;
    for (float& moved : m_moveX) moved += startX;
}

AimDrag::AimDrag(float turnDegrees, float speed, float dt) {
    // For example, 30 degrees at speed 3600 and 1/60 s gives 30 / 60 = 0.5, a drag from 0.25 to
    // 0.75.
    const float width = (speed != 0 && dt > 0) ? turnDegrees / (speed * dt) : 0.0f;
    startX = 0.5f - width * 0.5f;
    endX = 0.5f + width * 0.5f;
}

void AimDrag::feed(engine::World& world, int frame) const {
    if (frame < kDownFrame) return;
    float x = endX;
    if (!m_moveX.empty()) {
        if (frame == kDownFrame) x = startX;
        else if (frame <= kDownFrame + kMoveFrames) x = m_moveX[static_cast<size_t>(frame - kDownFrame - 1)];
    } else if (frame < kDownFrame + kMoveFrames) {
        // Frame 8 gives t = 0 and frame 20 gives 0.5; from frame 32 on x stays at endX, still
        // pressed until the release at 34.
        const float t = static_cast<float>(frame - kDownFrame) / static_cast<float>(kMoveFrames);
        x = startX + (endX - startX) * t;
    }
    const engine::Screen& screen = world.screen();
    const engine::Vec2 pixels{x * static_cast<float>(screen.width), kPointerY * static_cast<float>(screen.height)};
    world.input().setPointer(frame < kReleaseFrame, pixels, false);
}

float ballTurnSpeed(engine::World& world) {
    engine::GameObject* ball = world.findWithTag("Player");
    const InputControls* controls = ball ? ball->getComponent<InputControls>() : nullptr;
    return controls ? controls->speed : 0.0f;
}

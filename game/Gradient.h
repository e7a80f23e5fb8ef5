#pragma once
// Tints its object when a domino (tag "Dom") touches it: the object's own
// material colour (per object, not shared) becomes startColor -> EndColor
// interpolated channel by channel at t = (game time - startTime) x speed,
// t limited to 0..1. startTime is the game time of its first frame.
// Main thread.
#include "engine/GameObject.h"
#include "engine/Math.h"

class Gradient : public engine::Behaviour {
public:
    float speed = 1;
    engine::Color startColor{};
    engine::Color EndColor{};
    float startTime = 0;  // seconds of game time

    void start() override;
    void onCollisionEnter(const engine::Collision& collision) override;
};

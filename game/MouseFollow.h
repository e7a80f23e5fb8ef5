#pragma once
// Keeps its object under the pointer: every frame the pointer's screen point,
// 10 units in front of the main camera, converted to world coordinates, gives
// x and y; z stays at offset. Main thread.
#include "engine/GameObject.h"
#include "engine/Math.h"

class MouseFollow : public engine::Behaviour {
public:
    static constexpr float kDepth = 10.0f;

    float offset = -0.8f;
    engine::Vec3 tempPos{};

    void update() override;
};

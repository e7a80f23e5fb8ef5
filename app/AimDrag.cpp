#include "app/AimDrag.h"

#include "engine/Camera.h"
#include "game/InputControls.h"

AimDrag::AimDrag(float turnDegrees, float speed, float dt) {
    const float width = (speed != 0 && dt > 0) ? turnDegrees / (speed * dt) : 0.0f;
    startX = 0.5f - width * 0.5f;
    endX = 0.5f + width * 0.5f;
}

void AimDrag::feed(engine::World& world, int frame) const {
    if (frame < kDownFrame) return;
    float x = endX;
    if (frame < kDownFrame + kMoveFrames) {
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

#pragma once
// The aim line and the ball's path: from the ball's position along its facing,
// up to nReflections ray casts whose total length is at most maxLength, each
// reflected about the surface it hit while that surface is tagged "Mirror".
//
// pos holds only hit points, in order, without exact duplicates; never the
// ball's own position nor the end of a final segment that hit nothing. It is
// one list object for the life of the behaviour: PlayerControl keeps a
// reference to it (not a copy), and every computation clears and refills it.
//
// Reflections() runs every frame while PlayerControl::isClicking is set.
// Main thread only.
#include <memory>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "engine/physics/Physics.h"

class PlayerControl;

class RayCastReflection : public engine::Behaviour {
public:
    struct Ray {
        engine::Vec3 origin{};
        engine::Vec3 direction{};  // unit length
    };

    engine::Transform* goTransform = nullptr;  // its own object's transform
    engine::Ref<engine::LineRenderer> lineRenderer;
    Ray ray{};
    engine::RaycastHit hit{};
    int nReflections = 2;
    float maxLength = 100;
    std::shared_ptr<std::vector<engine::Vec3>> pos = std::make_shared<std::vector<engine::Vec3>>();
    engine::Ref<PlayerControl> pc;

    void awake() override;
    void start() override;
    void update() override;

    void Reflections();
};

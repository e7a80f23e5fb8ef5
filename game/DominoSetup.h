#pragma once
// The measured domino set-up: with these values a straight line of 40 or 150
// dominoes pushed by the ball falls end to end (tests/game/DominoChainTest.cpp
// and docs/physics.md have the measurements and the margins around each value).
//
// A domino stands on its narrow bottom face; the line runs along the domino's
// own z axis (its thin side), so a domino facing down the line has the box
// size (kWidth, kHeight, kThickness). Metres, kilograms, m/s.
#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

struct DominoSetup {
    using Vec3 = engine::Vec3;
    static constexpr float kWidth = 0.5f;      // x
    static constexpr float kHeight = 1.0f;     // y
    static constexpr float kThickness = 0.2f;  // z, along the line
    static constexpr float kMass = 1.0f;
    static constexpr float kFriction = 0.6f;  // domino, floor and ball alike
    static constexpr float kRestitution = 0.0f;
    static constexpr float kAngularDrag = 0.05f;
    // Centre to centre along the line; 0.4 to 0.7 all fall.
    static constexpr float kSpacing = 0.6f;

    // A ball hits a domino at its own centre height: below about a third of
    // the domino's height it pushes the foot away instead of tipping it.
    static constexpr float kBallRadius = 0.4f;
    static constexpr float kBallMass = 2.0f;
    static constexpr float kBallSpeed = 5.0f;  // 4 to 8 tips the first domino, also off centre

    // Fallen: tilted past this angle from upright. A lone domino tips over on
    // its own past atan(thickness / height) = 11.3 degrees; in a chain most
    // come to rest leaning on the next at about 70 degrees, the last flat.
    static constexpr float kFallenTiltDegrees = 15.0f;

    // A trigger volume that a domino leaves when it falls: a slab over the
    // whole line whose bottom face is above every fallen domino (their
    // highest points measure at most 0.58 m) and below the standing tops.
    static constexpr float kDetectorBottom = 0.75f;
    static constexpr float kDetectorTop = 1.5f;

    static Vec3 boxSize() { return {kWidth, kHeight, kThickness}; }

    // Gives `object` a domino's collider and body (tag it "Dom" yourself).
    static void makeDomino(engine::GameObject& object) {
        auto& box = object.addComponent<engine::BoxCollider>();
        box.size = boxSize();
        box.friction = kFriction;
        box.restitution = kRestitution;
        auto& body = object.addComponent<engine::Rigidbody>();
        body.mass = kMass;
        body.angularDrag = kAngularDrag;
        body.canSettle = true;  // a fallen line costs nothing
    }
    // The ball: a sphere with swept collision, so that no speed a level
    // uses lets it pass through a domino.
    static void makeBall(engine::GameObject& object) {
        auto& sphere = object.addComponent<engine::SphereCollider>();
        sphere.radius = kBallRadius;
        sphere.friction = kFriction;
        sphere.restitution = kRestitution;
        auto& body = object.addComponent<engine::Rigidbody>();
        body.mass = kBallMass;
        body.continuousCollision = true;
    }

    // Degrees between the object's up axis and the world's.
    static float tiltDegrees(const engine::Transform& t) {
        float c = std::clamp(Vec3::dot(t.up(), Vec3::up()), -1.0f, 1.0f);
        return std::acos(c) * engine::kRadToDeg;
    }
    static bool isFallen(const engine::Transform& t) { return tiltDegrees(t) > kFallenTiltDegrees; }
};

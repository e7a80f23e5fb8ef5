#pragma once
// A trigger volume that turns solid once anything enters it. Entries raise
// lifeTime by the frame's duration, contacts with colliders tagged "Shadow"
// lower it; "GameOver" is logged when an entry takes it above 3 s and every
// frame in which it equals myTime exactly. Only a log line: the level's
// outcome is the Detector's. Main thread.
#include "engine/GameObject.h"

class ShadowLifeTime : public engine::Behaviour {
public:
    float lifeTime = 0;  // seconds
    float myTime = 3;    // seconds

    void update() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onCollisionEnter(const engine::Collision& collision) override;
};

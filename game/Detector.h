#pragma once
// Decides the level: a trigger volume around the standing domino line counts
// the exits of colliders tagged "Dom". When the count reaches domCount (the
// active "Dom" objects at its start) while the level is not lost, the level
// is won. Two timers lose it: the ball timer (balltime, armed by every release
// of the ball, stopped by the first exit, never reset) and the domino timer
// (2 s, restarted by every exit). A timer at exactly 0 has run out. Once won
// or lost, no timer runs; further exits are still counted and still sound.
//
// The volume's shape is the scene's: it must enclose the standing dominoes'
// tops only, so that a domino leaning on its neighbour has left it.
// Main thread: every frame, and during the physics step on trigger exits.
#include "engine/GameObject.h"
#include "engine/Ref.h"

class Detector : public engine::Behaviour {
public:
    static constexpr float kDominoTime = 2.0f;

    static engine::Ref<Detector> instance;

    int domCount = 0;
    int domTriggerExitCount = 0;
    float time = 0;
    float balltime = 2;
    bool test = false;
    bool ballTest = false;

    void awake() override;
    void start() override;
    void update() override;
    void onTriggerExit(engine::Collider& other) override;

    void TestTimer();
    void BallTimer();

private:
    bool undecided() const;
};

#pragma once
// Lays out the second domino line as the mirror image of the first across the
// world plane x = 0, before the level's first frame, when forthisLevel is set:
// child i of "DominoLine (1)" goes to child i of "DominoLine" with x negated,
// yaw -(yaw + 360), no pitch or roll, and is activated.
//
// Mismatch: when "DominoLine (1)" has more children than "DominoLine", only as
// many as both have are placed; when either object is missing nothing is
// placed. Each writes one warning line. Main thread.
#include "engine/GameObject.h"

class GameMangaer : public engine::Behaviour {
public:
    bool forthisLevel = false;

    void start() override;
};

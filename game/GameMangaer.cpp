/*
 * Poses one row of children as the reflection of another in two passes: it first collects the
 * mirrored poses of the source row, then writes them to the target row by child index.
 */
#include "game/GameMangaer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/World.h"
#include "game/GameLog.h"

void GameMangaer::start() {
    if (!forthisLevel) return;
    engine::GameObject* line = world().find("DominoLine");
    engine::GameObject* mirrored = world().find("DominoLine (1)");
    if (!line || !mirrored) {
        // With both objects missing, only "DominoLine" is named.
        gamelog::warning(std::string("GameMangaer: no object named \"") + (line ? "DominoLine (1)" : "DominoLine") +
                         "\"; the domino line is not mirrored");
        return;
    }

    std::vector<engine::Vec3> positions;
    std::vector<engine::Vec3> rotations;
    const engine::Transform& source = line->transform();
    for (int i = 0; i < source.childCount(); ++i) {
        const engine::Transform& child = source.child(i);
        const engine::Vec3 p = child.position();
        positions.push_back({-p.x, p.y, p.z});
        // Mirroring across x = 0 reverses the turn: a yaw of 30 becomes -390, the same heading as
        // -30.
        rotations.push_back({0, -(child.eulerAngles().y + 360.0f), 0});
    }

    engine::Transform& target = mirrored->transform();
    // The smaller count keeps both child(i) and positions[i] in range; source children beyond it
    // are left out without a warning.
    const int count = std::min(target.childCount(), source.childCount());
    if (target.childCount() > source.childCount())
        gamelog::warning("GameMangaer: \"DominoLine (1)\" has " + std::to_string(target.childCount()) +
                         " children but \"DominoLine\" has " + std::to_string(source.childCount()) +
                         "; mirroring " + std::to_string(count));
    for (int i = 0; i < count; ++i) {
        engine::Transform& child = target.child(i);
        child.setPosition(positions[static_cast<size_t>(i)]);
        child.setEulerAngles(rotations[static_cast<size_t>(i)]);
        child.gameObject().setActive(true);
    }
}

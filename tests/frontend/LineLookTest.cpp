#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "frontend/LineLook.h"
#include "frontend/RenderMath.h"

namespace {

using frontend::lineLook::contrastOnBoard;
using frontend::lineLook::contrastRatio;

engine::Color colorOf(const nlohmann::json& c) {
    return {c.at(0).get<float>(), c.at(1).get<float>(), c.at(2).get<float>(), c.size() > 3 ? c.at(3).get<float>() : 1};
}

// The aim line is seen on every board of the game: against the floor it
// lies on and the walls and mirrors it ends on, the line's colour or its
// outline has at least 3 : 1 contrast (what graphics need to be seen by
// everyone), in every level as shipped.
TEST(LineLookTest, TheAimLineStandsOutOnEveryLevelsBoard) {
    EXPECT_NEAR(contrastRatio({1, 1, 1, 1}, {0, 0, 0, 1}), 21.0f, 0.01f);  // the scale's two ends
    int levels = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(DOM_SOURCE_DIR) + "/assets/scenes")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("level", 0) != 0 || entry.path().extension() != ".json") continue;
        ++levels;
        std::ifstream in(entry.path());
        const nlohmann::json scene = nlohmann::json::parse(in);
        std::optional<engine::Color> line;
        std::vector<std::pair<std::string, engine::Color>> board;
        for (const auto& object : scene.at("objects")) {
            const std::string objectName = object.value("name", "");
            for (const auto& component : object.value("components", nlohmann::json::array())) {
                const std::string type = component.value("type", "");
                if (type == "LineRenderer") line = colorOf(component.at("color"));
                const bool surface = objectName == "Floor" || objectName.rfind("Wall", 0) == 0 ||
                                     objectName.rfind("Mirror", 0) == 0;
                if (type == "MeshRenderer" && surface && component.contains("color"))
                    board.emplace_back(objectName, colorOf(component.at("color")));
            }
        }
        ASSERT_TRUE(line) << name << " has no aim line";
        ASSERT_FALSE(board.empty()) << name;
        for (const auto& [object, color] : board)
            EXPECT_GE(contrastOnBoard(*line, color), 3.0f) << name << ": " << object;
    }
    EXPECT_EQ(levels, 53);
}

// Far down the board and on a phone's screen the line's colour is still at
// least 3 CSS pixels across, at every pixel ratio: checked through the
// projection the picture is drawn with.
TEST(LineLookTest, TheLinesColourIsAtLeastThreeCssPixelsWideAtAnyDepth) {
    struct Screen {
        int width, height;
        float ratio;
    };
    const float fov = 50.0f;
    for (const Screen screen : {Screen{1170, 2532, 3}, Screen{720, 1280, 2}, Screen{1280, 720, 1}}) {
        const float aspect = static_cast<float>(screen.width) / static_cast<float>(screen.height);
        const frontend::Mat4 projection = frontend::perspective(fov, aspect, 0.3f, 1000.0f);
        for (const float depth : {5.0f, 22.0f, 40.0f}) {
            const float half = frontend::lineLook::coreHalfWidth(0.04f, depth, fov, screen.height, screen.ratio);
            // Eye space looks down -z; the two edges of the line, projected to pixels.
            const engine::Vec3 a = projection.transformPoint({-half, 0, -depth});
            const engine::Vec3 b = projection.transformPoint({half, 0, -depth});
            const float pixels = (b.x - a.x) * 0.5f * static_cast<float>(screen.width);
            EXPECT_GE(pixels / screen.ratio, 3.0f - 1e-3f) << screen.width << "x" << screen.height << " at " << depth;
        }
    }
}

}  // namespace

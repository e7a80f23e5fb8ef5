/*
 * Turns a finished LevelDesign into a JSON scene, and also writes the manifest entry and the start
 * scene. Small helpers each build one kind of object, such as a block, a domino, a text or a
 * button; levelScene collects the pieces into one list and ends it with the UI tree from screens.
 * Objects point to each other by name through ref, so a name and its references have to change
 * together. addSolution works on the scene that levelScene returned, while manifestEntry reads the
 * design and the solution directly. No state is kept between calls.
 */
#include "tools/levelgen/SceneWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Scene.h"
#include "game/DominoSetup.h"
#include "tools/levelgen/Window.h"

namespace levelgen {

namespace {

// Four decimals keep the files readable; every consumer reads the same file.
float round4(float v) { return std::round(v * 10000.0f) / 10000.0f; }
// Each coordinate passes through round4, so 1.23456 is written as 1.2346 and differences well
// below 0.0001 vanish from the scene.
Json vec(float x, float y, float z) { return Json::array({round4(x), round4(y), round4(z)}); }
Json vec2(float x, float y) { return Json::array({round4(x), round4(y)}); }
Json color(const engine::Color& c) { return Json::array({round4(c.r), round4(c.g), round4(c.b), round4(c.a)}); }
// A link to another object by its name. The target is not checked here, so a misspelt name goes
// into the file unnoticed.
Json ref(const std::string& name) { return Json{{"ref", name}}; }

// The start of every scene object. The default tag is left out to keep the file short, and since
// Json is an ordered_json the keys stay in the order they are added, with the name first.
Json object(const std::string& name, const std::string& tag = "Untagged") {
    Json o;
    o["name"] = name;
    if (tag != "Untagged") o["tag"] = tag;
    return o;
}

// Builds a box from a Block: collider, renderer, then whatever behaviours the caller passes in
// extra. Layer 0, yaw 0 and a non-trigger collider are not written, so a plain wall carries only
// name, position, scale and components. The size goes into the scale, with a unit cube as mesh.
Json blockObject(const Block& b, Json extra = Json::array(), bool trigger = false, int layer = 0) {
    Json o = object(b.name, b.tag);
    if (layer) o["layer"] = layer;
    o["position"] = vec(b.p.x, b.y, b.p.z);
    if (b.yaw != 0) o["euler"] = vec(0, b.yaw, 0);
    o["scale"] = vec(b.size.x, b.size.y, b.size.z);
    Json components = Json::array();
    // The collider has to stay the first component: levelScene reaches it as components[0] to give
    // the floor its friction.
    Json collider{{"type", "BoxCollider"}};
    if (trigger) collider["isTrigger"] = true;
    components.push_back(collider);
    components.push_back({{"type", "MeshRenderer"}, {"mesh", "Cube"}, {"color", color(b.color)}});
    for (auto& e : extra) components.push_back(e);
    o["components"] = components;
    return o;
}

// Corners are fractions, not pixels: panels pass 0, 0, 1, 1 to cover the whole area, and a button
// from 0.35 to 0.65 is centred across it.
Json uiRect(float x0, float y0, float x1, float y1) {
    return {{"type", "UIRect"}, {"anchorMin", vec2(x0, y0)}, {"anchorMax", vec2(x1, y1)}};
}

Json text(const std::string& name, const std::string& value, float x0, float y0, float x1, float y1, float size,
          engine::Color c = {1, 1, 1, 1}) {
    Json o = object(name);
    o["components"] = Json::array(
        {uiRect(x0, y0, x1, y1), {{"type", "UIText"}, {"text", value}, {"fontSize", size}, {"color", color(c)}}});
    return o;
}

// The click is stored as data: target object, component type and method name. Every button made
// here calls a method of the GameUI component on the root object, so the method text has to match
// a name that component offers.
Json button(const std::string& name, const std::string& label, const std::string& method, float x0, float y0, float x1,
            float y1, engine::Color c) {
    Json o = object(name);
    o["components"] = Json::array(
        {uiRect(x0, y0, x1, y1),
         {{"type", "UIButton"},
          {"label", label},
          {"color", color(c)},
          {"onClick", Json::array({{{"target", ref("GameUI")}, {"component", "GameUI"}, {"method", method}}})}}});
    return o;
}

// A full-size panel with its children inside it. Only an inactive panel gets an "active" key; a
// missing key stands for active.
Json panel(const std::string& name, bool active, engine::Color c, Json children) {
    Json o = object(name);
    if (!active) o["active"] = false;
    o["components"] = Json::array({uiRect(0, 0, 1, 1), {{"type", "UIPanel"}, {"color", color(c)}}});
    o["children"] = std::move(children);
    return o;
}

// The SDK's about panel, last so it draws over the title: app name and
// version, privacy, feedback, share and close. VemuAbout labels the first two
// buttons and wires them; VemuShare wires its own button; GameUI labels Share
// and Close and hands the panel its settings.
Json aboutPanel() {
    const engine::Color blue{0.25f, 0.45f, 0.8f, 1}, grey{0.45f, 0.5f, 0.55f, 1};
    // Unlike button(), this writes neither a label nor an onClick, because the SDK components and
    // GameUI supply those. The object's name doubles as its first caption, and extra adds
    // components such as VemuShare after the text.
    auto panelButton = [](const std::string& name, float y0, float y1, engine::Color c, Json extra) {
        Json o = object(name);
        Json components = Json::array({uiRect(0.3f, y0, 0.7f, y1), {{"type", "UIButton"}, {"color", color(c)}},
                                       {{"type", "UIText"}, {"text", name}, {"fontSize", 0.05f}, {"color", color({1, 1, 1, 1})}}});
        for (auto& e : extra) components.push_back(e);
        o["components"] = components;
        return o;
    };
    // Starts inactive, like the other panels that are not the title. The refs below name the
    // children built further down, so each of the six names has to match a child exactly.
    Json o = object("AboutPanel");
    o["active"] = false;
    o["components"] = Json::array({uiRect(0, 0, 1, 1),
                                   {{"type", "UIPanel"}, {"color", color({0.05f, 0.05f, 0.1f, 0.9f})}},
                                   {{"type", "VemuAbout"},
                                    {"shareButton", ref("Share")},
                                    {"privacyButton", ref("Privacy")},
                                    {"feedbackButton", ref("Feedback")},
                                    {"closeButton", ref("Close")},
                                    {"appNameText", ref("AppName")},
                                    {"appVersionText", ref("AppVersion")}}});
    o["children"] = Json::array({text("AppName", "Dominoes", 0.1f, 0.78f, 0.9f, 0.9f, 0.1f),
                                 text("AppVersion", "", 0.1f, 0.7f, 0.9f, 0.77f, 0.05f),
                                 panelButton("Privacy", 0.55f, 0.65f, blue, Json::array()),
                                 panelButton("Feedback", 0.42f, 0.52f, blue, Json::array()),
                                 panelButton("Share", 0.29f, 0.39f, blue, Json::array({{{"type", "VemuShare"}}})),
                                 panelButton("Close", 0.12f, 0.22f, grey, Json::array())});
    return o;
}

// The screens. GameUI sits on the root "GameUI"; the buttons call it.
Json screens(int level) {
    const engine::Color orange{0.95f, 0.6f, 0.1f, 1}, green{0.2f, 0.75f, 0.35f, 1}, grey{0.45f, 0.5f, 0.55f, 1};
    // GameUI finds its panels and texts through these refs. Each name used in them occurs once in
    // the tree built below; "Home" occurs twice, in the complete and the fail panel, which works
    // because no ref uses it.
    Json ui = object("GameUI");
    ui["components"] = Json::array({uiRect(0, 0, 1, 1),
                                    {{"type", "GameUI"},
                                     {"LevelCompletePanel", ref("LevelCompletePanel")},
                                     {"LevelFailPanel", ref("LevelFailPanel")},
                                     {"TitlePanel", ref("TitlePanel")},
                                     {"InGamePanel", ref("InGamePanel")},
                                     {"levelNumber", ref("LevelNumber")},
                                     {"m_title", ref("Title")},
                                     {"m_LC", ref("LevelCompleteText")},
                                     {"m_LF", ref("LevelFailText")},
                                     {"m_tapPlay", ref("TapToPlay")},
                                     {"AboutPanel", ref("AboutPanel")},
                                     {"AboutButton", ref("About")}}});
    Json children = Json::array();
    // The level number hangs directly under the root and not in a panel, so switching panels
    // leaves it alone.
    children.push_back(text("LevelNumber", "Level: " + std::to_string(level), 0.02f, 0.9f, 0.4f, 0.98f, 0.05f));
    children.push_back(panel("InGamePanel", false, {0, 0, 0, 0}, Json::array()));
    // The title is the only panel written as active, so the scene opens on it; the in-game,
    // complete, fail and about panels wait for GameUI to show them.
    children.push_back(panel("TitlePanel", true, {0.05f, 0.08f, 0.15f, 0.55f},
                             Json::array({text("Title", "Dominoes", 0.1f, 0.6f, 0.9f, 0.8f, 0.12f),
                                          text("TapToPlay", "Tap to play", 0.2f, 0.38f, 0.8f, 0.48f, 0.06f),
                                          button("Play", "Play", "Play", 0.35f, 0.2f, 0.65f, 0.33f, orange),
                                          button("About", "About", "About", 0.4f, 0.06f, 0.6f, 0.15f, grey)})));
    children.push_back(panel("LevelCompletePanel", false, {0.05f, 0.15f, 0.08f, 0.55f},
                             Json::array({text("LevelCompleteText", "Level complete", 0.1f, 0.6f, 0.9f, 0.78f, 0.1f),
                                          button("Next", "Next", "Next", 0.53f, 0.3f, 0.78f, 0.42f, green),
                                          button("Home", "Home", "Home", 0.22f, 0.3f, 0.47f, 0.42f, grey)})));
    children.push_back(panel("LevelFailPanel", false, {0.2f, 0.05f, 0.05f, 0.55f},
                             Json::array({text("LevelFailText", "Oops", 0.1f, 0.6f, 0.9f, 0.78f, 0.1f),
                                          button("Retry", "Retry", "Retry", 0.53f, 0.3f, 0.78f, 0.42f, orange),
                                          button("Home", "Home", "Home", 0.22f, 0.3f, 0.47f, 0.42f, grey)})));
    children.push_back(aboutPanel());
    ui["children"] = children;
    return ui;
}

// One standing domino. The facing comes in as eulerYaw and not from d.yaw, because lineObject
// picks which of several equal angles is stored.
Json dominoObject(const std::string& name, const Domino& d, float eulerYaw) {
    Json o = object(name, "Dom");
    // The centre sits at half the height, so the domino stands with its base on the floor's top at
    // y = 0. Thickness is the local z size, which makes the facing the direction in which the
    // domino is thin.
    o["position"] = vec(d.p.x, DominoSetup::kHeight * 0.5f, d.p.z);
    o["euler"] = vec(0, eulerYaw, 0);
    o["scale"] = vec(DominoSetup::kWidth, DominoSetup::kHeight, DominoSetup::kThickness);
    o["components"] = Json::array({
        {{"type", "BoxCollider"}, {"friction", DominoSetup::kFriction}, {"restitution", DominoSetup::kRestitution}},
        {{"type", "Rigidbody"},
         {"mass", DominoSetup::kMass},
         {"angularDrag", DominoSetup::kAngularDrag},
         {"canSleep", false},
         {"canSettle", true}},
        {{"type", "MeshRenderer"}, {"mesh", "Cube"}, {"color", color({0.96f, 0.95f, 0.9f, 1})}},
    });
    return o;
}

// Brings an angle into one turn. fmod keeps the sign of its input, so -30 stays -30 and needs the
// added 360 to become 330, while 390 becomes 30.
float yaw360(float yaw) {
    float y = std::fmod(yaw, 360.0f);
    return y < 0 ? y + 360.0f : y;
}

// Writes a line as a parent whose children are named "Domino (0)", "Domino (1)" and so on, in the
// order of the vector. The parent has no position, so the children carry the design's field
// coordinates.
Json lineObject(const std::string& name, const std::vector<Domino>& line, bool mirrored) {
    Json o = object(name);
    Json children = Json::array();
    for (size_t i = 0; i < line.size(); ++i) {
        const Domino& d = line[i];
        // The mirrored line is stored where its behaviour will lay it out, so
        // it is counted as standing from the first frame.
        const float euler = mirrored ? -(yaw360(-d.yaw) + 360.0f) : yaw360(d.yaw);
        // For the mirrored line only the number differs, not the direction: a yaw of 30 gives
        // yaw360(-30) = 330, then -(330 + 360) = -690, which is 30 less two full turns. The x is
        // rounded as its counterpart on the other side and then negated.
        Domino placed = d;
        if (mirrored) placed.p.x = -round4(-d.p.x);
        children.push_back(dominoObject("Domino (" + std::to_string(i) + ")", placed, euler));
    }
    o["children"] = children;
    return o;
}

}  // namespace

// Gives other files the UI tree on its own, since screens is local to this one.
Json levelScreens(int level) { return screens(level); }

// Pads to two digits but does not cut longer numbers: 7 gives "level07.json" and 100 gives
// "level100.json". The buffer has room for any int.
std::string levelFileName(int level) {
    char name[32];
    std::snprintf(name, sizeof name, "level%02d.json", level);
    return name;
}

// Builds the whole scene from the design without changing it. Any mend has to be applied before
// this call, as positions are copied into the JSON here.
Json levelScene(const LevelDesign& d) {
    Json objects = Json::array();

    Json camera = object("Main Camera", "MainCamera");
    // From 15.5 m up and pitched down by 47 degrees, the view's centre line meets the floor about
    // 15.5 / tan 47 = 14.5 m ahead, at z = -1, close to the middle of the field.
    camera["position"] = vec(0, 15.5f, -15.5f);
    camera["euler"] = vec(47, 0, 0);
    camera["components"] = Json::array({{{"type", "Camera"}, {"fieldOfView", 50}}});
    objects.push_back(camera);

    Block floor;
    floor.name = "Floor";
    // Centred between the near and far walls, which is z = 0 for -8 and 8. A centre at -0.1 with a
    // height of 0.2 puts the top face at y = 0, the level the ball and the dominoes rest on.
    floor.p = {0, (Field::kNear + Field::kFar) / 2};
    floor.y = -0.1f;
    // Reaches 0.6 m past the inner wall faces on every side, so it runs on beneath the walls: 2 *
    // 6 + 1.2 = 13.2 m wide and 16 + 1.2 = 17.2 m long.
    floor.size = {2 * Field::kHalfWidth + 1.2f, 0.2f, Field::kFar - Field::kNear + 1.2f};
    floor.color = {0.82f, 0.8f, 0.74f, 1};
    objects.push_back(blockObject(floor, Json::array(), false));
    // blockObject writes no friction, so it is added afterwards. This relies on the floor being
    // the last object pushed and on its collider being component 0.
    objects.back()["components"][0]["friction"] = DominoSetup::kFriction;
    for (const Block& w : d.walls) objects.push_back(blockObject(w));
    for (const Block& m : d.mirrors) objects.push_back(blockObject(m));
    for (const Block& o : d.obstacles) objects.push_back(blockObject(o));
    for (const Mover& m : d.movers) {
        Json behaviour{{"type", "obstacleMovement"},
                       {"speed", m.speed},
                       {"xDistance", m.xDistance},
                       {"zDistance", m.zDistance},
                       {"xAxis", m.xAxis},
                       {"zAxis", m.zAxis},
                       {"myRotation", vec(m.spin.x, m.spin.y, m.spin.z)}};
        // The behaviour is wrapped in an array because blockObject loops over extra; looping over
        // a bare JSON object would yield its values one by one instead of the behaviour.
        objects.push_back(blockObject(m.block, Json::array({behaviour})));
    }
    for (const Tint& t : d.tints) {
        Json behaviour{{"type", "Gradient"},
                       {"speed", t.speed},
                       {"startColor", color(t.startColor)},
                       {"EndColor", color(t.endColor)}};
        objects.push_back(blockObject(t.block, Json::array({behaviour})));
    }
    // Shadows differ from other blocks in two ways: their collider is a trigger, and they go on
    // the layer that the detector uses too.
    for (const Block& s : d.shadows)
        objects.push_back(blockObject(s, Json::array({{{"type", "ShadowLifeTime"}}}), true, engine::kIgnoreRaycastLayer));

    // The ball: its three behaviours are off until Play.
    Json ball = object("Ball", "Player");
    // The sphere's collider radius of 0.5 is multiplied by the scale of 2r and so comes to r. With
    // the centre at height r, the ball just touches the floor.
    const float r = DominoSetup::kBallRadius;
    ball["position"] = vec(d.ball.x, r, d.ball.z);
    // The ball starts at its initial facing, not at aimYaw, the facing the path was designed for;
    // the latter is only recorded under "generator".
    ball["euler"] = vec(0, d.ballYaw, 0);
    ball["scale"] = vec(2 * r, 2 * r, 2 * r);
    ball["components"] = Json::array({
        {{"type", "SphereCollider"}, {"radius", 0.5f}, {"friction", 0.2f}},
        {{"type", "Rigidbody"},
         {"mass", DominoSetup::kBallMass},
         {"freezeRotation", true},
         {"continuousCollision", true},
         {"canSleep", false}},
        {{"type", "MeshRenderer"}, {"mesh", "Sphere"}, {"color", color({0.2f, 0.45f, 0.95f, 1})}},
        {{"type", "LineRenderer"}, {"width", 0.08f}, {"color", color({1.0f, 0.85f, 0.2f, 1})}},
        {{"type", "PlayerControl"}, {"enabled", false}, {"speed", Field::kBallSpeed}},
        {{"type", "InputControls"}, {"enabled", false}, {"speed", Field::kTurnSpeed}},
        {{"type", "RayCastReflection"}, {"enabled", false}, {"nReflections", d.nReflections}, {"maxLength", d.maxLength}},
    });
    objects.push_back(ball);

    objects.push_back(lineObject("DominoLine", d.line, false));
    // The plan's flag decides whether the second line is written, but the detector's bounds and
    // the manifest's domino count read the vector itself. Flag and vector therefore have to agree.
    if (d.plan.mirroredLine) objects.push_back(lineObject("DominoLine (1)", d.mirroredLine, true));

    // The detector: a slab over every standing domino's top; its underside
    // lies above every fallen (leaning) domino.
    float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
    // Bounds over the domino centres of both lines. The starting values are reversed so that the
    // first domino replaces them all; at least one domino is needed, or the slab would get a
    // negative size.
    for (const auto* line : {&d.line, &d.mirroredLine})
        for (const Domino& dom : *line) {
            x0 = std::min(x0, dom.p.x), x1 = std::max(x1, dom.p.x);
            z0 = std::min(z0, dom.p.z), z1 = std::max(z1, dom.p.z);
        }
    // Added on each side because the bounds are taken from centres and the dominoes reach past
    // them. For centres from x = -1 to x = 2 the slab is centred at 0.5 and is 3 + 1.2 = 4.2 m
    // wide.
    const float pad = 0.6f;
    Json detector = object("Detector");
    detector["layer"] = engine::kIgnoreRaycastLayer;
    detector["position"] =
        vec((x0 + x1) / 2, (DominoSetup::kDetectorBottom + DominoSetup::kDetectorTop) / 2, (z0 + z1) / 2);
    detector["scale"] = vec(x1 - x0 + 2 * pad, DominoSetup::kDetectorTop - DominoSetup::kDetectorBottom, z1 - z0 + 2 * pad);
    // A trigger, so the slab senses the dominoes without holding them up.
    detector["components"] =
        Json::array({{{"type", "BoxCollider"}, {"isTrigger", true}}, {{"type", "Detector"}, {"balltime", d.balltime}}});
    objects.push_back(detector);

    Json manager = object("GameManager");
    // Component types are given as text, so unusual spellings such as this one and "AudiSource"
    // have to stay exactly as they are. The flag tells the manager whether the level has a second
    // line.
    manager["components"] = Json::array({{{"type", "GameMangaer"}, {"forthisLevel", d.plan.mirroredLine}}});
    objects.push_back(manager);

    Json audio = object("AudiSource");
    audio["components"] = Json::array({{{"type", "AudioSource"}},
                                       {{"type", "AudiSource"},
                                        {"dominoesfalling", "dominoesfalling"},
                                        {"fail", "fail"},
                                        {"complete", "complete"}}});
    objects.push_back(audio);

    // Written only for levels whose plan asks for it; the others have no Pointer object at all.
    if (d.plan.mouseFollow) {
        Json pointer = object("Pointer");
        pointer["position"] = vec(0, 2, -0.8f);
        pointer["scale"] = vec(0.25f, 0.25f, 0.25f);
        pointer["components"] =
            Json::array({{{"type", "MeshRenderer"}, {"mesh", "Sphere"}, {"color", color({1, 0.9f, 0.3f, 1})}},
                         {{"type", "MouseFollow"}}});
        objects.push_back(pointer);
    }

    objects.push_back(screens(d.level));

    Json scene;
    // Gives the file name without its extension for levels from 0 up, so the padding here and in
    // levelFileName has to change together.
    scene["name"] = "level" + std::string(d.level < 10 ? "0" : "") + std::to_string(d.level);
    scene["objects"] = objects;
    // Records where the layout came from. The seed alone describes it before any mend; the mend's
    // text goes into the manifest entry and not into the scene.
    scene["generator"] = {{"seed", d.seed}, {"kind", planKindName(d.plan.kind)}, {"aimYaw", round4(d.aimYaw)}};
    return scene;
}

// Turns are on the window's grid (Window.h): written as the decimal of their
// grid step, read back as the very float that was played.
static double gridValue(float turn) { return static_cast<double>(std::lround(turn * WindowRule::kPerDegree)) / WindowRule::kPerDegree; }

// Sets the "solution" key, replacing an earlier one. Turns are rounded to whole grid steps and
// divided as doubles: with 100 steps per degree, a float near 12.34 would become step 1234 and be
// written as 12.34. Seconds keep two decimals, so 3.14159 becomes 3.14.
void addSolution(Json& scene, const Solution& s) {
    scene["solution"] = {{"turnDegrees", gridValue(s.turnDegrees)},
                         {"margin", round4(s.margin)},
                         {"range", Json::array({gridValue(s.rangeFrom), gridValue(s.rangeTo)})},
                         {"windowStep", 1.0 / WindowRule::kPerDegree},
                         {"missTurnDegrees", gridValue(s.missTurnDegrees)},
                         {"winSeconds", std::round(s.winSeconds * 100) / 100}};
}

// The counts come from what was actually laid out, not from the numbers the plan asked for, and
// "dominoes" adds up both lines. The window width is the rounded difference of the two range ends,
// in whole grid steps like the ends themselves.
Json manifestEntry(const LevelDesign& d, const Solution& s) {
    return {{"level", d.level},
            {"file", levelFileName(d.level)},
            {"kind", planKindName(d.plan.kind)},
            {"seed", d.seed},
            {"dominoes", d.line.size() + d.mirroredLine.size()},
            {"mirrors", d.mirrors.size()},
            {"nReflections", d.nReflections},
            {"obstacles", d.obstacles.size()},
            {"movers", d.movers.size()},
            {"mirroredLine", d.plan.mirroredLine},
            {"tints", d.tints.size()},
            {"shadows", d.shadows.size()},
            {"mouseFollow", d.plan.mouseFollow},
            {"balltime", d.balltime},
            {"turnDegrees", gridValue(s.turnDegrees)},
            {"margin", round4(s.margin)},
            {"range", Json::array({gridValue(s.rangeFrom), gridValue(s.rangeTo)})},
            {"windowWidth", static_cast<double>(std::lround((s.rangeTo - s.rangeFrom) * WindowRule::kPerDegree)) /
                                WindowRule::kPerDegree},
            {"mend", d.mend},
            {"initialFacingWins", s.facingWins}};
}

// The result depends on the running program: with AdsManager registered the list has three
// objects, otherwise two. Component types therefore have to be registered before this is called.
Json startScene() {
    Json objects = Json::array();
    Json camera = object("Main Camera", "MainCamera");
    camera["position"] = vec(0, 15.5f, -15.5f);
    camera["euler"] = vec(47, 0, 0);
    camera["components"] = Json::array({{{"type", "Camera"}}});
    objects.push_back(camera);
    Json start = object("StartScene");
    start["components"] = Json::array({{{"type", "StartScene"}}});
    objects.push_back(start);
    // The SDK's bootstrap object lives in this scene too, once its type is
    // registered (it must start before the first level reports to the SDK).
    if (engine::ComponentRegistry::global().find("AdsManager")) {
        Json ads = object("AdsManager");
        ads["components"] = Json::array({{{"type", "AdsManager"}}});
        objects.push_back(ads);
    }
    Json scene;
    scene["name"] = "start";
    scene["objects"] = objects;
    return scene;
}

}  // namespace levelgen
